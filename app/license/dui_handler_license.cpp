#include "app/license/dui_handler_license.h"

#include <ctime>
#include <string>

#include "api/local_environment.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "app/handler_message_log.h"
#include "dui/controls/dui_scroll.h"
#include "dui/controls/dui_text.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dui_message_box.h"
#include "platform/base/utf.h"

namespace {

constexpr const char16_t* kTimerName = u"CDuiHandlerLicense";
constexpr UINT kTimerPeriodMs = 500;
// The framework's message-box type: OK and Cancel with the error icon.
constexpr UINT kExitBoxType = 0x11;
// Room the formatted Evidence text has, in characters.
constexpr std::size_t kEvidenceChars = 128;

// The time of acceptance, in the words the platform's records use.
constexpr const char16_t* kEvidenceFormat = u"同意風險預告書的時間 %Y-%m-%d-%H點%M分%S秒";

}  // namespace

CDuiHandlerLicense::~CDuiHandlerLicense() {
  if (m_uTimerId != 0) KillDuiTimer(m_uTimerId);
}

CString CDuiHandlerLicense::FormatEvidence(const SYSTEMTIME& time) {
  std::tm fields{};
  fields.tm_year = time.wYear - 1900;
  fields.tm_mon = time.wMonth - 1;
  fields.tm_mday = time.wDay;
  fields.tm_hour = time.wHour;
  fields.tm_min = time.wMinute;
  fields.tm_sec = time.wSecond;
  fields.tm_wday = time.wDayOfWeek;
  // The format is filled as UTF-8: the conversion specifiers are ASCII and
  // every other byte is copied as it is.
  const std::string format = platform::Utf16ToUtf8(std::u16string_view(kEvidenceFormat));
  char buffer[kEvidenceChars * 4] = {};
  const std::size_t length = std::strftime(buffer, sizeof(buffer), format.c_str(), &fields);
  CString text(platform::Utf8ToUtf16(std::string_view(buffer, length)));
  if (text.GetLength() >= static_cast<int>(kEvidenceChars)) text.Truncate(static_cast<int>(kEvidenceChars) - 1);
  return text;
}

CDuiScroll* CDuiHandlerLicense::NoteScrollBar() {
  CDlgBase* dialog = m_pDialog;
  CControlBase* note = dialog ? dialog->GetControl(u"license.note") : nullptr;
  if (!note) return nullptr;
  if (auto* text = dynamic_cast<CDuiText*>(note)) return text->GetScrollBar();
  for (CControlBase* child : note->GetControls())
    if (auto* bar = dynamic_cast<CDuiScroll*>(child)) return bar;
  return nullptr;
}

void CDuiHandlerLicense::OnInit() {
  m_uTimerId = AddDuiTimer(kTimerPeriodMs, kTimerName, 1);
  CDlgBase* dialog = m_pDialog;
  CControlBase* note = dialog ? dialog->GetControl(u"license.note") : nullptr;
  if (!note) return;
  const CString& disclaimer = PlatformRecord().disclaimerContent;
  if (!disclaimer.IsEmpty()) {
    if (auto* text = dynamic_cast<CControlBaseFont*>(note)) text->SetTitle(disclaimer);
  }
  if (CDuiScroll* bar = NoteScrollBar()) bar->SetScrollCurrentPos(0);
  note->UpdateControl(TRUE, TRUE);
}

LRESULT CDuiHandlerLicense::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (const LRESULT handled = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return handled;
  LogHandlerMessage(this, u"CDuiHandlerLicense", uID, strName, uMsg, wParam, lParam);
  if (uMsg != CTRL_MSG_BUTTON_UP) return 0;
  CDlgBase* dialog = m_pDialog;
  if (strName == u"license.exit") {
    if (DuiMessageBox(nullptr, u"確認是否要離開程式", u"訊息通知", kExitBoxType) == IDOK) {
      if (CDlgBase* still = m_pDialog) still->DoNo();
    }
    return 1;
  }
  if (strName == u"license.ok") {
    Accept();
    if (dialog) dialog->DoOK();
    return 1;
  }
  return 0;
}

void CDuiHandlerLicense::Accept() {
  // The start-up chain skips the dialog once licenseCheck is set; Evidence
  // tells when the user agreed.
  WriteUpdateNote(u"VerInfo", u"licenseCheck", u"1");
  WriteUpdateNote(u"VerInfo", u"Evidence", FormatEvidence(api::LocalNow()));
  m_bAccepted = true;
}

void CDuiHandlerLicense::OnTimer(UINT uTimerID, const CString&) {
  if (uTimerID == 0 || uTimerID != m_uTimerId) return;
  CDlgBase* dialog = m_pDialog;
  if (!dialog) return;
  CDuiScroll* bar = NoteScrollBar();
  if (!bar) return;
  const int max = bar->GetScrollMaxRange();
  const int pos = bar->GetScrollCurrentPos();
  const int page = bar->GetScrollPageRange();
  // A note not laid out yet has no page: it is not at its end.
  if (page <= 0) return;
  if (max / page == 0 || pos == max) {
    if (CControlBase* ok = dialog->GetControl(u"license.ok")) {
      if (ok->GetDisable()) ok->SetDisable(FALSE);
    }
  }
}
