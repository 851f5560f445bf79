// The login dialog's trial and device sign-in: the try button signs the
// device in by its key, the next start does so by itself, and a saved
// device login the platform turns down waits for the user.
#include <gtest/gtest.h>

#include "app/login/saved_login.h"
#include "foundation/string_cipher.h"
#include "platform/base/utf.h"
#include "tests/app/login_dialog_fixture.h"

namespace {

using namespace logintest;

TEST_F(LoginDialogTest, DeviceLoginFallsBackToTheKey) {
  Open();
  Click(u"Login.btn.normalTry");
  ASSERT_EQ(Boxes::Texts().size(), 1u);  // the reminder
  ASSERT_TRUE(SignedIn());
  EXPECT_EQ(scene_->Peer().Requests(141).size(), 1u);
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_WAY"), CString(u"-1"));
  const CString hid(platform::Utf8ToUtf16(SceneHid()));
  EXPECT_EQ(DecryptString(scene_->SavedLogin(u"LOGIN_MACC")), hid);
  EXPECT_EQ(DecryptString(scene_->SavedLogin(u"LOGIN_MACC_MM")), hid);
}

// A trial login is a device the platform knows by its key only: the next
// start signs that device in by itself, with no box, through the same key
// the try button used.
TEST_F(LoginDialogTest, ATrialLoginSignsInByItselfOnTheNextStart) {
  Open();
  Click(u"Login.btn.normalTry");
  ASSERT_TRUE(SignedIn());
  Close();
  Boxes::Texts().clear();
  apitest::Record().loginAccount.Empty();

  Open();
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kMemberDevice);
  ASSERT_TRUE(Await([&] { return handler_->GetFinal() == 1 || !Boxes::Texts().empty(); }));
  EXPECT_TRUE(Boxes::Texts().empty()) << platform::Utf16ToUtf8(Boxes::Texts().front().View());
  EXPECT_EQ(handler_->GetFinal(), 1);
  EXPECT_EQ(scene_->Peer().Requests(141).size(), 2u);
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_WAY"), CString(u"-1"));
}

// A saved device login the platform turns down: a trial key it no longer
// takes shows its refusal (not a connection failure), a device id saved on
// another computer asks the user to sign in again. Either way the dialog
// waits for the user on the password way.
TEST_F(LoginDialogTest, ASavedDeviceLoginTurnedDownWaitsForTheUser) {
  const struct {
    const char* name;
    std::size_t deviceMember;  // the member a key login signs in as (99: none)
    bool registeredHere;       // the peer knows this computer's device
    bool keyRefused;           // the platform refused the key login itself
    const char16_t* saved;     // the saved account and secret (null: this computer's hid)
    const char16_t* box;
  } rows[] = {
      {"a refused trial key", 99, false, true, nullptr, u"登入失敗\n錯誤代碼為：10010\n錯誤訊息為：金鑰驗證失敗"},
      {"another computer's device id", 0, true, false, u"OTHER-PC",
       u"親愛的用戶您好，\r\n系統偵測到您登入之電腦與先前不同，\r\n請重新進行登入。"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoginScene::Options options;
    options.script.deviceMember = row.deviceMember;
    if (row.registeredHere) options.script.registeredHid = SceneHid();
    ASSERT_TRUE(NewScene(options));
    Boxes::Texts().clear();
    const CString saved = row.saved ? CString(row.saved) : CString(platform::Utf8ToUtf16(SceneHid()));
    ASSERT_TRUE(SaveLoginSettings(kLoginWayDevice, saved, saved, false));
    Open();
    EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kMemberDevice);
    ASSERT_TRUE(Await([] { return !Boxes::Texts().empty(); }));
    EXPECT_EQ(Boxes::Texts()[0], CString(row.box));
    EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
    EXPECT_EQ(handler_->GetLoginWay(), kLoginWayPassword);
    EXPECT_EQ(handler_->GetFinal(), 0);
    if (row.keyRefused) {
      // The key was asked once, and the refusal lifted the sign-in mask.
      EXPECT_EQ(scene_->Peer().Requests(141).size(), 1u);
      EXPECT_FALSE(Control<CControlBase>(u"rc.mask")->GetVisible());
    }
    Close();
  }
}

}  // namespace
