// CTQMainDlg: the client's main window, built from the skin entry
// "dlg_main" ("dlg_main_single_line", "dlg_main_lite" by the window mode).
// It hosts the modules' views, the toolbar, the system bar and the status
// bar; it is the post office of the application messages the modules,
// workers and timers send (DefWindowProc, main_dlg_messages.cpp, then
// HandleViewMessage, main_view_messages.cpp); it shows the trade-host
// status, opens the quotes-detail, member-centre, order and trade-query
// windows, and tells the modules when it is ready and when it goes.
//
// Seam for the start-up chain (the application object):
//   auto* dlg = new CTQMainDlg;           // next mode 3, skin "dlg_main"
//   dlg->SetWindowMode(mode);             // 0 normal, 1 single-line, 2 lite
//   dlg->SetSkinName(u"dlg_main_lite");   // by the mode
//   dlg->SetRebuild(TRUE);                // on later passes
//   dlg->CreateFromSkin();                // listed first in the runtime
//   ... dlg->RunModalLoop() ...           // the main loop (the window stays)
//   dlg->GetNextMode()                    // 3: closing for good, else the mode to rebuild in
// The runtime deletes the dialog (RemoveAllDuiObjects); the destructor
// finishes the modules only when the next mode is still 3.
//
// What the window needs of the application comes through MainWindowLinks
// (main_links.h). UI thread only, except the clear-time tick (main_clock.h),
// which reaches the window only through its handle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/dialog/tq_dlg.h"
#include "dui/core/dui_weak_ref.h"

class CControlBase;
class CDuiHandler;
class CTQMainHandler;

// Messages of the main window beyond the plug-in boundary's own.
namespace mainmsg {
inline constexpr UINT kTrayNotify = WM_USER + 4;
inline constexpr UINT kRelogin = 0x4FE;
inline constexpr UINT kMemberCentre = 0x4FF;
inline constexpr UINT kOrderRequest = 0x4CE;
inline constexpr UINT kOpenOrderBar = 0x4CC;
inline constexpr UINT kCloseOrderBar = 0x4CD;
inline constexpr UINT kShowOrderBar = 0x4E7;
inline constexpr UINT kRestoreMargins = 0x4F1;
inline constexpr UINT kOrderMargins = 0x4F2;
inline constexpr UINT kSearchCode = 0x4C3;
}  // namespace mainmsg

// The order record of 22 narrow texts followed by integer fields that
// messages 0x4CC, 0x4CE and 0x4DA carry (heap; whoever the table names
// frees it).
struct OrderRequest {
  static constexpr int kTextCount = 22;
  std::string texts[kTextCount];
  std::int32_t values[5] = {};
};

// A new order request: text 1 "I", texts 13, 14, 15 "0", text 21 "1000"
// (1-based), everything else empty or 0.
OrderRequest* NewOrderRequest();

class CTQMainDlg : public CTQDlg {
 public:
  static constexpr int kModeNormal = 0;
  static constexpr int kModeSingleLine = 1;
  static constexpr int kModeLite = 2;
  static constexpr int kNextModeClose = 3;

  CTQMainDlg();
  ~CTQMainDlg() override;

