// A text button draws its four looks (normal, hover, pressed, disabled)
// side by side in one back buffer. With a title wider than the button,
// each look must still show its own title alone: a new colour for one
// state changes that look and no other, in every kind of text button.
#include <array>
#include <string>

#include "dui/controls/function_button.h"
#include "dui/controls/text_button.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

constexpr int kLooks = 4;
// The state colours' attributes, in the order of the looks, a first
// colour for each and another one.
constexpr const char16_t* kStateColor[kLooks] = {u"crtext", u"crhover", u"crpush", u"crdisable"};
constexpr const char16_t* kFirst[kLooks] = {u"FF3030", u"30FF30", u"3030FF", u"C0C0C0"};
constexpr const char16_t* kOther[kLooks] = {u"808000", u"008080", u"800080", u"404040"};

class TextButtonLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Dui().AddControlFactory(
        new ControlFactoryEntry{&CFunctionButton::GetClassNameStatic, &CFunctionButton::CheckAndNew, nullptr});
  }
  void Build(const std::string& element) {
    dialog_ = MakeBodyDialog(element, 300, 120);
    hwnd_ = dialog_->m_hWnd;
    button_ = ControlAs<CTextButton>(*dialog_, u"button");
    ASSERT_NE(button_, nullptr);
  }
  // What the window shows of the button in each of its looks.
  std::array<t::PixelImage, kLooks> Looks() {
    const CPoint away(290, 110);
    const CPoint inside = CenterOf(button_);
    std::array<t::PixelImage, kLooks> looks;
    auto take = [&](int look) { looks[static_cast<size_t>(look)] = Capture(hwnd_); };
    // The press of the last round left the button the focus, whose mark
    // would show in the normal look; each round starts without it.
    dialog_->SetFocusControl(nullptr);
    t::MouseMove(hwnd_, away);
    t::PumpUntilIdle();
    take(CTextButton::Normal);
    t::MouseMove(hwnd_, inside);
    t::PumpUntilIdle();
    take(CTextButton::Hover);
    t::AdvanceTime(1000);  // never a double click
    t::MouseDown(hwnd_, inside);
    t::PumpUntilIdle();
    take(CTextButton::Pressed);
    t::MouseMove(hwnd_, away);
    t::MouseUp(hwnd_, away);
    t::PumpUntilIdle();
    dialog_->SetControlDisable(button_, TRUE);
    t::PumpUntilIdle();
    take(3);
    dialog_->SetControlDisable(button_, FALSE);
    t::PumpUntilIdle();
    return looks;
  }
  bool Same(const t::PixelImage& a, const t::PixelImage& b) {
    const CRect rc = button_->GetRect();
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x)
        if (a.ColorAt(x, y) != b.ColorAt(x, y)) return false;
    return true;
  }

  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  CTextButton* button_ = nullptr;
};

TEST_F(TextButtonLooks, ALongTitleStaysInItsOwnLook) {
  const std::string title = " title=\"WWWWWWWWWWWWWWWWWWWWWWWW\" fontwidth=\"16\"";
  std::string colours;
  for (int state = 0; state < kLooks; ++state)
    colours += " " + Narrow(kStateColor[state]) + "=\"" + Narrow(kFirst[state]) + "\"";
  const struct {
    const char* what;  // also the name of its picture
    std::string element;
  } rows[] = {
      {"left_bar", "<textbtn name=\"button\" pos=\"20,20,140,50\" text_type=\"1\" text_crline=\"FFFFFF\"" + title +
                       colours + "/>"},
      {"plain", "<textbtn name=\"button\" pos=\"20,20,140,50\"" + title + colours + "/>"},
      {"plain_centred", "<textbtn name=\"button\" pos=\"20,20,140,50\" align=\"center\"" + title + colours + "/>"},
      {"filled", "<txtbkbtn name=\"button\" pos=\"20,20,140,55\" crfill=\"205080\" crhoverfill=\"3070B0\""
                 " crbtndnfill=\"102040\"" + title + colours + "/>"},
      {"tag", "<tagbtn name=\"button\" pos=\"20,20,140,50\"" + title + colours + "/>"},
      {"function", "<funcbtn name=\"button\" pos=\"20,20,140,50\" isnew=\"0\"" + title + colours + "/>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Build(row.element);
    const std::array<t::PixelImage, kLooks> before = Looks();
    for (int state = 0; state < kLooks; ++state) {
      SCOPED_TRACE(Narrow(kStateColor[state]));
      ASSERT_EQ(button_->SetAttribute(kStateColor[state], kOther[state], FALSE), 1);
      button_->UpdateControl(TRUE);
      t::PumpUntilIdle();
      const std::array<t::PixelImage, kLooks> after = Looks();
      for (int look = 0; look < kLooks; ++look)
        EXPECT_EQ(Same(before[static_cast<size_t>(look)], after[static_cast<size_t>(look)]), look != state)
            << "look " << look;
      button_->SetAttribute(kStateColor[state], kFirst[state], FALSE);
      button_->UpdateControl(TRUE);
      t::PumpUntilIdle();
    }
    t::WriteWindowPng(hwnd_, PngPath(std::string("text_button_long_title_") + row.what + ".png"));
    dialog_.reset();
  }
}

// A new function's badge sits past its title, in the normal look only:
// past a title wider than the button it falls outside that look, and shows
// in none of the others either.
TEST_F(TextButtonLooks, ANewFunctionsBadgeStaysOutOfTheOtherLooks) {
  constexpr COLORREF kBadge = RGB(0xFF, 0, 0);
  const struct {
    const char* title;
    bool badgeShown;  // in the normal look
  } rows[] = {{"Quotes", true}, {"WWWWWWWWWWWWWWWWWWWWWWWW", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    Build(std::string("<funcbtn name=\"button\" pos=\"20,20,140,50\" isnew=\"1\" title=\"") + row.title +
          "\" fontwidth=\"16\" crtext=\"FFFFFF\" crhover=\"FFFFFF\" crpush=\"FFFFFF\"/>");
    const std::array<t::PixelImage, kLooks> looks = Looks();
    const CRect rc = button_->GetRect();
    EXPECT_EQ(!BoundsOf(looks[0], kBadge, rc).IsRectEmpty(), row.badgeShown);
    for (int look = 1; look < kLooks; ++look)
      EXPECT_TRUE(BoundsOf(looks[static_cast<size_t>(look)], kBadge, rc).IsRectEmpty()) << "look " << look;
    dialog_.reset();
  }
}

}  // namespace
