/*
 * Gives eleven basic controls their creators. Fill takes both the tag and the DuiCreateControl
 * instance from one class, so the two cannot be mismatched, and hands the pair to
 * SetDefaultControlCreator for the built-in table.
 */
#include "dui/controls/basic_controls.h"

#include "dui/controls/dui_button.h"
#include "dui/controls/dui_panel.h"
#include "dui/controls/dui_edit.h"
#include "dui/controls/dui_scroll.h"
#include "dui/controls/dui_tab_ctrl.h"
#include "dui/controls/dui_text.h"
#include "dui/controls/text_button.h"
#include "dui/core/control_factory.h"

namespace {

template <typename T>
void Fill() {
  SetDefaultControlCreator(T::GetClassNameStatic(), &DuiCreateControl<T>);
}

}  // namespace

void RegisterBasicControls() {
  Fill<CDuiPanel>();
  Fill<CDuiButton>();
  Fill<CImageButton>();
  Fill<CHashTagButton>();
  Fill<CBkClrTxtButton>();
  Fill<CTextButton>();
  Fill<CDuiScrollVertical>();
  Fill<CDuiScrollHorizontal>();
  Fill<CDuiText>();
  Fill<CDuiEdit>();
  Fill<CDuiTabCtrl>();
}
