#include "app/main/tq_main_dlg.h"

#include "app/main/main_clock.h"
#include "app/main/main_links.h"
#include "app/main/main_state.h"
#include "app/main/tq_main_handler.h"
#include "app/module/module_host.h"
#include "dui/core/control_base.h"
#include "dui/core/dui_system.h"
#include "platform/base/paths.h"
#include "platform/mfc/winapp.h"
#include "platform/user/input.h"
#include "platform/user/screens.h"
#include "platform/user/window.h"

namespace {

constexpr WORD kKeyF = 'F';
constexpr UINT kShownTimerElapse = 1;

bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// Whether something at `point` (client co-ordinates) takes a press. A
// container takes it only through one of its children: the system bar's
// panel reaches past its last button, to where its overflow begins.
bool TakesPressAt(CControlBase* control, CPoint point) {
  if (!control->IsControlVisible() || !control->GetResponse() || control->GetDisable() ||
      !control->PtInControl(point))
    return false;
  if (CString(control->GetClassName()) != u"div") return true;
  CPoint inner = point;
  control->TransformPoint(inner);
  for (CControlBase* child : control->GetControls())
    if (TakesPressAt(child, inner)) return true;
  return false;
}

}  // namespace

OrderRequest* NewOrderRequest() {
  auto* request = new OrderRequest;
  request->texts[0] = "I";
  request->texts[12] = "0";
  request->texts[13] = "0";
  request->texts[14] = "0";
  request->texts[20] = "1000";
  return request;
}

CTQMainDlg::CTQMainDlg() : CTQDlg(kDuiDialogTemplateId, nullptr, TRUE) {}

CTQMainDlg::~CTQMainDlg() {
  // The tick may run on its own thread: it must stop seeing this window
  // before anything of it goes.
  HWND self = m_hWnd;
  MainState().mainWindow.compare_exchange_strong(self, nullptr);
  if (m_nNextMode != kNextModeClose) return;
  CWnd* app = AppMainWindow();
  if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->Finish) quote->Finish(app);
  if (const TradeModuleExports* trade = GetModuleHost().Trade(); trade && trade->Finish) trade->Finish(app);
}

CTQMainHandler* CTQMainDlg::GetMainHandler() const {
  return dynamic_cast<CTQMainHandler*>(static_cast<CDuiHandler*>(m_pMainHandler));
}

BOOL CTQMainDlg::CreateFromSkin() {
  DuiSystem* dui = DuiSystem::Instance();
  const CString xml = dui->GetConfig(m_strSkinName);
  if (xml.IsEmpty()) {
    MainLog(u"main window: the skin has no entry " + m_strSkinName, u'E');
    return FALSE;
  }
  SetXmlFile(xml);
  // The main dialog: handler timers, the tray icon and action tasks go to
  // it from now on, while the login dialog's loop still runs.
  dui->AddMainDuiDialog(this);
  CString settings;
  settings.Format(u"%s\\%s", CString(platform::ProgramFolder().c_str()).GetString(), u"SYS\\SET\\TQ.ini");
  auto* handler = new CTQMainHandler(settings, this);
  m_pMainHandler = handler;
  dui->RegisterHandler(this, handler, CString(), FALSE);
  dui->CreateHiddenDialog(u"dlg_notifymsg", CString());
  if (!dui->GetPreCreatedDialog()) MainLog(u"main window: no hidden notification dialog \"dlg_notifymsg\"", u'E');
  CWnd* parent = AppMainWindow();
  if (parent == this || (parent && !parent->GetSafeHwnd())) parent = nullptr;
  if (!Create(kDuiDialogTemplateId, parent)) return FALSE;
  MainState().mainWindow = m_hWnd;
  return TRUE;
}

INT_PTR CTQMainDlg::RunModalLoop() {
  if (!::IsWindow(m_hWnd)) return -1;
  // Ended before its loop (a mode switch while the window was being built):
  // the loop has nothing to wait for.
  if (m_nModalResult != -1) return m_nModalResult;
  m_modal = TRUE;
  m_endModal = FALSE;
  const HWND self = m_hWnd;
  // Who sees each message first is settled for the whole loop: the
  // application object when it runs on this thread, else the windows the
  // message is for.
  CWinApp* app = AfxGetApp();
  if (app && app->m_nThreadID != ::GetCurrentThreadId()) app = nullptr;
  MSG msg;
  bool quit = false;
  int quitCode = 0;
  // The window object lets go of its handle when the window is destroyed
  // (WM_NCDESTROY), also by one of its own handlers: the loop ends then.
  while (!m_endModal && m_hWnd == self) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (!got) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (!(app ? app->PreTranslateMessage(&msg) : AfxWalkPreTranslateMessage(&msg))) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  m_modal = FALSE;
  if (quit) ::PostQuitMessage(quitCode);
  return m_nModalResult;
}

void CTQMainDlg::LoadClearTimeOnce() { LoadClearTime(); }

BOOL CTQMainDlg::OnInitDialog() {
  CWnd* app = AppMainWindow();
  if (!app) app = this;
  if (const QuoteModuleExports* quote = GetModuleHost().Quote()) {
    if (m_bRebuild) {
      if (quote->SetAppMainWnd) quote->SetAppMainWnd(app);
    } else if (quote->Init) {
      quote->Init(app);
    }
  }
  if (const TradeModuleExports* trade = GetModuleHost().Trade(); trade && trade->SetDlgWnd) trade->SetDlgWnd(app);
  const BOOL result = CTQDlg::OnInitDialog();
  // The sizes before the controls existed laid out no system bar.
  LayoutSystemBar();
  if (!m_bRebuild) {
    LoadClearTimeOnce();
    m_savedPlacement.length = sizeof(WINDOWPLACEMENT);
    ::GetWindowPlacement(m_hWnd, &m_savedPlacement);
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW, SWP_FRAMECHANGED);
    WINDOWPLACEMENT hidden = m_savedPlacement;
    hidden.flags = WPF_RESTORETOMAXIMIZED;
    hidden.showCmd = SW_HIDE;
    ::SetWindowPlacement(m_hWnd, &hidden);
  }
  return result;
}

