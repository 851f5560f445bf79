// The application log under eight writing threads, next to its floor: the
// same lines (local time stamp, level letter, text, CRLF, UTF-16LE) written
// by eight threads with one unsynchronised fwrite each into one file (the
// lines are information lines: the log writes them to the message file
// only). Both
// run in each iteration, side by side, and both count lines that reached
// the file: "written_x_fwrite" is the log's written lines per second over
// the floor's, "dropped" the lines the log's bounded queue refused in the
// iteration (not written, so not counted). A second benchmark times the
// UI thread's log calls while the eight threads write, next to the same
// thread writing the same lines with fwrite; a third times one line on its
// own against fwrite + fflush, and against the same handed to a thread and
// waited for.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_log.h"
#include "platform/base/heap.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"

namespace {

// The heap as the program sets it up, before any thread starts: one heap
// that every thread allocates from (platform/base/heap.h).
const bool kProgramHeap = (platform::SetUpProcessHeap(), true);

constexpr int kThreads = 8;
using Clock = std::chrono::steady_clock;

// A throw-away folder, removed with its content.
struct TempFolder {
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "logbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// A log writing into a throw-away folder. The callers format their lines;
// the writer thread does the file work.
struct FolderLog {
  FolderLog() {
    const std::u16string windows = platform::ToWindowsPath(folder.path);
    log = std::make_unique<CLog_File>();
    log->Init(windows.c_str(), (windows + u"\\Log").c_str());
  }
  ~FolderLog() { log->Shutdown(); }
  TempFolder folder;
  std::unique_ptr<CLog_File> log;
};

// The log the eight threads' benchmark shares.
FolderLog& Shared() {
  static FolderLog shared;
  return shared;
}

CString LineText(int n) {
  CString text;
  text.Format(u"order %d accepted, price %d.%02d, 委託成功", n, n % 1000, n % 100);
  return text;
}

// The floor's files: a message file and an error file kept open in a
// throw-away folder. Each line is stamped with the local time, made into
// the log's line with the program's printf-style Format (the plain way;
// the log writes its stamp digit by digit) and written with one fwrite
// into the message file and, with an error letter, one more into the error
// file, as the log routes it.
struct FloorFiles {
  FloorFiles() {
    msg = std::fopen((folder.path + "/floor_msg.LOG").c_str(), "ab");
    err = std::fopen((folder.path + "/floor_err.LOG").c_str(), "ab");
    if (!msg || !err) std::abort();
  }
  ~FloorFiles() {
    std::fclose(msg);
    std::fclose(err);
  }
  void Write(const CString& text, char16_t level) const {
    SYSTEMTIME st;
    GetLocalTime(&st);
    CString line;
    line.Format(u"%04d/%02d/%02d %02d:%02d:%02d %03d = %c = %s\r\n", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond, st.wMilliseconds, level, text.GetString());
    const auto units = static_cast<std::size_t>(line.GetLength());
    std::fwrite(line.GetString(), sizeof(char16_t), units, msg);
    if (level == u'E' || level == u'F' || level == u'W') std::fwrite(line.GetString(), sizeof(char16_t), units, err);
  }
  void Flush() const {
    std::fflush(msg);
    std::fflush(err);
  }
  TempFolder folder;
  FILE* msg = nullptr;
  FILE* err = nullptr;
};

// The floor: `linesPerThread` lines from each of eight threads into one
// floor file. Seconds taken, the final flush included.
double FloorSeconds(std::int64_t linesPerThread) {
  const FloorFiles floor;
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&floor, linesPerThread] {
      for (std::int64_t n = 0; n < linesPerThread; ++n) floor.Write(LineText(static_cast<int>(n)), u'I');
    });
  }
  for (std::thread& thread : threads) thread.join();
  floor.Flush();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One iteration: 20000 lines from each of eight threads through the log,
