// The main window's clocks: the daily clear time (SystemSetting.ini
// [MOSA]), the server clock set by message 0x50C and advanced every second
// by the clear-time tick on the application's timer queue, and the server
// time that message 0x52D answers with.
//
// Times of day are the server's (Taipei, UTC+8); the 64-bit server time is
// seconds since 1970 UTC. Texts are converted with the fixed UTC+8 offset,
// never with the machine's time zone.
#pragma once

#include <cstdint>

#include "app/main/main_state.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

inline constexpr UINT kMsgClockText = 0x50D;    // sent by the tick: wParam "%02d:%02d:%02d", lParam tm*
inline constexpr UINT kMsgServerTime = 0x50C;   // wParam CString* of 17 digits
inline constexpr UINT kMsgAskServerTime = 0x52D;  // wParam std::int64_t* to fill
// Posted by the tick to the main window at the clear time; the main window
// starts the product reload on the UI thread. Outside the modules' range.
inline constexpr UINT kMsgClearTimeReload = 0x8000 + 0x336;
inline constexpr int kTaipeiOffsetSeconds = 8 * 3600;

struct ClearTimeSetting {
  ClockTime time;
  int rawClearTime = 820;
  int randomSpread = 180;  // seconds
};

// ClearTime as hour * 100 + minute (an hour outside 0..23 becomes 8, a
// minute outside 0..59 becomes 20), Random_CT (5 or less becomes 180), and
// `random` % Random_CT seconds added, minutes carried into the hour.
ClearTimeSetting ComputeClearTime(int clearTime, int randomCt, unsigned random);
// Reads [MOSA] ClearTime and Random_CT of "<home>\SYS\SET\SystemSetting.ini",
// spreads by a generator seeded with the current time, logs both lines and
// keeps the result as the process's clear time.
ClearTimeSetting LoadClearTime();

// Message 0x50C: a text of exactly 17 digits (yyyyMMddHHmmssSSS) sets the
// clock and the server time and re-arms the tick so that it falls on whole
// server seconds; the first one also starts the telemetry session when the
// "behavioranalysis" switch is on. Any other text changes nothing (false).
bool ApplyServerTimeText(const CString& text);
// Message 0x52D: the server time, or now before any 0x50C.
std::int64_t CurrentServerTime();
// What the main window would answer to 0x52D, false while there is none:
// the analytics' time source (SetMainWindowTimeSource), read on their own
// thread instead of sending the message and waiting for the UI thread.
bool MainWindowTimeForAnalytics(std::int64_t& seconds);

// The tick (timer-queue callback): advances the clock a second, sends
// 0x50D to the main window when one exists, advances the server time and
// starts the product reload at the clear time.
void CALLBACK ClearTimeTick(PVOID parameter, BOOLEAN fired);
// Stops the tick (without waiting for one that runs).
void StopClearTimeTick();

// Wall-clock fields of a UTC+8 text <-> seconds since 1970 UTC.
std::int64_t TaipeiFieldsToSeconds(int year, int month, int day, int hour, int minute, int second);
