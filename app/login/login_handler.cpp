/*
 * Turns what the user does in the login dialog into an account, a secret and a stage for the stage
 * machine. OnInit starts the timers and restores the saved login, which may enter a stage at once;
 * after that OnDuiMessage routes clicks, Enter and update notes to the methods below.
 * ValidateInput and the tab methods do no login work themselves: they set m_nLoginWay,
 * m_strAccount, m_strSecret and m_nStage, and the stage timer's tick acts on them. User actions
 * change the stage through EnterStage, so that a request made for the earlier stage is let go.
 * Controls are looked up by name at each use, and a skin may leave them out.
 */
#include "app/handler_message_log.h"
#include "app/login/login_handler.h"

#include "app/login/login_dialog.h"
#include "app/login/login_links.h"
#include "app/login/login_stages.h"
#include "app/login/saved_login.h"
#include "dui/controls/dui_edit.h"
#include "dui/controls/native_edit.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "platform/base/wstring.h"
#include "platform/mfc/winapp.h"
#include "platform/user/user.h"

namespace {

constexpr const char16_t* kCaption = u"訊息通知";
constexpr UINT kKeyEnter = 13;
// A skin may caption the get-code picture with a button of this name; it
// belongs to the SMS tab.
constexpr const char16_t* kGetCodeCaption = u"Login.btn.getCode";
// The password tab's show-password switch: its label and the colour mark
// beside it (which reports its releases when the skin subscribes it).
constexpr const char16_t* kPasswordSwitch = u"Login.btn.PwdsSeeSwitch";
constexpr const char16_t* kPasswordMark = u"Login.rect.PwdsSee";

// Edit messages of the right-hand (small) image: wParam 1 is the image,
// lParam 1 a press, 2 a release or the pointer leaving it.
constexpr WPARAM kOnImage = 1;
constexpr LPARAM kImagePressed = 1;
constexpr LPARAM kImageReleased = 2;

}  // namespace

CDuiHandlerLogin::CDuiHandlerLogin() = default;

CDuiHandlerLogin::~CDuiHandlerLogin() {
  for (UINT* timer : {&m_uStageTimer, &m_uCountTimer, &m_uEndTimer, &m_uFinalTimer, &m_uConnectTimer,
                      &m_uUpdateEndTimer}) {
    // An id of 0 marks a timer that is not running, as with the two one-shot timers before their
    // event has happened.
    if (*timer) KillDuiTimer(*timer);
    *timer = 0;
  }
  m_stageCall.Cancel();
}

// ---- helpers -----------------------------------------------------------------

CControlBase* CDuiHandlerLogin::Control(const char16_t* name) {
  // With a dialog set, its own lookup and then its base lookup decide, and a miss in both is null.
  // The handler's GetControl serves only while there is no dialog.
  if (CDuiDialogLogin* dialog = m_pDialog) {
    if (CControlBase* control = dialog->GetControl(name)) return control;
    if (CControlBase* control = dialog->GetBaseControl(name)) return control;
    return nullptr;
  }
  return GetControl(name);
}

void CDuiHandlerLogin::SetVisibleByName(const char16_t* name, BOOL visible) {
  if (CControlBase* control = Control(name)) {
    control->SetVisible(visible);
    // Hiding also takes down the native window, which would otherwise stay on screen over the
    // hidden control. Showing makes no such call.
    if (!visible) control->SetControlWndVisible(FALSE);
  }
}

void CDuiHandlerLogin::SetTooltipByName(const char16_t* name, const CString& tip) {
  if (CControlBase* control = Control(name)) control->SetAttribute(u"tip", tip, FALSE);
}

// A missing control, or one without a title, reads as an empty string, which ValidateInput reports
// to the user as a field not filled in.
CString CDuiHandlerLogin::EditText(const char16_t* name) {
  auto* edit = dynamic_cast<CControlBaseFont*>(Control(name));
  return edit ? edit->GetTitle() : CString();
}

int CDuiHandlerLogin::Box(const CString& text, UINT type, int width) {
  return DuiMessageBox(m_pDialog.Get(), text, kCaption, type, width);
}

void CDuiHandlerLogin::PostToDialog(UINT msg) {
  // Nothing is posted before the window exists: PostMessageW with a null handle would go to the
  // thread's queue instead of a window.
  if (CDuiDialogLogin* dialog = m_pDialog; dialog && dialog->m_hWnd) ::PostMessageW(dialog->m_hWnd, msg, 0, 0);
}

// ---- start -------------------------------------------------------------------

