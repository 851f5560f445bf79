/*
 * Connects XML tag names to the functions that create the matching controls.
 * PrepareBuiltInControls fills the framework's own table first; RegisterAppControls then adds the
 * application's entries one by one to the live DuiSystem instance.
 */
#include "app/controls/app_controls.h"

#include "app/views/dui_my_view.h"
#include "dui/advanced/advanced_controls.h"
#include "dui/advanced/web_controls.h"
#include "dui/controls/basic_controls.h"
#include "dui/controls/date_edit.h"
#include "dui/controls/function_button.h"
#include "dui/controls/function_tab_ctrl.h"
#include "dui/core/control_factory.h"
#include "dui/core/date_time_ctrl.h"
#include "dui/core/dui_system.h"
#include "dui/market/market_controls.h"

namespace {

// Both arguments are plain function pointers, called later by the framework. The third field stays
// null here; an entry that needs its own release step has to be built elsewhere, as the wkeview
// one is.
void Add(DuiSystem& dui, ControlTagFunc tag, CreateControlFunc create) {
  dui.AddControlFactory(new ControlFactoryEntry{tag, create, nullptr});
}

}  // namespace

void PrepareBuiltInControls() {
  RegisterBasicControls();
  RegisterAdvancedControls();
}

void RegisterAppControls() {
  DuiSystem& dui = *DuiSystem::Instance();
  // Rows without a class yet are kept as comments, in their place.
  Add(dui, &CMFCDateTime::GetClassNameStatic, &CMFCDateTime::CheckAndNew);  // "mfcdatetime"
  Add(dui, &CDuiMyView::GetClassNameStatic, &DuiCreateControl<CDuiMyView>);  // "myview"
  Add(dui, &CFunctionButton::GetClassNameStatic, &CFunctionButton::CheckAndNew);  // "funcbtn"
  Add(dui, &CFunctionTabCtrl::GetClassNameStatic, &CFunctionTabCtrl::CheckAndNew);  // "functabctrl"
  Add(dui, &CDuiDateTimeCtrl::GetClassNameStatic, &DuiCreateControl<CDuiDateTimeCtrl>);  // "datetimectrl"
  // This entry arrives complete from its own function, so it goes straight to AddControlFactory
  // instead of through Add.
  dui.AddControlFactory(NewHtmlViewCtrlFactoryEntry());  // "htmlviewctrl"
  Add(dui, &CFocusHighLightEdit::GetClassNameStatic, &CFocusHighLightEdit::CheckAndNew);  // "fhl_edit"
  RegisterMarketPanelControls();  // "slider_pane" … "tag_button"
  dui.AddControlFactory(NewWkeViewFactoryEntry());  // "wkeview", whose entry's release stops the web engine
  RegisterMarketDetailControls();  // "tradestrategy_buysell_history" … "flashorder_quotedetail_item"
}

void RegisterVrkKey(SwitchSet& switches) { switches.insert(u"VRK"); }
