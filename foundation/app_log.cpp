#include "foundation/app_log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "foundation/log_day_file.h"
#include "foundation/singleton_manager.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/base/threads.h"
#include "platform/base/utf.h"

namespace foundation {
namespace {

std::mutex g_hooksMutex;
LogClock g_clock;
std::atomic<bool> g_hasClock{false};
LogFatalHandler g_fatal;
std::atomic<bool> g_failNextStart{false};
std::function<void()> g_initHook;

void RunInitHook() {
  std::function<void()> hook;
  {
    std::lock_guard lock(g_hooksMutex);
    hook = g_initHook;
  }
  if (hook) hook();
}

// True while a test's clock stands in for the local time.
bool HasOwnClock() { return g_hasClock.load(std::memory_order_acquire); }

SYSTEMTIME Now() {
  if (g_hasClock.load(std::memory_order_acquire)) {
    LogClock clock;
    {
      std::lock_guard lock(g_hooksMutex);
      clock = g_clock;
    }
    // Called outside the lock: a clock that takes its time on one thread
    // holds up no other.
    if (clock) return clock();
  }
  SYSTEMTIME st;
  GetLocalTime(&st);
  return st;
}

void Fatal(const CString& text) {
  LogFatalHandler handler;
  {
    std::lock_guard lock(g_hooksMutex);
    handler = g_fatal;
  }
  if (handler) {
    handler(text, 899);
    return;
  }
  const std::string utf8 = platform::Utf16ToUtf8(text.View());
  std::fprintf(stderr, "%s\n", utf8.c_str());
  std::fflush(stderr);
  // Other threads may still run; skip the static destructors.
  std::_Exit(899);
}

}  // namespace

void SetLogClock(LogClock clock) {
  std::lock_guard lock(g_hooksMutex);
  g_clock = std::move(clock);
  g_hasClock.store(static_cast<bool>(g_clock), std::memory_order_release);
}

void SetLogFatalHandler(LogFatalHandler handler) {
  std::lock_guard lock(g_hooksMutex);
  g_fatal = std::move(handler);
}

void FailNextLogWriterStartForTests() { g_failNextStart = true; }

void SetLogInitHookForTests(std::function<void()> hook) {
  std::lock_guard lock(g_hooksMutex);
  g_initHook = std::move(hook);
}

}  // namespace foundation

namespace {

bool IsErrorLetter(WCHAR letter) {
  return letter == u'E' || letter == u'F' || letter == u'W' || letter == u'e' || letter == u'w';
}

bool EnsureFolder(const CString& folder) {
  if (PathFileExistsW(folder)) return true;
  return CreateDirectoryW(folder, nullptr) != FALSE || PathFileExistsW(folder);
}

// The start of a line: the local time and the letter, as
// "%04d/%02d/%02d %02d:%02d:%02d %03d = %c = " would write them, written
// digit by digit: through the printf-style formatter, the stamp would cost
// a caller as much as the rest of queuing its line.
class LineStamp {
 public:
  LineStamp(const SYSTEMTIME& st, WCHAR letter) {
    Number(st.wYear, 4);
    units_[size_++] = u'/';
    Number(st.wMonth, 2);
    units_[size_++] = u'/';
    Number(st.wDay, 2);
    units_[size_++] = u' ';
    Number(st.wHour, 2);
    units_[size_++] = u':';
    Number(st.wMinute, 2);
    units_[size_++] = u':';
    Number(st.wSecond, 2);
    units_[size_++] = u' ';
    Number(st.wMilliseconds, 3);
    for (char16_t unit : {u' ', u'=', u' ', letter, u' ', u'=', u' '}) units_[size_++] = unit;
  }
  std::u16string_view View() const { return {units_, size_}; }

 private:
  // At least `width` digits, zeros in front.
  void Number(WORD value, std::size_t width) {
    char16_t digits[5];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char16_t>(u'0' + value % 10);
      value = static_cast<WORD>(value / 10);
    } while (value != 0);
    for (; width > count; --width) units_[size_++] = u'0';
    while (count > 0) units_[size_++] = digits[--count];
  }

  // Seven numbers of at most five digits, six separators and " = L = ".
  char16_t units_[7 * 5 + 6 + 7];
  std::size_t size_ = 0;
};

constexpr std::u16string_view kCrLf = u"\r\n";