void CDuiHandlerLogin::OnInit() {
  SetLoginAttemptLimit(ComputeLoginAttemptLimit());
  m_uStageTimer = AddDuiTimer(250, u"CDuiHandlerLogin", 1);
  m_uCountTimer = AddDuiTimer(1000, u"LoginCountSecond", 1);
  m_uFinalTimer = AddDuiTimer(500, u"LoginFinalState", 1);
  m_uConnectTimer = AddDuiTimer(250, u"check_kesto_connect", 1);
  // The call record is reset before RestoreSavedLogin, which may set a stage whose first tick will
  // use it.
  m_stageCall.Reset();
  UpdatePasswordVisibility();
  // Migration has to come before the restore, so that LoadLoginSettings reads the settings as
  // migration leaves them.
  MigrateLoginSettings();
  RestoreSavedLogin();
}

void CDuiHandlerLogin::RestoreSavedLogin() {
  const SavedLogin saved = LoadLoginSettings();
  // An empty value keeps the initial way 0, and _wtoi also gives 0 for text that is not a number.
  // A saved "1" gives way 1 and so, below, kMemberMobile; a value that is neither the password nor
  // the SMS way ends in kMemberDevice.
  if (!saved.way.IsEmpty()) m_nLoginWay = _wtoi(saved.way.GetString());
  if (!saved.account.IsEmpty()) m_strAccount = saved.account;
  if (!saved.secret.IsEmpty()) {
    m_strSecret = saved.secret;
    m_bSecretIsDigest = saved.secretIsDigest;
  }
  m_nVerifyInterval = ReadVerifyInterval();
  // Both halves are needed for an automatic login. If either is missing the stage stays kIdle, and
  // ShowSmsTab replaces the restored login way with the SMS way.
  if (m_strAccount.IsEmpty() || m_strSecret.IsEmpty()) {
    ShowSmsTab();
    return;
  }
  ShowLoginMask(TRUE);
  // Set directly rather than through EnterStage: OnInit has just reset the stage call, so there is
  // no request to let go.
  m_nStage = m_nLoginWay == kLoginWayPassword ? kPassword
             : m_nLoginWay == kLoginWaySms    ? kMemberMobile
                                              : kMemberDevice;
}

// ---- control messages --------------------------------------------------------

LRESULT CDuiHandlerLogin::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The base class goes first, and a non-zero answer from it ends the handling before the message
  // is logged or matched here.
  if (const LRESULT handled = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return handled;
  LogHandlerMessage(this, u"CDuiHandlerLogin", uID, strName, uMsg, wParam, lParam);

  // The three update names are matched without looking at uMsg; wParam carries their data, a
  // CString pointer for a note or bits for the progress.
  if (strName == u"AddPatchNode") {
    // The sender made the text and frees it after the broadcast.
    if (const auto* note = reinterpret_cast<const CString*>(wParam)) AddPatchNote(*note);
    return 0;
  }
  if (strName == u"EndPatchNode") {
    EndPatchNote();
    return 0;
  }
  if (strName == u"SetPatchProcess") {
    SetPatchProgress(wParam);
    return 1;
  }

  const bool click = uMsg == CTRL_MSG_BUTTON_UP;
  if (strName == u"Login.btn.close" && click) {
    // 17 is 0x11, OK and Cancel with the error icon, and 1 is the OK answer. The dialog is fetched
    // after the modal box has returned, and the end is posted so that this call can unwind before
    // the dialog closes.
    if (Box(u"確認是否要離開程式", 17) == 1) {
      if (CDuiDialogLogin* dialog = m_pDialog) dialog->PostMessage(WM_DUI_END, CDuiDialogLogin::kEndLeave);
    }
    return 1;
  }
  if (strName == u"Login.btn.Login" && click) return ValidateInput();
  if (uMsg == MSG_KEY_UP && wParam == kKeyEnter &&
      (strName == u"Login.edit.normalAcc" || strName == u"Login.edit.normalPwd" || strName == u"Login.edit.otpAcc" ||
       strName == u"Login.edit.OtpPwd")) {
    CControlBase* control = Control(strName.GetString());
    // The edit must still have the focus: an Enter release reported for an edit without it does
    // not start a login.
    if (dynamic_cast<CDuiEdit*>(control) && control->IsFocusControl()) return ValidateInput();
    return 0;
  }
  if (strName == u"Login.edit.normalPwd" && (uMsg == CTRL_MSG_EDIT_CLICK || uMsg == CTRL_MSG_EDIT_IMAGE_LEAVE)) {
    // Press and hold: a press on the image shows the password, and a release or the pointer
    // leaving hides it, whatever wParam says. This overrides the switch, so a password shown by
    // the switch is hidden again after one press and release of the eye.
    if (lParam == kImageReleased) m_bPasswordHidden = 1;
    else if (lParam == kImagePressed && wParam == kOnImage) m_bPasswordHidden = 0;
    UpdatePasswordVisibility();
    return 1;
  }
  if ((strName == kPasswordSwitch && click) || (strName == kPasswordMark && uMsg == MSG_MOUSE_LUP)) {
    // The label and its colour mark are the switch beside the eye: a click
    // shows or hides the password until the next click (or a press on the
    // eye).
    m_bPasswordHidden = m_bPasswordHidden ? 0 : 1;
    UpdatePasswordVisibility();
    return 1;
  }
  if (strName == u"Login.btn.Pwd" && click) {
    ShowPasswordTab();
    return 1;
  }
  if (strName == u"Login.btn.Otp" && click) {
    ShowSmsTab();
    return 1;
  }
  if ((strName == u"Login.btn.normalTry" || strName == u"Login.btn.otpTry") && click) {
    StartDeviceLogin();
    return 1;
  }
  // The get-code picture of the mobile edit, or its caption above it (the
  // "[取得驗證碼]" the code-sent hint names).
  if ((strName == u"Login.edit.otpAcc" && uMsg == CTRL_MSG_EDIT_CLICK && lParam == kImageReleased &&
       wParam == kOnImage) ||
      (strName == kGetCodeCaption && click)) {
    // A code request already in hand is kept: a second release waits for it.
    if (m_nStage != kRequestSms) EnterStage(kRequestSms);
    return 1;
  }
  if (strName == u"Login.cancel" && click) {
    CancelLogin();
    return 1;
  }
  return 0;
}

