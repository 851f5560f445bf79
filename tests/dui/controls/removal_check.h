// The check of a control taken out of its parent by a handler in the middle
// of its own press or click (CRemovingHandler): what it drew must not stay
// on the window. The controls that hold others (panels, tab pages, the
// panes of a split layout) each run it over their own dialogs.
#pragma once

#include "tests/dui/controls/controls_support.h"

namespace ctltest {

enum class Gesture { Press, Click };

struct RemovalRow {
  const char16_t* name;  // pressed, and taken out when it sends `message`
  UINT message;
  Gesture gesture;
};

// Points at the control `row.name` of `dialog`, near its left edge (away
// from anything laid over its right end), and checks that it is drawn over
// `ground`; then presses it, and for a click releases it, with a handler
// listed in `dui` that takes it out on `row.message`; the control must be
// gone and its whole area show `ground` alone. The mouse ends up released
// in the dialog's far corner and the handler is removed.
inline void ExpectTakenOutLeavingGround(DuiSystem& dui, CDlgBase& dialog, const RemovalRow& row,
                                        COLORREF ground) {
  const HWND hwnd = dialog.m_hWnd;
  CControlBase* control = dialog.GetControl(row.name);
  ASSERT_NE(control, nullptr);
  const CRect rc = control->GetRect();
  const CPoint at(rc.left + 15, rc.CenterPoint().y);
  t::MouseMove(hwnd, at);
  t::PumpUntilIdle();
  ASSERT_GT(InkCount(Capture(hwnd), ground, rc), 50) << "drawn before";
  auto* handler = new CRemovingHandler(&dialog, row.name, row.message, row.name);
  dui.AddDuiHandler(handler);
  t::AdvanceTime(1000);
  t::MouseDown(hwnd, at);
  t::PumpUntilIdle();
  if (row.gesture == Gesture::Click) {
    t::MouseUp(hwnd, at);
    t::PumpUntilIdle();
  }
  EXPECT_TRUE(handler->removed);
  EXPECT_EQ(dialog.GetControl(row.name), nullptr);
  EXPECT_EQ(InkCount(Capture(hwnd), ground, rc), 0);
  CRect client;
  ::GetClientRect(hwnd, &client);
  t::MouseUp(hwnd, CPoint(client.right - 5, client.bottom - 5));
  t::PumpUntilIdle();
  dui.RemoveDuiHandler(handler);
}

}  // namespace ctltest
