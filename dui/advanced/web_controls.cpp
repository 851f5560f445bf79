#include "dui/advanced/web_controls.h"

#include <new>

#include "dui/advanced/html_view_ctrl.h"
#include "dui/core/control_factory.h"

ControlFactoryEntry* NewHtmlViewCtrlFactoryEntry() {
  return new (std::nothrow)
      ControlFactoryEntry{&CDuiHtmlViewCtrl::GetClassNameStatic, &DuiCreateControl<CDuiHtmlViewCtrl>, nullptr};
}
