// The login dialog's saved login: where a saved way starts, older keys
// moved to the current ones, and a saved password digest signing in again.
#include <gtest/gtest.h>

#include <string>

#include "app/login/saved_login.h"
#include "foundation/string_cipher.h"
#include "platform/base/utf.h"
#include "tests/app/login_dialog_fixture.h"

namespace {

using namespace logintest;

// Each row writes the ini file by hand and checks the dialog as soon as it is built, with no
// answer awaited, so the stage seen is the one the saved way starts. The last row shares way 0
// with the first but has no secret, and nothing starts.
TEST_F(LoginDialogTest, SavedLoginStartsByWay) {
  struct Row {
    const char* way;
    bool withSecret;
    int stage;
  } rows[] = {
      {"0", true, CDuiHandlerLogin::kPassword},
      {"1", true, CDuiHandlerLogin::kMemberMobile},
      {"-1", true, CDuiHandlerLogin::kMemberDevice},
      {"0", false, CDuiHandlerLogin::kIdle},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.way) + (row.withSecret ? " with secret" : " without"));
    std::string file = "[LOGIN]\r\nLOGIN_WAY=" + std::string(row.way) + "\r\nLOGIN_MACC=" +
                       platform::Utf16ToUtf8(EncryptString(u"ACC").View()) + "\r\n";
    if (row.withSecret) file += "LOGIN_MACC_MM=" + platform::Utf16ToUtf8(EncryptString(u"SEC").View()) + "\r\n";
    scene_->Folder().Write("USER/SET/VRKLogin.ini", file);
    // A fatal failure inside Create only returns from Create; the wrapper ends the test before
    // handler_ is used.
    ASSERT_NO_FATAL_FAILURE(Create());
    EXPECT_EQ(handler_->GetStage(), row.stage);
    // With a secret, all three ways sit on tab 0 under the mask, the mobile way included.
    EXPECT_EQ(handler_->GetTab(), row.withSecret ? 0 : 1);
    EXPECT_EQ(Control<CControlBase>(u"rc.mask")->GetVisible(), row.withSecret ? TRUE : FALSE);
    Close();
  }
}

TEST_F(LoginDialogTest, OlderKeysMoveAndAnOlderPasswordIsReplacedByTheDigest) {
  const CString oldPassword = EncryptString(u"s3cret");
  scene_->Folder().Write("USER/SET/VRKLogin.ini",
                         "[LOGIN]\r\nLOGIN_WAY=0\r\nLOGIN_ID=" + platform::Utf16ToUtf8(EncryptString(kMobile).View()) +
                             "\r\nLOGIN_ID_PWD=" + platform::Utf16ToUtf8(oldPassword.View()) + "\r\n");
  Open();
  // Checked before SignedIn, because the finished sign-in replaces the moved password by its
  // digest.
  EXPECT_TRUE(scene_->SavedLogin(u"LOGIN_ID").IsEmpty());
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_MACC_MM"), oldPassword);  // moved as stored
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(SignedIn());
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_MACC_MM").Left(3), CString(kDigestMark));
  // The search text is also the start of LOGIN_ID_PWD, so this proves both older keys gone.
  EXPECT_EQ(scene_->SavedLoginText().find("LOGIN_ID"), std::string::npos);
}

TEST_F(LoginDialogTest, SavedDigestSignsInAgain) {
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false));
  Open();
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(SignedIn());
  const auto logins = scene_->Peer().Requests(139);
  ASSERT_EQ(logins.size(), 1u);
  // The expected value is worked out from the plain password, so a saved digest that was hashed a
  // second time would not match.
  EXPECT_NE(logins[0].body.find(peers::MemberCentreScript::ExpectedUpw("s3cret")), std::string::npos);
}

}  // namespace
