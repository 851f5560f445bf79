// CTQMainHandler: the handler of the main window. It answers the window's
// own controls (main menu and the title bar's mode and page menus, each
// with the current mode and page marked; window modes, split-page
// commands, order bar, skin chooser), the main window's framework timers and a second
// instance's command line, creates the tray icon and the split-page
// toolbar's handler, saves the layout when the window closes, and owns the
// watch-list and product-tree requests that run on one-shot multimedia
// timers and answer only by posting to the application's main window.
#pragma once

#include <functional>
#include <memory>

#include "dui/core/dui_handler.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/base/mmtimer.h"

class CTQMainDlg;

// Completion of a product-tree reload; carried as a heap pointer in lParam
// of "Reconnect.TCPVRFGetAATree" (0x4A4), whose receiver frees it.
using ReloadDoneCallback = std::function<void(bool)>;

// Messages the background requests post to the application's main window.
namespace mainmsg {
inline constexpr UINT kWatchListReply = 0x542;  // lParam heap std::string (receiver frees)
inline constexpr UINT kWatchListSaved = 0x543;  // lParam heap std::string (receiver frees)
inline constexpr UINT kReloadDone = 0x544;      // wParam success
inline constexpr UINT kTreesReloaded = 0x50E;   // sent
inline constexpr UINT kProductTables = 0x498;
inline constexpr UINT kTreesRefresh = 0x517;
}  // namespace mainmsg

// What a background request carries to the timer thread: the application's
// main window its answers are posted to, taken on the UI thread when the
// request is made (the window object itself is the UI thread's and may be
// gone by the time the request ends), and the request's text.
struct BackgroundRequest {
  HWND app = nullptr;
  CString text;
};

class CTQMainHandler : public CDuiHandler {
 public:
  // `settingsPath`: "<program folder>\SYS\SET\TQ.ini".
  CTQMainHandler(const CString& settingsPath, CTQMainDlg* owner);
  ~CTQMainHandler() override;

  void OnInit() override;
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT uTimerID, const CString& strTimerName) override;
  // The framework's close notification: saves the layout and split pages.
  void OnCloseCheck() override;

  void SetBusy(BOOL busy) { m_bBusy = busy ? 1 : 0; }
  BOOL IsBusy() const { return m_bBusy; }
  const CString& GetSettingsPath() const { return m_strSettingsPath; }
  bool HasPendingCallback() const { return static_cast<bool>(m_pPendingCallback); }
  // Message 0x544: calls the pending callback once and drops it.
  void RunPendingCallback(bool success);

  // A request for the one-shot callbacks below, answered to the
  // application's main window of now: UI thread only.
  static BackgroundRequest* NewBackgroundRequest(CString text = CString());
  // One-shot multimedia-timer callbacks; `user` is a heap BackgroundRequest,
  // freed at the end.
  static void CALLBACK GetWatchListCallback(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
  static void CALLBACK SetWatchListCallback(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
  static void CALLBACK ReloadProductTreesCallback(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR,
                                                  DWORD_PTR);

 private:
  LRESULT OnSkinSettings(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommandLine(LPARAM record);
  void ShowMainMenu(UINT controlId);
  void ShowTitleMenu(const CString& menuName, const CString& buttonName);
  void SwitchMode(const CString& item);
  LRESULT RunSplitCommand(const CString& item, UINT uMsg, WPARAM wParam, LPARAM lParam);
  void ToggleOrderBar();
  void SaveLayoutAndSplit();

  DuiWeakRef<CTQMainDlg> m_pOwner;
  CString m_strSettingsPath;
  BYTE m_bBusy = 0;
  std::unique_ptr<ReloadDoneCallback> m_pPendingCallback;
};

// Saves "layout_full" through the quote module and the split state of
// "toolbar.split" of `dialog` (either may be missing).
class CDlgBase;
void SaveMainLayout(CDlgBase* dialog);
