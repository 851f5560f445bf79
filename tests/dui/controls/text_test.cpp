// The label: colour runs split from the title, no repaint for the same raw
// title, scrolling through its bar only with "img-scroll" (one row per
// wheel notch), the width the member dialog sizes it by, the kept
// measurement of its title, the mask and the shadow on pixels, and bad
// attribute values.
#include "dui/controls/dui_text.h"

#include <functional>

#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kBlue = RGB(0x00, 0x00, 0xFF);

CString LongTitle(int lines) {
  CString text;
  for (int i = 0; i < lines; ++i) {
    CString line;
    line.Format(u"line %d\n", i);
    text += line;
  }
  return text;
}

TEST(TextColorRuns, SplitTable) {
  ControlsEnvironment env;
  CDuiText label(nullptr, nullptr);
  const struct {
    const char16_t* title;
    std::vector<std::pair<const char16_t*, const char16_t*>> runs;
    const char16_t* shown;
  } rows[] = {
      {u"plain text", {}, u"plain text"},
      {u"ahead <#FF0000>red<#00FF00>green", {{u"FF0000", u"red"}, {u"00FF00", u"green"}}, u"redgreen"},
      {u"<#FF0000>first line\nnot shown", {{u"FF0000", u"first line"}}, u"first line"},
      {u"<#FF0000>a\r\n<#0000FF>b", {{u"FF0000", u"a"}, {u"0000FF", u"b"}}, u"ab"},
      {u"<#FF0000>x<#bad", {{u"FF0000", u"x"}}, u"x"},
      {u"<#FF-000>x", {}, u"<#FF-000>x"},  // not a tag: shown as written
      {u"<#>x", {}, u"<#>x"},
      {u"<#80FF0000>half<#FF0000>", {{u"80FF0000", u"half"}, {u"FF0000", u""}}, u"half"},
      // Characters code page 950 cannot hold stay as they are.
      {u"<#FF0000>台積電 ☃ 😀", {{u"FF0000", u"台積電 ☃ 😀"}}, u"台積電 ☃ 😀"},
  };
  for (const auto& row : rows) {
    label.SetControlTitle(row.title);
    const auto& runs = label.GetColorRuns();
    ASSERT_EQ(runs.size(), row.runs.size()) << Narrow(row.title);
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].color, CString(row.runs[i].first)) << Narrow(row.title);
      EXPECT_EQ(runs[i].text, CString(row.runs[i].second)) << Narrow(row.title);
    }
    EXPECT_EQ(label.GetTitle(), CString(row.shown)) << Narrow(row.title);
    EXPECT_EQ(label.GetRawTitle(), CString(row.title));
  }
}

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteGrid(env_.Folder(), "scrollv.png", 4, 3, 8, 6, [](int column, int) {
      return column == 0 ? RGB(0x30, 0x30, 0x30) : RGB(0xC0, 0xC0, 0x40);
    });
    dialog_ = MakeBodyDialog(
        "<text name=\"scrolled\" pos=\"20,20,220,100\" img-scroll=\"scrollv.png\" crtext=\"FFFFFF\"/>"
        "<text name=\"plain\" pos=\"240,20,440,100\" crtext=\"FFFFFF\"/>"
        "<text name=\"mask\" pos=\"20,120,420,160\" crtext=\"FFFFFF\" crmark=\"FF0000\" mask=\"MID\""
        " crshadow=\"0000FF\" title=\"left MID right\"/>"
        "<text name=\"member.uid\" pos=\"-200,-36,-0,-18\" crtext=\"FFFFFF\"/>"
        "<text name=\"hover\" pos=\"20,180,220,210\" crtext=\"FFFFFF\" crhover=\"00FF00\" title=\"Hover me\"/>",
        460, 300);
    hwnd_ = dialog_->m_hWnd;
  }
  CDuiText* Label(const char16_t* name) { return ControlAs<CDuiText>(*dialog_, name); }
  void Wheel(CDuiText* label, int delta) {
    t::MouseMove(hwnd_, CenterOf(label));
    t::Wheel(hwnd_, CenterOf(label), delta);
    t::PumpUntilIdle();
  }

  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(Labels, TheSameRawTitleDoesNotRepaint) {
  CDuiText* label = Label(u"plain");
  label->SetTitle(u"<#FF0000>one");
  t::PumpUntilIdle();
  t::WindowState state;
  label->SetTitle(u"<#FF0000>one");
  ASSERT_TRUE(t::GetWindowState(hwnd_, state));
  EXPECT_TRUE(::IsRectEmpty(&state.update));
  // The same shown text with other tags is another title.
  label->SetTitle(u"<#00FF00>one");
  ASSERT_TRUE(t::GetWindowState(hwnd_, state));
  EXPECT_FALSE(::IsRectEmpty(&state.update));
  t::PumpUntilIdle();
}