  // Builds the window: XML from the skin configuration entry of the skin
  // name, listed first in the runtime (the main dialog), handler created
  // and registered, the hidden notification dialog made, the window
  // created modeless under the application's main window. False when the
  // skin has no such entry or the window is not made.
  BOOL CreateFromSkin();
  // The main loop on the built window; the code it ended with.
  INT_PTR RunModalLoop();
  // The 1 ms framework timer whose expiry tells the quote module that the
  // main window is shown (TQDlg_OnShowMainWndDone); the start-up chain
  // starts it after showing the window.
  void StartShownTimer();
  // The post-build layout: the controls laid out for the window's current
  // client area (the split page's views with them), the system bar's
  // overflow included, as a size change would.
  void LayOutContent();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT id, const CString& name) override;
  void OnTimer(UINT id) override;
  // A close request: the program's own (a re-login asks for the restart,
  // 0x4FE, before it asks for the close) closes at once; the user's
  // (Alt+F4, the desktop's close) asks as the close button does.
  void DoCloseWindow() override;

  // The second stage of the dispatcher (the view messages); 1 handled.
  LRESULT HandleViewMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // ---- state the start-up chain and the handler set and read ----
  void SetWindowMode(int mode) { m_nWindowMode = mode; }
  int GetWindowMode() const { return m_nWindowMode; }
  void SetNextMode(int mode) { m_nNextMode = mode; }
  int GetNextMode() const { return m_nNextMode; }
  void SetRebuild(BOOL rebuild) { m_bRebuild = rebuild ? 1 : 0; }
  BOOL IsRebuild() const { return m_bRebuild; }
  void SetSkinName(const CString& name) { m_strSkinName = name; }
  const CString& GetSkinName() const { return m_strSkinName; }
  CTQMainHandler* GetMainHandler() const;
  BOOL IsBusy() const { return m_bBusy; }
  int GetBusyCount() const { return m_nBusyCount; }
  const WINDOWPLACEMENT& GetSavedPlacement() const { return m_savedPlacement; }
  CControlBase* GetMoreButton() const { return m_pMoreButton; }

  // ---- the parts the messages use (main_dlg_ui.cpp) ----
  // The trade host "a.b.c.d:port" connected or not; `notify`: also the DUI
  // message "TradeQuery.Update" when connected.
  void UpdateTradeHostStatus(const CString& address, BOOL connected, BOOL notify);
  // The system bar's overflow into "更多" after a size change.
  void LayoutSystemBar();
  // The XML of the "更多" menu of the last layout (empty when nothing
  // overflowed).
  const CString& GetMoreMenuXml() const { return m_strMoreMenuXml; }
  void SlideOutLite();
  void ShowQuotesDetail(CControlBase* anchor, const CString& code, bool securities);
  void OpenOrderBar(OrderRequest* request, BOOL forced);
  void CloseOrderBar();
  void ShowOrderBar();
  // "layout_full" with the order bar closed (0x4F1) or open (0x4F2): the
  // panel's place in the skin, or that place ending where the skin's
  // "order_bar" begins. Without an order bar beside it the panel keeps the
  // skin's place.
  void SetLayoutMargins(bool withOrderBar);
  // A split page just loaded into "layout_full", fitted to the window's
  // mode: the single-line window, too short for rows of views, shows the
  // page's view areas side by side in one row. Other modes keep the page.
  void FitSplitPageToMode();
  INT_PTR OpenMemberCentre();
  // Price step of 0x57E/0x57F: the edit's price one tick up or down.
  void StepEditPrice(CControlBase* edit, const CString& code, bool up);
  void SendJumpPointList(const CString& code, CDuiHandler* handler);
  void OpenTradeQuery(WPARAM table, LPARAM kind);
  void Relogin();

 private:
  LRESULT OnTrayNotify(LPARAM mouseMessage);
  void OnMainMouseMove();
  void SaveLayoutAndSplit();
  // The first table's rows (main_dlg_messages.cpp); false: not one of them.
  bool HandleOwnAppMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  LRESULT FallThrough(UINT msg, WPARAM wParam, LPARAM lParam);
  void LoadClearTimeOnce();
  void UpdateQuoteServer(WPARAM connected, LPARAM index);
  void OnErrorBox();
  void RunPreparedDialog(WPARAM dialog, LPARAM handler);
  void ChooseWatchListPlatform();
  void AskProductReload();
  bool LiteMaxPressed();
  // The title bar ("win.caption") where no control takes a press: the
  // window's caption, which moves the window and maximises it on a double
  // click (the dialog's own drag starts only where no control is).
  bool IsFreeTitleBar(CPoint point);

  DuiWeakRef<CDuiHandler> m_pMainHandler;
  DuiWeakRef<CControlBase> m_pQuotesAnchor;
  BYTE m_bBusy = 0;
  int m_nBusyCount = 0;
  int m_nNextMode = kNextModeClose;
  int m_nWindowMode = kModeNormal;
  BYTE m_bRebuild = 0;
  CString m_strSkinName = u"dlg_main";
  WINDOWPLACEMENT m_savedPlacement{};
  DuiWeakRef<CControlBase> m_pMoreButton;
  CString m_strMoreMenuXml;
  // "layout_full"'s position text as the skin gave it, kept at the first
  // change of the panel's margins.
  CString m_strContentPos;
  BOOL m_bMouseTracked = FALSE;
  UINT m_uShownTimer = 0;
};
