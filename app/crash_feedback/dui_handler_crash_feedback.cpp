/*
 * Fills in the dialog's texts, keeps the counter current and turns the typed fields into one form
 * post. OnInit looks the controls up by name once and keeps weak references; later steps read them
 * through TextOf, which gives empty text for a control that is missing or gone. OnDuiMessage
 * routes the two buttons and the key release. SendCrashFeedback builds two forms of the same
 * layout, the real one for the poster and a masked one for the trace.
 */
#include "app/crash_feedback/dui_handler_crash_feedback.h"

#include <cstdio>

#include "api/local_environment.h"
#include "app/crash/crash_report.h"
#include "app/handler_message_log.h"
#include "dui/core/control_base_font.h"
#include "net/http_client.h"
#include "net/my_curl.h"
#include "platform/base/codepage.h"
#include "platform/base/utf.h"

namespace {

constexpr const char16_t* kApology =
    u"親愛的用戶您好，雲杉股市執行時發生錯誤，對此造成您的不便深感抱歉\n。我們已經產生此問題的錯誤報告，希望您傳送錯誤回報，協助我們解決\n此問題並改善。";
// Both form builders use this layout, so the trace shows the same fields in the same order as the
// post. The last %s has no key because the common fields bring their own.
constexpr const char16_t* kFormFormat = u"MD5=%s&feedback=%s&username=%s&phoneNo=%s&email=%s&%s";
constexpr const char16_t* kMasked = u"***";

std::string Narrow(const CString& text) { return platform::Utf16ToUtf8(text.View()); }

// The value as UTF-8, every byte but the unreserved ones written as %XX.
CString Escaped(CHttpClient& client, const CString& value) {
  // Escaped text is plain ASCII, so turning it back into UTF-16 loses nothing: "A&B" becomes
  // "A%26B", and the single character 報 becomes "%E5%A0%B1".
  return CString(platform::Utf8ToUtf16(client.Escape(Narrow(value))));
}

// An empty value stays empty, so the trace still tells a blank field from a filled one. The mask
// has a fixed length and so does not show how much was typed.
CString MaskedValue(const CString& value) { return value.IsEmpty() ? CString() : CString(kMasked); }

}  // namespace

CDuiHandlerCrashFeedback::CDuiHandlerCrashFeedback(CDlgBase* dialog, const CrashFeedbackReport& report)
    : m_pDialog(dialog), m_report(report), m_pPoster(&CMyCurl::PostForm) {}

CDuiHandlerCrashFeedback::~CDuiHandlerCrashFeedback() = default;

CString CDuiHandlerCrashFeedback::BuildFeedbackForm(const CString& digest, const CString& feedback,
                                                    const CString& name, const CString& phone, const CString& mail,
                                                    const CString& commonFields) {
  // This client only does the escaping; the post itself goes through m_pPoster.
  CHttpClient client;
  CString form;
  // The temporaries returned by Escaped live until the whole Format call ends, which keeps the
  // GetString pointers valid.
  form.Format(kFormFormat, digest.GetString(), Escaped(client, feedback).GetString(),
              Escaped(client, name).GetString(), Escaped(client, phone).GetString(),
              Escaped(client, mail).GetString(), commonFields.GetString());
  return form;
}

CString CDuiHandlerCrashFeedback::MaskFeedbackForm(const CString& digest, const CString& feedback,
                                                   const CString& name, const CString& phone, const CString& mail,
                                                   const CString& commonFields) {
  CString form;
  form.Format(kFormFormat, digest.GetString(), MaskedValue(feedback).GetString(), MaskedValue(name).GetString(),
              MaskedValue(phone).GetString(), MaskedValue(mail).GetString(), commonFields.GetString());
  return form;
}

CControlBaseFont* CDuiHandlerCrashFeedback::Field(const DuiWeakRef<CControlBase>& control) const {
  // The weak reference converts to null once the control is gone, so callers must check the result
  // each time and not keep it.
  CControlBase* target = control;
  return target ? dynamic_cast<CControlBaseFont*>(target) : nullptr;
}

CString CDuiHandlerCrashFeedback::TextOf(const DuiWeakRef<CControlBase>& control) const {
  CControlBaseFont* field = Field(control);
  return field ? field->GetTitle() : CString();
}