TEST_F(Labels, ScrollsOnlyWithItsScrollImageOneRowPerNotch) {
  CDuiText* scrolled = Label(u"scrolled");
  CDuiText* plain = Label(u"plain");
  ASSERT_TRUE(scrolled->HasScrollImage());
  for (CDuiText* label : {scrolled, plain}) label->SetTitle(LongTitle(20));
  t::PumpUntilIdle();
  CDuiScrollVertical* bar = scrolled->GetScrollBar();
  // The bar sits at the right edge, as wide as "scroll-width".
  EXPECT_EQ(bar->GetRect(), CRect(212, 20, 220, 100));
  EXPECT_TRUE(bar->GetVisible());
  const int range = bar->GetScrollMaxRange();
  EXPECT_GT(range, 80);

  const t::PixelImage top = Capture(hwnd_);
  Wheel(scrolled, -WHEEL_DELTA);
  EXPECT_EQ(bar->GetScrollCurrentPos(), 40);
  EXPECT_EQ(scrolled->GetDrawOffset(), (range - 80) * 40 / range);
  Wheel(scrolled, -WHEEL_DELTA);
  EXPECT_EQ(bar->GetScrollCurrentPos(), 80);
  const t::PixelImage down = Capture(hwnd_);
  // The rows moved up: the first line's ink left the top of the label.
  EXPECT_NE(InkCount(top, kDialogBack, CRect(20, 20, 200, 34)), InkCount(down, kDialogBack, CRect(20, 20, 200, 34)));
  Wheel(scrolled, WHEEL_DELTA);
  EXPECT_EQ(bar->GetScrollCurrentPos(), 40);
  t::WriteWindowPng(hwnd_, PngPath("label_scrolled.png"));

  // Without "img-scroll" the label never scrolls its text.
  Wheel(plain, -WHEEL_DELTA);
  Wheel(plain, -WHEEL_DELTA);
  EXPECT_EQ(plain->GetDrawOffset(), 0);
  EXPECT_EQ(plain->GetScrollBar()->GetRect(), CRect(-8, 0, 0, 0));
}

TEST_F(Labels, MemberDialogSizesTheLabelByItsTextWidth) {
  CDuiText* label = Label(u"member.uid");
  for (const char16_t* uid : {u"7", u"A123456789012345678901234"}) {
    label->SetTitle(CString(u"uid: ") + uid);
    const int measured = label->CalcTextWidth();
    EXPECT_GT(measured, 0);
    const int width = std::max(measured + 10, 120);
    CString pos;
    pos.Format(u"-%d,-36,-0,-18", width);
    label->SetAttribute(u"pos", pos, FALSE);
    EXPECT_EQ(label->GetRect().Width(), width) << Narrow(uid);
    dialog_->UpdateAllControls();
    t::PumpUntilIdle();
    // All of the text shows inside the label.
    const CRect rc = label->GetRect();
    const CRect ink = BoundsOf(Capture(hwnd_), kWhite, CRect(0, rc.top, 460, rc.bottom));
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GE(ink.left, rc.left);
    EXPECT_LE(ink.right, rc.right);
  }
  label->SetTitle(u"uid: 7");
  EXPECT_LT(label->CalcTextWidth() + 10, 120);
}

