// Text, filled and hash-tag buttons: the state table with its messages,
// the disabled button that keeps its last frame, "hover-bold", the rounded
// button's corner radii, the tag's padded size, a picture of every button
// kind in every state, and the mark that shows the keyboard's focus.
#include <type_traits>
#include <vector>

#include "dui/controls/dui_button.h"
#include "dui/controls/function_button.h"
#include "dui/controls/text_button.h"
#include "dui/core/draw_helpers.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

constexpr COLORREF kText = RGB(0xFF, 0x40, 0x40);
constexpr COLORREF kHoverText = RGB(0x40, 0xFF, 0x40);
constexpr COLORREF kPushText = RGB(0x40, 0x40, 0xFF);
constexpr COLORREF kDisableText = RGB(0x80, 0x80, 0x80);  // the default "crdisable"

class TextButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Dui().AddControlFactory(
        new ControlFactoryEntry{&CFunctionButton::GetClassNameStatic, &CFunctionButton::CheckAndNew, nullptr});
    WriteStrip(env_.Folder(), "btn.png", 60, 30,
               {RGB(0x40, 0x80, 0xC0), RGB(0x50, 0xA0, 0x50), RGB(0xA0, 0x50, 0x50), RGB(0x80, 0x80, 0x80)});
    const std::string colours = " crtext=\"FF4040\" crhover=\"40FF40\" crpush=\"4040FF\" fontwidth=\"20\"";
    dialog_ = MakeBodyDialog(
        "<textbtn name=\"text\" pos=\"20,20,140,50\" title=\"Text\"" + colours + "/>"
        "<textbtn name=\"bold\" pos=\"20,60,140,90\" title=\"Text\" mode=\"hover-bold\"" + colours + "/>"
        "<textbtn name=\"line\" pos=\"20,100,140,130\" title=\"Line\" text_type=\"1\" text_crline=\"FFFF00\"/>"
        "<button name=\"button\" pos=\"160,20,280,50\" image=\"btn.png\" title=\"Push\" crtext=\"FFFFFF\"/>"
        "<imgbtn name=\"imgbtn\" pos=\"160,60,280,90\" image=\"btn.png\" title=\"Image\" crtext=\"FFFFFF\"/>"
        "<txtbkbtn name=\"filled\" pos=\"160,100,280,135\" title=\"Filled\" crfill=\"205080\" crhoverfill=\"3070B0\""
        " crbtndnfill=\"102040\" crborder=\"FFFFFF\" crhoverborder=\"FFFFFF\" crbtndnborder=\"FFFFFF\"/>"
        "<tagbtn name=\"tag\" pos=\"160,145,280,170\" title=\"#AI\"/>"
        "<txtbkbtn name=\"round\" pos=\"20,140,140,175\" arc=\"1\" crfill=\"205080\" crborder=\"FFFFFF\"/>"
        "<funcbtn name=\"func\" pos=\"160,180,280,210\" title=\"Quotes\" crline=\"FF8000\"/>",
        300, 230);
    hwnd_ = dialog_->m_hWnd;
  }
  CTextButton* Button(const char16_t* name) { return ControlAs<CTextButton>(*dialog_, name); }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Press(CPoint point) {
    t::AdvanceTime(1000);  // never a double click
    Move(point);
    t::MouseDown(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Release(CPoint point) {
    t::MouseUp(hwnd_, point);
    t::PumpUntilIdle();
  }
  bool Shows(const char16_t* name, COLORREF color) {
    return !BoundsOf(Capture(hwnd_), color, Button(name)->GetRect()).IsRectEmpty();
  }

  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(TextButtons, StateTable) {
  const CPoint inside = CenterOf(Button(u"text"));
  const CPoint outside(290, 225);
  enum Action { MoveTo, Down, Up };
  const struct {
    Action action;
    CPoint point;
    int state;
    COLORREF color;
    std::vector<UINT> messages;
  } steps[] = {
      {MoveTo, inside, 1, kHoverText, {}},
      {MoveTo, outside, 0, kText, {}},
      {Down, inside, 2, kPushText, {CTRL_MSG_BUTTON_DOWN}},
      {MoveTo, outside, 2, kPushText, {}},
      {Up, outside, 0, kText, {}},  // released outside: no click
      {Down, inside, 2, kPushText, {CTRL_MSG_BUTTON_DOWN}},
      {Up, inside, 1, kHoverText, {CTRL_MSG_BUTTON_UP}},
  };
  int index = 0;
  for (const auto& step : steps) {
    Messages().clear();
    if (step.action == MoveTo) Move(step.point);
    else if (step.action == Down) Press(step.point);
    else Release(step.point);
    EXPECT_EQ(Button(u"text")->GetState(), step.state) << "step " << index;
    EXPECT_TRUE(Shows(u"text", step.color)) << "step " << index;
    EXPECT_EQ(MessagesOf(u"text"), step.messages) << "step " << index;
    ++index;
  }
  // Disabled, it shows its disable colour whatever the mouse did last (a
  // disabled button must not look like one that answers), and ignores the
  // mouse; enabled again, it shows its state (at rest, the mouse being
  // outside).
  dialog_->SetControlDisable(Button(u"text"), TRUE);
  t::PumpUntilIdle();
  Messages().clear();
  Press(inside);
  Release(outside);
  Move(outside);
  EXPECT_EQ(Button(u"text")->GetState(), 1);
  EXPECT_TRUE(Shows(u"text", kDisableText));
  EXPECT_FALSE(Shows(u"text", kHoverText));
  EXPECT_TRUE(MessagesOf(u"text").empty());
  dialog_->SetControlDisable(Button(u"text"), FALSE);
  t::PumpUntilIdle();
  EXPECT_TRUE(Shows(u"text", kText));
  EXPECT_FALSE(Shows(u"text", kDisableText));
}

// The click is heard with the button released: a dialog the handler runs
// meanwhile (here its activation is taken away) finds it in its released
// look, never in its pushed colour, and leaves it at rest.
TEST_F(TextButtons, TheClickIsHeardWithTheButtonReleased) {
  struct Seen {
    int state = -1;
    bool pushColour = true;
  } seen;
  using Self = std::remove_pointer_t<decltype(this)>;
  class CLooking : public CDuiHandler {
   public:
    CLooking(Self* test, Seen* seen) : test_(test), seen_(seen) {}
    LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
      if (name != u"text" || msg != CTRL_MSG_BUTTON_UP) return 0;
      // The dialog loses the activation, as to a modal dialog.
      ::SendMessageW(test_->hwnd_, WM_NCACTIVATE, FALSE, 0);
      t::PumpUntilIdle();
      seen_->state = test_->Button(u"text")->GetState();
      seen_->pushColour = test_->Shows(u"text", kPushText);
      ::SendMessageW(test_->hwnd_, WM_NCACTIVATE, TRUE, 0);
      return 0;
    }

   private:
    Self* test_;
    Seen* seen_;
  };
  auto* looking = new CLooking(this, &seen);
  ASSERT_GE(env_.Dui().AddDuiHandler(looking), 0);
  const CPoint inside = CenterOf(Button(u"text"));
  Press(inside);
  Release(inside);
  EXPECT_EQ(seen.state, CTextButton::Normal);
  EXPECT_FALSE(seen.pushColour);
  EXPECT_FALSE(Shows(u"text", kPushText));
  env_.Dui().RemoveDuiHandler(looking);
}

TEST_F(TextButtons, HoverBoldDrawsHoverAndPressWithTheNextStyle) {
  Move(CenterOf(Button(u"text")));
  const int plain = InkCount(Capture(hwnd_), kDialogBack, Button(u"text")->GetRect());
  Move(CenterOf(Button(u"bold")));
  const int bold = InkCount(Capture(hwnd_), kDialogBack, Button(u"bold")->GetRect());
  EXPECT_GT(bold, plain + plain / 10);
  // At rest both look the same.
  Move(CPoint(290, 225));
  const t::PixelImage rest = Capture(hwnd_);
  EXPECT_EQ(InkCount(rest, kDialogBack, Button(u"text")->GetRect()),
            InkCount(rest, kDialogBack, Button(u"bold")->GetRect()));
  // "mode" takes two words only.
  CTextButton* button = Button(u"bold");
  EXPECT_EQ(button->SetAttribute(u"mode", u"bold", FALSE), E_FAIL);
  EXPECT_EQ(button->SetAttribute(u"mode", u"", FALSE), E_FAIL);
  EXPECT_EQ(button->GetMode(), CTextButton::ModeHoverBold);
  EXPECT_EQ(button->SetAttribute(u"mode", u"normal", FALSE), 1);
  EXPECT_EQ(button->GetMode(), CTextButton::ModeNormal);
}

TEST(FilledButton, CornerRadii) {
  const struct {
    int width, height, arc;
    float rx, ry;
  } rows[] = {
      {110, 45, 10, 5, 2},   // (W - 10) / arc / 2, (H - 5) / arc / 2
      {310, 45, 10, 2, 2},   // 15 and 2 differ by more than 10: both the smaller
      {110, 45, 1, 20, 20},
      {70, 45, 2, 15, 10},
      {120, 45, 2, 10, 10},  // 27 and 10
      {110, 45, 0, 5, 2},    // an arc of 0 or below draws with the default 10
      {110, 45, -4, 5, 2},
      {10, 5, 10, 0, 0},
      {0, 0, 10, 0, 0},
  };
  for (const auto& row : rows) {
    const Gdiplus::SizeF radii = CBkClrTxtButton::CornerRadii(row.width, row.height, row.arc);
    EXPECT_EQ(radii.Width, row.rx) << row.width << "x" << row.height << " arc " << row.arc;
    EXPECT_EQ(radii.Height, row.ry) << row.width << "x" << row.height << " arc " << row.arc;
  }
}

TEST_F(TextButtons, FilledButtonCornersAreFilled) {
  // 120 x 35 with arc 1: corner circles of radius 15 inside the 110 x 30
  // shape that starts 5 from the left and 2 from the top.
  const CRect rc = Button(u"round")->GetRect();
  const t::PixelImage image = Capture(hwnd_);
  const COLORREF fill = RGB(0x20, 0x50, 0x80);
  const int top = rc.top + 2 + 15;
  for (int x : {rc.left + 5 + 15, rc.right - 5 - 15}) EXPECT_EQ(image.ColorAt(x, top), fill) << x;
  // Outside the rounded corners lies the dialog.
  EXPECT_EQ(image.ColorAt(rc.left + 6, rc.top + 3), kDialogBack);
  EXPECT_EQ(image.ColorAt(rc.right - 7, rc.top + 3), kDialogBack);
  EXPECT_EQ(image.ColorAt(rc.right - 7, rc.bottom - 4), kDialogBack);
}

TEST_F(TextButtons, TagSizeCountsItsPadding) {
  auto* tag = ControlAs<CHashTagButton>(*dialog_, u"tag");
  Gdiplus::FontFamily family(tag->GetFontFace().GetString());
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(tag->GetFontSize()), tag->GetFontStyleBits(),
                     Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetFormatFlags(0x1800);
  const struct {
    const char16_t* title;
    const char16_t* measured;
  } rows[] = {
      {u"AI", u"__AI___"},  // two characters: one "_" more
      {u"ETF", u"__ETF__"},
      {u"A", u"__A__"},
      {u"", u"____"},
  };
  for (const auto& row : rows) {
    tag->SetTitle(row.title);
    EXPECT_EQ(tag->GetTitleSize(), MeasureTextBounds(font, &format, row.measured)) << Narrow(row.title);
  }
  tag->SetTitle(u"AI");
  const CSize two = tag->GetTitleSize();
  EXPECT_GT(two.cx, MeasureTextBounds(font, &format, u"__AI__").cx);
  EXPECT_EQ(tag->SetAttribute(u"arc", u"3", FALSE), E_FAIL);  // the filled button's, not the tag's
}

// The pixels of `area` in `image`, row by row.
std::vector<COLORREF> PixelsOf(const t::PixelImage& image, const CRect& area) {
  std::vector<COLORREF> pixels;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) pixels.push_back(image.ColorAt(x, y));
  return pixels;
}

