// The handlers' lines in the framework log, once a skin turns it on: the
// keys typed into the account edit of the login dialog are written, those
// typed into its password edit never (their codes spell the password, and
// the number of lines its length), not even while the password is shown;
// and the log file is owner-only.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "app/login/login_dialog.h"
#include "app/login/login_handler.h"
#include "dui/controls/dui_edit.h"
#include "dui/core/dui_log.h"
#include "platform/base/paths.h"
#include "platform/user/user.h"
#include "tests/app/support/app_test_support.h"

using namespace apptest;

namespace {

TEST(HandlerLog, KeysOfThePasswordEditNeverReachTheLog) {
  LoginScene scene;
  ASSERT_TRUE(scene.ok());
  // What InitLog does for a skin's "logfile" at the lowest "loglevel".
  DuiLogFile& log = DuiLogFile::Instance();
  log.SetFile(CString(platform::ToWindowsPath(scene.Folder().Path()).c_str()) + u"\\dui.log");
  log.SetLevel(0);

  CDuiDialogLogin* dialog = CreateLoginDialog(false);
  ASSERT_NE(dialog, nullptr);
  auto* handler = dynamic_cast<CDuiHandlerLogin*>(dialog->GetDuiHandler());
  ASSERT_NE(handler, nullptr);
  ::ShowWindow(dialog->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  const HWND hwnd = dialog->m_hWnd;
  auto clickAt = [&](CPoint point) {
    t::MouseMove(hwnd, point);
    t::PumpUntilIdle();
    t::Click(hwnd, point);
    t::PumpUntilIdle();
  };
  // Key down, its character, key up: what a keyboard sends.
  auto typeKeys = [](const std::string& text) {
    for (char c : text) t::KeyPress(static_cast<UINT>(std::toupper(static_cast<unsigned char>(c))));
    t::PumpUntilIdle();
  };
  auto clickOn = [&](const char16_t* name) {
    const CRect rc = dialog->GetControl(name)->GetRect();
    clickAt(CPoint(rc.left + 10, (rc.top + rc.bottom) / 2));
  };
  clickOn(u"Login.btn.Pwd");
  clickOn(u"Login.edit.normalAcc");
  typeKeys("0912");
  clickOn(u"Login.edit.normalPwd");
  typeKeys("s3cr");
  // Held down, the eye shows the password; what is typed then is as secret.
  auto* password = dynamic_cast<CDuiEdit*>(dialog->GetControl(u"Login.edit.normalPwd"));
  ASSERT_NE(password, nullptr);
  const CRect eye = password->GetSmallImageRect();
  const CPoint onEye((eye.left + eye.right) / 2, (eye.top + eye.bottom) / 2);
  t::MouseMove(hwnd, onEye);
  t::MouseDown(hwnd, onEye);
  t::PumpUntilIdle();
  ASSERT_EQ(handler->GetPasswordHidden(), 0);
  typeKeys("et");
  t::MouseUp(hwnd, onEye);
  t::PumpUntilIdle();
  log.Close();

  const std::string text = scene.Folder().Read("dui.log");
  // The log is on and the account's keys are in it...
  EXPECT_NE(text.find("CDuiHandlerLogin::OnDuiMessage:uID="), std::string::npos) << text;
  EXPECT_NE(text.find("name=Login.edit.normalAcc, msg=20, wParam=48"), std::string::npos) << text;
  // ...the password's are not, in any line.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("name=Login.edit.normalPwd,") == std::string::npos) continue;
    EXPECT_EQ(line.find(", msg=20,"), std::string::npos) << line;
    EXPECT_EQ(line.find(", msg=13,"), std::string::npos) << line;
  }
  EXPECT_EQ(scene.Folder().Mode("dui.log"), 0600);

  scene.Dui().RemoveDuiHandler(handler);
  scene.Dui().RemoveDuiDialog(dialog);
}

}  // namespace