LRESULT CDuiHandlerLogin::ValidateInput() {
  // StartDeviceLogin leaves the way at kLoginWayDevice, which says nothing about the fields on
  // screen. The tab index has the same numbering as the ways, so with the SMS tab open m_nTab is 1
  // and the SMS fields are checked.
  if (m_nLoginWay == kLoginWayDevice) m_nLoginWay = m_nTab;
  if (m_nLoginWay == kLoginWayPassword) {
    const CString account = EditText(u"Login.edit.normalAcc");
    if (account.IsEmpty()) {
      Box(u"手機號碼不能為空", 0);
      return 1;
    }
    m_strAccount = account;
    const CString password = EditText(u"Login.edit.normalPwd");
    if (password.IsEmpty()) {
      Box(u"密碼不能為空", 0);
      return 1;
    }
    m_strSecret = password;
    // A typed password is plain text. The flag may still be set from a saved digest, and leaving
    // it set would have the new secret treated as a digest.
    m_bSecretIsDigest = false;
    EnterStage(kPassword);
    return 1;
  }
  // Reached for any way other than the password way; account and secret are stored once both
  // fields are filled in.
  const CString mobile = EditText(u"Login.edit.otpAcc");
  if (mobile.IsEmpty()) {
    Box(u"手機號碼不能為空", 0);
    return 1;
  }
  const CString code = EditText(u"Login.edit.OtpPwd");
  if (code.IsEmpty()) {
    Box(u"驗證碼不能為空", 0);
    return 1;
  }
  m_strAccount = mobile;
  m_strSecret = code;
  m_bSecretIsDigest = false;
  EnterStage(kVerifySms);
  return 1;
}

// ---- tabs --------------------------------------------------------------------

