/*
 * Allocates the factory entries for two web controls, giving null when memory runs out instead of
 * throwing; only the second entry has a release function, which shuts down the platform's web
 * engine.
 */
#include "dui/advanced/web_controls.h"

#include <new>

#include "dui/advanced/html_view_ctrl.h"
#include "dui/advanced/wke_view.h"
#include "dui/core/control_factory.h"
#include "platform/web/web_view.h"

ControlFactoryEntry* NewHtmlViewCtrlFactoryEntry() {
  return new (std::nothrow)
      ControlFactoryEntry{&CDuiHtmlViewCtrl::GetClassNameStatic, &DuiCreateControl<CDuiHtmlViewCtrl>, nullptr};
}

namespace {

void StopWebEngine(ControlFactoryEntry*) { ShutdownPlatformWebEngine(); }

}  // namespace

ControlFactoryEntry* NewWkeViewFactoryEntry() {
  return new (std::nothrow)
      ControlFactoryEntry{&CDuiWkeView::GetClassNameStatic, &DuiCreateControl<CDuiWkeView>, &StopWebEngine};
}
