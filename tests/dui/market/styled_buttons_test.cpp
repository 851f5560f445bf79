// The styled buttons in real dialogs: the colours and formats of each
// type from attributes, parameters and design tokens, the picture strip
// they draw, and bad or tiny input.
#include <gtest/gtest.h>

#include "dui/market/styled_buttons.h"
#include "foundation/color_center.h"
#include "foundation/query_tables.h"
#include "foundation/singleton_manager.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

using States = std::array<DWORD, 4>;
using Formats = std::array<int, 4>;

// Short names, so that an expected row such as {N, F, F, N} reads in state order: normal, hover,
// pushed, disabled.
constexpr int N = CDuiStyledButton::FormatNone;
constexpr int B = CDuiStyledButton::FormatBorder;
constexpr int F = CDuiStyledButton::FormatFilled;

// Builds one button at a time in a real dialog. The parameter rows and the colour table belong to
// services reached through GetService, not to the fixture, so values a test puts there could reach
// the next one unless they are cleared.
class StyledButtonTest : public ::testing::Test {
 protected:
  StyledButtonTest() {
    auto params = GetService<dbquery::CDBQueryManager>()->GetParamQuery();
    if (params) {
      params->m_bLoaded = true;
      params->m_mapRows.clear();
    }
  }
  // The order matters: the dialog goes first and its pending messages are pumped while the tables
  // and env_ are still there, and only then are the tables emptied. env_ itself is destroyed after
  // this body.
  ~StyledButtonTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
    if (auto params = GetService<dbquery::CDBQueryManager>()->GetParamQuery()) params->m_mapRows.clear();
    auto colors = GetService<CColorCenter>();
    colors->m_mapArgb.clear();
  }
  void SetParameter(std::uint32_t id, const char16_t* value) {
    auto params = GetService<dbquery::CDBQueryManager>()->GetParamQuery();
    // ASSERT_NE ends only this helper, not the calling test, which goes on without the row.
    ASSERT_NE(params, nullptr);
    params->m_mapRows[id].value = value;
  }
  void SetToken(const char16_t* name, DWORD argb) {
    auto colors = GetService<CColorCenter>();
    // The entry goes under the scheme current at this call; other schemes keep their tables.
    colors->m_mapArgb[colors->m_nScheme][name] = argb;
  }
  // Finds the control by the name "b", so the element must carry it. The new dialog is built
  // before the assignment destroys the old one, and a button from an earlier call goes with its
  // dialog: do not use it after the next Make. The check is an EXPECT because gtest's ASSERT
  // macros need a function returning void.
  template <typename T>
  T* Make(const std::string& element) {
    dialog_ = MakeBodyDialog(element);
    auto* button = ControlAs<T>(*dialog_, u"b");
    EXPECT_NE(button, nullptr);
    return button;
  }
  static States Backs(CDuiStyledButton* b) { return {b->GetBackColor(0), b->GetBackColor(1), b->GetBackColor(2), b->GetBackColor(3)}; }
  static States Texts(CDuiStyledButton* b) { return {b->GetTextColor(0), b->GetTextColor(1), b->GetTextColor(2), b->GetTextColor(3)}; }
  static Formats FormatsOf(CDuiStyledButton* b) { return {b->GetFormat(0), b->GetFormat(1), b->GetFormat(2), b->GetFormat(3)}; }

  // Declared before dialog_, so it is built first and destroyed last.
  MarketEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(StyledButtonTest, RoundButtonsTakeTheirColoursFromTheTypeAndTheParameters) {
  SetToken(u"文字 Text/On_primary", 0xFFF0F0F0);
  struct Case {
    const char16_t* hover;     // parameter 5, or null for none
    const char16_t* disabled;  // parameter 6
    const char* attributes;
    States backs;
    States texts;
    Formats formats;
  };
  const Case cases[] = {
      {u"0.5", u"0.3", "btn-clr=\"596166\"", {0xFF596166, 0x7F596166, 0xFF596166, 0x4C596166},
       {0xFFF0F0F0, 0x7FF0F0F0, 0xFFF0F0F0, 0x4CF0F0F0}, {F, F, F, F}},
      // No parameter 5: transparent hover; past 1: opaque.
      {nullptr, u"1.1", "btn-clr=\"596166\"", {0xFF596166, 0x00596166, 0xFF596166, 0xFF596166},
       {0xFFF0F0F0, 0x00F0F0F0, 0xFFF0F0F0, 0xFFF0F0F0}, {F, F, F, F}},
      {u"0.5", u"-2", "btn-clr=\"FF0000\" btn-type=\"border\"", {0xFFFF0000, 0x7FFF0000, 0xFFFF0000, 0x00FF0000},
       {0xFFFF0000, 0x7FFF0000, 0xFFFF0000, 0x00FF0000}, {B, B, B, B}},
      // Custom keeps what the attributes said.
      {u"0.5", u"0.3",
       "btn-type=\"custom\" back-clr=\"111111\" back-hover-clr=\"222222\" back-push-clr=\"333333\" "
       "back-disable-clr=\"444444\" text-clr=\"AAAAAA\" btn-format=\"border\" btn-push-format=\"filled\"",
       {0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444}, {0xFFAAAAAA, 0xFF000000, 0xFF000000, 0xFF000000},
       {B, N, F, N}},
  };
  for (const Case& c : cases) {
    // Without this the second case, which sets no parameter 5, would still find the 0.5 of the
    // first.
    if (auto params = GetService<dbquery::CDBQueryManager>()->GetParamQuery()) params->m_mapRows.clear();
    if (c.hover) SetParameter(5, c.hover);
    SetParameter(6, c.disabled);
    // The rows have to be in place by now, as nothing here calls ApplyStyle after the button is
    // built.
    auto* button = Make<CDuiStyledRoundButton>(std::string("<round_button name=\"b\" pos=\"10,10,90,34\" ") +
                                               c.attributes + "/>");
    EXPECT_EQ(Backs(button), c.backs) << c.attributes;
    EXPECT_EQ(Texts(button), c.texts) << c.attributes;
    EXPECT_EQ(FormatsOf(button), c.formats) << c.attributes;
  }
}