CString FormatLine(const SYSTEMTIME& st, WCHAR letter, std::u16string_view text) {
  std::u16string line(LineStamp(st, letter).View());
  line += text;
  line += kCrLf;
  return CString(std::move(line));
}

// A loss the disk caused, reported in the file as a line of its own.
CString LossNote(const LogDayFile::Loss& loss) {
  const auto bytes = static_cast<unsigned long long>(loss.bytes);
  CString text;
  if (!loss.earlierCut)
    text.Format(u"log: %I64u bytes lost, the disk refused them", bytes);
  else if (bytes == 0)
    text = u"log: the line above was cut short before the file was opened; its end is lost";
  else
    text.Format(u"log: the line above was cut short before the file was opened; its end is lost, "
                u"and %I64u bytes since, the disk refused them",
                bytes);
  return FormatLine(foundation::Now(), u'E', text.View());
}

// The text of the line that reports lines refused while the queue was
// full, written after the lines that were queued before them.
CString DropNote(std::uint64_t droppedLines) {
  CString text;
  text.Format(u"log: %I64u lines dropped, the queue was full",
              static_cast<unsigned long long>(droppedLines));
  return text;
}

// Storage a queue keeps once it is written and nothing waits (about 400
// lines): a burst's storage is reused while the burst lasts, then given back.
constexpr std::size_t kKeptQueueUnits = 32 * 1024;

// The real time, in seconds, of a local time `daysLater` days on.
time_t RealSeconds(const SYSTEMTIME& local, int daysLater, bool midnight) {
  std::tm tm{};
  tm.tm_year = local.wYear - 1900;
  tm.tm_mon = local.wMonth - 1;
  tm.tm_mday = local.wDay + daysLater;
  if (!midnight) {
    tm.tm_hour = local.wHour;
    tm.tm_min = local.wMinute;
    tm.tm_sec = local.wSecond;
  }
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The calendar time in seconds, by the tests' clock while one stands in:
// the program's clock (which a schedule may run fast), the one the line
// stamps and the day's date come from, never the system's own.
time_t NowInSeconds() {
  if (foundation::HasOwnClock()) return RealSeconds(foundation::Now(), 0, false);
  return platform::CalendarNow().tv_sec;
}

// When a UI line is queued: the calendar instant, made into a stamp by the
// writer, or the test's clock's reading.
LogLane::Time LaneNow() {
  LogLane::Time time;
  if (foundation::HasOwnClock()) {
    time.local = 1;
    time.localTime = foundation::Now();
    return time;
  }
  const timespec now = platform::CalendarNow();
  time.seconds = now.tv_sec;
  time.nanoseconds = static_cast<std::int32_t>(now.tv_nsec);
  return time;
}

// The local time of a UI line's stamp.
SYSTEMTIME LocalTimeOf(const LogLane::Time& time) {
  if (time.local) return time.localTime;
  const auto seconds = static_cast<time_t>(time.seconds);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  st.wMilliseconds = static_cast<WORD>(time.nanoseconds / 1000000);
  return st;
}

// The two files of one day. They stay open from one batch of lines to the
// next and are opened again on the next day, after a write that failed and
// when one of them was deleted. A batch asks the files whether they were
// deleted only when the watch saw a change of their links.
struct DayFiles {
  LogDayFile msg;
  LogDayFile err;
  LogFileWatch watch;
  WORD year = 0, month = 0, day = 0;
  // The real time their day covers, [dayStart, dayEnd) in seconds. Taking
  // the local date costs a batch more than the rest of its bookkeeping, so
  // a batch takes it only when the real time has left that span.
  time_t dayStart = 0, dayEnd = 0;

  bool IsOpen() const { return msg.IsOpen() && err.IsOpen(); }
  // True when the open files are still the day's; else `today` is set.
  bool Fit(SYSTEMTIME& today) {
    if (!IsOpen()) {
      today = foundation::Now();
      return false;
    }
    if (!StillTheirDay(today)) return false;
    if (!watch.Changed() || (!msg.Unlinked() && !err.Unlinked())) return true;
    today = foundation::Now();
    return false;
  }
  void SetDay(const SYSTEMTIME& today) {
    year = today.wYear;
    month = today.wMonth;
    day = today.wDay;
    dayStart = RealSeconds(today, 0, true);
    dayEnd = RealSeconds(today, 1, true);
  }
  void Watch() {
    watch.Stop();
    watch.Add(msg);
    watch.Add(err);
  }
  void Close() {
    watch.Stop();
    msg.Close();
    err.Close();
  }

 private:
  bool StillTheirDay(SYSTEMTIME& today) const {
    const time_t now = NowInSeconds();
    if (now >= dayStart && now < dayEnd) return true;
    // Outside it (or the span could not be made): by the date itself.
    today = foundation::Now();
    return today.wYear == year && today.wMonth == month && today.wDay == day;
  }
};

}  // namespace

