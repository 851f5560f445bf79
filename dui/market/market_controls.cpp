/*
 * Makes the market controls available to skins by handing the running framework one factory entry
 * for each class. A single template builds an entry from the class's static tag name and its
 * creation function, and two functions list the classes in a fixed order. Both lists dereference
 * the DuiSystem instance at once, so it must exist before they run.
 */
#include "dui/market/market_controls.h"

#include "dui/core/control_factory.h"
#include "dui/core/dui_system.h"
#include "dui/market/cycle_panel.h"
#include "dui/market/dui_arrow.h"
#include "dui/market/flash_order_row.h"
#include "dui/market/login_announcement.h"
#include "dui/market/main_force_panels.h"
#include "dui/market/opt_combo_box.h"
#include "dui/market/pie_chart.h"
#include "dui/market/search_box.h"
#include "dui/market/slider_pane.h"
#include "dui/market/stack_panel.h"
#include "dui/market/stk_mini.h"
#include "dui/market/styled_buttons.h"
#include "dui/market/trade_strategy_history.h"

namespace {

// T needs a static GetClassNameStatic and must suit DuiCreateControl<T>, or the call does not
// compile. The pointer is not kept, as the runtime owns the entry from here on.
template <typename T>
void Add(DuiSystem& dui) {
  dui.AddControlFactory(new ControlFactoryEntry{&T::GetClassNameStatic, &DuiCreateControl<T>, nullptr});
}

}  // namespace

void RegisterMarketControls() {
  RegisterMarketPanelControls();
  RegisterMarketDetailControls();
}

// The tag that is registered comes from the class; the quoted name after a row is only a reminder,
// and editing it changes nothing.
void RegisterMarketPanelControls() {
  DuiSystem& dui = *DuiSystem::Instance();
  Add<CSliderPane>(dui);  // "slider_pane"
  Add<CDuiStackPanel>(dui);  // "stack_panel"
  Add<CDuiSearchBox>(dui);  // "search_box"
  Add<CDuiArrow>(dui);  // "arrow"
  Add<CDuiOptComboBox>(dui);  // "optcombobox"
  Add<CSliderCyclePanel>(dui);  // "cycle_panel"
  Add<CObjectPane>(dui);  // "object_spane"
  Add<CDuiAlertSearchBox>(dui);  // "alert_searchbox"
  Add<CDuiStackItemPanel>(dui);  // "stackitem_panel"
  Add<CDuiPieChart>(dui);  // "pie_chart"
  Add<CDuiStyledRoundButton>(dui);  // "round_button"
  Add<CDuiStyledTagButton>(dui);  // "tag_button"
}

void RegisterMarketDetailControls() {
  DuiSystem& dui = *DuiSystem::Instance();
  Add<CDuiTradeStrategyBuySellHistory>(dui);  // "tradestrategy_buysell_history"
  Add<CMainForce5DaysTitle>(dui);  // "main_force_5_days_title"
  Add<CMainForce5DaysPanel>(dui);  // "main_force_5_days_panel"
  Add<CMainForceInvestPreferWinRate>(dui);  // "main_force_invest_prefer_win_rate"
  Add<CDuiLoginAnnouncement>(dui);  // "announcement"
  Add<CDuiStkMini>(dui);  // "stkmini"
  Add<CDuiFlashOrderQuoteDetailItem>(dui);  // "flashorder_quotedetail_item"
}
