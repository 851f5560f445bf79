// The process-wide state the main window shares with its workers and its
// handlers: the server clock and the daily clear time, the three tick
// tables, the flags of the run and the controls registered by the modules.
//
// Threads: the clock (hour, minute, second; clock lock) and the server
// time (server-time lock) are shared with the clear-time tick on the
// timer-queue thread; the clock lock is always taken first. The main
// window's handle is an atomic so that the tick never touches the dialog
// object. Everything else belongs to the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dui/core/dui_weak_ref.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CBASocketManager;
class CControlBase;

// One price range of a product family: prices low..high move by `tick`
// (in 1/10000 of the price).
struct TickRange {
  double low = 0;
  double high = 0;
  std::int32_t tick = 0;
};

struct TickFamily {
  CString key;  // the product kind ("0101", "TXO", "Stock", ...)
  std::vector<TickRange> ranges;
};

using TickTable = std::vector<TickFamily>;

struct ClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const ClockTime&) const = default;
};

struct MainProcessState {
  // The built main window, set when it is created and cleared before it is
  // deleted; the clear-time tick sends to it.
  std::atomic<HWND> mainWindow{nullptr};

  std::mutex clockLock;
  ClockTime clock;  // the server's time of day, advanced every second
  std::mutex serverTimeLock;
  std::int64_t serverTime = 0;  // seconds since 1970 (UTC)
  bool serverTimeKnown = false;

  // Read once when the first main window initialises; compared by the tick.
  std::atomic<int> clearHour{8};
  std::atomic<int> clearMinute{20};
  std::atomic<int> clearSecond{0};

  TickTable securitiesTicks;
  TickTable futuresTicks;
  TickTable optionsTicks;

  bool restartRequested = false;
  bool productReloadPending = false;
  bool orderBarOpen = false;
  DuiWeakRef<CControlBase> searchEdit;   // message 0x577
  DuiWeakRef<CControlBase> codeControl;  // message 0x578, written by 0x576
  // The 6th, 7th and 22nd text of the last order record (0x4DA).
  CString orderTexts[3];

  // The process-wide telemetry session (CreateBASocketManager) is made by
  // the first 0x50C; the exit reads it for the session end and the
  // finishing step stops it.
  bool telemetryMade = false;
};

MainProcessState& MainState();

// The main window's log lines go through the quote module's log export
// when it is loaded, else the application log. `level` 'M' or 'E'.
void MainLog(const CString& text, WCHAR level, bool flag = false);