void CLog_File::Lines::Add(WCHAR letter, std::u16string_view stamp, std::u16string_view text) {
  for (std::u16string* file : {&all, &errors}) {
    if (file == &errors && !IsErrorLetter(letter)) break;
    *file += stamp;
    *file += text;
    *file += kCrLf;
  }
  ends.push_back({all.size(), errors.size()});
  ++count;
}

void CLog_File::Lines::AddPieces(WCHAR letter, std::u16string_view stamp, std::u16string_view first,
                                 std::u16string_view second) {
  for (std::u16string* file : {&all, &errors}) {
    if (file == &errors && !IsErrorLetter(letter)) break;
    *file += stamp;
    *file += first;
    *file += second;
    *file += kCrLf;
  }
  ends.push_back({all.size(), errors.size()});
  ++count;
}

void CLog_File::Lines::AddRange(const Lines& other, std::size_t from, std::size_t to) {
  if (from >= to) return;
  const End start = from == 0 ? End{0, 0} : other.ends[from - 1];
  const End stop = other.ends[to - 1];
  const End base{all.size(), errors.size()};
  all.append(other.all, start.all, stop.all - start.all);
  errors.append(other.errors, start.errors, stop.errors - start.errors);
  for (std::size_t i = from; i < to; ++i)
    ends.push_back({base.all + (other.ends[i].all - start.all), base.errors + (other.ends[i].errors - start.errors)});
  count += to - from;
}

void CLog_File::Lines::Clear() {
  all.clear();
  errors.clear();
  ends.clear();
  count = 0;
}

CLog_File::CLog_File() = default;

CLog_File::~CLog_File() { Shutdown(); }

WCHAR CLog_File::LevelLetter(WORD level) {
  static const WCHAR kLetters[] = {u'F', u'E', u'W', u'I', u'D', u'T'};
  return level < 6 ? kLetters[level] : u'T';
}

int CLog_File::Init(LPCWSTR programFolder, LPCWSTR logFolder) {
  if (!programFolder || !logFolder) {
    foundation::Fatal(u"Log_init Err");
    return 0;
  }
  std::lock_guard initLock(initMutex_);
  {
    std::lock_guard lock(mutex_);
    if (initialised_ || stop_) return initialised_ ? 1 : 0;
    programFolder_ = programFolder;
  }
  CString callerFolder(logFolder);
  if (!EnsureFolder(callerFolder)) {
    foundation::Fatal(u"Log_init Err");
    return 0;
  }
  CString folder;
  folder.Format(u"%s\\Log", programFolder);
  if (!EnsureFolder(folder)) {
    foundation::Fatal(u"Log_init Err");
    return 0;
  }
  {
    std::lock_guard lock(mutex_);
    // The files go where the caller asked; the application passes
    // "<program folder>\Log" for both.
    logFolder_ = callerFolder;
    if (!lane_) lane_ = std::make_unique<LogLane>(kUiLaneUnits);
    uiThread_.store(std::this_thread::get_id(), std::memory_order_release);
  }
  foundation::RunInitHook();
  StartWriter();
  initialised_ = true;
  return 1;
}

void CLog_File::StartWriter() {
  DWORD error = 0;
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    if (foundation::g_failNextStart.exchange(false)) {
      error = ERROR_NOT_ENOUGH_MEMORY;
    } else {
      try {
        writerRunning_ = true;
        writer_ = std::thread([this] {
          // Woken for each UI line: it must not take the UI thread's
          // processor when it is.
          platform::RunAsBackgroundWorker();
          WriterLoop();
        });
      } catch (const std::system_error& e) {
        writerRunning_ = false;
        error = static_cast<DWORD>(e.code().value());
      }
    }
  }
  if (error) {
    CString line;
    line.Format(u" CreateThread:LOG_Q_threadProc失敗!,Err=[%d]", error);
    AddLog(line, u'E');
  }
}