// The label keeps its title's measurement between drawings; every change
// of what the measurement depends on must give what a label that never
// measured before gives.
TEST(TextMeasurement, FollowsTitleFontStyleFormatAndWidth) {
  ControlsEnvironment env;
  using Change = std::function<void(CDuiText&)>;
  const CString wrapping(u"台積電 1,085.00 +15.00 聯發科 1,320.00 -5.00 鴻海 210.50 +0.50");
  const struct {
    const char* what;
    Change change;
    bool widthMoves;   // the width must differ from the one before
    bool heightMoves;  // the height must differ from the one before
  } steps[] = {
      {"first title", [&](CDuiText& l) { l.SetControlTitle(wrapping); }, false, false},
      {"title", [](CDuiText& l) { l.SetControlTitle(u"short"); }, true, true},
      {"title back", [&](CDuiText& l) { l.SetControlTitle(wrapping); }, true, true},
      {"font size", [](CDuiText& l) { l.SetFont(l.GetFontFace(), 20, l.GetFontStyleBits()); }, false, true},
      {"font face", [](CDuiText& l) { l.SetFont(u"Segoe UI", l.GetFontSize(), l.GetFontStyleBits()); }, true, false},
      {"style", [](CDuiText& l) { l.SetFontStyle(Gdiplus::FontStyleBold); }, true, false},
      {"format", [](CDuiText& l) { l.SetHAlign(kDuiAlignCenter); }, false, false},
      {"width", [](CDuiText& l) { l.SetRect(CRect(0, 0, 120, 30)); }, true, true},
      {"scroll room", [](CDuiText& l) { l.SetAttribute(u"img-scroll", u"scrollv.png", FALSE); }, false, false},
  };
  WriteGrid(env.Folder(), "scrollv.png", 4, 3, 8, 6, [](int, int) { return RGB(0x30, 0x30, 0x30); });
  CDuiText kept(nullptr, nullptr);
  kept.SetRect(CRect(0, 0, 300, 30));
  std::vector<const Change*> applied;
  int width = kept.CalcTextWidth(), height = kept.UpdateScrollRange();
  for (const auto& step : steps) {
    step.change(kept);
    applied.push_back(&step.change);
    // A label that replays every change so far and measures once.
    CDuiText fresh(nullptr, nullptr);
    fresh.SetRect(CRect(0, 0, 300, 30));
    for (const Change* change : applied) (*change)(fresh);
    const int freshWidth = fresh.CalcTextWidth(), freshHeight = fresh.UpdateScrollRange();
    // Twice, so that the second answer is the kept one.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(kept.CalcTextWidth(), freshWidth) << step.what;
      EXPECT_EQ(kept.UpdateScrollRange(), freshHeight) << step.what;
    }
    if (step.widthMoves) {
      EXPECT_NE(freshWidth, width) << step.what;
    }
    if (step.heightMoves) {
      EXPECT_NE(freshHeight, height) << step.what;
    }
    width = freshWidth;
    height = freshHeight;
  }
}

