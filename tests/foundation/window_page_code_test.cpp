// Page codes of function windows and views: every row, the switch-dependent rows
// both ways, and names that are not windows.
#include <gtest/gtest.h>

#include <set>

#include "foundation/window_page_code.h"
#include "platform/base/utf.h"

namespace {

// Each test feeds a table of names to the page code lookup and compares the answer with a literal
// code. The lookup takes its switch test as a callback without a context argument, so the switches
// that are on live in this one static set, and TestSwitch reads them from there. The set outlives
// a single test, which is why a test assigns the whole set before its lookups and does not add to
// it.
std::set<CString>& OnSwitches() {
  static std::set<CString> on;
  return on;
}
bool TestSwitch(const CString& name) { return OnSwitches().count(name) != 0; }

// UTF-8 lets the result be compared with the plain char literals of the tables and keeps names
// readable in failure messages.
std::string Narrow(const CString& text) { return platform::Utf16ToUtf8(text.View()); }

// The right-menu names share the code of their window, except win_stkinfo_othor_rightmenu, which
// has its own _c05 ending.
TEST(WindowPageCode, FixedRows) {
  const struct {
    const char16_t* window;
    // An empty code marks a name the lookup must not match. Matching is exact: other case, a
    // trailing space, a view_ name or a whole XML tag all give the empty text.
    const char* code;
  } rows[] = {
      {u"win_marketdynamics", "1pc_v0101"},
      {u"win_quotes", "1pc_v1201_c01"},
      {u"win_marketinstant", "1pc_v1202_c01"},
      {u"win_instant", "1pc_v1203"},
      {u"win_tradedetail", "1pc_v1204"},
      {u"win_charthistory", "1pc_v1206"},
      {u"win_charthistory_rightmenu", "1pc_v1206"},
      {u"win_aapv", "1pc_v1301_c01"},
      {u"win_shares_stock", "1pc_v1302_c01"},
      {u"win_adnewsexp", "1pc_v1303"},
      {u"win_adnewsexp_rightmenu", "1pc_v1303"},
      {u"win_relateditem", "1pc_v1304_c01"},
      {u"win_trend_analysis", "1pc_v1305"},
      {u"win_adstkref", "1pc_v1307"},
      {u"win_aadswho", "1pc_v1309"},
      {u"win_stkchip", "1pc_v1401_c01"},
      {u"win_stkchip_rightmenu", "1pc_v1401_c01"},
      {u"win_stkfinance", "1pc_v1402_c01"},
      {u"win_stkfinance_rightmenu", "1pc_v1402_c01"},
      {u"win_stkinfo", "1pc_v1403_c01"},
      {u"win_stkinfo_rightmenu", "1pc_v1403_c01"},
      {u"win_stkinfo_othor_rightmenu", "1pc_v1403_c05"},
      {u"win_aisks", "1pc_v1601_c01"},
      {u"win_quotesdetail", "1pc_v1205"},
      // Not windows of the table: the empty text.
      {u"", ""},
      {u"Win_Quotes", ""},
      {u"win_quotes ", ""},
      {u"view_quotes", ""},
      {u"<dlg name=\"win_quotes\"/>", ""},
  };
  // Both switches are on, so a fixed row that began to depend on one of them being off would show
  // up here.
  OnSwitches() = {u"diagnosis", u"wclosing"};
  for (const auto& row : rows) {
    EXPECT_EQ(Narrow(GetWindowPageCode(row.window, &TestSwitch)), row.code) << Narrow(row.window);
  }
}

// Each switch moves one window only. With diagnosis on, win_diagnosis loses its _c01 ending; with
// wclosing on, win_stkselexpert ends in _c01 instead of _c02.
TEST(WindowPageCode, SwitchDependentRows) {
  const struct {
    std::set<CString> on;
    const char* diagnosis;
    const char* stkselexpert;
  } rows[] = {
      {{}, "1pc_v1306_c01", "1pc_v1501_c02"},
      {{u"diagnosis"}, "1pc_v1306", "1pc_v1501_c02"},
      {{u"wclosing"}, "1pc_v1306_c01", "1pc_v1501_c01"},
      {{u"diagnosis", u"wclosing"}, "1pc_v1306", "1pc_v1501_c01"},
      {{u"Diagnosis", u"WCLOSING"}, "1pc_v1306_c01", "1pc_v1501_c02"},  // switch names are exact
  };
  for (const auto& row : rows) {
    // Assigning replaces the set, so no switch of the previous row stays on.
    OnSwitches() = row.on;
    EXPECT_EQ(Narrow(GetWindowPageCode(u"win_diagnosis", &TestSwitch)), row.diagnosis);
    EXPECT_EQ(Narrow(GetWindowPageCode(u"win_stkselexpert", &TestSwitch)), row.stkselexpert);
  }
  // Without a switch test no switch is on.
  EXPECT_EQ(Narrow(GetWindowPageCode(u"win_diagnosis", nullptr)), "1pc_v1306_c01");
  EXPECT_EQ(Narrow(GetWindowPageCode(u"win_stkselexpert", nullptr)), "1pc_v1501_c02");
}

}  // namespace

