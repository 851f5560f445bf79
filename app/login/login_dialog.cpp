/*
 * Creates the login dialog together with its handler, runs it, and takes both out of the runtime
 * again. CreateLoginDialog registers the handler with its start held back and OnInitDialog starts
 * it, so the handler must be attached before the window is made. RunLoginDialog wraps this for the
 * modal case. The login links are one process-wide value that SetLoginLinks replaces and
 * GetLoginLinks returns by reference.
 */
#include "app/login/login_dialog.h"

#include "app/login/login_handler.h"
#include "app/login/login_links.h"
#include "dui/controls/dui_edit.h"
#include "dui/core/dui_system.h"

namespace {

// Allocated on first use and not deleted, so the reference stays usable while other statics are
// destroyed at exit.
LoginLinks& StoredLoginLinks() {
  static auto* links = new LoginLinks;
  return *links;
}

}  // namespace

void SetLoginLinks(LoginLinks links) { StoredLoginLinks() = std::move(links); }
const LoginLinks& GetLoginLinks() { return StoredLoginLinks(); }

CDuiDialogLogin::CDuiDialogLogin(UINT templateId, CWnd* parent, BOOL activate)
    : CDlgBase(templateId, parent, activate) {}

BOOL CDuiDialogLogin::OnInitDialog() {
  const BOOL result = CDlgBase::OnInitDialog();
  if (CDuiHandler* handler = GetDuiHandler()) handler->OnInit();
  return result;
}

BOOL CDuiDialogLogin::PreTranslateMessage(MSG* msg) {
  // FALSE means "not translated", so the key goes on to the window it was sent to. IsChild is
  // needed because a focused native edit has its own handle, not the dialog's.
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return FALSE;
  return CDlgBase::PreTranslateMessage(msg);
}

LRESULT CDuiDialogLogin::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgClearLoginInputs) return ClearInputs(wParam, lParam);
  return CDlgBase::WindowProc(msg, wParam, lParam);
}

LRESULT CDuiDialogLogin::ClearInputs(WPARAM, LPARAM) {
  for (const char16_t* name :
       {u"Login.edit.normalAcc", u"Login.edit.normalPwd", u"Login.edit.otpAcc", u"Login.edit.OtpPwd"}) {
    // A control the skin leaves out, or one of another type, is skipped; the message still answers
    // 1.
    auto* edit = dynamic_cast<CDuiEdit*>(GetControl(name));
    if (!edit) continue;
    edit->SetTitle(CString());
    edit->SetAttribute(u"tip", CString(), FALSE);
    edit->SetVisible(FALSE);
    // Every edit's native window goes with it: a hidden edit keeping its
    // window would still show the typed text.
    edit->SetControlWndVisible(FALSE);
  }
  if (CControlBase* caption = GetControl(u"Login.btn.getCode")) caption->SetVisible(FALSE);
  for (const char16_t* name : {u"Login.btn.normalReg", u"Login.btn.forget"}) {
    CControlBase* control = GetControl(name);
    if (!control) continue;
    control->SetAttribute(u"tip", CString(), FALSE);
    control->SetVisible(FALSE);
  }
  return 1;
}

void CDuiDialogLogin::ShowConnectionText(BOOL show, const CString& text, BOOL disable) {
  // The lock drops the whole call, so Login.btn.Login keeps its present state along with the text.
  if (m_nConnectionTextLock != 0) return;
  if (auto* label = dynamic_cast<CControlBaseFont*>(GetControl(u"Login.text.connErr"))) {
    label->SetVisible(show);
    label->SetTitle(text);
  }
  if (CControlBase* login = GetControl(u"Login.btn.Login")) login->SetDisable(disable);
}

CDuiDialogLogin* CreateLoginDialog(bool modal) {
  DuiSystem* dui = DuiSystem::Instance();
  const CString xmlFile = dui->GetXmlName(CDuiDialogLogin::kTemplate);
  if (xmlFile.IsEmpty()) {
    DuiSystem::LogEvent(4, u"Login dialog: the skin has no \"%s\" template", CDuiDialogLogin::kTemplate);
    return nullptr;
  }
  auto* dialog = new CDuiDialogLogin();
  dialog->SetXmlFile(xmlFile);
  dui->AddDuiDialog(dialog);
  auto* handler = new CDuiHandlerLogin();
  handler->SetDialog(dialog);
  // OnInit waits for the window (OnInitDialog): it reaches the controls.
  dui->RegisterHandler(dialog, handler, CString(), FALSE);
  if (!modal && !dialog->Create(CDuiDialogLogin::kResourceId, nullptr)) {
    // Undoes the registration in reverse: the handler leaves while its dialog is still listed.
    dui->RemoveDuiHandler(handler);
    dui->RemoveDuiDialog(dialog);
    return nullptr;
  }
  return dialog;
}

INT_PTR RunLoginDialog() {
  CDuiDialogLogin* dialog = CreateLoginDialog(true);
  if (!dialog) return -1;
  // The end code is kept in a local because the dialog pointer must not be used once
  // RemoveDuiDialog has run.
  const INT_PTR result = dialog->DoModal();
  DuiSystem* dui = DuiSystem::Instance();
  if (CDuiHandler* handler = dialog->GetDuiHandler()) dui->RemoveDuiHandler(handler);
  dui->RemoveDuiDialog(dialog);
  return result;
}
