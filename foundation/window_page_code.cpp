/*
 * Maps window and view names to analytics page codes through two constant tables that share one
 * row layout and one lookup. Each public function picks its table and passes on the caller's
 * switch test, which is consulted only when the matching row names a switch. Nothing is cached, so
 * a switch that changes between calls changes the code returned.
 */
#include "foundation/window_page_code.h"

#include <cstddef>

namespace {

// One table row. Names and codes are string literals, so rows need no construction or cleanup.
struct PageCode {
  const char16_t* name;
  const char16_t* code;
  // Set for the rows whose code depends on a switch: `code` while it is on,
  // `codeOff` otherwise.
  const char16_t* switchName;
  // Must be non-null whenever switchName is set, because the lookup builds its result from it when
  // the switch is off.
  const char16_t* codeOff;
};

// Several right-click menu names repeat the code of their window, as win_stkchip_rightmenu does,
// but win_stkinfo_othor_rightmenu has its own, 1pc_v1403_c05. Each such name needs its own row
// because the lookup strips no suffix.
const PageCode kWindowCodes[] = {
    {u"win_marketdynamics", u"1pc_v0101", nullptr, nullptr},
    {u"win_quotes", u"1pc_v1201_c01", nullptr, nullptr},
    {u"win_marketinstant", u"1pc_v1202_c01", nullptr, nullptr},
    {u"win_instant", u"1pc_v1203", nullptr, nullptr},
    {u"win_tradedetail", u"1pc_v1204", nullptr, nullptr},
    {u"win_charthistory", u"1pc_v1206", nullptr, nullptr},
    {u"win_charthistory_rightmenu", u"1pc_v1206", nullptr, nullptr},
    {u"win_aapv", u"1pc_v1301_c01", nullptr, nullptr},
    {u"win_shares_stock", u"1pc_v1302_c01", nullptr, nullptr},
    {u"win_adnewsexp", u"1pc_v1303", nullptr, nullptr},
    {u"win_adnewsexp_rightmenu", u"1pc_v1303", nullptr, nullptr},
    {u"win_relateditem", u"1pc_v1304_c01", nullptr, nullptr},
    {u"win_trend_analysis", u"1pc_v1305", nullptr, nullptr},
    {u"win_diagnosis", u"1pc_v1306", u"diagnosis", u"1pc_v1306_c01"},
    {u"win_adstkref", u"1pc_v1307", nullptr, nullptr},
    {u"win_aadswho", u"1pc_v1309", nullptr, nullptr},
    {u"win_stkchip", u"1pc_v1401_c01", nullptr, nullptr},
    {u"win_stkchip_rightmenu", u"1pc_v1401_c01", nullptr, nullptr},
    {u"win_stkfinance", u"1pc_v1402_c01", nullptr, nullptr},
    {u"win_stkfinance_rightmenu", u"1pc_v1402_c01", nullptr, nullptr},
    {u"win_stkinfo", u"1pc_v1403_c01", nullptr, nullptr},
    {u"win_stkinfo_rightmenu", u"1pc_v1403_c01", nullptr, nullptr},
    {u"win_stkinfo_othor_rightmenu", u"1pc_v1403_c05", nullptr, nullptr},
    {u"win_stkselexpert", u"1pc_v1501_c01", u"wclosing", u"1pc_v1501_c02"},
    {u"win_aisks", u"1pc_v1601_c01", nullptr, nullptr},
    {u"win_quotesdetail", u"1pc_v1205", nullptr, nullptr},
};

// Not a mirror of the window table: the trade query views and view_defaulttab_industry have no
// window row, and the right-click menu names have no view row. A code that changes for both kinds
// must be edited in both tables.
const PageCode kViewCodes[] = {
    {u"view_quotes", u"0pc_v1201_c01", nullptr, nullptr},
    {u"view_stkselexpert", u"0pc_v1501_c01", u"wclosing", u"0pc_v1501_c02"},
    {u"view_marketinstant", u"0pc_v1202_c01", nullptr, nullptr},
    {u"view_marketdynamics", u"0pc_v0101", nullptr, nullptr},
    {u"view_instant", u"0pc_v1203", nullptr, nullptr},
    {u"view_tradedetail", u"0pc_v1204", nullptr, nullptr},
    {u"view_quotesdetail", u"0pc_v1205", nullptr, nullptr},
    {u"view_aapv", u"0pc_v1301_c01", nullptr, nullptr},
    {u"view_shares_stock", u"0pc_v1302_c01", nullptr, nullptr},
    {u"view_relateditem", u"0pc_v1304_c01", nullptr, nullptr},
    {u"view_charthistory", u"0pc_v1206", nullptr, nullptr},
    {u"view_trend_analysis", u"0pc_v1305", nullptr, nullptr},
    {u"view_adnewsexp", u"0pc_v1303", nullptr, nullptr},
    {u"view_adstkref", u"0pc_v1307", nullptr, nullptr},
    {u"view_stkchip", u"0pc_v1401_c01", nullptr, nullptr},
    {u"view_stkfinance", u"0pc_v1402_c01", nullptr, nullptr},
    {u"view_stkinfo", u"0pc_v1403_c01", nullptr, nullptr},
    {u"view_diagnosis", u"0pc_v1306", u"diagnosis", u"0pc_v1306_c01"},
    {u"view_aisks", u"0pc_v1601_c01", nullptr, nullptr},
    {u"view_defaulttab_industry", u"0pc_v1308", nullptr, nullptr},
    {u"view_aadswho", u"0pc_v1309", nullptr, nullptr},
    {u"view_main_order", u"0pc_v8801", nullptr, nullptr},
    {u"view_stock_trade_query", u"0pc_v8803", nullptr, nullptr},
    {u"view_fo_trade_query", u"0pc_v8808", nullptr, nullptr},
    {u"view_sub_trade_query", u"0pc_v8810", nullptr, nullptr},
};

// The first row named `name` wins.
template <std::size_t N>
CString LookUp(const PageCode (&table)[N], const CString& name, PageCodeSwitchTest isSwitchOn) {
  // The array's size is deduced from the table, so a row can be added without updating a count.
  for (const PageCode& row : table) {
    if (name != row.name) continue;
    if (!row.switchName) return CString(row.code);
    // A null test counts as off, so win_diagnosis then gives 1pc_v1306_c01, the same as when the
    // test answers false.
    const bool on = isSwitchOn && isSwitchOn(CString(row.switchName));
    // For view_stkselexpert, wclosing on gives 0pc_v1501_c01 and off gives 0pc_v1501_c02.
    return CString(on ? row.code : row.codeOff);
  }
  return CString();
}

}  // namespace

// Searches window rows only, so a name such as view_quotes gives the empty text here.
CString GetWindowPageCode(const CString& windowName, PageCodeSwitchTest isSwitchOn) {
  return LookUp(kWindowCodes, windowName, isSwitchOn);
}

CString GetViewPageCode(const CString& viewName, PageCodeSwitchTest isSwitchOn) {
  return LookUp(kViewCodes, viewName, isSwitchOn);
}
