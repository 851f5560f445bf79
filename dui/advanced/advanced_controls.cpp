/*
 * Puts the creators of this library's controls into the framework's default control table and
 * hooks up the services those controls need. Each class supplies its own table key through
 * GetClassNameStatic, so the key here cannot drift from the class.
 */
#include "dui/advanced/advanced_controls.h"

#include "dui/advanced/activex_control.h"

#include "dui/advanced/animate_image.h"
#include "dui/advanced/check_buttons.h"
#include "dui/advanced/combo_box.h"
#include "dui/advanced/dui_layout.h"
#include "dui/advanced/dui_picture.h"
#include "dui/advanced/dui_progress.h"
#include "dui/advanced/dui_slider.h"
#include "dui/advanced/grid_ctrl.h"
#include "dui/advanced/image_string.h"
#include "dui/advanced/link_buttons.h"
#include "dui/advanced/list_ctrl.h"
#include "dui/advanced/menu_item.h"
#include "dui/advanced/player_controls.h"
#include "dui/advanced/popup_services.h"
#include "dui/advanced/rich_edit.h"
#include "dui/advanced/rich_edit_host.h"
#include "dui/advanced/select_box.h"
#include "dui/advanced/shape_controls.h"
#include "dui/advanced/tree_ctrl.h"
#include "dui/advanced/web_browser_ctrl.h"
#include "dui/core/control_factory.h"
#include "dui/core/control_message.h"

namespace {

// T needs a static GetClassNameStatic, and DuiCreateControl<T> must be able to construct it.
template <typename T>
void Fill() {
  SetDefaultControlCreator(T::GetClassNameStatic(), &DuiCreateControl<T>);
}

}  // namespace

void RegisterAdvancedControls() {
  Fill<CArea>();
  Fill<CDuiImageString>();
  Fill<CRectangle>();
  Fill<CDuiAnimateImage>();
  Fill<CSelectBox>();
  Fill<CDuiPicture>();
  Fill<CDuiProgress>();
  Fill<CDuiSlider>();
  Fill<CDuiCircle>();
  Fill<CDuiLine>();
  Fill<CDuiCheckButton>();
  Fill<CDuiRadioButton>();
  Fill<CHideButton>();
  Fill<CLinkButton>();
  Fill<CMenuItem>();
  Fill<CDuiComboBox>();
  Fill<CDuiLayout>();
  Fill<CDuiRichEdit>();
  Fill<CDuiActiveX>();
  Fill<CDuiWebBrowserCtrl>();
  // The Flash control does not go through Fill, because its creator is AllocIfFlashInstalled
  // instead of the plain template.
  SetDefaultControlCreator(CDuiFlashCtrl::GetClassNameStatic(), &AllocIfFlashInstalled);
  Fill<CDuiMediaPlayer>();
  Fill<CDuiListCtrl>();
  Fill<CDuiTreeCtrl>();
  Fill<CDuiGridCtrl>();
  InstallPopupServices();
  // The services are read, changed in one field and written back. Reading them after
  // InstallPopupServices keeps whatever is set by then.
  DuiControlServices services = GetDuiControlServices();
  services.freeTextServices = &FreeTextServicesLibrary;
  SetDuiControlServices(services);
}
