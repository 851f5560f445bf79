// Framework timers: Windows timers without a window, all served by one timer
// procedure (CTimer::DuiTimer) on the thread that started them, which for
// every caller is the UI thread. Each timer belongs to a timer owner (a
// skinned dialog, a popup, a menu); the owner gets every tick by id, and a
// timer whose user value is non-zero also by name, which is how handlers get
// their named timers.
//
// One process-wide reader/writer lock guards the owner list and every owner's
// timer table; it is never held while an owner's OnTimer runs, so an owner may
// add, kill or remove timers, or be destroyed, inside its own tick.
#pragma once

#include <vector>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"
#include "platform/user/messages.h"

struct DuiTimerEntry {
  UINT uTimerID = 0;  // what SetTimer returned (0 when it failed)
  CString strTimerName;
  int nUserData = 0;  // non-zero: the tick is delivered by name as well
  UINT uElapse = 0;   // the period asked for, in milliseconds
};

class CTimer {
 public:
  CTimer();
  virtual ~CTimer();
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  // A tick of a timer with a non-zero user value, by name.
  virtual void OnTimer(UINT uTimerID, const CString& strTimerName);
  // Every tick of the owner's timers.
  virtual void OnTimer(UINT uTimerID) = 0;

  // Starts a timer; its id, or 0 when SetTimer failed (the entry is kept and
  // never fires).
  UINT AddDuiTimer(UINT uElapse, const CString& strTimerName, int nUserData);
  // Stop one timer; the number of timers the owner still has.
  int KillDuiTimer(UINT uTimerID);
  // Stops the first timer of that exact name; the number left.
  int RemoveDuiTimer(const CString& strTimerName);
  void RemoveAllDuiTimer();
  // The timer ticks no more until WakeDuiTimer; it keeps its id, its name
  // and its place in the table. FALSE when the owner has no such timer.
  BOOL RestDuiTimer(UINT uTimerID);
  // A resting timer ticks again at its period, the first tick a period from
  // now. FALSE when the owner has no such timer (it was killed meanwhile).
  BOOL WakeDuiTimer(UINT uTimerID);

  // A copy of the owner's table, for tests and diagnostics.
  std::vector<DuiTimerEntry> GetDuiTimers() const;

  // The timer procedure of all framework timers.
  static void CALLBACK DuiTimer(HWND hWnd, UINT uMsg, UINT_PTR nIDEvent, DWORD dwTime);

 private:
  std::vector<DuiTimerEntry> m_vecTimer;
};