void CLog_File::AddLog(LPCWSTR text, WCHAR letter) {
  if (!text) text = u"";
  if (stop_.load(std::memory_order_relaxed)) return;
  const std::u16string_view body(text);
  if (std::this_thread::get_id() == uiThread_.load(std::memory_order_acquire) && lane_->Fits(body.size())) {
    AddUiLine(body, letter);
    return;
  }
  const LineStamp stamp(foundation::Now(), letter);
  AddQueuedLine(stamp.View(), body, letter);
}

void CLog_File::AddUiLine(std::u16string_view text, WCHAR letter) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUiCallLimitMs);
  const LogLane::Time time = LaneNow();
  for (;;) {
    // Its place: after every line the queue holds by now.
    if (lane_->TryPush(queuedEver_.load(std::memory_order_acquire), letter, time, text)) {
      uiGaveUp_ = false;
      wake_.NotifyAll();
      return;
    }
    if (stop_ || !writerRunning_ || (uiGaveUp_ && lane_->Released() == uiGaveUpAt_)) break;
    const bool room = laneRoom_.WaitUntilUnlocked(
        deadline, [&] { return lane_->HasRoomFor(text.size()) || stop_ || !writerRunning_; });
    if (!room) {
      uiGaveUp_ = true;
      uiGaveUpAt_ = lane_->Released();
      break;
    }
  }
  if (stop_) return;
  uiDropped_.fetch_add(1, std::memory_order_relaxed);
  uiDroppedTotal_.fetch_add(1, std::memory_order_relaxed);
  // The writer notes the drop even if no line follows.
  wake_.NotifyAll();
}

void CLog_File::AddQueuedLine(std::u16string_view stamp, std::u16string_view text, WCHAR letter) {
  std::unique_lock lock(mutex_);
  if (stop_) return;
  if (queue_.count >= kMaxQueuedLines) {
    WaitForRoom(lock);
    if (stop_) return;
    if (queue_.count >= kMaxQueuedLines) {
      ++dropped_;
      ++droppedTotal_;
      return;
    }
  }
  queue_.Add(letter, stamp, text);
  queuedEver_.store(queuedEver_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  // A writer waits only while there is nothing to take. It is woken after
  // the lock is let go, so that it does not wake only to wait for the lock.
  const bool wake = queue_.count == 1;
  lock.unlock();
  if (wake) wake_.NotifyAll();
}

void CLog_File::WaitForRoom(std::unique_lock<std::mutex>& lock) {
  // Bounded only while the writer takes no queue, since each queue it
  // takes is progress.
  while (queue_.count >= kMaxQueuedLines && !stop_ && writerRunning_ && !writerStalled_) {
    const std::uint64_t taken = batchesTaken_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriterStallMs);
    if (!taken_.WaitUntil(lock, deadline, [&] { return stop_ || batchesTaken_ != taken || !writerRunning_; }))
      writerStalled_ = true;
  }
}

bool CLog_File::LaneWaiting() const { return lane_ && lane_->End() != laneTaken_; }

void CLog_File::MergeLane(std::uint64_t laneEnd, std::uint64_t batchFirst, Lines& batch, Lines& spare) {
  spare.Clear();
  std::size_t copied = 0;  // lines of the batch already in `spare`
  lane_->VisitUpTo(laneEnd, [&](const LogLane::Line& line) {
    const std::uint64_t queuedBefore = line.place <= batchFirst ? 0 : line.place - batchFirst;
    const auto before = static_cast<std::size_t>(std::min<std::uint64_t>(queuedBefore, batch.count));
    if (before > copied) {
      spare.AddRange(batch, copied, before);
      copied = before;
    }
    spare.AddPieces(line.letter, LineStamp(LocalTimeOf(line.time), line.letter).View(), line.first, line.second);
  });
  spare.AddRange(batch, copied, batch.count);
  std::swap(batch, spare);
}

void CLog_File::Write(LPCWSTR text, WORD level) {
  if (!initialised_ || level > maxLevel_) return;
  AddLog(text, LevelLetter(level));
}

void CLog_File::WriteChar(LPCWSTR text, WCHAR letter) {
  if (!IsInitialised()) return;
  AddLog(text, letter);
}