// until every line it took is in the file; then the floor with as many.
void BM_LogLinesFromThreads(benchmark::State& state) {
  constexpr std::int64_t kLinesPerThread = 20000;
  CLog_File& log = *Shared().log;
  double logSeconds = 0, floorSeconds = 0;
  std::uint64_t written = 0, dropped = 0, floorLines = 0;
  for (auto _ : state) {
    const std::uint64_t droppedBefore = log.DroppedCount();
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log] {
        for (std::int64_t n = 0; n < kLinesPerThread; ++n) log.Write(LineText(static_cast<int>(n)), 3);
      });
    }
    for (std::thread& thread : threads) thread.join();
    log.Flush(60000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    logSeconds += seconds;
    const std::uint64_t refused = log.DroppedCount() - droppedBefore;
    dropped += refused;
    written += kThreads * kLinesPerThread - refused;
    floorSeconds += FloorSeconds(kLinesPerThread);
    floorLines += kThreads * kLinesPerThread;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(written));
  state.counters["dropped"] = benchmark::Counter(static_cast<double>(dropped), benchmark::Counter::kAvgIterations);
  if (logSeconds > 0 && floorSeconds > 0 && floorLines > 0)
    state.counters["written_x_fwrite"] = (static_cast<double>(written) / logSeconds) /
                                         (static_cast<double>(floorLines) / floorSeconds);
}
BENCHMARK(BM_LogLinesFromThreads)->UseManualTime()->Unit(benchmark::kMillisecond);

// The calling thread's involuntary context switches so far.
long InvoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nivcsw;
}

// The UI thread's log calls (the log's UI thread is the one that started
// it, here the benchmark's) while eight threads write 20,000 lines each
// through the log as fast as they can. The UI thread logs a line and then
// writes the same line as the floor does (the local time stamped, the line
// made with Format and written with fwrite into a file of its own), each
// timed on its own, and then waits a millisecond, as a UI thread waits for
// its next message, until the eight are done: a thousand lines a second,
// more than the busiest session logs on the UI thread.
// "ui_longest_ms" is its longest log call, "ui_floor_longest_ms" its
// longest floor write; "ui_over_limit" and "ui_floor_over_limit" count the
// calls that took longer than the UI thread's bound (kUiCallLimitMs);
// "ui_dropped" counts the UI thread's lines the log refused and
// "others_dropped" the eight threads', over all iterations.
// "ui_over_limit_switched_out" counts the log calls over the bound during
// which the system took the processor from the UI thread (an involuntary
// context switch): on cores other programs keep busy, such a call waited
// for its turn to run, not for the log; "ui_longest_kept_ms" is the
// longest call the system did not switch out (a wait of the log's own, for
// room in the UI thread's lane, still counts there).
void BM_LogUiCallsBesideWriters(benchmark::State& state) {
  constexpr std::int64_t kLinesPerThread = 20000;
  constexpr auto kUiPause = std::chrono::milliseconds(1);
  const auto limit = std::chrono::milliseconds(CLog_File::kUiCallLimitMs);
  // Started here: this thread is the log's UI thread.
  const FolderLog own;
  CLog_File& log = *own.log;
  const FloorFiles uiFloor;
  Clock::duration longest{}, longestKept{}, floorLongest{};
  std::uint64_t calls = 0, overLimit = 0, overLimitSwitchedOut = 0, floorOverLimit = 0, uiDropped = 0,
                othersDropped = 0;
  for (auto _ : state) {
    const std::uint64_t uiBefore = log.UiDroppedCount();
    const std::uint64_t allBefore = log.DroppedCount();
    std::atomic<int> writing{kThreads};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log, &writing] {
        for (std::int64_t n = 0; n < kLinesPerThread; ++n) log.Write(LineText(static_cast<int>(n)), 3);
        writing.fetch_sub(1);
      });
    }
    for (int n = 0; writing.load() > 0; ++n) {
      const CString text = LineText(n);
      const long switchedBefore = InvoluntarySwitches();
      const Clock::time_point t0 = Clock::now();
      log.Write(text, 3);
      const Clock::time_point t1 = Clock::now();
      const bool switchedOut = InvoluntarySwitches() != switchedBefore;
      uiFloor.Write(text, u'I');
      const Clock::time_point t2 = Clock::now();
      longest = std::max(longest, t1 - t0);
      floorLongest = std::max(floorLongest, t2 - t1);
      overLimit += t1 - t0 > limit;
      overLimitSwitchedOut += t1 - t0 > limit && switchedOut;
      if (!switchedOut) longestKept = std::max(longestKept, t1 - t0);
      floorOverLimit += t2 - t1 > limit;
      ++calls;
      std::this_thread::sleep_for(kUiPause);
    }
    for (std::thread& thread : threads) thread.join();
    log.Flush(60000);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    const std::uint64_t ui = log.UiDroppedCount() - uiBefore;
    uiDropped += ui;
    othersDropped += log.DroppedCount() - allBefore - ui;
  }
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  state.counters["ui_longest_ms"] = ms(longest);
  state.counters["ui_longest_kept_ms"] = ms(longestKept);
  state.counters["ui_floor_longest_ms"] = ms(floorLongest);
  state.counters["ui_calls"] = static_cast<double>(calls);
  state.counters["ui_over_limit"] = static_cast<double>(overLimit);
  state.counters["ui_over_limit_switched_out"] = static_cast<double>(overLimitSwitchedOut);
  state.counters["ui_floor_over_limit"] = static_cast<double>(floorOverLimit);
  state.counters["ui_dropped"] = static_cast<double>(uiDropped);
  state.counters["others_dropped"] = static_cast<double>(othersDropped);
}
BENCHMARK(BM_LogUiCallsBesideWriters)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

