// The option combo box in real dialogs: its built-in look, hover colours,
// the arrow that opens the list and follows it, restyling from the skin and
// the layout JSON.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "dui/advanced/popup_list.h"
#include "dui/advanced/shape_controls.h"
#include "dui/market/dui_arrow.h"
#include "dui/market/opt_combo_box.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

// Each test builds a dialog holding one option combo box through the fixture's Make, drives it
// with mouse input or direct calls, and then reads the state of the box's child controls or the
// pixels of a capture. Make replaces the previous dialog, so a box pointer from an earlier call
// must not be used after it. These default children supply two rows, of which "Local", the first,
// is selected at the start.
const char kItems[] =
    "<combobox name=\"opt_combo.combo\"><item name=\"Local\" value=\"local\"/><item name=\"Remote\" "
    "value=\"remote\"/></combobox>";

// Compares channel by channel, limits included: 0x59 (89) with tolerance 24 accepts 65 to 113. The
// byte values are promoted to int before the subtraction, so a negative difference does not wrap.
bool Near(COLORREF color, COLORREF expected, int tolerance) {
  return std::abs(GetRValue(color) - GetRValue(expected)) <= tolerance &&
         std::abs(GetGValue(color) - GetGValue(expected)) <= tolerance &&
         std::abs(GetBValue(color) - GetBValue(expected)) <= tolerance;
}

// Pixels in `area` near `expected`.
int CountNear(const t::PixelImage& image, const CRect& area, COLORREF expected, int tolerance) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += Near(image.ColorAt(x, y), expected, tolerance) ? 1 : 0;
  return count;
}

class OptComboTest : public ::testing::Test {
 protected:
  // The dialog goes first and the queue is drained while env_ is still alive, since members are
  // destroyed only after this body has run.
  ~OptComboTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  // The attributes are pasted into the opening tag and the children between the tags, so both must
  // be valid markup. An EXPECT is used because the ASSERT macros return without a value, which a
  // function returning a pointer cannot do.
  CDuiOptComboBox* Make(const std::string& attributes, const std::string& children = kItems) {
    dialog_ = MakeBodyDialog("<optcombobox name=\"opt\" pos=\"20,20,220,50\" " + attributes + ">" + children +
                             "</optcombobox>");
    auto* box = ControlAs<CDuiOptComboBox>(*dialog_, u"opt");
    EXPECT_NE(box, nullptr);
    return box;
  }
  t::PixelImage Shot() {
    RepaintAll(*dialog_);
    return Capture(dialog_->m_hWnd);
  }
  void MoveTo(CPoint point) {
    t::MouseMove(dialog_->m_hWnd, point);
    t::PumpUntilIdle();
  }

  MarketEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(OptComboTest, AFreshBoxIsDarkAndRoundedWithADownArrow) {
  CDuiOptComboBox* box = Make("");
  ASSERT_NE(box->GetFrame(), nullptr);
  ASSERT_NE(box->GetArrow(), nullptr);
  ASSERT_NE(box->GetComboBox(), nullptr);
  EXPECT_EQ(box->GetComboBox()->GetTitle(), u"Local");
  EXPECT_EQ(box->GetArrow()->GetDirection(), CDuiArrow::Down);
  // The box spans 20..220, so the arrow starts 30 pixels before its right edge, ends 5 pixels
  // before it and takes the full height.
  EXPECT_EQ(box->GetArrow()->GetRect(), CRect(190, 20, 215, 50));
  const t::PixelImage shot = Shot();
  ASSERT_TRUE(t::WritePng(shot, PngPath("opt_combo.png")));
  // The 2-pixel frame along the left edge, the fill inside, the rounded
  // corner showing the dialog.
  EXPECT_TRUE(Near(shot.ColorAt(20, 35), RGB(0x59, 0x61, 0x66), 24));
  // Column 150 lies between the area searched for text (up to 120) and the arrow (from 190), so
  // the bare fill can be compared exactly.
  EXPECT_EQ(shot.ColorAt(150, 25), RGB(0x1A, 0x21, 0x25));
  EXPECT_EQ(shot.ColorAt(20, 20), kDialogBack);
  // White text and the light arrow.
  EXPECT_GT(CountNear(shot, CRect(22, 22, 120, 48), RGB(0xFF, 0xFF, 0xFF), 40), 10);
  EXPECT_GT(CountNear(shot, CRect(190, 20, 215, 50), RGB(0xE1, 0xE1, 0xE1), 40), 3);
  // The chevron points down: its ink is lower in the middle than at the sides.
  const auto lowestInk = [&](int x) {
    // Scans upwards from the bottom, so the first hit is the lowest ink in the column. A column
    // without ink gives 0, which counts as higher than any hit.
    for (int y = 49; y > 20; --y)
      if (Near(shot.ColorAt(x, y), RGB(0xE1, 0xE1, 0xE1), 90)) return y;
    return 0;
  };
  // Column 202 is the middle of 190..215. Against column 199 an equal row is enough, because of
  // the - 1; against column 206 the middle must be strictly lower.
  EXPECT_GT(lowestInk(202), lowestInk(199) - 1);
  EXPECT_GT(lowestInk(202), lowestInk(206));
}

TEST_F(OptComboTest, HoverColoursComeAndGoOnlyWithCrHover) {
  CDuiOptComboBox* box = Make("crhover=\"FFB600\"");
  MoveTo(CPoint(100, 35));
  EXPECT_TRUE(box->IsHover());
  // The frame, the arrow and the text take the hover colour together, and each must later return
  // to its own colour, not to a common one.
  EXPECT_EQ(box->GetFrame()->GetFrameColor(), 0xFFFFB600u);
  EXPECT_EQ(box->GetArrow()->GetColor(), 0xFFFFB600u);
  EXPECT_EQ(box->GetComboBox()->GetTextColor(), 0xFFFFB600u);
  EXPECT_TRUE(Near(Shot().ColorAt(20, 35), RGB(0xFF, 0xB6, 0x00), 40));
  MoveTo(CPoint(300, 200));
  EXPECT_FALSE(box->IsHover());
  EXPECT_EQ(box->GetFrame()->GetFrameColor(), 0xFF596166u);
  EXPECT_EQ(box->GetArrow()->GetColor(), 0xFFE1E1E1u);
  EXPECT_EQ(box->GetComboBox()->GetTextColor(), 0xFFFFFFFFu);

  // Without "crhover" the colours stay.
  box = Make("");
  MoveTo(CPoint(100, 35));
  // The hover state is tracked even without "crhover"; only the recolouring depends on that
  // attribute.
  EXPECT_TRUE(box->IsHover());
  EXPECT_EQ(box->GetFrame()->GetFrameColor(), 0xFF596166u);
  EXPECT_EQ(box->GetComboBox()->GetTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(box->SetAttribute(u"crhover", u"", TRUE), E_FAIL);
}

TEST_F(OptComboTest, AGapBetweenChildrenKeepsTheHoverState) {
  CDuiOptComboBox* box = Make("crhover=\"FFB600\"",
                              "<rect name=\"opt_combo.bk\" pos=\"0,0,100,-0\"/>"
                              "<combobox name=\"opt_combo.combo\" pos=\"0,0,100,-0\"/>"
                              "<arrow name=\"opt_combo.arrow\" pos=\"-30,0,-0,-0\"/>");
  // The children cover 20..120 and 190..220 of the dialog, so x 150 is inside the box but over no
  // child. Entering here does not start the hover state; coming here from a child does not end it.
  // Only leaving the box does.
  const CPoint gap(150, 35);
  MoveTo(gap);
  EXPECT_FALSE(box->IsHover());
  MoveTo(CPoint(60, 35));
  EXPECT_TRUE(box->IsHover());
  MoveTo(gap);
  EXPECT_TRUE(box->IsHover());
  MoveTo(CPoint(300, 200));
  EXPECT_FALSE(box->IsHover());
}

TEST_F(OptComboTest, TheArrowOpensTheListAndFollowsIt) {
  CDuiOptComboBox* box = Make("");
  CDuiArrow* arrow = box->GetArrow();
  ClickAt(dialog_->m_hWnd, CenterOf(arrow));
  // The popup exists only while the list is open, so it is fetched after the click and asked for
  // again once a row is chosen.
  CPopupList* list = box->GetComboBox()->GetPopupList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(arrow->GetDirection(), CDuiArrow::Up);
  // The release went to the list: the arrow is not left pressed.
  EXPECT_EQ(arrow->GetState(), CDuiArrow::Normal);
  // Choosing a row closes the list; the arrow points down again.
  const CRect row = list->GetItem(1).rect;
  // The row's rectangle is in the co-ordinates of the list's own window, so the click goes to that
  // window and not to the dialog.
  ClickAt(list->m_hWnd, CPoint((row.left + row.right) / 2, (row.top + row.bottom) / 2));
  t::PumpUntilIdle();
  EXPECT_EQ(box->GetComboBox()->GetPopupList(), nullptr);
  EXPECT_EQ(arrow->GetDirection(), CDuiArrow::Down);
  EXPECT_EQ(box->GetComboBox()->GetComboValue(), u"remote");
}

TEST_F(OptComboTest, TheLayoutIsTheComboBoxs) {
  CDuiOptComboBox* box = Make("");
  box->GetComboBox()->SetComboValue(u"remote");
  rapidjson::Document document;
  document.SetObject();
  box->SaveToJson(document, document.GetAllocator());
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  // The exact text shows that the combo box's selection, stored as a row index under the child's
  // name, is all that the box saves: "remote" is row 1.
  EXPECT_STREQ(buffer.GetString(), "{\"opt_combo.combo\":{\"select\":1}}");
  rapidjson::Document saved;
  saved.Parse("{\"opt_combo.combo\":{\"select\":0}}");
  box->LoadFromJson(saved);
  EXPECT_EQ(box->GetComboBox()->GetComboValue(), u"local");
}

TEST_F(OptComboTest, SkinElementsRestyleTheBuiltInChildren) {
  CDuiOptComboBox* box = Make("crhover=\"FFB600\"",
                              std::string(kItems) + "<arrow name=\"opt_combo.arrow\" color=\"FF0000\"/>"
                                                    "<text name=\"opt.note\" pos=\"0,0,10,10\"/>");
  int arrows = 0;
  // The skin names an arrow that the box already has, so its attributes must be applied to that
  // one; a second arrow would make the count 2. The unknown name "opt.note" is added behind the
  // built-in children instead.
  for (CControlBase* child : box->GetControls()) arrows += child->MatchClassName(u"arrow") ? 1 : 0;
  EXPECT_EQ(arrows, 1);
  EXPECT_EQ(box->GetControls().back()->GetName(), u"opt.note");
  EXPECT_EQ(box->GetArrow()->GetColor(), 0xFFFF0000u);
  // The restyled colour is the one hover puts back.
  MoveTo(CPoint(100, 35));
  MoveTo(CPoint(300, 200));
  EXPECT_EQ(box->GetArrow()->GetColor(), 0xFFFF0000u);
}

}  // namespace