void CDuiHandlerCrashFeedback::OnInit() {
  CDlgBase* dialog = m_pDialog;
  if (!dialog) return;
  m_pSend = dialog->GetControl(u"crash.feedback.button.send");
  m_pCancel = dialog->GetControl(u"crash.feedback.button.cancel");
  m_pFeedback = dialog->GetControl(u"crash.feedback.edit.feedback");
  m_pWordCount = dialog->GetControl(u"crash.feedback.edit.wordcount");
  m_pName = dialog->GetControl(u"crash.feedback.edit.name");
  m_pPhone = dialog->GetControl(u"crash.feedback.edit.phone");
  m_pMail = dialog->GetControl(u"crash.feedback.edit.mail");

  if (auto* apology = dynamic_cast<CControlBaseFont*>(dialog->GetControl(u"crash.feedback.edit.tex1")))
    apology->SetTitle(kApology);
  if (auto* when = dynamic_cast<CControlBaseFont*>(dialog->GetControl(u"crash.feedback.edit.tex2"))) {
    const SYSTEMTIME now = api::LocalNow();
    CString text;
    text.Format(u"問題發生時間：%04d/%02d/%02d %02d:%02d:%02d\n問題發生描述：", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
    when->SetTitle(text);
  }
  if (CControlBase* feedback = m_pFeedback) feedback->SetAttribute(u"tabstop", u"0", FALSE);
}

void CDuiHandlerCrashFeedback::UpdateWordCount() {
  CControlBaseFont* counter = Field(m_pWordCount);
  if (!counter) return;
  CString text;
  // The count is taken afresh from the whole text, so a missed key release is put right by the
  // next one. GetLength counts UTF-16 units: an emoji outside the basic plane adds 2.
  text.Format(u"(%d/300)", TextOf(m_pFeedback).GetLength());
  counter->SetTitle(text);
}

LRESULT CDuiHandlerCrashFeedback::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam,
                                               LPARAM lParam) {
  // The base handler goes first; a message it answers with nonzero is neither logged nor handled
  // below.
  if (const LRESULT handled = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return handled;
  LogHandlerMessage(this, u"CDuiHandlerCrashFeedback", uID, strName, uMsg, wParam, lParam);
  if (strName == u"crash.feedback.button.send" && uMsg == CTRL_MSG_BUTTON_DOWN) {
    SendCrashFeedback();
    return 1;
  }
  if (strName == u"crash.feedback.button.cancel" && uMsg == CTRL_MSG_BUTTON_DOWN) {
    if (CDlgBase* dialog = m_pDialog) dialog->DoCancel();
    return 1;
  }
  if (strName == u"crash.feedback.edit.feedback" && uMsg == MSG_KEY_UP) {
    UpdateWordCount();
    return 1;
  }
  return 0;
}

void CDuiHandlerCrashFeedback::SendCrashFeedback() {
  // An empty description skips the post even when name, phone or mail are filled in; the dialog
  // still ends.
  const CString feedback = TextOf(m_pFeedback);
  // What the user typed (name, phone, mail, words) goes over https only.
  if (!feedback.IsEmpty() && CrashReportAddressIsSecure(m_report.serverAddress + u"/feedback", "feedback")) {
    const CString name = TextOf(m_pName), phone = TextOf(m_pPhone), mail = TextOf(m_pMail);
    const CString form =
        BuildFeedbackForm(m_report.dumpDigest, feedback, name, phone, mail, m_report.commonFields);
    const CString trace =
        MaskFeedbackForm(m_report.dumpDigest, feedback, name, phone, mail, m_report.commonFields);
    std::printf("crash report post feedback: %s\n", Narrow(trace).c_str());
    const std::string url = platform::WideToAnsi(m_report.serverAddress.View(), CP_THREAD_ACP) + "/feedback";
    std::string reply;
    CString error;
    // The result code does not steer what follows: the dialog closes after a failed post as after
    // a good one, and a null poster just leaves the reply empty.
    if (m_pPoster) m_pPoster(url, form, reply, error);
    std::printf("\ncrash report feedback response: %s\n", reply.c_str());
    std::fflush(stdout);
  }
  // Must be set before DoOK: OnOKCheck returns 0 until then, and the dialog would not end with 1.
  m_bSent = true;
  if (CDlgBase* dialog = m_pDialog) dialog->DoOK();
}