void CLog_File::WriterLoop() {
  DayFiles files;
  Lines batch, spare;
  std::unique_lock lock(mutex_);
  const auto somethingToWrite = [this] {
    return !queue_.empty() || LaneWaiting() || uiDropped_.load(std::memory_order_relaxed) != 0;
  };
  for (;;) {
    if (!somethingToWrite() && !stop_) {
      // Going idle: a burst's storage goes back.
      for (Lines* lines : {&batch, &spare, &queue_})
        if (lines->all.capacity() > kKeptQueueUnits) *lines = Lines();
    }
    wake_.Wait(lock, [&] { return stop_ || somethingToWrite(); });
    if (!somethingToWrite()) break;  // stopping, and everything is written
    // The lane's end is read first: a UI line in the lane was placed after
    // lines the queue held when it was written, and so holds now.
    const std::uint64_t laneEnd = lane_ ? lane_->End() : 0;
    const bool laneLines = LaneWaiting();
    laneTaken_ = laneEnd;
    // Take the whole queue: producers go on appending to the batch written
    // last, emptied.
    std::swap(batch, queue_);
    const std::uint64_t batchFirst = takenEver_;
    takenEver_ += batch.count;
    ++batchesTaken_;
    writerStalled_ = false;
    taken_.NotifyAll();
    const std::uint64_t dropped = std::exchange(dropped_, 0) + uiDropped_.exchange(0, std::memory_order_relaxed);
    writing_ = true;
    lock.unlock();

    if (laneLines) {
      MergeLane(laneEnd, batchFirst, batch, spare);
      lane_->Release(laneEnd);
      laneRoom_.NotifyAll();
    }
    if (dropped > 0) batch.Add(u'E', LineStamp(foundation::Now(), u'E').View(), DropNote(dropped).View());
    SYSTEMTIME today{};
    if (!files.Fit(today)) {
      files.Close();
      const CString folder = GetLogFolder();
      CString date, msgName, errName;
      date.Format(u"%04d%02d%02d", today.wYear, today.wMonth, today.wDay);
      msgName.Format(u"%s\\%s_%s.LOG", folder.GetString(), date.GetString(), u"msg");
      errName.Format(u"%s\\%s_err.LOG", folder.GetString(), date.GetString());
      const bool msgOpen = files.msg.Open(msgName);
      if (!msgOpen || !files.err.Open(errName)) {
        files.Close();
        CString text;
        text.Format(u"無法開檔案 %s", (msgOpen ? errName : msgName).GetString());
        foundation::Fatal(text);
        // A handler that returns keeps the process: the writer is gone, so
        // the lines wait in the bounded queue from here on, the batch
        // before the lines queued since, when both fit.
        lock.lock();
        if (batch.count + queue_.count <= kMaxQueuedLines) {
          batch.AddRange(queue_, 0, queue_.count);
          std::swap(batch, queue_);
        } else {
          dropped_ += batch.count;
          droppedTotal_ += batch.count;
        }
        writing_ = false;
        writerRunning_ = false;
        idle_.NotifyAll();
        taken_.NotifyAll();
        laneRoom_.NotifyAll();
        return;
      }
      files.Watch();
      files.SetDay(today);
    }
    bool written = files.msg.Append(batch.all, &LossNote);
    if (!batch.errors.empty()) written = files.err.Append(batch.errors, &LossNote) && written;
    // A file that refused bytes is opened again for the next batch.
    if (!written) files.Close();
    batch.Clear();

    lock.lock();
    writing_ = false;
    // Those waiting in Flush are woken with the lock let go, so that they
    // find it free.
    lock.unlock();
    idle_.NotifyAll();
    lock.lock();
  }
  lock.unlock();
  files.Close();
  lock.lock();
  writerRunning_ = false;
  idle_.NotifyAll();
  taken_.NotifyAll();
  laneRoom_.NotifyAll();
}

