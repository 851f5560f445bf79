// The login dialog's controls under real input on the shown window: typed
// sign-in with Enter, retyping after a refused password, the eye picture,
// and the project's own login skin (its edit pictures, the get-code
// caption, the show-password switch and Escape); a skin without the named
// controls does not crash the dialog.
#include <gtest/gtest.h>

#include "dui/controls/native_edit.h"
#include "tests/app/login_dialog_fixture.h"

namespace {

using namespace logintest;

TEST_F(LoginDialogTest, TypedInputAndEnterSignIn) {
  Open();
  Show();
  ClickOn(u"Login.btn.Pwd");
  EXPECT_EQ(handler_->GetTab(), 0);
  ClickOn(u"Login.edit.normalAcc");
  t::TypeText(kMobile);
  t::PumpUntilIdle();
  ClickOn(u"Login.edit.normalPwd");
  t::TypeText(u"s3cret");
  t::PumpUntilIdle();
  EXPECT_EQ(Control(u"Login.edit.normalAcc")->GetTitle(), CString(kMobile));
  EXPECT_EQ(Control(u"Login.edit.normalPwd")->GetTitle(), CString(u"s3cret"));
  t::KeyPress(VK_RETURN);
  t::PumpUntilIdle();
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(SignedIn());
  // Cancelled, the same account signs in again by a click on the button.
  ClickOn(u"Login.cancel");
  EXPECT_EQ(handler_->GetFinal(), 0);
  Click(u"Login.btn.Pwd");
  SetText(u"Login.edit.normalAcc", kMobile);
  SetText(u"Login.edit.normalPwd", u"s3cret");
  ClickOn(u"Login.btn.Login");
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(SignedIn());
  EXPECT_EQ(scene_->Peer().Requests(139).size(), 2u);
}

// A refused password does not stay in the field: what the user types next
// is the whole new password, and it signs in.
TEST_F(LoginDialogTest, RetypingAfterAWrongPasswordReplacesIt) {
  Open();
  Show();
  ClickOn(u"Login.btn.Pwd");
  ClickOn(u"Login.edit.normalAcc");
  t::TypeText(kMobile);
  ClickOn(u"Login.edit.normalPwd");
  t::TypeText(u"wrong");
  t::KeyPress(VK_RETURN);
  t::PumpUntilIdle();
  ASSERT_TRUE(Await([] { return !Boxes::Texts().empty(); }));
  ASSERT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
  ClickOn(u"Login.edit.normalPwd");
  t::TypeText(u"s3cret");
  t::PumpUntilIdle();
  EXPECT_EQ(Control(u"Login.edit.normalPwd")->GetTitle(), CString(u"s3cret"));
  EXPECT_EQ(Control(u"Login.edit.normalAcc")->GetTitle(), CString(kMobile));
  t::KeyPress(VK_RETURN);
  t::PumpUntilIdle();
  ASSERT_TRUE(SignedIn());
}

TEST_F(LoginDialogTest, EyeShowsThePasswordOnlyWhileHeld) {
  Open();
  ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
  Click(u"Login.btn.Pwd");
  t::PumpUntilIdle();
  auto* edit = Control<CDuiEdit>(u"Login.edit.normalPwd");
  ClickIntoText(edit);
  ASSERT_NE(edit->GetNativeEdit(), nullptr);
  const CPoint eye = PictureCentre(edit);
  MoveTo(eye);
  Press(eye);
  EXPECT_EQ(handler_->GetPasswordHidden(), 0);
  EXPECT_EQ(edit->GetNativeEdit()->GetPasswordChar(), 0);
  EXPECT_EQ(Control(u"Login.btn.PwdsSeeSwitch")->GetTitle(), CString(u"隱藏密碼"));
  Release(eye);
  EXPECT_EQ(handler_->GetPasswordHidden(), 1);
  EXPECT_EQ(edit->GetNativeEdit()->GetPasswordChar(), u'*');
  EXPECT_EQ(Control(u"Login.btn.PwdsSeeSwitch")->GetTitle(), CString(u"顯示密碼"));
}

// ---------------------------------------------------------------- the project's skin

// The project's own login skin: the get-code and eye pictures of its edits
// are the buttons a user presses (a press on the first asks for a code, the
// second shows the password while it is held).
TEST_F(LoginDialogTest, TheProjectSkinsEditPicturesAreButtons) {
  UseProjectSkin();
  SetVerifyTimer("3000");
  Open();
  Show();
  auto* mobile = Control<CDuiEdit>(u"Login.edit.otpAcc");
  ASSERT_NE(mobile, nullptr);
  ASSERT_TRUE(mobile->GetVisible());  // the SMS tab
  ASSERT_FALSE(mobile->GetSmallImageRect().IsRectEmpty());
  SetText(u"Login.edit.otpAcc", kMobile);
  const CPoint getCode = PictureCentre(mobile);
  MoveTo(getCode);
  Press(getCode);
  Release(getCode);
  ASSERT_TRUE(Await([&] { return handler_->GetCodeRequestAllowed() == 0; }, 50));
  EXPECT_EQ(scene_->Peer().Requests(102).size(), 1u);

  Click(u"Login.btn.Pwd");
  t::PumpUntilIdle();
  auto* password = Control<CDuiEdit>(u"Login.edit.normalPwd");
  ASSERT_NE(password, nullptr);
  ASSERT_FALSE(password->GetSmallImageRect().IsRectEmpty());
  ClickIntoText(password);
  const CPoint eye = PictureCentre(password);
  MoveTo(eye);
  Press(eye);
  EXPECT_EQ(handler_->GetPasswordHidden(), 0);
  Release(eye);
  EXPECT_EQ(handler_->GetPasswordHidden(), 1);
}

// The code-sent hint tells the user to press "[取得驗證碼]": on the project's
// own skin that caption sits over the get-code picture on the SMS tab only,
// and a click on it asks for a code as the picture does.
TEST_F(LoginDialogTest, TheProjectSkinsGetCodeCaptionAsksForACode) {
  UseProjectSkin();
  SetVerifyTimer("3000");
  Open();
  Show();
  auto* caption = Control(u"Login.btn.getCode");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetTitle(), CString(u"取得驗證碼"));
  ASSERT_TRUE(caption->GetVisible());  // the SMS tab
  auto* mobile = Control<CDuiEdit>(u"Login.edit.otpAcc");
  const CRect picture = mobile->GetSmallImageRect();
  const CRect rc = caption->GetRect();
  // Just above the picture, ending where it ends.
  EXPECT_LE(rc.bottom, mobile->GetRect().top);
  EXPECT_GE(rc.right, picture.right);
  EXPECT_LT(rc.left, picture.left);

