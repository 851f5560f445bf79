// The login dialog's test fixture, shared by the files of its test program:
// a login scene (program folder, member-centre peer, fixture skin), the
// dialog opened on it with its handler, and the ways a test drives it: by
// the handler's messages as the framework sends them, or by real input on
// the shown window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/login/login_dialog.h"
#include "app/login/login_handler.h"
#include "app/login/saved_login.h"
#include "app/session/usage_record.h"
#include "dui/controls/dui_edit.h"
#include "dui/core/control_message.h"
#include "tests/app/support/app_test_support.h"

namespace logintest {

using namespace apptest;

inline constexpr const char16_t* kMobile = u"0912345678";

class LoginDialogTest : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_TRUE(scene_->ok()); }
  // A sign-in starts the usage report on the multimedia-timer thread; it
  // reads the home folder that the next test's scene sets, so it ends with
  // its test.
  void TearDown() override { KillUsageTimers(); }

  // The dialog as the start-up chain creates it, before any message turn.
  void Create() {
    dialog_ = CreateLoginDialog(false);
    ASSERT_NE(dialog_, nullptr);
    handler_ = dynamic_cast<CDuiHandlerLogin*>(dialog_->GetDuiHandler());
    ASSERT_NE(handler_, nullptr);
  }
  void Open() {
    ASSERT_NO_FATAL_FAILURE(Create());
    t::PumpUntilIdle();
  }
  // Takes the dialog and its handler out of the framework, so that the
  // test may open another.
  void Close() {
    scene_->Dui().RemoveDuiHandler(handler_);
    scene_->Dui().RemoveDuiDialog(dialog_);
    dialog_ = nullptr;
    handler_ = nullptr;
  }
  // A scene of its own (another peer script, another folder) in place of
  // the fixture's; false when it did not come up.
  bool NewScene(const LoginScene::Options& options = {}) {
    scene_.reset();
    scene_ = std::make_unique<LoginScene>(options);
    return scene_->ok();
  }
  // The project's own login skin over the fixture skin.
  void UseProjectSkin() {
    namespace fs = std::filesystem;
    fs::copy(fs::path(APP_SKIN_STAGE) / "tq", scene_->Folder().Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  void SetVerifyTimer(const char* value) {
    scene_->Folder().Write("SYS/SET/SystemSetting.ini", std::string("[SYS]\r\nVERIFY_TIMER=") + value + "\r\n");
  }
  // A saved password login, the dialog opened on it and its sign-in done.
  bool OpenSignedIn() {
    if (!SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false)) return false;
    Open();
    return handler_ && SignedIn();
  }
  bool SignedIn() {
    return Await([&] { return handler_->GetFinal() == 1; });
  }

  // Moves the window system's clock `stepMs` at a time until `condition`
  // holds; false once the clock has moved kAwaitClockLimitMs. The
  // handler's requests run in real time on the multimedia-timer thread:
  // while one runs (and `condition` does not hold yet) the clock stands
  // still and the wait is for the request, however long a loaded machine
  // takes; the request's own time-outs bound it. So the dialog goes
  // through the same steps, in the same clock time, on any machine.
  bool Await(const std::function<bool()>& condition, DWORD stepMs = 250) {
    const DuiWeakRef<CDuiHandlerLogin> handler(handler_);
    const auto requestRunning = [&] {
      return handler && handler->GetStageCall().Read().result == kStageRunning;
    };
    for (DWORD moved = 0;; moved += stepMs) {
      while (!condition() && requestRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (condition()) return true;
      if (moved >= kAwaitClockLimitMs) return false;
      t::AdvanceTimeAndPump(stepMs);
      // Other threads (the peer, a manager's reader) get their turn.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static constexpr DWORD kAwaitClockLimitMs = 120000;

  // ---- the framework's messages to the handler

  template <typename T = CControlBaseFont>
  T* Control(const char16_t* name) {
    return dynamic_cast<T*>(dialog_->GetControl(name));
  }
  void SetText(const char16_t* name, const CString& text) { Control(name)->SetTitle(text); }
  void Send(const char16_t* name, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    handler_->OnDuiMessage(0, name, msg, wParam, lParam);
  }
  void Click(const char16_t* name) { Send(name, CTRL_MSG_BUTTON_UP); }
  // The password tab, its account and password filled in, and the login
  // button.
  void SignInByPassword(const CString& account, const CString& password) {
    Click(u"Login.btn.Pwd");
    SetText(u"Login.edit.normalAcc", account);
    SetText(u"Login.edit.normalPwd", password);
    Click(u"Login.btn.Login");
  }
  // A release on the get-code picture of the mobile edit.
  void AskForCode() { Send(u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 2); }

  // ---- real input on the shown dialog

  void Show() {
    ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
    t::PumpUntilIdle();
  }
  void MoveTo(CPoint point) {
    t::MouseMove(dialog_->m_hWnd, point);
    t::PumpUntilIdle();
  }
  void Press(CPoint point) {
    t::MouseDown(dialog_->m_hWnd, point);
    t::PumpUntilIdle();
  }
  void Release(CPoint point) {
    t::MouseUp(dialog_->m_hWnd, point);
    t::PumpUntilIdle();
  }
  // Moves onto `point`, then clicks there.
  void ClickAt(CPoint point) {
    MoveTo(point);
    t::Click(dialog_->m_hWnd, point);
    t::PumpUntilIdle();
  }
  // A click on the control, near its left end.
  void ClickOn(const char16_t* name) {
    const CRect rc = dialog_->GetControl(name)->GetRect();
    ClickAt(CPoint(rc.left + 10, (rc.top + rc.bottom) / 2));
  }
  // A click into the edit's text: its native edit appears and takes the
  // focus.
  void ClickIntoText(CDuiEdit* edit) {
    const CRect text = edit->GetRect();
    t::Click(dialog_->m_hWnd, CPoint(text.left + 10, (text.top + text.bottom) / 2));
    t::PumpUntilIdle();
  }
  // The centre of an edit's small picture (the get-code or the eye).
  static CPoint PictureCentre(CDuiEdit* edit) {
    const CRect image = edit->GetSmallImageRect();
    return CPoint((image.left + image.right) / 2, (image.top + image.bottom) / 2);
  }

  std::unique_ptr<LoginScene> scene_ = std::make_unique<LoginScene>();
  t::FrozenClock clock_;
  CDuiDialogLogin* dialog_ = nullptr;
  CDuiHandlerLogin* handler_ = nullptr;
};

}  // namespace logintest
