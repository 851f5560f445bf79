/*
 * Puts one icon in the Windows notification area and takes it away again. InitTray picks the icon
 * source and tip, hands the handler and menu name to the first dialog, and passes the rest to the
 * runtime's single DuiTrayIcon. That object owns the icon handle and the record describing it to
 * the shell, and its destructor removes both.
 */
#include "dui/core/dui_tray.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "dui/core/image_helpers.h"
#include "platform/base/threads.h"
#include "platform/gdi/gdi.h"

namespace {

std::mutex g_sleepMutex;
std::function<void(DWORD)> g_sleep;

void Wait(DWORD ms) {
  // The hook is copied under the lock and called outside it, so a hook that itself calls
  // SetSleepForTests does not deadlock.
  std::function<void(DWORD)> sleep;
  {
    std::lock_guard lock(g_sleepMutex);
    sleep = g_sleep;
  }
  if (sleep) sleep(ms);
  else ::Sleep(ms);
}

bool AllDigits(const CString& text) {
  if (text.IsEmpty()) return false;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

// "101" loads resource 101, "tray.ico" loads a skin file, and "tray" gives null.
HICON LoadTrayIcon(const CString& source) {
  HICON icon = nullptr;
  if (source.Find(u'.') < 0) {
    // A resource id; anything but digits names no resource.
    if (AllDigits(source)) LoadIconResource(static_cast<UINT>(_wtoi(source)), icon);
    return icon;
  }
  DuiSystem::Instance()->LoadIconFile(source, icon);
  return icon;
}

}  // namespace

DuiTrayIcon::~DuiTrayIcon() { Remove(); }

void DuiTrayIcon::SetSleepForTests(std::function<void(DWORD)> sleep) {
  std::lock_guard lock(g_sleepMutex);
  g_sleep = std::move(sleep);
}

BOOL DuiTrayIcon::Add(HWND window, const CString& source, const CString& tip) {
  m_nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  m_nid.hWnd = window;
  m_nid.uID = kIconId;
  m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_nid.uCallbackMessage = WM_DUI_TRAY_ICON;
  if (source.IsEmpty()) return 0;
  if (m_nid.hIcon) {
    DestroyIcon(m_nid.hIcon);
    m_nid.hIcon = nullptr;
  }
  m_nid.hIcon = LoadTrayIcon(source);
  if (!m_nid.hIcon) {
    DuiSystem::LogEvent(4, u"InitTray: no icon from %s", source.GetString());
    return 0;
  }
  // Zeroing first terminates a cut tip and clears the tail of a longer earlier one.
  std::memset(m_nid.szTip, 0, sizeof m_nid.szTip);
  const int length = std::min(tip.GetLength(), kMaxTipLength);
  std::memcpy(m_nid.szTip, tip.GetString(), static_cast<size_t>(length) * sizeof(WCHAR));
  BOOL result = Shell_NotifyIconW(NIM_ADD, &m_nid);
  // At worst four attempts with three 100 ms waits, blocking the calling thread for about 300 ms.
  for (int retry = 0; result != 1 && retry < kAddRetries; ++retry) {
    Wait(kRetryDelayMs);
    result = Shell_NotifyIconW(NIM_ADD, &m_nid);
  }
  if (result == 1) m_bShown = true;
  else DuiSystem::LogEvent(4, u"InitTray: the tray refused the icon");
  return result;
}

void DuiTrayIcon::Remove() {
  if (m_nid.hIcon) DestroyIcon(m_nid.hIcon);
  if (m_bShown) Shell_NotifyIconW(NIM_DELETE, &m_nid);
  m_bShown = false;
  // Cleared last, because NIM_DELETE finds the icon by the record's window and id.
  std::memset(&m_nid, 0, sizeof m_nid);
}

int DuiSystem::InitTray(CDuiHandler* handler, LPCWSTR iconName, LPCWSTR tipText, LPCWSTR menuName) {
  CDlgBase* main = GetDuiDialogAt(0);
  if (!main) return 0;
  main->SetTrayHandler(handler);
  main->SetTrayMenuName(CString(menuName ? menuName : u""));
  CString source = GetSkin(u"IDB_TRAY_ICON");
  // A non-empty argument beats the skin's value; null and "" both keep it.
  if (iconName && iconName[0]) source = iconName;
  CString tip = GetString(u"APP_NAME");
  if (tipText && tipText[0]) tip = tipText;
  if (!m_pTray) m_pTray = std::make_unique<DuiTrayIcon>();
  return m_pTray->Add(main->GetSafeHwnd(), source, tip);
}

bool DuiSystem::HasTrayIcon() const { return m_pTray && m_pTray->IsShown(); }

void DuiSystem::RemoveTrayIcon() { m_pTray.reset(); }