// A label drawn again and again from its kept measurement looks exactly
// like one drawn once.
TEST(TextMeasurement, KeptMeasurementDrawsTheSamePixels) {
  ControlsEnvironment env;
  const std::string attributes = "crtext=\"FFFFFF\"";
  auto dialog = MakeBodyDialog("<text name=\"often\" pos=\"10,10,190,110\" " + attributes +
                                   "/><text name=\"once\" pos=\"210,10,390,110\" " + attributes + "/>",
                               400, 130);
  CDuiText* often = ControlAs<CDuiText>(*dialog, u"often");
  CDuiText* once = ControlAs<CDuiText>(*dialog, u"once");
  ASSERT_TRUE(often && once);
  const CString title(u"台積電 1,085.00 +15.00 聯發科 1,320.00 -5.00");
  for (const CString& text : {title, CString(u"other"), title, CString(u"x"), title}) {
    often->SetTitle(text);
    t::PumpUntilIdle();
    dialog->SetControlRect(often, CRect(10, 10, 150, 110));
    t::PumpUntilIdle();
    dialog->SetControlRect(often, CRect(10, 10, 190, 110));
    t::PumpUntilIdle();
  }
  once->SetTitle(title);
  dialog->UpdateAllControls();
  t::PumpUntilIdle();
  const t::PixelImage image = Capture(dialog->m_hWnd);
  ASSERT_GT(InkCount(image, kDialogBack, often->GetRect()), 0);
  int differing = 0;
  for (int y = 10; y < 110; ++y)
    for (int x = 10; x < 190; ++x)
      if (image.ColorAt(x, y) != image.ColorAt(x + 200, y)) ++differing;
  EXPECT_EQ(differing, 0);
}

// A label without a back colour shows the picture under it row for row,
// its text scrolled or not: each row of the dialog's background picture has
// a colour of its own.
TEST(TextBackground, ShowsWhatLiesUnderItScrolledOrNot) {
  ControlsEnvironment env;
  constexpr int kWidth = 300, kHeight = 200;
  const auto rowColor = [](int row) { return RGB(row, 255 - row, 0x80); };
  WriteGrid(env.Folder(), "rows.png", 1, kHeight, kWidth, 1, [&](int, int row) { return rowColor(row); });
  WriteGrid(env.Folder(), "scrollv.png", 4, 3, 8, 6, [](int column, int) {
    return column == 0 ? RGB(0x30, 0x30, 0x30) : RGB(0xC0, 0xC0, 0x40);
  });
  auto dialog = MakeDialog(
      u"<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_rows\" width=\"300\" height=\"200\" "
      u"bkimg=\"rows.png\"><body>"
      u"<text name=\"scrolled\" pos=\"20,20,220,100\" img-scroll=\"scrollv.png\" crtext=\"FFFFFF\"/>"
      u"<text name=\"plain\" pos=\"20,110,220,190\" crtext=\"FFFFFF\"/>"
      u"</body></dlg>");
  ASSERT_TRUE(dialog);
  CDuiText* scrolled = ControlAs<CDuiText>(*dialog, u"scrolled");
  CDuiText* plain = ControlAs<CDuiText>(*dialog, u"plain");
  ASSERT_TRUE(scrolled && plain);
  for (CDuiText* label : {scrolled, plain}) label->SetTitle(LongTitle(20));
  t::PumpUntilIdle();
  const HWND hwnd = dialog->m_hWnd;
  for (int notches = 0; notches < 3; ++notches) {
    SCOPED_TRACE(::testing::Message() << notches << " notches down");
    if (notches > 0) {
      t::MouseMove(hwnd, CenterOf(scrolled));
      t::Wheel(hwnd, CenterOf(scrolled), -WHEEL_DELTA);
      t::PumpUntilIdle();
      EXPECT_GT(scrolled->GetDrawOffset(), 0);
    }
    const t::PixelImage image = Capture(hwnd);
    // Right of the short lines, left of the bar: no ink there.
    constexpr int kX = 200;
    int wrong = 0;
    for (CDuiText* label : {scrolled, plain})
      for (int y = label->GetRect().top; y < label->GetRect().bottom; ++y)
        if (image.ColorAt(kX, y) != rowColor(y)) ++wrong;
    EXPECT_EQ(wrong, 0);
    if (wrong) t::WriteWindowPng(hwnd, PngPath("label_background.png"));
  }
}

