// What the main window (CTQMainDlg, its handler and its toolbar split
// pages) needs of the application object, bound by the start-up chain with
// SetMainWindowLinks before the first main window is built. Every member
// may stay empty; its comment says what happens then.
//
// Threads: the links are set on the UI thread while no main window exists
// and only read afterwards (the clear-time tick reads none of them).
#pragma once

#include <functional>

#include "platform/base/wintypes.h"

class CWnd;
namespace checkconnect {
struct _checkConnect;
}

struct MainWindowLinks {
  // The application's main window (CWinApp::m_pMainWnd): the target of the
  // messages the main window's workers and handler post "to the
  // application". Empty: AfxGetMainWnd.
  std::function<CWnd*()> appMainWindow;
  // The application's timer queue and the one timer the main window keeps
  // on it (the clear-time tick, message 0x50C). Null queue: no tick runs.
  HANDLE* timerQueue = nullptr;
  HANDLE* timerQueueTimer = nullptr;
  // The application's product reload (ReloadProducts); `done` may be empty.
  // Empty: the reload is skipped (and `done` told false).
  std::function<void(std::function<void(bool)> done)> reloadProducts;
  // The application's completion of a reload the user asked for (0x535).
  // Empty: none.
  std::function<void(bool)> productReloadDone;
  // Downloads every product tree of the list (DownloadProductTrees); the
  // download's result. Empty: false.
  std::function<bool()> downloadProductTrees;
  // Sets the application's restart flag (message 0x4FE). Empty: the flag
  // is only kept in MainState().restartRequested.
  std::function<void()> requestRestart;
  // The application's connection-state record, which the main window
  // updates (quote, AI, trade host, QDX). Null: a record of the main
  // window's own (MainConnectionRecord).
  checkconnect::_checkConnect* connectionRecord = nullptr;
  // Hands the record to the quote module after a change. Empty:
  // TQDlg_SetVRFInfo of the module host with MainConnectionRecord().
  std::function<void()> passConnectionState;
};

void SetMainWindowLinks(MainWindowLinks links);
const MainWindowLinks& GetMainWindowLinks();

// The application's main window through the links (may be null).
CWnd* AppMainWindow();
HWND AppMainWindowHandle();
// The record the main window writes (the linked one or its own), and its
// hand-over to the quote module.
checkconnect::_checkConnect& MainConnectionRecord();
void PassMainConnectionRecord();