bool CLog_File::Shutdown(DWORD timeoutMs) {
  const bool bounded = timeoutMs != INFINITE;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(bounded ? timeoutMs : 0);
  std::unique_lock shutdownLock(shutdownMutex_, std::defer_lock);
  if (!bounded) {
    shutdownLock.lock();
  } else if (!shutdownLock.try_lock_until(end)) {
    return false;
  }
  bool drainHere = false;
  {
    std::unique_lock lock(mutex_);
    stop_ = true;
    // The writer never started: write what waits on this thread instead.
    drainHere = initialised_ && !writerRunning_ && !writer_.joinable() && (!queue_.empty() || LaneWaiting());
    wake_.NotifyAll();
    taken_.NotifyAll();
    laneRoom_.NotifyAll();
    const auto ended = [this] { return !writerRunning_; };
    const auto left = std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(
                                                                  end - std::chrono::steady_clock::now()));
    if (writer_.joinable() && bounded && !idle_.WaitFor(lock, left, ended)) {
      writer_.detach();
      return false;
    }
  }
  if (writer_.joinable()) writer_.join();
  if (drainHere) {
    {
      std::lock_guard lock(mutex_);
      writerRunning_ = true;
    }
    WriterLoop();
  }
  std::lock_guard lock(mutex_);
  queue_ = Lines();
  return true;
}

bool CLog_File::Flush(DWORD timeoutMs) {
  std::unique_lock lock(mutex_);
  // Long enough for a writer woken on an idle processor to start and
  // write a line or two (45 to 100 microseconds in a virtual machine whose
  // idle processors halt); a writer held longer by its disk has the caller
  // sleep.
  constexpr std::chrono::microseconds kYieldToWriter{250};
  return idle_.YieldThenWaitFor(lock, kYieldToWriter, std::chrono::milliseconds(timeoutMs),
                                [this] {
                                  return !writerRunning_ ||
                                         (queue_.empty() && !LaneWaiting() && !writing_ &&
                                          uiDropped_.load(std::memory_order_relaxed) == 0);
                                });
}

bool CLog_File::IsInitialised() const { return initialised_; }

WORD CLog_File::GetMaxLevel() const { return maxLevel_; }

void CLog_File::SetMaxLevel(WORD level) { maxLevel_ = level; }

CString CLog_File::GetLogFolder() const {
  std::lock_guard lock(mutex_);
  return logFolder_;
}

std::size_t CLog_File::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return queue_.count + static_cast<std::size_t>(lane_ ? lane_->Lines() : 0);
}

std::uint64_t CLog_File::DroppedCount() const {
  std::lock_guard lock(mutex_);
  return droppedTotal_ + uiDroppedTotal_.load(std::memory_order_relaxed);
}

std::uint64_t CLog_File::UiDroppedCount() const { return uiDroppedTotal_.load(std::memory_order_relaxed); }

// The process log is the registry's CLog_File; the pointer is published by
// Log_init so that logging never goes through the registry's lock.
namespace {

std::atomic<CLog_File*> g_processLog{nullptr};

// How long the process exit waits for the writer to write what is queued
// (at most a full queue); a disk that hangs longer does not hold the
// process.
constexpr DWORD kExitWriteLimitMs = 5000;

// The registry is never destroyed, so without this the writer would die
// with the process, and with it the lines of the last moments.
void ShutdownProcessLogAtExit() {
  if (CLog_File* log = g_processLog.load(std::memory_order_acquire)) log->Shutdown(kExitWriteLimitMs);
}

}  // namespace

int Log_init(LPCWSTR programFolder, LPCWSTR logFolder) {
  CSingletonManager* manager = GetSingletonManager();
  std::shared_ptr<CLog_File> log = manager->m_pLog ? manager->m_pLog : GetService<CLog_File>();
  const int result = log->Init(programFolder, logFolder);
  if (result) {
    static std::once_flag atExit;
    std::call_once(atExit, [] { platform::RunAfterThreadsAtExit(&ShutdownProcessLogAtExit); });
    g_processLog.store(log.get(), std::memory_order_release);
  }
  return result;
}

void Log_write(LPCWSTR text, WORD level) {
  if (CLog_File* log = g_processLog.load(std::memory_order_acquire)) log->Write(text, level);
}

void Log_writeChar(LPCWSTR text, WCHAR letter) {
  if (CLog_File* log = g_processLog.load(std::memory_order_acquire)) log->WriteChar(text, letter);
}

bool Log_wants(WORD level) {
  CLog_File* log = g_processLog.load(std::memory_order_acquire);
  return log && level <= log->GetMaxLevel();
}

bool Log_isInitialised() { return g_processLog.load(std::memory_order_acquire) != nullptr; }

bool Log_shutdown(DWORD timeoutMs) {
  CLog_File* log = g_processLog.load(std::memory_order_acquire);
  return !log || log->Shutdown(timeoutMs);
}
