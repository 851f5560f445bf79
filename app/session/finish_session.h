// The finishing step of a run and the release that follows it.
//
// FinishSession runs on the multimedia-timer thread (a 1 ms one-shot timer
// started by the shutdown dialog, user value = the CloseDlg): the usage
// record is closed, pending file updates finish, the telemetry session
// stops, the usage timers are killed, the member-centre and then the
// platform TCP manager are stopped and deleted, and message 0x51F goes back
// to the shutdown dialog. On the UI thread, 0x51F then releases in this
// order: the crash-list sender, the timer queue, every framework object,
// the quote module, the trading module, the HTTP client
// (ReleaseSessionObjects).
//
// The modules are freed through the module host (GetModuleHost); what
// belongs to the application object (its threads and timer queue) is
// reached through SessionShutdownLinks, bound by the start-up chain; a
// member left empty is skipped.
#pragma once

#include <functional>

#include "platform/base/mmtimer.h"
#include "platform/base/wintypes.h"

inline constexpr UINT kMsgSessionFinished = 0x51F;

struct SessionShutdownLinks {
  // The application's crash-list sender thread; stopped (bounded, the
  // platform's TerminateThread) when still running, then cleared.
  HANDLE* crashListThread = nullptr;
  // The application's timer queue and its timer; deleted without waiting
  // for a running callback, then cleared.
  HANDLE* timerQueue = nullptr;
  HANDLE* timerQueueTimer = nullptr;
  // Downloads pending program and patch files (before telemetry stops).
  std::function<void()> finishPendingUpdates;
  // Set when this start handed its command line over to a running
  // instance: the usage record and the program's files are that instance's,
  // and closing its usage period from here would lose the rest of its
  // session from the record. The finishing step then leaves both alone.
  bool handedOver = false;
};

void SetSessionShutdownLinks(SessionShutdownLinks links);
const SessionShutdownLinks& GetSessionShutdownLinks();

// `user`: the shutdown dialog's CWnd (may be 0: nothing is posted).
void CALLBACK FinishSession(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
// The UI-thread half (message 0x51F), in the order above.
void ReleaseSessionObjects();
