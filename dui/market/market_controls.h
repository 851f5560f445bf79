// The market panels' entry point: RegisterMarketControls adds one control
// factory entry per tag of this library to the running framework
// (DuiSystem::Instance), in the application's registration order. It is
// RegisterMarketPanelControls ("slider_pane", "stack_panel", "search_box",
// "arrow", "optcombobox", "cycle_panel", "object_spane", "alert_searchbox",
// "stackitem_panel", "pie_chart", "round_button", "tag_button") then
// RegisterMarketDetailControls ("tradestrategy_buysell_history",
// "main_force_5_days_title", "main_force_5_days_panel",
// "main_force_invest_prefer_win_rate", "announcement", "stkmini" and
// "flashorder_quotedetail_item"); the application calls the two halves
// itself, to put its "wkeview" entry between them.
//
// Unlike the built-in rows, these entries go to the runtime itself (which
// owns and frees them), so the caller registers them once per runtime,
// after the runtime is made and before skins that use the tags are loaded.
// No tag repeats a built-in one, so the order of asking changes no result.
// UI thread only.
#pragma once

void RegisterMarketControls();
void RegisterMarketPanelControls();
void RegisterMarketDetailControls();
