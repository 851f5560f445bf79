#include "app/session/usage_record.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "api/usage_time.h"
#include "app/crash/crash_context.h"
#include "app/session/usage_testing.h"
#include "foundation/app_log.h"
#include "foundation/json_text.h"
#include "platform/base/utf.h"

namespace {

constexpr const char16_t* kLoginTime = u"LoginTime";
constexpr const char16_t* kEndTime = u"EndTime";
constexpr const char16_t* kPostJson = u"PostJson";
constexpr UINT kUsagePeriodMs = 60000;
constexpr UINT kRetryPeriodMs = 10000;
// The retry timer stops at this count: three attempts.
constexpr int kRetryStop = 4;

std::atomic<SYSTEMTIME (*)()> g_clock{nullptr};

// Whether this run may write an end into the usage period: it signed in,
// and its report after the login opened the period or took over the one a
// killed run left waiting. A start that never signed in (it ended at the
// update, the agreement or the login, lost its display, was told of the
// session's end, or handed over to a running instance) leaves the period
// as it found it: a killed run's with the end that run last wrote (the
// hourly check's), or the running instance's.
std::atomic<bool> g_signedIn{false};

// One writer of the record at a time: a report reads the record, sends,
// and writes what the answer leaves as one turn, so that a report the
// platform took is cleared before anything else writes. The sudden end
// closes the record for the rest of the process (which it ends): no turn
// starts after that, and one under way is waited for at most
// kDeliveryWait and otherwise left to finish or to be cut by the end.
std::timed_mutex g_recordTurn;
std::atomic<bool> g_recordClosed{false};
// The project's choice: a report whose answer is on its way comes back
// within it over a working connection (the platform answers in
// milliseconds), and the end that is to come at once waits no longer.
constexpr std::chrono::milliseconds kDeliveryWait{1000};

// A turn at the record; false once the sudden end closed it.
class RecordTurn {
 public:
  RecordTurn() : lock_(g_recordTurn) {}
  explicit operator bool() const { return !g_recordClosed.load(); }

