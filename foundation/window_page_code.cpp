#include "foundation/window_page_code.h"

namespace {

struct WindowCode {
  const char16_t* window;
  const char16_t* code;
  // Set for the rows whose code depends on a switch: `code` while it is on,
  // `codeOff` otherwise.
  const char16_t* switchName;
  const char16_t* codeOff;
};

const WindowCode kWindowCodes[] = {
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

}  // namespace

CString GetWindowPageCode(const CString& windowName, PageCodeSwitchTest isSwitchOn) {
  for (const WindowCode& row : kWindowCodes) {
    if (windowName != row.window) continue;
    if (!row.switchName) return CString(row.code);
    const bool on = isSwitchOn && isSwitchOn(CString(row.switchName));
    return CString(on ? row.code : row.codeOff);
  }
  return CString();
}
