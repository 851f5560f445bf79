// How the main window's picture buttons look after what a user does to
// them, on the headless back end with the stand-in modules and the
// project's skin: the status bar's ▲ once it has opened and closed the
// order bar (the shell gives it a title each time), the order bar's ▼ once
// it has closed its bar, and the title bar's and toolbar's buttons after a
// click (no dotted focus mark stays on them).
#include <gtest/gtest.h>

#include "app/main/main_controls.h"
#include "app/main/tq_main_dlg.h"
#include "dui/core/control_base.h"
#include "platform/base/utf.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/main_window_clicks.h"

namespace {

namespace t = platform::testing;
using apptest::ClickCentre;

// The colour of the framework's dotted focus mark.
constexpr COLORREF kFocusMark = RGB(0x80, 0x80, 0x80);

class MainWindowLooks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(main_, nullptr); }
  CControlBase* Control(const char16_t* name) { return FindDialogControl(main_, name); }
  void Click(const char16_t* name) {
    CControlBase* control = Control(name);
    ASSERT_NE(control, nullptr) << platform::Utf16ToUtf8(name);
    t::AdvanceTime(1000);  // a click of its own, never a double click
    ClickCentre(main_->m_hWnd, control);
  }
  // The pointer on the window's plain ground, over no button.
  void MoveAway() {
    t::MouseMove(main_->m_hWnd, CPoint(600, 400));
    t::PumpUntilIdle();
  }
  // The pixels of a control as the window shows them.
  t::PixelImage Look(const char16_t* name) {
    const CRect rc = Control(name)->GetRect();
    t::PixelImage window, part;
    EXPECT_TRUE(t::ReadWindowPixels(main_->m_hWnd, true, window));
    part.width = rc.Width();
    part.height = rc.Height();
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) part.pixels.push_back(window.At(x, y));
    return part;
  }
  int FocusMarks(const char16_t* name) {
    const t::PixelImage look = Look(name);
    return look.CountColor(kFocusMark, RECT{0, 0, look.width, look.height});
  }

  apptest::ShownMainWindow shown_{CTQMainDlg::kModeNormal};
  CTQMainDlg* main_ = shown_.main;
};

// Opened and closed again, the ▲ looks as it did at the start: the shell's
// titles ("關閉下單", "開啟下單") and the press leave no ink on it.
TEST_F(MainWindowLooks, TheStatusBarArrowLooksAsAtTheStartAfterOpeningAndClosingTheBar) {
  MoveAway();
  const t::PixelImage before = Look(u"statusbar_btn_order");
  Click(u"statusbar_btn_order");
  ASSERT_TRUE(Control(u"order_bar")->GetVisible());
  Click(u"statusbar_btn_order");
  ASSERT_FALSE(Control(u"order_bar")->GetVisible());
  MoveAway();
  EXPECT_EQ(Look(u"statusbar_btn_order").pixels, before.pixels);
  t::WriteWindowPng(main_->m_hWnd, std::string(APP_PNG_DIR) + "/main_window_arrow_after_two_presses.png");
}

// The ▼ closes its bar on its press; the bar opened again shows it at rest,
// not pressed.
TEST_F(MainWindowLooks, TheOrderBarsCloseButtonIsAtRestWhenTheBarOpensAgain) {
  Click(u"statusbar_btn_order");
  MoveAway();
  const t::PixelImage atRest = Look(u"order.main.close");
  Click(u"order.main.close");
  ASSERT_FALSE(Control(u"order_bar")->GetVisible());
  MoveAway();
  Click(u"statusbar_btn_order");
  ASSERT_TRUE(Control(u"order_bar")->GetVisible());
  MoveAway();
  EXPECT_EQ(Look(u"order.main.close").pixels, atRest.pixels);
}

// A click gives a button the focus; a picture button of the title bar or
// the toolbar shows no dotted mark for it.
TEST_F(MainWindowLooks, NoFocusMarkStaysOnAClickedTitleBarOrToolbarButton) {
  for (const char16_t* name : {u"button.max", u"button.max", u"toolbar.split.03", u"statusbar_btn_order"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(name));
    Click(name);
    MoveAway();
    EXPECT_TRUE(Control(name)->IsFocusControl() || !Control(name)->GetVisible());
    EXPECT_EQ(FocusMarks(name), 0);
  }
}

}  // namespace