  SetText(u"Login.edit.otpAcc", kMobile);
  ClickAt(CPoint(rc.right - 10, (rc.top + rc.bottom) / 2));
  ASSERT_TRUE(Await([&] { return handler_->GetCodeRequestAllowed() == 0; }, 50));
  EXPECT_EQ(scene_->Peer().Requests(102).size(), 1u);

  Click(u"Login.btn.Pwd");
  EXPECT_FALSE(caption->GetVisible());
  Click(u"Login.btn.Otp");
  EXPECT_TRUE(caption->GetVisible());
}

// On the project's own login skin the "顯示密碼" label and its colour mark
// are one switch of the password tab: a click on either shows the password
// and turns the label into "隱藏密碼", the next click hides it; the SMS tab
// shows neither.
TEST_F(LoginDialogTest, TheProjectSkinsShowPasswordLabelIsASwitch) {
  UseProjectSkin();
  Open();
  Show();
  auto* label = Control(u"Login.btn.PwdsSeeSwitch");
  auto* mark = Control<CControlBase>(u"Login.rect.PwdsSee");
  ASSERT_NE(label, nullptr);
  ASSERT_NE(mark, nullptr);
  // The dialog opens on the SMS tab.
  EXPECT_FALSE(label->GetVisible());
  EXPECT_FALSE(mark->GetVisible());
  Click(u"Login.btn.Pwd");
  t::PumpUntilIdle();
  EXPECT_TRUE(label->GetVisible());
  EXPECT_TRUE(mark->GetVisible());
  auto* edit = Control<CDuiEdit>(u"Login.edit.normalPwd");
  ASSERT_NE(edit, nullptr);
  ClickIntoText(edit);
  t::TypeText(u"s3cret");
  t::PumpUntilIdle();
  ASSERT_NE(edit->GetNativeEdit(), nullptr);
  const CRect labelRect = label->GetRect();
  const CPoint onLabel(labelRect.left + 10, (labelRect.top + labelRect.bottom) / 2);
  const CPoint onMark = mark->GetRect().CenterPoint();
  struct Row {
    const char* where;
    CPoint point;
    int hidden;
    const char16_t* label;
    char16_t passwordChar;
  } rows[] = {{"label", onLabel, 0, u"隱藏密碼", 0},
              {"label", onLabel, 1, u"顯示密碼", u'*'},
              {"mark", onMark, 0, u"隱藏密碼", 0},
              {"mark", onMark, 1, u"顯示密碼", u'*'}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    ClickAt(row.point);
    EXPECT_EQ(handler_->GetPasswordHidden(), row.hidden);
    EXPECT_EQ(label->GetTitle(), CString(row.label));
    EXPECT_EQ(edit->GetNativeEdit()->GetPasswordChar(), row.passwordChar);
    // The mark's colour follows: accent while hidden, grey while shown.
    t::PumpUntilIdle();
    EXPECT_EQ(t::SurfacePixel(dialog_->m_hWnd, onMark.x, onMark.y) & 0xFFFFFFu, row.hidden ? 0x0C8BCFu : 0xA3AEB2u);
  }
  EXPECT_EQ(edit->GetTitle(), CString(u"s3cret"));
  Click(u"Login.btn.Otp");
  t::PumpUntilIdle();
  EXPECT_FALSE(label->GetVisible());
  EXPECT_FALSE(mark->GetVisible());
}

