// 訊息中心 on the main window's system bar, answered by the stand-in quote
// module, on the headless back end with the project's skins: the message
// centre comes in front of the main window, active, each time it is asked
// for: made hidden at start as the start-up chain makes it, shown again
// while it lies under the main window, and built again after its ✕ closed
// it (the framework removes it then).
#include <gtest/gtest.h>

#include "app/main/main_controls.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_system_dialog.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/main_window_clicks.h"

namespace {

namespace t = platform::testing;

constexpr const char16_t* kCentre = u"win_MessageCenter";

// Whether `upper` lies above `lower` among the top-level windows.
bool Above(HWND upper, HWND lower) {
  for (HWND h = ::GetWindow(lower, GW_HWNDPREV); h; h = ::GetWindow(h, GW_HWNDPREV))
    if (h == upper) return true;
  return false;
}

class MessageCentre : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(main_, nullptr); }

  CDlgBase* Centre() { return DuiSystem::Instance()->GetDuiDialog(kCentre); }

  // As the start-up chain leaves it: hidden, removed by the framework once
  // it is closed.
  void MakeHiddenCentre() {
    IDuiSystemDialog* made =
        DuiSystem::Instance()->CreateDuiDialog(kCentre, nullptr, CString(), FALSE, 0, TRUE, TRUE, 0, CString());
    CDlgBase* centre = made ? made->GetSystemDlgBase() : nullptr;
    ASSERT_NE(centre, nullptr);
    centre->SetFrameworkOwned(TRUE);
    centre->ShowWindow(SW_HIDE);
    t::PumpUntilIdle();
  }

  // The main window brought up, as a click on it does on a desktop.
  void RaiseMain() {
    ::BringWindowToTop(main_->m_hWnd);
    ::SetForegroundWindow(main_->m_hWnd);
    t::PumpUntilIdle();
  }

  void PressMessageButton() {
    CControlBase* button = FindDialogControl(main_, u"systembar_message");
    ASSERT_NE(button, nullptr);
    t::AdvanceTime(1000);
    apptest::ClickCentre(main_->m_hWnd, button);
  }

  // The centre shown in front of the main window, active.
  void ExpectCentreInFront() {
    CDlgBase* centre = Centre();
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(::IsWindow(centre->m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(centre->m_hWnd));
    EXPECT_TRUE(Above(centre->m_hWnd, main_->m_hWnd));
    EXPECT_EQ(::GetForegroundWindow(), centre->m_hWnd);
  }

  // Its ✕ pressed with the mouse.
  void CloseCentre() {
    CDlgBase* centre = Centre();
    ASSERT_NE(centre, nullptr);
    CControlBase* close = centre->GetBaseControl(u"button.close");
    ASSERT_NE(close, nullptr);
    t::AdvanceTime(1000);
    apptest::ClickCentre(centre->m_hWnd, close);
    t::PumpUntilIdle();
  }

  apptest::ShownMainWindow shown_{CTQMainDlg::kModeNormal};
  CTQMainDlg* main_ = shown_.main;
};

TEST_F(MessageCentre, ComesInFrontOfTheMainWindowEachTime) {
  MakeHiddenCentre();
  RaiseMain();
  ASSERT_TRUE(Above(main_->m_hWnd, Centre()->m_hWnd));
  PressMessageButton();
  ExpectCentreInFront();

  // Shown, but under the main window.
  RaiseMain();
  ASSERT_TRUE(Above(main_->m_hWnd, Centre()->m_hWnd));
  PressMessageButton();
  ExpectCentreInFront();

  // Closed by its ✕ (and removed), then asked for twice more.
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    const HWND closed = Centre()->m_hWnd;
    CloseCentre();
    EXPECT_EQ(Centre(), nullptr);
    EXPECT_FALSE(::IsWindow(closed));
    RaiseMain();
    PressMessageButton();
    ExpectCentreInFront();
  }
}

// Never made at start (a start-up that could not build it): the first press
// builds it.
TEST_F(MessageCentre, IsBuiltWhenAbsent) {
  ASSERT_EQ(Centre(), nullptr);
  PressMessageButton();
  ExpectCentreInFront();
  CloseCentre();
  EXPECT_EQ(Centre(), nullptr);
}

}  // namespace
