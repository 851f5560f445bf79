/*
 * Holds the single application object and runs its message loop. The constructor publishes the
 * object in a global that the Afx functions read, so it must exist before AfxWinMain is called.
 */
#include "platform/mfc/winapp.h"

#include "platform/base/threads.h"
#include "platform/user/message_box.h"

namespace {
CWinApp* g_app = nullptr;
HINSTANCE g_resources = nullptr;
}  // namespace

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName), m_nThreadID(::GetCurrentThreadId()) { g_app = this; }

CWinApp::~CWinApp() {
  // A later application object may have replaced this one, and its registration must survive.
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return AfxWalkPreTranslateMessage(msg); }

BOOL CWinApp::OnIdle(LONG) {
  CWnd::DeleteTempMap();
  return FALSE;
}

int CWinApp::Run() {
  MSG msg;
  LONG idle = 0;
  for (;;) {
    // Idle work runs only while the queue is empty, and stops once OnIdle returns FALSE. The peek
    // leaves the message queued for GetMessageW.
    while (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idle++)) break;
    }
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT and -1 on error.
    if (got <= 0) {
      m_exitCode = got == 0 ? static_cast<int>(msg.wParam) : -1;
      break;
    }
    if (!PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    idle = 0;
  }
  return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }
HINSTANCE AfxGetResourceHandle() { return g_resources ? g_resources : AfxGetInstanceHandle(); }
void AfxSetResourceHandle(HINSTANCE instance) { g_resources = instance; }

int AfxWinMain() {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  CWnd* main = AfxGetMainWnd();
  const LPCWSTR caption = g_app && g_app->m_pszAppName ? g_app->m_pszAppName : u"";
  return ::MessageBoxW(main ? main->GetSafeHwnd() : nullptr, text, caption, type);
}
