#include "app/session/close_dlg.h"

#include <cstring>
#include <string_view>

#include "app/session/finish_session.h"
#include "platform/base/mmtimer.h"
#include "platform/mfc/cdc.h"
#include "platform/user/user.h"

namespace {

// The dark skin's colours (its message boxes and login dialog): the band
// as the dialogs' ground, the body as a box's, light text on both.
constexpr int kBandHeight = 30;
constexpr COLORREF kBandColor = RGB(0x1E, 0x23, 0x29);
constexpr COLORREF kTitleColor = RGB(0xE6, 0xE8, 0xEA);
constexpr COLORREF kBodyColor = RGB(0x2B, 0x31, 0x39);
constexpr COLORREF kBodyTextColor = RGB(0xE6, 0xE8, 0xEA);
constexpr int kDotCycle = 17;

}  // namespace

CloseDlg::CloseDlg() {
  DLGTEMPLATE header{};
  header.style = WS_POPUP | WS_BORDER | WS_SYSMENU | DS_MODALFRAME | DS_FIXEDSYS;
  header.dwExtendedStyle = 0;
  header.cdit = 0;
  header.x = 0;
  header.y = 0;
  header.cx = 150;
  header.cy = 100;
  std::memcpy(m_template.data(), &header, sizeof header);
  // No menu, the default class (the zero words that follow the header),
  // then the title: what a taskbar or a window list shows for the window.
  const size_t title = sizeof header / sizeof(WORD) + 2;
  std::u16string_view text(kCaption);
  for (size_t i = 0; i < text.size(); ++i) m_template[title + i] = static_cast<WORD>(text[i]);
  InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()));
}

// The dialog ends itself once the finishing step is done; Enter, Escape or
// a close request before that would skip the step.
void CloseDlg::OnOK() {}
void CloseDlg::OnCancel() {}

CloseDlg::~CloseDlg() = default;

CString CloseDlg::WaitingText(int count) {
  CString text(u"儲存程式資料中\n請稍候");
  for (int i = 0; i < ((count % kDotCycle) + kDotCycle) % kDotCycle; ++i) text += u".";
  return text;
}

BOOL CloseDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The template places the window at 0,0; the user looks for it in the
  // middle of the screen.
  CenterWindow();
  SetTimer(kFinishTimer, 2000, nullptr);
  SetTimer(kDotsTimer, 500, nullptr);
  return TRUE;
}

LRESULT CloseDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_TIMER: OnTimer(static_cast<UINT>(wParam)); return 0;
    default: return CDialog::WindowProc(msg, wParam, lParam);
  }
}

LRESULT CloseDlg::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kMsgSessionFinished) return CDialog::DefWindowProc(msg, wParam, lParam);
  ReleaseSessionObjects();
  KillTimer(kDotsTimer);
  EndDialog(IDCANCEL);
  return 0;
}

void CloseDlg::OnTimer(UINT id) {
  if (id == kDotsTimer) {
    KillTimer(kDotsTimer);
    SetTimer(kDotsTimer, 500, nullptr);
    ++m_nDots;
    Invalidate(TRUE);
  } else if (id == kFinishTimer) {
    KillTimer(kFinishTimer);
    const DWORD_PTR self = reinterpret_cast<DWORD_PTR>(static_cast<CWnd*>(this));
    // Without the timer the dialog would wait for 0x51F for ever: the step
    // then runs here, and its post still ends the dialog.
    if (!timeSetEvent(1, 1, &FinishSession, self, TIME_ONESHOT | TIME_CALLBACK_FUNCTION))
      FinishSession(0, 0, self, 0, 0);
  }
}

void CloseDlg::OnPaint() {
  CPaintDC dc(this);
  if (!::IsWindow(m_hWnd)) return;
  CFont font;
  font.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微軟正黑體");
  CFont* old = dc.SelectObject(&font);
  CRect client;
  GetClientRect(&client);
  CRect band = client;
  band.bottom = band.top + kBandHeight;
  dc.FillSolidRect(&band, kBandColor);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kTitleColor);
  dc.DrawText(CString(kCaption), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

  CRect body = client;
  body.top = band.bottom;
  dc.FillSolidRect(&body, kBodyColor);
  CRect measure = body;
  dc.DrawText(CString(u"儲存程式資料中\n請稍候....."), &measure, DT_CALCRECT | DT_CENTER);
  const int middle = (body.top + body.bottom) / 2;
  CRect text(body.left, middle - measure.Height() / 2, body.right, middle + measure.Height() / 2);
  dc.SetTextColor(kBodyTextColor);
  dc.DrawText(WaitingText(m_nDots), &text, DT_CENTER | DT_NOPREFIX);
  dc.SelectObject(old);
}
