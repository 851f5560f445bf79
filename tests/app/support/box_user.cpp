/*
 * Answers message boxes from a thread timer: a tick either handles a newly shown box or, when none
 * is shown, may ask the main window to close. Constructing PlayingUser publishes the test's
 * BoxUser through g_user and starts the timer; the callback takes its plan from that struct and
 * writes what it saw back into it.
 */
#include "tests/app/support/box_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dui/core/control_base_font.h"
#include "dui/core/dui_system.h"
#include "platform/base/utf.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/module_folder.h"

namespace apptest {

namespace t = platform::testing;

namespace {

constexpr UINT kPeriodMs = 100;
// The timer callback carries no user pointer, so it reaches the player through this global. The
// BoxUser is borrowed and must outlive its PlayingUser.
BoxUser* g_user = nullptr;

int SavedLayouts() {
  const std::vector<std::string> calls = CallNames("quote");
  return static_cast<int>(std::count(calls.begin(), calls.end(), "TQDlg_SaveLayoutSetting"));
}

void CALLBACK Play(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_user) return;
  BoxUser& user = *g_user;
  if (CDlgBase* box = ShownBox(user.box)) {
    // A box can stay shown for several ticks after its click was queued; the remembered handle
    // keeps it from being recorded and answered twice.
    if (box->m_hWnd == user.answered) return;
    user.answered = box->m_hWnd;
    user.asking = false;
    SeenBox seen;
    if (auto* text = dynamic_cast<CControlBaseFont*>(box->GetControl(u"msgbox.text"))) seen.text = text->GetTitle();
    seen.mainShown = user.main && ::IsWindowVisible(user.main->m_hWnd);
    seen.savedLayouts = SavedLayouts();
    user.seen.push_back(seen);
    if (user.seen.size() == 1)
      t::WriteWindowPng(box->m_hWnd,
                        std::string(APP_PNG_DIR) + "/main_window_" + platform::Utf16ToUtf8(user.box) + ".png");
    if (user.answers.empty()) {
      ADD_FAILURE() << "an unplanned " << platform::Utf16ToUtf8(user.box);
      return;
    }
    const char16_t* answer = user.answers.front();
    user.answers.erase(user.answers.begin());
    if (CControlBase* button = VisibleButton(box, answer)) QueueClick(box, button);
    else ADD_FAILURE() << platform::Utf16ToUtf8(user.box) << " shows no " << platform::Utf16ToUtf8(answer);
    return;
  }
  // Leaving is asked for only while an answer is left for the box it opens, and `asking` blocks a
  // repeat until that box appears. With two answers planned, the user asks again once the first
  // box is gone.
  if (!user.pressesClose || user.asking || user.answers.empty() || !user.main || !::IsWindow(user.main->m_hWnd))
    return;
  if (user.leaves) {
    // Set before the call, because leaves() may run a modal loop in which this timer fires again.
    user.asking = true;
    user.leaves();
  } else if (CControlBase* close = user.main->GetBaseControl(u"button.close")) {
    user.asking = true;
    QueueClick(user.main, close);
  }
}

}  // namespace

CDlgBase* ShownBox(const char16_t* xml) {
  CDlgBase* box = DuiSystem::Instance()->FindDuiDialog(xml);
  return box && box->m_hWnd && box->IsInitialized() && ::IsWindowVisible(box->m_hWnd) ? box : nullptr;
}

CControlBase* VisibleButton(CDlgBase* box, const char16_t* name) {
  // Hidden groups are passed over, since several may hold a button of the same name.
  for (int i = 0; i <= 9; ++i) {
    CString group;
    group.Format(u"msgbox.type.%d", i);
    if (CControlBase* shown = box->GetControl(group); shown && shown->IsControlVisible())
      if (CControlBase* button = shown->GetControlByName(name)) return button;
  }
  CControlBase* button = box->GetControl(name);
  if (!button) button = box->GetBaseControl(name);
  return button && button->IsControlVisible() ? button : nullptr;
}

void QueueClick(CDlgBase* dialog, CControlBase* control) {
  const CRect rect = control->GetRect();
  const CPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  t::MouseMove(dialog->m_hWnd, centre);
  t::Click(dialog->m_hWnd, centre);
}

PlayingUser::PlayingUser(BoxUser& user) {
  g_user = &user;
  timer_ = ::SetTimer(nullptr, 0, kPeriodMs, &Play);
}

PlayingUser::~PlayingUser() {
  ::KillTimer(nullptr, timer_);
  g_user = nullptr;
}

}  // namespace apptest