TEST_F(StyledButtonTest, TagButtonsReadTheirTokens) {
  SetToken(u"按鈕 Button/TextButton/Default", 0xFF0D90D6);
  SetToken(u"按鈕 Button/TextButton/Hover", 0xFF1AA0E6);
  SetToken(u"按鈕 Button/TextButton/Disabled", 0xFF606060);
  SetToken(u"按鈕 Button/TextButton/Hover_Background", 0x330D90D6);
  SetToken(u"按鈕 Button/TextButton/Actived_Background", 0x660D90D6);
  auto* blue = Make<CDuiStyledTagButton>("<tag_button name=\"b\" pos=\"10,10,90,34\" back-clr=\"123456\"/>");
  // Pushed has no text token of its own and reuses Default.
  EXPECT_EQ(Texts(blue), (States{0xFF0D90D6, 0xFF1AA0E6, 0xFF0D90D6, 0xFF606060}));
  // Normal shows back-clr and disabled comes out as opaque black, as neither takes a background
  // token. Both have the format none, so neither colour is painted as a shape.
  EXPECT_EQ(Backs(blue), (States{0xFF123456, 0x330D90D6, 0x660D90D6, 0xFF000000}));
  EXPECT_EQ(FormatsOf(blue), (Formats{N, F, F, N}));

  SetToken(u"文字 Text/Yellow", 0xFFFFB600);
  SetToken(u"文字 Text/Default_reverse", 0xFF101010);
  SetToken(u"按鈕 Button/Tag/Default", 0xFFFFB600);
  SetToken(u"按鈕 Button/Tag/Hover", 0xFFFFC633);
  SetToken(u"按鈕 Button/Tag/Actived", 0xFFE6A400);
  SetToken(u"按鈕 Button/Tag/Disabled", 0xFF777777);
  auto* yellow = Make<CDuiStyledTagButton>("<tag_button name=\"b\" pos=\"10,10,90,34\" btn-type=\"yellow\"/>");
  // The filled states switch to the reverse text, while the outlined ones keep a coloured text on
  // the dialog's background.
  EXPECT_EQ(Texts(yellow), (States{0xFFFFB600, 0xFF101010, 0xFF101010, 0xFF777777}));
  EXPECT_EQ(Backs(yellow), (States{0xFFFFB600, 0xFFFFC633, 0xFFE6A400, 0xFF777777}));
  EXPECT_EQ(FormatsOf(yellow), (Formats{B, F, F, B}));
  // A token missing from the table gives the colour object's default.
  auto* missing = Make<CDuiStyledTagButton>("<tag_button name=\"b\" pos=\"10,10,90,34\" btn-type=\"blue\"/>");
  GetService<CColorCenter>()->m_mapArgb.clear();
  // The button was built while the token still existed, so the emptied table reaches it only
  // through a new ApplyStyle.
  missing->ApplyStyle();
  // The expected value is looked up by the same name in the emptied table, so the check holds
  // whatever that default is.
  EXPECT_EQ(missing->GetTextColor(0), CColor(CString(u"按鈕 Button/TextButton/Default")).GetColor());
}

