#include "dui/market/market_controls.h"

#include "dui/core/control_factory.h"
#include "dui/core/dui_system.h"

namespace {

template <typename T>
void Add(DuiSystem& dui) {
  dui.AddControlFactory(new ControlFactoryEntry{&T::GetClassNameStatic, &DuiCreateControl<T>, nullptr});
}

}  // namespace

void RegisterMarketControls() {
  [[maybe_unused]] DuiSystem& dui = *DuiSystem::Instance();
  // Rows without a class yet are kept as comments, in their place.
  // "slider_pane"
  // "stack_panel"
  // "search_box"
  // "arrow"
  // "optcombobox"
  // "cycle_panel"
  // "object_spane"
  // "alert_searchbox"
  // "stackitem_panel"
  // "pie_chart"
  // "round_button"
  // "tag_button"
  // "tradestrategy_buysell_history"
  // "main_force_5_days_title"
  // "main_force_5_days_panel"
  // "main_force_invest_prefer_win_rate"
  // "announcement"
  // "stkmini"
  // "flashorder_quotedetail_item"
}