// On the project's own login skin Escape takes the way of the close button,
// from the dialog and from a focused edit alike: the question first, and
// only OK leaves the program.
TEST_F(LoginDialogTest, EscapeOnTheProjectSkinAsksAsTheCloseButtonDoes) {
  UseProjectSkin();
  Open();
  Show();
  const HWND hwnd = dialog_->m_hWnd;
  // The password edit's native window takes the focus.
  auto* password = Control<CDuiEdit>(u"Login.edit.normalPwd");
  ASSERT_NE(password, nullptr);
  ClickIntoText(password);
  const HWND focused = ::GetFocus();
  auto escape = [&](HWND to) {
    MSG msg{to, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    if (!dialog_->PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    t::PumpUntilIdle();
  };
  Boxes::Answer() = IDCANCEL;
  escape(hwnd);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  escape(focused != nullptr ? focused : hwnd);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  Boxes::Answer() = IDOK;
  escape(hwnd);
  EXPECT_EQ(dialog_->GetEndCode(), CDuiDialogLogin::kEndLeave);
  ASSERT_EQ(Boxes::Texts().size(), 3u);
  for (const CString& asked : Boxes::Texts()) EXPECT_EQ(asked, CString(u"確認是否要離開程式"));
}

TEST_F(LoginDialogTest, SkinWithoutTheNamedControlsDoesNotCrash) {
  scene_->Folder().Write("xml/dlg_login_new.xml",
                         "<?xml version='1.0' encoding='utf-8'?><dlg width='200' height='100'><body/></dlg>");
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"wrong", false));
  Open();
  ASSERT_TRUE(Await([] { return !Boxes::Texts().empty(); }));
  AskForCode();
  Click(u"Login.btn.Login");
  Click(u"Login.btn.normalTry");
  t::AdvanceTimeAndPump(1000);
  SUCCEED();
}

}  // namespace