void CTQMainDlg::LayOutContent() {
  if (!::IsWindow(m_hWnd) || ::IsIconic(m_hWnd)) return;
  CRect client;
  GetClientRect(&client);
  SendMessage(WM_SIZE, ::IsZoomed(m_hWnd) ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
}

void CTQMainDlg::StartShownTimer() { m_uShownTimer = AddDuiTimer(kShownTimerElapse, CString(), 0); }

void CTQMainDlg::OnTimer(UINT id, const CString& name) { CTQDlg::OnTimer(id, name); }

void CTQMainDlg::OnTimer(UINT id) {
  if (id != 0 && id == m_uShownTimer) {
    KillDuiTimer(id);
    m_uShownTimer = 0;
    if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->OnShowMainWndDone)
      quote->OnShowMainWndDone();
  }
  CTQDlg::OnTimer(id);
}

void CTQMainDlg::DoCloseWindow() {
  if (MainState().restartRequested) {
    DoClose();
    return;
  }
  CTQDlg::DoCloseWindow();
}

BOOL CTQMainDlg::PreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  if (msg->hwnd && msg->hwnd != m_hWnd) {
    if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->FromHandlePermanent) {
      // The loop's walk up the parents offered the message to every window
      // object the shell knows already; only a module's object the shell
      // does not know is offered here, so none sees a message twice.
      CWnd* window = quote->FromHandlePermanent(msg->hwnd);
      if (window && window != this && window != CWnd::FromHandlePermanent(msg->hwnd) &&
          window->PreTranslateMessage(msg))
        return TRUE;
    }
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == kKeyF && KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT) &&
      !KeyDown(VK_MENU)) {
    CControlBase* search = GetControl(u"adnewscat.SearchStock.tab.input");
    if (!search) return FALSE;
    search->SetFocus(TRUE);
    SetFocusControl(search);
    return TRUE;
  }
  return CTQDlg::PreTranslateMessage(msg);
}

LRESULT CTQMainDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case mainmsg::kTrayNotify: return OnTrayNotify(lParam);
    case WM_MOUSEMOVE: OnMainMouseMove(); return CTQDlg::WindowProc(msg, wParam, lParam);
    case WM_NCHITTEST: {
      const LRESULT hit = CTQDlg::WindowProc(msg, wParam, lParam);
      if (hit != HTCLIENT) return hit;
      CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      ::ScreenToClient(m_hWnd, &point);
      return IsFreeTitleBar(point) ? HTCAPTION : hit;
    }
    case WM_SIZE: {
      const LRESULT result = CTQDlg::WindowProc(msg, wParam, lParam);
      LayoutSystemBar();
      return result;
    }
    case WM_DISPLAYCHANGE: {
      const LRESULT result = CTQDlg::WindowProc(msg, wParam, lParam);
      MONITORINFO info{};
      info.cbSize = sizeof info;
      ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
      CString line;
      line.Format(u"螢幕解析改變(%d x %d)", static_cast<int>(info.rcMonitor.right - info.rcMonitor.left),
                  static_cast<int>(info.rcMonitor.bottom - info.rcMonitor.top));
      MainLog(line, u'M');
      return result;
    }
    default: return CTQDlg::WindowProc(msg, wParam, lParam);
  }
}

bool CTQMainDlg::IsFreeTitleBar(CPoint point) {
  CControlBase* caption = GetBaseControl(u"win.caption");
  if (!caption || !caption->GetVisible() || !caption->GetRect().PtInRect(point)) return false;
  for (CControlBase* control : GetBaseControls())
    if (TakesPressAt(control, point)) return false;
  return true;
}

bool CTQMainDlg::LiteMaxPressed() {
  CControlBase* button = GetControl(u"button.max.lite");
  if (!button) button = GetBaseControl(u"button.max.lite");
  return button && button->IsPressed();
}

LRESULT CTQMainDlg::OnTrayNotify(LPARAM mouseMessage) {
  const UINT mouse = static_cast<UINT>(mouseMessage);
  if (mouse == WM_LBUTTONDOWN || mouse == WM_LBUTTONDBLCLK) {
    if (m_nWindowMode == kModeLite) {
      if (LiteMaxPressed()) SlideOutLite();
      else ShowWindow(SW_SHOWNORMAL);
    } else {
      ::SetForegroundWindow(m_hWnd);
      ShowWindow(SW_MAXIMIZE);
      UpdateWindow();
      ::BringWindowToTop(m_hWnd);
    }
  } else if (mouse == WM_RBUTTONUP) {
    SaveMainLayout(this);
  }
  return 0;
}

void CTQMainDlg::OnMainMouseMove() {
  if (!m_bMouseTracked) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    m_bMouseTracked = ::TrackMouseEvent(&track);
  }
  if (m_nWindowMode != kModeLite) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  CRect rect;
  ::GetWindowRect(m_hWnd, &rect);
  if (rect.PtInRect(cursor) && LiteMaxPressed()) SlideOutLite();
}