TEST_F(Labels, MaskAndShadowOffsets) {
  const t::PixelImage image = Capture(hwnd_);
  const CRect rc = Label(u"mask")->GetRect();
  const CRect mark = BoundsOf(image, kRed, rc);
  ASSERT_FALSE(mark.IsRectEmpty());
  // The mask lies between the left and the right part.
  EXPECT_FALSE(BoundsOf(image, kWhite, CRect(rc.left, rc.top, mark.left, rc.bottom)).IsRectEmpty());
  EXPECT_FALSE(BoundsOf(image, kWhite, CRect(mark.right, rc.top, rc.right, rc.bottom)).IsRectEmpty());
  // The shadow (bluish pixels) reaches one pixel further right and down
  // than the text (bright pixels, white or red).
  CRect text, shadow;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      const COLORREF c = image.ColorAt(x, y);
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      CRect* box = nullptr;
      if (r > 120) box = &text;
      else if (b > r + 40 && b > g + 40) box = &shadow;
      if (!box) continue;
      const CRect pixel(x, y, x + 1, y + 1);
      if (box->IsRectEmpty()) *box = pixel;
      else box->UnionRect(box, &pixel);
    }
  }
  ASSERT_FALSE(text.IsRectEmpty());
  ASSERT_FALSE(shadow.IsRectEmpty());
  EXPECT_EQ(shadow.right, text.right + 1);
  EXPECT_EQ(shadow.bottom, text.bottom + 1);
}

TEST_F(Labels, HoverColourOnlyWhileThePointerIsOver) {
  CDuiText* label = Label(u"hover");
  const CRect rc = label->GetRect();
  constexpr COLORREF kGreen = RGB(0x00, 0xFF, 0x00);
  EXPECT_TRUE(BoundsOf(Capture(hwnd_), kGreen, rc).IsRectEmpty());
  t::MouseMove(hwnd_, CenterOf(label));
  t::PumpUntilIdle();
  EXPECT_EQ(label->GetMouseState(), CDuiText::Hover);
  t::PixelImage image = Capture(hwnd_);
  EXPECT_FALSE(BoundsOf(image, kGreen, rc).IsRectEmpty());
  EXPECT_TRUE(BoundsOf(image, kWhite, rc).IsRectEmpty());
  // Pressed draws like normal; the press holds until the release.
  t::MouseDown(hwnd_, CenterOf(label));
  t::PumpUntilIdle();
  EXPECT_EQ(label->GetMouseState(), CDuiText::Pressed);
  EXPECT_FALSE(BoundsOf(Capture(hwnd_), kWhite, rc).IsRectEmpty());
  t::MouseMove(hwnd_, CPoint(440, 280));
  t::PumpUntilIdle();
  EXPECT_EQ(label->GetMouseState(), CDuiText::Pressed);
  t::MouseUp(hwnd_, CPoint(440, 280));
  t::PumpUntilIdle();
  EXPECT_EQ(label->GetMouseState(), CDuiText::Normal);
  EXPECT_TRUE(BoundsOf(Capture(hwnd_), kGreen, rc).IsRectEmpty());
}

TEST_F(Labels, BadAttributeValuesFailAndChangeNothing) {
  CDuiText* label = Label(u"plain");
  for (const char16_t* name : {u"crhover", u"crshadow", u"crback", u"img-scroll"})
    EXPECT_EQ(label->SetAttribute(name, u"", FALSE), E_FAIL) << Narrow(name);
  EXPECT_EQ(label->SetAttribute(u"img-scroll", u"missing.png", FALSE), E_FAIL);
  EXPECT_EQ(label->SetAttribute(u"img-scroll", u"skin:NONE", FALSE), E_FAIL);
  EXPECT_EQ(label->SetAttribute(u"no-such", u"1", FALSE), E_FAIL);
  EXPECT_EQ(label->SetAttribute(u"normal_scroll_skin", u"0", TRUE), 1);
  EXPECT_EQ(label->SetAttribute(u"normal_scroll_skin", u"0", FALSE), 0);
  EXPECT_FALSE(label->HasScrollImage());
  EXPECT_EQ(label->GetScrollWidth(), 8);
  // A zero-sized label draws nothing.
  dialog_->SetControlRect(label, CRect(240, 20, 240, 20));
  label->SetTitle(LongTitle(5));
  t::PumpUntilIdle();
}

}  // namespace
