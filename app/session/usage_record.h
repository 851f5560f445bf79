// The usage record: when the user's usage period began and last ended, in
// UpdateNote.ini [UseTime] ("LoginTime", "EndTime", and "PostJson" for a
// report that waits to be delivered), reported to the platform one period
// at a time (usage_time.h). The transport is HTTP when the application's
// switch set (api::RequestSwitches) has "http", else TCP on the
// member-centre connection; the crash path always uses TCP.
//
// Multimedia timers drive it, all on the one multimedia-timer thread: a
// one-shot report after login, a 60-second check, a 10-second retry of an
// undelivered report (three attempts, at most one retry timer at a time)
// and the finishing step. Times are local, "%Y-%m-%d %H:%M:%S".
//
// Only a run that signed in writes an end into the period: its report
// after login opened the period, or took over one a killed run left
// waiting. Any other start (one that ended before its sign-in, and one that
// handed over to a running instance) leaves the record as it found it. The
// writers take turns at the record: a report and what its answer leaves
// are one turn, so that the sudden end of a run never writes between a
// report the platform took and its clearing.
#pragma once

#include "platform/base/mmtimer.h"
#include "platform/mfc/cstring.h"

// After a successful login: reports what the last run left (a kept body
// first, then a closed period) and opens a new period unless it is 13:31 to
// 14:59; from then on the run counts as signed in. A kept body that began where the period begins (the 15:00 report)
// leaves only the rest of the period, from its end, to report. A period that
// could not be reported and could not become the kept body stays in the
// record, and no new period replaces it.
void PostUseTimeLog();
// PostUseTimeLog on a 1 ms one-shot multimedia timer.
void StartUsageReport();

// The 60-second check (started when the main window runs): on the hour it
// moves "EndTime"; at 15:00 it reports the period and opens the next. Once
// an hour: a check that comes late into the hour acts for it.
void CALLBACK RecordLoginTime(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
void StartUsageTimer();
// The 10-second retry of the kept body. Once a retry delivers the 15:00
// report, the open period starts at that report's end.
void CALLBACK ResendUseTimeLog(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
// Kills a running retry timer and starts a new one with its count at 0.
void StartRetryTimer();
// Kills the usage timer, the retry timer and a report not yet finished;
// from any thread but the timer thread it returns only once none of them
// runs.
void KillUsageTimers();

// The finishing step: reports the open period and closes it, or leaves its
// end in the record for the next start.
void RecordEndTime();
// For a run that ends without its finishing step: the end of an open
// period written as a report that could not be delivered leaves it, for
// the next start's PostUseTimeLog. Nothing is sent. It closes the record
// for the rest of the process (which is ending): a report under way is
// waited for briefly and otherwise left with the record as it was, and no
// writer starts after it.
void KeepUsageEnd();
// The crash's end: the same by TCP, the end written as
// "%Y-%m-%d-%H:%M:%S" when the report was not delivered. Called by the
// crash report, a process of its own, for a crashed run that signed in
// (the crash context says whether it did).
void CALLBACK RecordEndTimeOnCrash(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

// Timer state, for tests and the finishing step.
UINT GetUsageTimerId();
UINT GetRetryTimerId();
int GetRetryCount();