void CDuiHandlerLogin::ShowPasswordTab() {
  // Way and tab change together, because ValidateInput chooses the fields to read by the way and
  // falls back to the tab. The stage is not touched.
  m_nLoginWay = kLoginWayPassword;
  m_nTab = 0;
  if (CControlBase* tab = Control(u"Login.btn.Pwd")) tab->SetAttribute(u"image", u"skin:IDB_LOGIN_TAB_GENERAL_CLICK", FALSE);
  if (CControlBase* tab = Control(u"Login.btn.Otp")) tab->SetAttribute(u"image", u"skin:IDB_LOGIN_TAB_SMS", FALSE);
  SetVisibleByName(u"Login.edit.normalAcc", TRUE);
  SetTooltipByName(u"Login.edit.normalAcc", u"輸入手機號碼");
  SetVisibleByName(u"Login.text.normalPwd", TRUE);
  SetVisibleByName(u"Login.edit.normalPwd", TRUE);
  SetTooltipByName(u"Login.edit.normalPwd", u"輸入密碼");
  SetVisibleByName(u"Login.btn.forget", TRUE);
  SetTooltipByName(u"Login.btn.forget", u"已註冊雲杉股市會員但密碼遺失，請點選[忘記密碼]");
  SetVisibleByName(u"Login.btn.normalTry", TRUE);
  SetVisibleByName(u"Login.btn.normalReg", TRUE);
  SetTooltipByName(u"Login.btn.normalReg", u"未註冊雲杉股市會員或尚未設定登入密碼，請點選[會員註冊]");
  SetVisibleByName(kPasswordMark, TRUE);
  SetVisibleByName(kPasswordSwitch, TRUE);
  // These are the controls ShowSmsTab shows. A control added to one tab also has to be added to
  // the list the other tab hides, or it stays visible after a switch.
  for (const char16_t* name :
       {u"Login.edit.otpAcc", u"Login.text.OtpPwd", u"Login.edit.OtpPwd", u"Login.btn.otpTry", u"Login.text.count",
        kGetCodeCaption})
    SetVisibleByName(name, FALSE);
}

void CDuiHandlerLogin::ShowSmsTab() {
  m_nLoginWay = kLoginWaySms;
  m_nTab = 1;
  if (CControlBase* tab = Control(u"Login.btn.Pwd")) tab->SetAttribute(u"image", u"skin:IDB_LOGIN_TAB_GENERAL", FALSE);
  if (CControlBase* tab = Control(u"Login.btn.Otp")) tab->SetAttribute(u"image", u"skin:IDB_LOGIN_TAB_SMS_CLICK", FALSE);
  // The counterpart of the list in ShowPasswordTab: the controls that method shows.
  for (const char16_t* name : {u"Login.edit.normalAcc", u"Login.text.normalPwd", u"Login.edit.normalPwd",
                               u"Login.btn.forget", u"Login.btn.normalTry", u"Login.btn.normalReg", kPasswordMark,
                               kPasswordSwitch})
    SetVisibleByName(name, FALSE);
  SetVisibleByName(u"Login.edit.otpAcc", TRUE);
  SetTooltipByName(u"Login.edit.otpAcc", u"輸入手機號碼");
  SetVisibleByName(u"Login.text.OtpPwd", TRUE);
  SetVisibleByName(u"Login.edit.OtpPwd", TRUE);
  SetTooltipByName(u"Login.edit.OtpPwd", u"輸入簡訊驗證碼");
  SetVisibleByName(u"Login.btn.otpTry", TRUE);
  SetVisibleByName(u"Login.text.count", TRUE);
  SetVisibleByName(kGetCodeCaption, TRUE);
}

void CDuiHandlerLogin::StartDeviceLogin() {
  m_nLoginWay = kLoginWayDevice;
  Box(u"提醒您可透過[個人設定]-[會員中心]，\r\n綁定已認證雲杉股市會員之手機號碼，\r\n以便同步雲端資料，並確保您的帳戶安全。", 0,
      330);
  // The notice is modal, so the stage is entered only after the user has closed it. m_nTab keeps
  // the open tab for a later ValidateInput.
  EnterStage(kDeviceLogin);
}

// ---- update notes ------------------------------------------------------------

void CDuiHandlerLogin::EndPatchNote() {
  // A repeated end message does not add the closing note again, but it does restart the 1000 ms
  // timer, so the delay counts from the last message.
  if (m_bUpdateEnded == 0) AddPatchNote(u"更新完成");
  m_bUpdateEnded = 1;
  if (m_uUpdateEndTimer) KillDuiTimer(m_uUpdateEndTimer);
  m_uUpdateEndTimer = AddDuiTimer(1000, u"CDuiHandlerBillborad.EndPatch", 1);
}

void CDuiHandlerLogin::AddPatchNote(const CString& text) {
  CString note;
  // Format builds the note from the characters, so the list does not depend on the sender's
  // string, which is freed after the broadcast.
  note.Format(u"%s", text.GetString());
  m_vecNotes.push_back(note);
  // The list keeps the newest kMaxNotes notes. With 7 stored, an eighth makes the size 8 and the
  // oldest is erased; the loop then rewrites the lines, so the former second note moves to
  // PatchNote.Line1 and the new one lands in PatchNote.Line7.
  if (m_vecNotes.size() > static_cast<size_t>(kMaxNotes)) m_vecNotes.erase(m_vecNotes.begin());
  for (size_t i = 0; i < m_vecNotes.size(); ++i) {
    CString name;
    name.Format(u"PatchNote.Line%d", static_cast<int>(i + 1));
    if (auto* line = dynamic_cast<CControlBaseFont*>(Control(name.GetString()))) line->SetTitle(m_vecNotes[i]);
  }
}

