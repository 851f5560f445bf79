// CWinApp and the application-wide MFC functions.
#pragma once

#include "platform/mfc/wnd.h"

class CCommandLineInfo;

class CWinApp {
 public:
  explicit CWinApp(LPCWSTR appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return m_exitCode; }
  // The message loop: until WM_QUIT, then ExitInstance.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnIdle(LONG count);

  // Each argument of the process's command line (app_support.h) to
  // info.ParseParam, in order.
  void ParseCommandLine(CCommandLineInfo& info);
  // Kept as the registry key name; nothing is written.
  void SetRegistryKey(LPCWSTR key);

  HINSTANCE m_hInstance = nullptr;
  LPCWSTR m_pszRegistryKey = nullptr;
  CWnd* m_pMainWnd = nullptr;
  LPCWSTR m_pszAppName = nullptr;
  // The thread that made the application: its modal loops reach
  // PreTranslateMessage.
  DWORD m_nThreadID = 0;

 protected:
  int m_exitCode = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);
// InitInstance, then Run; what the program's main calls.
int AfxWinMain();
// MessageBoxW over the main window with the application name as caption.
int AfxMessageBox(LPCWSTR text, UINT type = 0, UINT helpId = 0);