// The floor of a writer thread: the caller hands the formatted line to a
// thread waiting on a condition variable, which writes it with fwrite and
// fflush and signals back, the caller waiting on a second condition
// variable. Two thread hand-offs, as the log's writer thread costs.
class HandOffFloor {
 public:
  explicit HandOffFloor(const FloorFiles& floor) : floor_(floor), thread_([this] { Run(); }) {}
  ~HandOffFloor() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  // Writes the line on the thread and waits until it is flushed.
  void Write(const CString& text, char16_t level) {
    std::unique_lock lock(mutex_);
    text_ = &text;
    level_ = level;
    ++asked_;
    lock.unlock();
    wake_.notify_one();
    lock.lock();
    done_.wait(lock, [this] { return written_ == asked_; });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || written_ != asked_; });
      if (stop_) return;
      const CString* text = text_;
      const char16_t level = level_;
      lock.unlock();
      floor_.Write(*text, level);
      floor_.Flush();
      lock.lock();
      ++written_;
      lock.unlock();
      done_.notify_one();
      lock.lock();
    }
  }

  const FloorFiles& floor_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const CString* text_ = nullptr;
  char16_t level_ = 0;
  std::uint64_t asked_ = 0, written_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

// One line on its own, written and waited for, as a caller that logs now
// and then meets it: the writer wakes, writes both files and goes back to
// sleep. Two floors run beside it: the same line formatted and written with
// fwrite and fflush into both files kept open, as the log writes a warning
// ("x_fwrite_fflush" is the log's time per line over it), and the same done
// on a thread woken by a condition variable that signals back ("x_handoff":
// the floor a writer thread sets, which the log's design keeps).
void BM_LogLoneLine(benchmark::State& state) {
  // A log of its own, its writer started here as the floor's thread is:
  // the shared log's writer comes from the eight threads' benchmark with
  // the system's record of where it ran, and a thread woken while the
  // processor it last ran on is idle is woken there, across processors
  // (one run in three here, each such line costing about 40 us more).
  const FolderLog own;
  CLog_File& log = *own.log;
  const FloorFiles floor;
  HandOffFloor handOff(floor);
  // The first line opens the day files, as the floor's are open already.
  log.Write(u"start", 3);
  log.Flush(60000);
  Clock::duration logTime{}, floorTime{}, handOffTime{};
  int n = 0;
  for (auto _ : state) {
    const CString text = LineText(n++);
    const Clock::time_point t0 = Clock::now();
    // Level 2 (W): the line goes to both day files.
    log.Write(text, 2);
    log.Flush(60000);
    const Clock::time_point t1 = Clock::now();
    floor.Write(text, u'W');
    floor.Flush();
    const Clock::time_point t2 = Clock::now();
    handOff.Write(text, u'W');
    const Clock::time_point t3 = Clock::now();
    logTime += t1 - t0;
    floorTime += t2 - t1;
    handOffTime += t3 - t2;
  }
  const double iterations = static_cast<double>(state.iterations());
  const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  state.counters["log_us"] = us(logTime) / iterations;
  state.counters["fwrite_fflush_us"] = us(floorTime) / iterations;
  state.counters["handoff_us"] = us(handOffTime) / iterations;
  if (floorTime.count() > 0) state.counters["x_fwrite_fflush"] = us(logTime) / us(floorTime);
  if (handOffTime.count() > 0) state.counters["x_handoff"] = us(logTime) / us(handOffTime);
}
BENCHMARK(BM_LogLoneLine)->UseRealTime();

// The floor on its own: one iteration is 20000 lines from each thread.
void BM_FwriteLinesFromThreads(benchmark::State& state) {
  constexpr std::int64_t kLinesPerThread = 20000;
  for (auto _ : state) state.SetIterationTime(FloorSeconds(kLinesPerThread));
  state.SetItemsProcessed(state.iterations() * kThreads * kLinesPerThread);
}
BENCHMARK(BM_FwriteLinesFromThreads)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