// The picture is one row of four cells as wide as the button, in state order: an 80 x 24 button
// gives 320 x 24, with cells starting at x 0, 80, 160 and 240. Each state has its own colour here,
// so a sampled pixel tells which state was drawn.
TEST_F(StyledButtonTest, TheStripHoldsTheFourStateShapes) {
  SetParameter(5, u"1");
  SetParameter(6, u"1");
  auto* button = Make<CDuiStyledRoundButton>(
      "<round_button name=\"b\" pos=\"10,10,90,34\" btn-type=\"custom\" back-clr=\"FF0000\" back-hover-clr=\"00FF00\" "
      "back-push-clr=\"0000FF\" back-disable-clr=\"FFFFFF\" btn-format=\"filled\" btn-hover-format=\"filled\" "
      "btn-push-format=\"border\" btn-disable-format=\"none\" title=\"OK\" text-clr=\"FFFFFF\"/>");
  auto* strip = dynamic_cast<Gdiplus::Bitmap*>(button->GetImage());
  // Ends the test on a null, since the pixel reader below goes through this pointer.
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->GetWidth(), 320u);
  EXPECT_EQ(strip->GetHeight(), 24u);
  EXPECT_EQ(button->GetPictureWidth(), 80);
  const auto pixel = [&](int x, int y) {
    Gdiplus::Color color;
    strip->GetPixel(x, y, &color);
    return color.GetValue();
  };
  // The hover shape fills (81, 1) .. (159, 23); its edges are outside it.
  EXPECT_EQ(pixel(120, 12), 0xFF00FF00u);
  // Three pixels in from the shape's corner on both axes: the rounding must not reach this far.
  EXPECT_EQ(pixel(84, 4), 0xFF00FF00u);
  EXPECT_EQ(pixel(80, 12) >> 24, 0u);
  EXPECT_EQ(pixel(120, 0) >> 24, 0u);
  EXPECT_EQ(pixel(40, 12), 0xFFFF0000u);
  // Pressed: an outline only; disabled: nothing.
  EXPECT_EQ(pixel(200, 12) >> 24, 0u);
  // x 161 is the left edge of the pushed shape, one pixel inside the cell that starts at 160. Any
  // alpha above 0 passes.
  EXPECT_NE(pixel(161, 12) >> 24, 0u);
  EXPECT_EQ(pixel(280, 12) >> 24, 0u);
  // On the screen: normal, then hovered.
  RepaintAll(*dialog_);
  // (14, 14) in the dialog is (4, 4) in the button; once hovered, it shows what the strip holds at
  // (84, 4).
  EXPECT_EQ(Capture(dialog_->m_hWnd).ColorAt(14, 14), RGB(0xFF, 0, 0));
  t::MouseMove(dialog_->m_hWnd, CPoint(14, 14));
  t::PumpUntilIdle();
  RepaintAll(*dialog_);
  EXPECT_EQ(Capture(dialog_->m_hWnd).ColorAt(14, 14), RGB(0, 0xFF, 0));
  // A new size, a new strip.
  button->SetRect(CRect(10, 10, 50, 30));
  // The image is fetched again because strip was taken at the old size: 50 - 10 = 40 wide, times
  // four states, is 160.
  EXPECT_EQ(button->GetImage()->GetWidth(), 160u);
}

// An unknown word answers E_FAIL and leaves the earlier value in force.
TEST_F(StyledButtonTest, BadWordsAndTinyButtonsChangeNothing) {
  auto* button = Make<CDuiStyledRoundButton>(
      "<round_button name=\"b\" pos=\"10,10,90,34\" btn-type=\"custom\" btn-format=\"border\"/>");
  EXPECT_EQ(button->SetAttribute(u"btn-format", u"dotted", TRUE), E_FAIL);
  EXPECT_EQ(button->GetFormat(0), B);
  EXPECT_EQ(button->SetAttribute(u"btn-type", u"square", TRUE), E_FAIL);
  EXPECT_EQ(button->GetType(), CDuiStyledRoundButton::Custom);
  EXPECT_EQ(button->SetAttribute(u"text-clr", u"FF0000", TRUE), 1);
  EXPECT_EQ(button->SetAttribute(u"btn-clr", u"FF0000", FALSE), 1);
  // 0 is acceptance here, though the colour attributes above answer 1; a refused word answers
  // E_FAIL.
  EXPECT_EQ(button->SetAttribute(u"btn-format", u"filled", TRUE), 0);
  auto* tag = Make<CDuiStyledTagButton>("<tag_button name=\"b\" pos=\"10,10,90,34\"/>");
  EXPECT_EQ(tag->SetAttribute(u"btn-type", u"green", TRUE), E_FAIL);
  EXPECT_EQ(tag->GetType(), CDuiStyledTagButton::Blue);
  EXPECT_TRUE(tag->MatchClassName(u"button"));
  EXPECT_EQ(CString(tag->GetBaseClassName()), u"button");
  // These are 2 x 24, 80 x 2 and 0 x 0 pixels. The shape is inset by one pixel on each side, so a
  // side of 2 leaves 2 - 2 = 0 to draw.
  for (const char* pos : {"10,10,12,34", "10,10,90,12", "10,10,10,10"}) {
    auto* tiny = Make<CDuiStyledRoundButton>(std::string("<round_button name=\"b\" pos=\"") + pos + "\"/>");
    EXPECT_EQ(tiny->GetImage(), nullptr) << pos;
    RepaintAll(*dialog_);
    EXPECT_EQ(Capture(dialog_->m_hWnd).ColorAt(10, 10), kDialogBack) << pos;
  }
}

}  // namespace