// The pixels of `image` outside `area`, row by row.
std::vector<COLORREF> PixelsOutside(const t::PixelImage& image, const CRect& area) {
  std::vector<COLORREF> pixels;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (!area.PtInRect(CPoint(x, y))) pixels.push_back(image.ColorAt(x, y));
  return pixels;
}

// With the keyboard's focus (where Space and Enter click it) a text button
// of every kind shows a dotted mark in its title's colour inside itself,
// and looks as before once the focus goes; "showfocus" 0 shows none, and
// neither does a disabled button that kept the focus.
TEST_F(TextButtons, TheFocusShowsADottedMarkInTheTitlesColour) {
  const struct {
    const char16_t* name;
    COLORREF title;
    CRect mark;  // relative to the button: its first and last pixels
  } rows[] = {
      {u"text", kText, CRect(2, 2, 117, 27)},
      {u"filled", RGB(0xFF, 0xB6, 0x00), CRect(8, 5, 112, 29)},
      {u"tag", RGB(0xFF, 0xB6, 0x00), CRect(17, 4, 102, 19)},
  };
  Move(CPoint(290, 225));
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.name));
    CTextButton* button = Button(row.name);
    ASSERT_NE(button, nullptr);
    const CRect rc = button->GetRect();
    const t::PixelImage before = Capture(hwnd_);

    dialog_->SetFocusControl(button);
    t::PumpUntilIdle();
    const t::PixelImage focused = Capture(hwnd_);
    // The mark's top and left edges, dotted in the title's colour: at least
    // every third pixel of each more of that colour than before.
    auto titleDots = [&](const t::PixelImage& image, bool top) {
      int dots = 0;
      const int last = top ? row.mark.right : row.mark.bottom;
      for (int i = top ? row.mark.left : row.mark.top; i <= last; ++i) {
        const int x = rc.left + (top ? i : row.mark.left), y = rc.top + (top ? row.mark.top : i);
        dots += image.ColorAt(x, y) == row.title;
      }
      return dots;
    };
    EXPECT_GE(titleDots(focused, true) - titleDots(before, true), (row.mark.Width() + 1) / 3);
    EXPECT_GE(titleDots(focused, false) - titleDots(before, false), (row.mark.Height() + 1) / 3);
    // Nothing outside the button changed.
    EXPECT_EQ(PixelsOutside(focused, rc), PixelsOutside(before, rc));

    dialog_->SetFocusControl(nullptr);
    t::PumpUntilIdle();
    EXPECT_EQ(PixelsOf(Capture(hwnd_), rc), PixelsOf(before, rc));

    button->SetAttribute(u"showfocus", u"0", FALSE);
    dialog_->SetFocusControl(button);
    t::PumpUntilIdle();
    EXPECT_EQ(PixelsOf(Capture(hwnd_), rc), PixelsOf(before, rc)) << "showfocus 0";
    button->SetAttribute(u"showfocus", u"1", FALSE);

    dialog_->SetFocusControl(nullptr);
    dialog_->SetControlDisable(button, TRUE);
    t::PumpUntilIdle();
    const std::vector<COLORREF> disabled = PixelsOf(Capture(hwnd_), rc);
    dialog_->SetFocusControl(button);
    t::PumpUntilIdle();
    EXPECT_EQ(PixelsOf(Capture(hwnd_), rc), disabled) << "disabled";
    dialog_->SetFocusControl(nullptr);
    dialog_->SetControlDisable(button, FALSE);
    t::PumpUntilIdle();
  }
}

