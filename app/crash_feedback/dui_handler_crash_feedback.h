// CDuiHandlerCrashFeedback: the handler of "win_crash_feedback", the dialog
// the crash filter shows after an unhandled exception. It apologises, shows
// when the problem happened, counts the description live ("(%d/300)" on
// every key release in the feedback edit), and on "send" posts the
// description with the user's name, phone and e-mail, the dump's digest and
// the exception report's common fields as a form to the crash-report
// server's "/feedback", when that server is https (anything else is refused
// with a log line). Sent or not, "send" ends the dialog with 1;
// "cancel" ends it with 2. The dialog ends with 1 only through "send": the
// dialog manager's OK (Enter in a field) does nothing, so a habitual Enter
// neither throws away what the user typed nor passes for a send.
//
// Every value the user typed is URL-encoded, so that an "&" or "=" cannot
// add or override a field; the common fields are already a form and go
// last, as they are. The standard-output trace of the form masks what the
// user typed.
//
// The crash filter makes the handler with what it knows of the crash
// (CrashFeedbackReport) and may replace the form poster (by default
// CMyCurl::PostForm, which makes its own HTTP client). The time line reads
// api::LocalNow (tests fix it there).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"

class CControlBaseFont;

struct CrashFeedbackReport {
  // The crash filter's seven narrow texts, kept with the handler.
  std::array<std::string, 7> crashTexts;
  CString productId = u"VRK";
  CString dumpDigest;    // MD5 of the dump, 32 hexadecimal digits
  CString commonFields;  // "id=..&pl=PC&..&dev=PC", the exception report's form
  CString serverAddress; // the crash-report server, without a trailing "/"
};

class CDuiHandlerCrashFeedback : public CDuiHandler {
 public:
  // (URL as narrow text, form body, reply out, error out) -> 0 on success,
  // 899 on failure, as CMyCurl::PostForm.
  using FormPoster = std::uint16_t (*)(const std::string& url, const CString& form, std::string& reply,
                                       CString& error);

  static constexpr int kFeedbackLimit = 300;

  CDuiHandlerCrashFeedback(CDlgBase* dialog, const CrashFeedbackReport& report);
  ~CDuiHandlerCrashFeedback() override;

  void SetFormPoster(FormPoster poster) { m_pPoster = poster; }
  const CrashFeedbackReport& GetReport() const { return m_report; }

  void OnInit() override;
  UINT OnOKCheck() override { return m_bSent ? 1 : 0; }
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  // Posts the feedback when the description is not empty; then ends the
  // dialog with 1.
  void SendCrashFeedback();

  // "MD5=%s&feedback=%s&username=%s&phoneNo=%s&email=%s&%s" with the four
  // typed values URL-encoded (as UTF-8) and the common fields as they are.
  static CString BuildFeedbackForm(const CString& digest, const CString& feedback, const CString& name,
                                   const CString& phone, const CString& mail, const CString& commonFields);
  // The same form with every non-empty typed value shown as "***".
  static CString MaskFeedbackForm(const CString& digest, const CString& feedback, const CString& name,
                                  const CString& phone, const CString& mail, const CString& commonFields);

 private:
  CControlBaseFont* Field(const DuiWeakRef<CControlBase>& control) const;
  CString TextOf(const DuiWeakRef<CControlBase>& control) const;
  void UpdateWordCount();

  DuiWeakRef<CDlgBase> m_pDialog;
  CrashFeedbackReport m_report;
  FormPoster m_pPoster = nullptr;
  bool m_bSent = false;  // "send" was pressed: only then may the dialog end with 1
  DuiWeakRef<CControlBase> m_pSend;
  DuiWeakRef<CControlBase> m_pCancel;
  DuiWeakRef<CControlBase> m_pFeedback;
  DuiWeakRef<CControlBase> m_pWordCount;
  DuiWeakRef<CControlBase> m_pName;
  DuiWeakRef<CControlBase> m_pPhone;
  DuiWeakRef<CControlBase> m_pMail;
};
