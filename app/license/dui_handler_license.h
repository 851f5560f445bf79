// CDuiHandlerLicense: the handler of the risk-disclosure agreement
// "dlg_license". It shows the disclaimer that server discovery stored in the
// platform record in "license.note", enables "license.ok" once the user has
// scrolled the note to its end (or the note needs no scrolling), checked by
// the framework timer "CDuiHandlerLicense" every 500 ms, and on acceptance
// records it in USER\UPDATE\UpdateNote.ini [VerInfo]: licenseCheck "1",
// then Evidence (the local time of acceptance). The dialog ends with 1 on
// acceptance and with 7 when the user confirms leaving through
// "license.exit".
//
// The start-up chain makes it, gives it the dialog and registers it; the
// time of acceptance comes from api::LocalNow (tests fix it there).
#pragma once

#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "platform/base/wintypes.h"

class CDuiScroll;

class CDuiHandlerLicense : public CDuiHandler {
 public:
  CDuiHandlerLicense() = default;
  ~CDuiHandlerLicense() override;

  void SetDialog(CDlgBase* dialog) { m_pDialog = dialog; }
  CDlgBase* GetDialog() const { return m_pDialog; }
  UINT GetTimerId() const { return m_uTimerId; }

  void OnInit() override;
  // The dialog ends with OK only once the agreement was accepted: Enter
  // alone never accepts it.
  UINT OnOKCheck() override { return m_bAccepted ? 1 : 0; }
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT uTimerID, const CString& strTimerName) override;

  // The Evidence value for that local time.
  static CString FormatEvidence(const SYSTEMTIME& time);

 private:
  CDuiScroll* NoteScrollBar();
  void Accept();

  DuiWeakRef<CDlgBase> m_pDialog;
  UINT m_uTimerId = 0;
  bool m_bAccepted = false;
};