void CDuiHandlerLogin::SetPatchProgress(WPARAM bits) {
  // Progress arrives as bits in any order and is collected by OR: 1 and then 4 give 5, which
  // returns below, and a following 2 gives 7 and posts. The test is for exactly 7, so senders must
  // keep to the bits 1, 2 and 4.
  m_nUpdateProgress |= static_cast<int>(bits);
  // Posted once: a repeated bit after the total must not tell the modules twice.
  if (m_nUpdateProgress != 7 || m_bProgressPosted) return;
  m_bProgressPosted = TRUE;
  const LoginLinks& links = GetLoginLinks();
  HWND main = nullptr;
  // A mainWindow link takes precedence even when it returns null; the framework's main window is
  // asked only if no link was set.
  if (links.mainWindow) {
    main = links.mainWindow();
  } else if (CWnd* wnd = AfxGetMainWnd()) {
    main = wnd->GetSafeHwnd();
  }
  if (main) ::PostMessageW(main, kMsgPatchProgressDone, 0, 0);
}

void CDuiHandlerLogin::EnterStage(int stage) {
  m_stageCall.Drop();
  m_nStage = stage;
}

void CDuiHandlerLogin::CancelLogin() {
  EnterStage(kIdle);
  m_nFinal = 0;
  m_nLoginWay = kLoginWayPassword;
  ShowLoginMask(FALSE);
  SetVisibleByName(u"Login.cover", FALSE);
  SetVisibleByName(u"Login.cancel", FALSE);
  // Line names count from 1 to kMaxNotes, as in AddPatchNote. That method sets titles and not
  // visibility, so notes arriving after a cancel are stored without bringing the lines back.
  for (int i = 1; i <= kMaxNotes; ++i) {
    CString name;
    name.Format(u"PatchNote.Line%d", i);
    SetVisibleByName(name.GetString(), FALSE);
  }
  ShowSmsTab();
}

// ---- password visibility and mask --------------------------------------------

void CDuiHandlerLogin::UpdatePasswordVisibility() {
  auto* edit = dynamic_cast<CDuiEdit*>(Control(u"Login.edit.normalPwd"));
  if (edit) {
    edit->SetAttribute(u"password", m_bPasswordHidden ? u"1" : u"0", FALSE);
    // The native edit may not exist yet or may already be destroyed. The attribute set above is
    // kept on the control either way; the eye image and the live window are updated only here.
    if (CEdit* native = edit->GetNativeEdit(); native && ::IsWindow(native->m_hWnd)) {
      edit->SetAttribute(u"small-image", m_bPasswordHidden ? u"skin:IDB_LOGIN_EYE_CLOSE" : u"skin:IDB_LOGIN_EYE_OPEN",
                         FALSE);
      // A password character of 0 makes the edit show plain text. Changing it does not redraw what
      // is already displayed, hence the Invalidate.
      native->SetPasswordChar(m_bPasswordHidden ? u'*' : 0);
      native->Invalidate();
    }
    edit->UpdateControl(TRUE);
  }
  // The caption names what a click will do, not the present state: while the password is hidden it
  // offers to show it.
  if (auto* label = dynamic_cast<CControlBaseFont*>(Control(kPasswordSwitch)))
    label->SetTitle(m_bPasswordHidden ? u"顯示密碼" : u"隱藏密碼");
  if (CControlBase* rect = Control(kPasswordMark)) {
    rect->SetAttribute(u"color", m_bPasswordHidden ? u"0C8BCF" : u"A3AEB2", FALSE);
    rect->UpdateControl(TRUE);
  }
}

// Raised by RestoreSavedLogin for an automatic login and lowered by CancelLogin. Lowering it
// leaves the keyboard focus where it is.
void CDuiHandlerLogin::ShowLoginMask(BOOL show) {
  SetVisibleByName(u"rc.mask", show);
  SetVisibleByName(u"Logining.text", show);
  SetVisibleByName(u"Login.cancel", show);
  // The keyboard goes to "取消", the one control the mask leaves; a field
  // under it would show its typing over the mask.
  if (CControlBase* cancel = show ? Control(u"Login.cancel") : nullptr)
    if (CDuiDialogLogin* dialog = m_pDialog) dialog->SetFocusControl(cancel);
}