 private:
  std::unique_lock<std::timed_mutex> lock_;
};

// Timer ids and the retry count. The callbacks all run on the one
// multimedia-timer thread; the lock covers callers on other threads.
std::mutex g_timerLock;
UINT g_usageTimer = 0;
UINT g_retryTimer = 0;
int g_retryCount = 0;
// One-shot reports started and not yet finished (a second sign-in may
// start one while the first still runs).
std::vector<UINT> g_reportTimers;
// The hourly check's memory, by hour (HourKey; 0: none yet): the hour of
// the last check and of the last one that acted. The check acts on minute
// 0, and on the first check of an hour when the one that would have come in
// minute 0 came late (a busy timer thread), but never twice in an hour.
std::int64_t g_lastCheckedHour = 0;
std::int64_t g_lastActedHour = 0;

SYSTEMTIME LocalTimeNow() {
  if (SYSTEMTIME (*clock)() = g_clock.load()) return clock();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

std::int64_t HourKey(const SYSTEMTIME& t) {
  return ((static_cast<std::int64_t>(t.wYear) * 100 + t.wMonth) * 100 + t.wDay) * 100 + t.wHour;
}

CString Stamp(const SYSTEMTIME& t, bool crashForm) {
  CString text;
  text.Format(crashForm ? u"%04d-%02d-%02d-%02d:%02d:%02d" : u"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth,
              t.wDay, t.wHour, t.wMinute, t.wSecond);
  return text;
}

bool Send(const CString& login, const CString& end, const CString& kept) {
  return (api::HttpRequestMode() ? HTTPSendUseTimeLog(login, end, kept) : TCPSendUseTimeLog(login, end, kept)) != 0;
}

// The period a report body covers ("sdt" to "edt"); false when it names
// none.
bool ReportPeriod(const CString& body, CString& sdt, CString& edt) {
  rapidjson::Document document;
  if (!ParseJsonText(document, platform::Utf16ToUtf8(body.View())) || !document.IsObject()) return false;
  return JsonGetString(document, "sdt", sdt) && JsonGetString(document, "edt", edt);
}

// Whether the kept body reports the period `login` to `end`: a report the
// last run's end could not deliver leaves both its body and its end, and
// the two are then one report, not two.
bool KeptBodyIsPeriod(const CString& kept, const CString& login, const CString& end) {
  CString sdt, edt;
  return ReportPeriod(kept, sdt, edt) && sdt == login && edt == end;
}

// Where the open period starting at `login` starts once `delivered` has
// been taken: a report that began where the period begins (the 15:00
// report, refused at first and delivered by a retry or the next start)
// covered it up to its end, so the period goes on from there, as it does
// when the 15:00 report is taken at once. Any other report leaves `login`.
CString StartAfterDelivered(const CString& delivered, const CString& login) {
  CString sdt, edt;
  if (login.IsEmpty() || !ReportPeriod(delivered, sdt, edt) || sdt != login || edt.IsEmpty()) return login;
  return edt;
}

void LogLine(const char16_t* text) {
  if (Log_isInitialised()) Log_writeChar(text, u'W');
}

}  // namespace

namespace apptesting {
void SetUsageClock(SYSTEMTIME (*clock)()) { g_clock = clock; }
void StartUsageRun(bool signedIn) {
  std::lock_guard turn(g_recordTurn);
  g_recordClosed = false;
  g_signedIn = signedIn;
  PublishCrashSignedIn(signedIn);
}
}  // namespace apptesting

namespace {

// The run ends the usage period from now on; a crash report of this run
// (written by another process) is told so through the crash context.
void SignIn() {
  if (!g_signedIn.exchange(true)) PublishCrashSignedIn(true);
}

// PostUseTimeLog's turn; true when a report failed.
bool ReportAndOpenPeriod() {
  const CString end = ReadUseTimeNote(kEndTime);
  const CString login = ReadUseTimeNote(kLoginTime);
  const CString kept = ReadUseTimeNote(kPostJson);
  bool keptWaits = false;
  bool failed = false;
  CString periodStart = login;
  if (!kept.IsEmpty()) {
    keptWaits = !Send(CString(), CString(), kept);
    failed = keptWaits;
    if (!keptWaits) periodStart = StartAfterDelivered(kept, login);
  }
  const bool closedPeriod = !login.IsEmpty() && !end.IsEmpty();
  bool periodWaits = false;
  // Nothing of the period remains once a delivered report reached its end.
  if (closedPeriod && !KeptBodyIsPeriod(kept, login, end) && periodStart != end) {
    if (keptWaits) {
      // The one PostJson slot is taken: the period stays in the record
      // until the kept body has gone.
      periodWaits = true;
    } else {
      // Delivered, or it became the kept body: either way it left the
      // period keys.
      failed = !Send(periodStart, end, CString()) || failed;
    }
  }
  if ((!kept.IsEmpty() || closedPeriod) && !periodWaits) {
    WriteUseTimeNote(CString(), kLoginTime);
    WriteUseTimeNote(CString(), kEndTime);
  }
  // A period that waits is this run's now: its end is where this run ends.
  if (periodWaits) SignIn();

  const SYSTEMTIME now = LocalTimeNow();
  if (now.wHour == 14 || (now.wHour == 13 && now.wMinute > 30)) return failed;
  if (periodWaits) {
    LogLine(u"Usage record: an unreported period waits; no new period opens");
    return failed;
  }
  WriteUseTimeNote(Stamp(now, false), kLoginTime);
  SignIn();
  return failed;
}

}  // namespace

void PostUseTimeLog() {
  // The retry timer starts after the turn: killing a running retry waits
  // for its tick, which may wait for the turn.
  bool failed = false;
  {
    RecordTurn turn;
    if (!turn) return;
    failed = ReportAndOpenPeriod();
  }
  if (failed) StartRetryTimer();
}

namespace {
void CALLBACK PostUseTimeLogTimer(UINT timerId, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  PostUseTimeLog();
  std::lock_guard lock(g_timerLock);
  std::erase(g_reportTimers, timerId);
}
}  // namespace

void StartUsageReport() {
  // The lock spans the start, so a report that finishes at once still finds
  // its id listed and takes it out.
  std::lock_guard lock(g_timerLock);
  const UINT id = timeSetEvent(1, 1, &PostUseTimeLogTimer, 0, TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
  if (id) {
    g_reportTimers.push_back(id);
  } else {
    LogLine(u"Usage record: the report timer could not be started");
  }
}

void CALLBACK RecordLoginTime(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  {
    RecordTurn turn;
    if (!turn || !g_signedIn) return;
    const CString login = ReadUseTimeNote(kLoginTime);
    const SYSTEMTIME now = LocalTimeNow();
    {
      std::lock_guard lock(g_timerLock);
      const std::int64_t hour = HourKey(now);
      const bool newHour = g_lastCheckedHour != 0 && hour != g_lastCheckedHour;
      g_lastCheckedHour = hour;
      if ((now.wMinute != 0 && !newHour) || hour == g_lastActedHour) return;
      g_lastActedHour = hour;
    }
    const CString stamp = Stamp(now, false);
    WriteUseTimeNote(stamp, kEndTime);
    if (now.wHour != 15 || login.IsEmpty()) return;
    if (Send(login, stamp, CString())) {
      WriteUseTimeNote(stamp, kLoginTime);
      return;
    }
  }
  StartRetryTimer();
}

void StartUsageTimer() {
  std::lock_guard lock(g_timerLock);
  if (g_usageTimer) return;
  g_lastCheckedHour = g_lastActedHour = 0;
  g_usageTimer = timeSetEvent(kUsagePeriodMs, 1, &RecordLoginTime, 0, TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
}

void StartRetryTimer() {
  UINT old = 0;
  {
    std::lock_guard lock(g_timerLock);
    old = g_retryTimer;
    g_retryTimer = 0;
    g_retryCount = 0;
  }
  if (old) timeKillEvent(old);
  const UINT id = timeSetEvent(kRetryPeriodMs, 1, &ResendUseTimeLog, 0, TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
  std::lock_guard lock(g_timerLock);
  g_retryTimer = id;
}

namespace {
void StopRetryTimer(UINT timerId) {
  {
    std::lock_guard lock(g_timerLock);
    if (g_retryTimer == timerId) g_retryTimer = 0;
  }
  if (timerId) timeKillEvent(timerId);
}
}  // namespace

void CALLBACK ResendUseTimeLog(UINT timerId, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  int count = 0;
  {
    std::lock_guard lock(g_timerLock);
    count = ++g_retryCount;
  }
  if (count >= kRetryStop) {
    StopRetryTimer(timerId);
    return;
  }
  // The timer stops after the turn (see PostUseTimeLog).
  {
    RecordTurn turn;
    if (!turn) return;
    const CString kept = ReadUseTimeNote(kPostJson);
    if (!kept.IsEmpty()) {
      if (!Send(CString(), CString(), kept)) return;
      const CString login = ReadUseTimeNote(kLoginTime);
      if (const CString start = StartAfterDelivered(kept, login); start != login) WriteUseTimeNote(start, kLoginTime);
    }
  }
  StopRetryTimer(timerId);
}

void KillUsageTimers() {
  UINT usage = 0, retry = 0;
  std::vector<UINT> reports;
  {
    std::lock_guard lock(g_timerLock);
    usage = std::exchange(g_usageTimer, 0u);
    retry = std::exchange(g_retryTimer, 0u);
    g_lastCheckedHour = g_lastActedHour = 0;
    reports.swap(g_reportTimers);
  }
  // Each waits for a callback that is running (off the timer thread), so
  // nothing of the record is read after this returns.
  if (usage) timeKillEvent(usage);
  if (retry) timeKillEvent(retry);
  for (const UINT report : reports) timeKillEvent(report);
}

void RecordEndTime() {
  RecordTurn turn;
  if (!turn || !g_signedIn) return;
  const CString stamp = Stamp(LocalTimeNow(), false);
  const CString login = ReadUseTimeNote(kLoginTime);
  if (login.IsEmpty()) return;
  if (Send(login, stamp, CString())) {
    WriteUseTimeNote(CString(), kLoginTime);
    WriteUseTimeNote(CString(), kEndTime);
  } else {
    WriteUseTimeNote(stamp, kEndTime);
  }
}

void KeepUsageEnd() {
  // No turn starts from here on; one under way is given its answer's time.
  g_recordClosed = true;
  std::unique_lock turn(g_recordTurn, std::defer_lock);
  if (!turn.try_lock_for(kDeliveryWait)) {
    LogLine(u"Usage record: a report was under way at the end; the record is left to it");
    return;
  }
  if (g_signedIn && !ReadUseTimeNote(kLoginTime).IsEmpty())
    WriteUseTimeNote(Stamp(LocalTimeNow(), false), kEndTime);
}

void CALLBACK RecordEndTimeOnCrash(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  RecordTurn turn;
  if (!turn) return;
  const CString stamp = Stamp(LocalTimeNow(), true);
  const CString login = ReadUseTimeNote(kLoginTime);
  if (!login.IsEmpty() && TCPSendUseTimeLog(login, stamp, CString()) != 0) return;
  WriteUseTimeNote(stamp, kEndTime);
}

UINT GetUsageTimerId() {
  std::lock_guard lock(g_timerLock);
  return g_usageTimer;
}
UINT GetRetryTimerId() {
  std::lock_guard lock(g_timerLock);
  return g_retryTimer;
}
int GetRetryCount() {
  std::lock_guard lock(g_timerLock);
  return g_retryCount;
}
