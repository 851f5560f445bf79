// The application's notification-area icon, kept by the runtime for the
// main dialog (DuiSystem::InitTray). Its clicks arrive at the main dialog as
// WM_USER+4 (CDlgBase::OnTrayIcon).
#pragma once

#include <functional>

#include "platform/mfc/cstring.h"
#include "platform/shell/notify_icon.h"

class DuiTrayIcon {
 public:
  static constexpr UINT kIconId = 1;
  static constexpr int kMaxTipLength = 127;
  // NIM_ADD is tried once and then up to this many more times.
  static constexpr int kAddRetries = 3;
  static constexpr DWORD kRetryDelayMs = 100;

  DuiTrayIcon() = default;
  ~DuiTrayIcon();
  DuiTrayIcon(const DuiTrayIcon&) = delete;
  DuiTrayIcon& operator=(const DuiTrayIcon&) = delete;

  // Shows the icon for `window` (replacing the previous icon handle). The
  // source is an integer resource id (digits) or a skin file name (with
  // "."); the tip is cut at 127 characters. Returns the last NIM_ADD
  // result; 0 without a source or an icon.
  BOOL Add(HWND window, const CString& source, const CString& tip);
  // NIM_DELETE, the handle destroyed, the record zeroed.
  void Remove();
  // An icon was added and not removed since.
  bool IsShown() const { return m_bShown; }
  const NOTIFYICONDATAW& GetRecord() const { return m_nid; }

  // Tests: the wait between attempts (null: Sleep).
  static void SetSleepForTests(std::function<void(DWORD)> sleep);

 private:
  NOTIFYICONDATAW m_nid{};
  bool m_bShown = false;
};
