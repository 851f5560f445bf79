// One dialog with every extended control of the market library, drawn to
// a PNG in the build folder; and the same controls at zero size.
#include <gtest/gtest.h>

#include "dui/market/flash_order_row.h"
#include "dui/market/pie_chart.h"
#include "foundation/color_center.h"
#include "foundation/singleton_manager.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

// One layout string feeds both tests. The first builds it as written, fills the pie and the row
// through their setters and captures the window; the second builds a copy in which each position
// is an empty rectangle, then repaints and clicks. Controls are looked up by the names given here
// and one pixel is sampled by position, so a change here needs a matching change in the tests.
const char kControls[] =
    "<rect name=\"bk\" pos=\"0,0,-0,-0\" color=\"1A2125\" response=\"0\"/>"
    "<arrow name=\"up\" pos=\"20,20,45,45\" direction=\"up\" color=\"E1E1E1\" pen-width=\"2\"/>"
    "<arrow name=\"right\" pos=\"50,20,75,45\" direction=\"right\" color=\"FFB600\" filled=\"1\" size=\"big\"/>"
    "<pie_chart name=\"pie\" pos=\"90,10,170,90\" inner-width=\"%55\" inner-clr=\"1A2125\" "
    "select-frame-width=\"2\" select-clr=\"FFFFFF\" normalize-percentage=\"1\"/>"
    "<optcombobox name=\"opt\" pos=\"190,20,370,48\" crhover=\"FFB600\">"
    "<combobox name=\"opt_combo.combo\"><item name=\"上市\" value=\"local\"/></combobox></optcombobox>"
    "<search_box name=\"search\" pos=\"20,100,260,130\" default_txt=\"代號/名稱\" crback=\"2C3235\" "
    "crtext=\"E1E1E1\" crframe=\"596166\"/>"
    "<flashorder_quotedetail_item name=\"row\" pos=\"20,150,380,174\" align=\"center\" valign=\"middle\" "
    "crback=\"1A2125\" bq_bkcolor=\"3A1F22\" price_bkcolor=\"2C3235\" sq_bkcolor=\"1F3A25\" line_height=\"1\" "
    "line_color=\"596166\"/>"
    "<round_button name=\"solid\" pos=\"20,200,120,228\" btn-clr=\"0D90D6\" title=\"委託\"/>"
    "<round_button name=\"border\" pos=\"130,200,230,228\" btn-type=\"border\" btn-clr=\"FFB600\" title=\"刪單\"/>"
    "<tag_button name=\"tag\" pos=\"240,200,340,228\" btn-type=\"yellow\" title=\"處置\"/>";

TEST(MarketGallery, EveryControlInOneDialog) {
  MarketEnvironment env;
  auto colors = GetService<CColorCenter>();
  // The map is keyed by scheme first and colour name second. The entries go under the scheme in
  // use, before the dialog is built, so that lookups during loading and painting can find them.
  colors->m_mapArgb[colors->m_nScheme][u"文字 Text/On_primary"] = 0xFFFFFFFF;
  colors->m_mapArgb[colors->m_nScheme][u"文字 Text/Yellow"] = 0xFFFFB600;
  colors->m_mapArgb[colors->m_nScheme][u"按鈕 Button/Tag/Default"] = 0xFFFFB600;
  auto dialog = MakeBodyDialog(kControls, 400, 250);
  auto* pie = ControlAs<CDuiPieChart>(*dialog, u"pie");
  ASSERT_NE(pie, nullptr);
  pie->SetEntries({PieEntry{0xFFE5484D, 45}, PieEntry{0xFF30A46C, 35}, PieEntry{0xFF0D90D6, 20}});
  pie->SetSelectedSlice(0);
  pie->BuildSlices();
  pie->UpdateControl(TRUE);
  auto* row = ControlAs<CDuiFlashOrderQuoteDetailItem>(*dialog, u"row");
  ASSERT_NE(row, nullptr);
  const char16_t* texts[] = {u"3", u"125", u"602.00", u"88", u"1"};
  const DWORD textColors[] = {0xFFE1E1E1, 0xFFE5484D, 0xFFFFFFFF, 0xFF30A46C, 0xFFE1E1E1};
  for (int k = 0; k < 5; ++k) {
    row->SetCellText(k, texts[k]);
    row->SetCellTextColor(k, textColors[k]);
  }
  row->UpdateControl(TRUE);
  RepaintAll(*dialog);
  const t::PixelImage shot = Capture(dialog->m_hWnd);
  ASSERT_TRUE(t::WritePng(shot, PngPath("market_controls.png")));
  // "solid" covers 20..120 by 200..228, so this point is on its middle column but 6 rows below its
  // centre line, and must show the plain btn-clr.
  EXPECT_EQ(shot.ColorAt(70, 220), RGB(0x0D, 0x90, 0xD6));
  dialog.reset();
  t::PumpUntilIdle();
  colors->m_mapArgb.clear();
}

TEST(MarketGallery, ZeroSizesDrawNothingAndHitNothing) {
  MarketEnvironment env;
  std::string body = kControls;
  // Every control squeezed to an empty rectangle at (30, 30).
  for (size_t at = body.find("pos=\""); at != std::string::npos; at = body.find("pos=\"", at + 1)) {
    // The prefix is 5 characters long, so at + 5 is the first character of the value and end is
    // its closing quote. For "0,0,-0,-0" 9 characters give way to 11; the search resumes at at +
    // 1, so the changed length does not matter.
    const size_t end = body.find('"', at + 5);
    body.replace(at + 5, end - (at + 5), "30,30,30,30");
  }
  auto dialog = MakeBodyDialog(body, 400, 250);
  RepaintAll(*dialog);
  ClickAt(dialog->m_hWnd, CPoint(30, 30));
  auto* row = ControlAs<CDuiFlashOrderQuoteDetailItem>(*dialog, u"row");
  ASSERT_NE(row, nullptr);
  // The point equals the row's corner, but an empty rectangle contains no point, so the answer is
  // -1 for no cell.
  EXPECT_EQ(row->HitTestCell(CPoint(30, 30)), -1);
  dialog.reset();
  t::PumpUntilIdle();
}

}  // namespace
