// CDuiDialogLogin: the login dialog, built from the skin "dlg_login_new"
// with resource id 102 and run modally by the start-up chain with a
// CDuiHandlerLogin attached. It ends with 1 once the login was recorded and
// the background update ended, 7 when the user leaves the program.
#pragma once

#include "dui/core/dlg_base.h"

class CDuiDialogLogin : public CDlgBase {
 public:
  static constexpr UINT kResourceId = 102;
  static constexpr const char16_t* kTemplate = u"dlg_login_new";
  // End codes.
  static constexpr int kEndSignedIn = 1;
  static constexpr int kEndLeave = 7;

  explicit CDuiDialogLogin(UINT templateId = kResourceId, CWnd* parent = nullptr, BOOL activate = TRUE);

  // The controls exist once the base built them; the handler starts then.
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Enter goes to the focused edit (whose key-up signs in), never to the
  // dialog's default command, which would end the dialog as signed in.
  BOOL PreTranslateMessage(MSG* msg) override;

  // Added after the dialog base's slots; reached through message 0x504:
  // empties the four edits, removes their tool tips and hides them (the
  // password edits' native windows too), and removes the tool tips of
  // Login.btn.normalReg and Login.btn.forget and hides them.
  virtual LRESULT ClearInputs(WPARAM wParam, LPARAM lParam);

  // Unless the text is locked: Login.text.connErr shown or hidden with the
  // text, Login.btn.Login disabled or enabled.
  void ShowConnectionText(BOOL show, const CString& text, BOOL disable);
  void SetConnectionTextLock(int lock) { m_nConnectionTextLock = lock; }
  int GetConnectionTextLock() const { return m_nConnectionTextLock; }

  // The code the dialog ended with (-1 while it has not ended).
  INT_PTR GetEndCode() const { return m_nModalResult; }

 private:
  // While non-zero the "cannot reach the service" text stays on screen.
  int m_nConnectionTextLock = 0;
};

// Builds the dialog from its template, attaches a new CDuiHandlerLogin and
// lists both with the runtime; null when the skin has no such template.
// `modal`: the window is made by DoModal, else now (modeless, for a caller
// that drives its own loop).
CDuiDialogLogin* CreateLoginDialog(bool modal);
// CreateLoginDialog, the modal run, then the dialog and its handler leave
// the runtime. The end code, or -1 when the dialog could not be made.
INT_PTR RunLoginDialog();
