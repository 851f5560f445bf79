// The login dialog by keyboard alone, on the project's own skin: it opens
// with the focus in the first shown field; Shift+Tab and Space choose the
// password tab, Tab goes through the fields to "登入" and Enter there signs
// in; after a refused password the keyboard is back in the emptied password
// field. While an automatic sign-in covers the fields, the keyboard is on
// "取消" and no field shows over the cover.
#include <gtest/gtest.h>

#include "dui/controls/native_edit.h"
#include "tests/app/login_dialog_fixture.h"

namespace {

using namespace logintest;

class LoginKeys : public LoginDialogTest {
 protected:
  CString FocusName() {
    CControlBase* focus = dialog_->GetFocusControl();
    return focus ? focus->GetName() : CString(u"-");
  }
  // A key as the dialog's loop hands it over, with the dialog manager first.
  void Press(UINT key, bool shift = false) {
    if (shift) t::KeyDown(VK_SHIFT);
    t::KeyPress(key);
    if (shift) t::KeyUp(VK_SHIFT);
    t::PumpUntilIdleAsMessageLoop();
  }
  void Type(const std::u16string& text) {
    t::TypeText(text);
    t::PumpUntilIdleAsMessageLoop();
  }
  // The window the keyboard is in: the native window of `name`'s edit.
  bool KeyboardIn(const char16_t* name) {
    auto* edit = Control<CDuiEdit>(name);
    return edit && edit->GetNativeEdit() && ::GetFocus() == edit->GetNativeEdit()->m_hWnd;
  }
};

TEST_F(LoginKeys, TheKeyboardAloneSignsInAfterARefusedPassword) {
  UseProjectSkin();
  Open();
  // No saved login: the SMS tab, its mobile number has the keyboard.
  EXPECT_EQ(FocusName(), CString(u"Login.edit.otpAcc"));
  EXPECT_TRUE(KeyboardIn(u"Login.edit.otpAcc"));

  Press(VK_TAB, true);
  EXPECT_EQ(FocusName(), CString(u"Login.btn.Otp"));
  Press(VK_TAB, true);
  EXPECT_EQ(FocusName(), CString(u"Login.btn.Pwd"));
  Press(VK_SPACE);
  EXPECT_EQ(handler_->GetTab(), 0);
  Press(VK_TAB);
  Press(VK_TAB);
  EXPECT_EQ(FocusName(), CString(u"Login.edit.normalAcc"));
  Type(kMobile);
  Press(VK_TAB);
  EXPECT_TRUE(KeyboardIn(u"Login.edit.normalPwd"));
  Type(u"wrong");
  Press(VK_RETURN);
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(Await([] { return !Boxes::Texts().empty(); }));
  ASSERT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
  t::PumpUntilIdleAsMessageLoop();

  // The box has gone: the password field, emptied, has the keyboard again.
  EXPECT_TRUE(KeyboardIn(u"Login.edit.normalPwd"));
  Type(u"s3cret");
  EXPECT_EQ(Control(u"Login.edit.normalPwd")->GetTitle(), CString(u"s3cret"));
  Press(VK_TAB);
  EXPECT_EQ(FocusName(), CString(u"Login.btn.Login"));
  EXPECT_EQ(::GetFocus(), dialog_->m_hWnd);
  Press(VK_RETURN);
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(SignedIn());
  EXPECT_EQ(Boxes::Texts().size(), 1u);
}

TEST_F(LoginKeys, AnAutomaticSignInKeepsTheKeyboardOnCancel) {
  UseProjectSkin();
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false));
  Open();
  EXPECT_EQ(FocusName(), CString(u"Login.cancel"));
  const struct {
    const char* what;
    const char16_t* name;
  } fields[] = {{"account", u"Login.edit.normalAcc"}, {"password", u"Login.edit.normalPwd"},
                {"mobile", u"Login.edit.otpAcc"}, {"code", u"Login.edit.OtpPwd"}};
  for (const auto& field : fields) {
    auto* edit = Control<CDuiEdit>(field.name);
    ASSERT_NE(edit, nullptr) << field.what;
    EXPECT_FALSE(edit->GetNativeEdit() && ::IsWindowVisible(edit->GetNativeEdit()->m_hWnd)) << field.what;
  }
  ASSERT_TRUE(SignedIn());
}

}  // namespace