// Every kind in its four looks, side by side, as one picture.
TEST_F(TextButtons, EveryKindInEveryState) {
  const char16_t* names[] = {u"button", u"imgbtn", u"text", u"line", u"filled", u"tag", u"func"};
  constexpr int kCell = 130;
  constexpr int kRow = 40;
  t::PixelImage sheet;
  sheet.width = 4 * kCell;
  sheet.height = static_cast<int>(std::size(names)) * kRow;
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0xFF000000u);
  int row = 0;
  for (const char16_t* name : names) {
    CControlBase* control = dialog_->GetControl(name);
    ASSERT_NE(control, nullptr) << Narrow(name);
    const CRect rc = control->GetRect();
    auto copy = [&](int column) {
      const t::PixelImage image = Capture(hwnd_);
      for (int y = 0; y < std::min<int>(rc.Height(), kRow); ++y)
        for (int x = 0; x < std::min<int>(rc.Width(), kCell); ++x)
          sheet.pixels[static_cast<size_t>(row * kRow + y) * sheet.width + column * kCell + x] =
              image.At(rc.left + x, rc.top + y);
    };
    Move(CPoint(290, 225));
    copy(0);
    Move(CenterOf(control));
    for (int tick = 0; tick < 12; ++tick) t::AdvanceTimeAndPump(30);  // a hover fade runs to its end
    copy(1);
    Press(CenterOf(control));
    copy(2);
    Move(CPoint(290, 225));
    Release(CPoint(290, 225));
    t::AdvanceTimeAndPump(30);  // the fade back has begun: disabling stops it
    dialog_->SetControlDisable(control, TRUE);
    t::PumpUntilIdle();
    copy(3);
    dialog_->SetControlDisable(control, FALSE);
    t::PumpUntilIdle();
    ++row;
  }
  EXPECT_TRUE(t::WritePng(sheet, PngPath("button_states.png")));
}

}  // namespace
