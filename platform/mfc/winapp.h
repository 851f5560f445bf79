// CWinApp and the application-wide MFC functions.
#pragma once

#include "platform/mfc/wnd.h"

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

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;
  LPCWSTR m_pszAppName = nullptr;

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