namespace {

// Where a window and a view share a name after the prefix, the codes here differ only in the first
// digit: win_quotes gives 1pc_v1201_c01 and view_quotes 0pc_v1201_c01. The four order and query
// views have no window row above.
TEST(ViewPageCode, FixedRows) {
  const struct {
    const char16_t* view;
    const char* code;
  } rows[] = {
      {u"view_quotes", "0pc_v1201_c01"},
      {u"view_marketinstant", "0pc_v1202_c01"},
      {u"view_marketdynamics", "0pc_v0101"},
      {u"view_instant", "0pc_v1203"},
      {u"view_tradedetail", "0pc_v1204"},
      {u"view_quotesdetail", "0pc_v1205"},
      {u"view_aapv", "0pc_v1301_c01"},
      {u"view_shares_stock", "0pc_v1302_c01"},
      {u"view_relateditem", "0pc_v1304_c01"},
      {u"view_charthistory", "0pc_v1206"},
      {u"view_trend_analysis", "0pc_v1305"},
      {u"view_adnewsexp", "0pc_v1303"},
      {u"view_adstkref", "0pc_v1307"},
      {u"view_stkchip", "0pc_v1401_c01"},
      {u"view_stkfinance", "0pc_v1402_c01"},
      {u"view_stkinfo", "0pc_v1403_c01"},
      {u"view_aisks", "0pc_v1601_c01"},
      {u"view_defaulttab_industry", "0pc_v1308"},
      {u"view_aadswho", "0pc_v1309"},
      {u"view_main_order", "0pc_v8801"},
      {u"view_stock_trade_query", "0pc_v8803"},
      {u"view_fo_trade_query", "0pc_v8808"},
      {u"view_sub_trade_query", "0pc_v8810"},
      // Not views of the table: the empty text.
      {u"", ""},
      {u"View_Main_Order", ""},
      {u"win_quotes", ""},
      {u"view_main_order.xml", ""},
  };
  OnSwitches() = {u"diagnosis", u"wclosing"};
  for (const auto& row : rows)
    EXPECT_EQ(Narrow(GetViewPageCode(row.view, &TestSwitch)), row.code) << Narrow(row.view);
}

// The views follow the same two switches as the windows, so a change to one table's rule usually
// needs the same change in the other.
TEST(ViewPageCode, SwitchDependentRows) {
  const struct {
    std::set<CString> on;
    const char* diagnosis;
    const char* stkselexpert;
  } rows[] = {
      {{}, "0pc_v1306_c01", "0pc_v1501_c02"},
      {{u"diagnosis"}, "0pc_v1306", "0pc_v1501_c02"},
      {{u"wclosing"}, "0pc_v1306_c01", "0pc_v1501_c01"},
  };
  for (const auto& row : rows) {
    OnSwitches() = row.on;
    EXPECT_EQ(Narrow(GetViewPageCode(u"view_diagnosis", &TestSwitch)), row.diagnosis);
    EXPECT_EQ(Narrow(GetViewPageCode(u"view_stkselexpert", &TestSwitch)), row.stkselexpert);
  }
  // A null switch test is a valid argument and gives the code for the switch being off.
  EXPECT_EQ(Narrow(GetViewPageCode(u"view_diagnosis", nullptr)), "0pc_v1306_c01");
}

}  // namespace
