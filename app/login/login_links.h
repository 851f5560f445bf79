// What the login and member-centre dialogs need of the application, bound
// by the start-up chain (SetLoginLinks) before the login dialog runs. Every
// member may stay empty; the comment says what happens then.
#pragma once

#include <functional>

#include "platform/base/wintypes.h"

struct LoginLinks {
  // Hands the application's connection-state record to the quote module
  // (TQDlg_SetVRFInfo) when the login ends. Empty: nothing is handed on.
  std::function<void()> passConnectionState;
  // The application's main window (CWinApp::GetMainWnd), the target of
  // message 0x4B2. Empty: AfxGetMainWnd.
  std::function<HWND()> mainWindow;
  // The thread that builds the main window when thread message 0x503
  // arrives. 0: the thread that runs the login handler (the UI thread).
  DWORD mainThreadId = 0;
};

void SetLoginLinks(LoginLinks links);
const LoginLinks& GetLoginLinks();

// Messages of the login dialog.
inline constexpr UINT kMsgBuildMainWindow = 0x503;  // thread message to the application
inline constexpr UINT kMsgClearLoginInputs = 0x504;
inline constexpr UINT kMsgPatchProgressDone = 0x4B2;  // to the main window
