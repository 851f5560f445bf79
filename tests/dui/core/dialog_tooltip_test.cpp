// The skinned dialog's tooltip window under a frozen clock: a control's
// "tip" shows after the initial delay while the mouse rests on it (the
// dialog relays its mouse messages as its modal loop filters them), at the
// width the control asks for, and goes on a press or on leaving.
#include "tests/dui/core/fixtures/dialog_support.h"

namespace {

using namespace dlgtest;

const char16_t kSkin[] = uR"(<?xml version="1.0" encoding="utf-8"?>
<dlg name="dlg_tip" width="400" height="300">
  <body>
    <testbox name="tipped" pos="20,50,220,90" tip="這是一段很長的按鈕說明文字" tip-width="120" fill="C00000"/>
    <testbox name="plain" pos="20,150,220,190" fill="00C000"/>
  </body>
</dlg>)";

class DialogTooltip : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = MakeDialog(kSkin);
    hwnd_ = dialog_->m_hWnd;
    tip_ = dialog_->GetTooltipWindow();
  }
  // As the modal loop does it: the dialog's PreTranslateMessage first.
  void Pump() { t::PumpUntilIdleAsMessageLoop(); }
  void MoveTo(CPoint p) {
    t::MouseMove(hwnd_, p);
    Pump();
  }
  void Wait(DWORD ms) {
    t::AdvanceTime(ms);
    Pump();
  }
  bool Shown() { return ::IsWindowVisible(tip_) != FALSE; }

  t::FrozenClock clock_;
  DialogEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  HWND tip_ = nullptr;
};

TEST_F(DialogTooltip, AControlsTipShowsAfterTheDelayAndGoesOnAPressOrLeaving) {
  ASSERT_TRUE(::IsWindow(tip_));
  EXPECT_EQ(::GetWindow(tip_, GW_OWNER), hwnd_);
  MoveTo(CPoint(40, 60));  // the control asks for its tip
  EXPECT_EQ(dialog_->GetTooltipText(), CString(u"這是一段很長的按鈕說明文字"));
  EXPECT_EQ(dialog_->GetTooltipRect(), CRect(20, 50, 220, 90));
  EXPECT_EQ(dialog_->GetTooltipMaxWidth(), 120);
  MoveTo(CPoint(42, 61));
  Wait(::GetDoubleClickTime() - 1);
  EXPECT_FALSE(Shown());
  Wait(1);
  ASSERT_TRUE(Shown());
  RECT r{};
  ::GetWindowRect(tip_, &r);
  const POINT cursor = t::ClientToScreenPoint(hwnd_, {42, 61});
  EXPECT_EQ(r.top, cursor.y + 20) << "below the cursor";
  EXPECT_LE(r.right - r.left, 120 + 10) << "wrapped at the control's tip width";
  EXPECT_GT(r.bottom - r.top, 30) << "on more than one line";
  EXPECT_EQ(::GetActiveWindow(), hwnd_) << "the dialog stays active";

  // A press takes it down; it does not come back while the mouse stays.
  t::Click(hwnd_, CPoint(42, 61));
  Pump();
  EXPECT_FALSE(Shown());
  MoveTo(CPoint(44, 62));
  Wait(2000);
  EXPECT_FALSE(Shown());

  // Away and back: it shows again after the delay.
  MoveTo(CPoint(40, 160));
  MoveTo(CPoint(40, 60));
  MoveTo(CPoint(41, 60));
  Wait(::GetDoubleClickTime());
  EXPECT_TRUE(Shown());
  MoveTo(CPoint(300, 250));  // leaving the control
  EXPECT_FALSE(Shown());
}

TEST_F(DialogTooltip, SettingAnEmptyTipRemovesTheTool) {
  CControlBase* plain = dialog_->GetControl(u"plain");
  ASSERT_TRUE(plain);
  dialog_->SetTooltip(plain, u"說明", plain->GetRect(), TRUE, 0);
  EXPECT_EQ(dialog_->GetTooltipMaxWidth(), plain->GetRect().Width());
  EXPECT_EQ(::SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  dialog_->SetTooltip(plain, CString(), plain->GetRect(), TRUE, 0);
  EXPECT_EQ(::SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
  EXPECT_TRUE(dialog_->GetTooltipText().IsEmpty());
  // The tip goes with the dialog's window.
  dialog_->DestroyWindow();
  EXPECT_FALSE(::IsWindow(tip_));
}

}  // namespace
