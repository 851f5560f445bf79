// The application log: any thread formats a line with its local time and a
// one-letter level and queues it; one writer thread appends the lines to the
// daily message file "<log folder>\YYYYMMDD_msg.LOG" and copies the letters
// E, F, W, e and w to "<log folder>\YYYYMMDD_err.LOG". Both files are
// UTF-16LE with a byte-order mark; each line reads
//   "YYYY/MM/DD hh:mm:ss mmm = L = text\r\n".
// Shutdown writes every line queued before it and joins the writer; the
// process log does so by itself when the process ends normally. The
// files are owner-only; a line the disk cut short is ended before the next
// and followed by a note of the bytes lost (log_day_file.h). The writer
// keeps the day's files open between lines; it opens them again on the next
// day, after a failed write and when one was deleted.
//
// The UI thread (the thread that started the log) queues its lines in a
// lane of its own, which the writer empties without a lock between them
// (log_lane.h), so that its log call never waits for another thread: a
// thread preempted while it holds the queue's lock, or the C library's
// time-zone lock, holds up every thread that wants it after it. The writer
// makes the UI lines' stamps, and runs as a background worker
// (platform/base/threads.h), so that waking it never costs the UI thread
// its processor. Each UI line keeps its place among the others' lines: it
// is written after the lines queued before it and before those queued
// after it. The UI thread's call is bounded as a whole by kUiCallLimitMs:
// when the lane is full it waits for the writer to take it until that much
// time has passed since the call began, and then drops its line. A line
// longer than the whole lane, which no UI action writes, goes the other
// threads' way.
//
// The other threads' queue holds at most kMaxQueuedLines. A line that
// finds it full waits for room, which the writer makes by taking the whole
// queue as soon as it has written the batch before, so that no line is
// lost while the disk keeps up, however many threads outrun the writer; a
// writer that takes none for kWriterStallMs (a disk that hangs) has the
// line dropped. After a drop the lines of the same kind of thread (the UI
// thread's, the others') are dropped at once until the writer takes their
// lines again, so that no thread waits twice for a stalled writer. Each
// batch taken after drops ends with one line of its own, "log: N lines
// dropped, the queue was full" (letter E): a note never takes room in a
// queue, and comes at most once a batch.
//
// The queue is kept in the files' own form, so that the writer has no work
// per line: a caller formats its line and, under the lock, appends it to
// the message file's text (and an error line to the error file's). The
// writer takes the whole queue at once, leaving an empty one of the same
// capacity in its place, puts the UI thread's lines in their places among
// them, and writes each file's text with one call.
//
// A lone line costs two thread hand-offs besides its two writes: the
// writer sleeps without a time limit while the queue is empty and is woken
// once, by the first line queued; a thread in Flush gives the processor
// away in turns until the batch holding its lines is written, so that it
// needs no wake-up of its own (log_signal.h). The writer learns that a day
// file was deleted from the kernel rather than by asking each file per
// batch (log_day_file.h), and takes the local date only when the real
// time has left the files' day.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/log_lane.h"
#include "foundation/log_signal.h"
#include "platform/base/wformat.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CLog_File {
 public:
  // At most this many lines wait in memory, with the writer running or
  // not: the project's own bound, about 3 MiB of lines of a hundred
  // characters, so that a disk that stalls cannot grow the process without
  // limit. A disk that keeps up writes a full queue in a few milliseconds.
  static constexpr std::size_t kMaxQueuedLines = 10000;
  // The UI thread's lane: 256 KiB, about a thousand lines of a hundred
  // characters, the project's own size: a second of the busiest UI
  // thread's lines, where the writer takes them every few milliseconds.
  static constexpr std::size_t kUiLaneUnits = std::size_t{1} << 17;
  // The longest a log call of the UI thread takes, a wait for room
  // included: a fraction of a frame at 60 Hz.
  static constexpr DWORD kUiCallLimitMs = 4;
  // How long another thread waits for the writer to take a full queue
  // before the writer counts as stalled: hundreds of times what a disk that
  // keeps up takes to write one.
  static constexpr DWORD kWriterStallMs = 2000;

  CLog_File();
  virtual ~CLog_File();
  CLog_File(const CLog_File&) = delete;
  CLog_File& operator=(const CLog_File&) = delete;

  // Creates the folders and starts the writer; a call while another runs
  // waits for it, and a call after a success does nothing. Returns 1; a null argument or
  // a folder that cannot be created is fatal (exit code 899) and gives 0
  // when the fatal handler returns. The calling thread is the log's UI
  // thread: the program starts its log on the thread that runs its windows.
  int Init(LPCWSTR programFolder, LPCWSTR logFolder);
  // Queues one line with the caller's local time, unless stopped.
  void AddLog(LPCWSTR text, WCHAR letter);
  // Queues a line when initialised and `level` is at most the maximum level.
  void Write(LPCWSTR text, WORD level);
  void WriteChar(LPCWSTR text, WCHAR letter);
  // Stops taking lines, writes every queued line, closes the files and joins
  // the writer. Safe to call more than once. A writer still writing after
  // `timeoutMs` (a disk that hangs) is left to run on detached, and the
  // call answers false; only an object that is never destroyed may do that.
  // A call while another runs waits for it within the same `timeoutMs`.
  bool Shutdown(DWORD timeoutMs = INFINITE);
  // Waits until every line queued so far is in the files (or the writer is
  // gone). False when `timeoutMs` passed first.
  bool Flush(DWORD timeoutMs = 5000);

  bool IsInitialised() const;
  WORD GetMaxLevel() const;
  void SetMaxLevel(WORD level);
  CString GetLogFolder() const;
  // Lines waiting for the writer, the UI thread's included.
  std::size_t QueuedCount() const;
  // Lines refused so far because the queue (or the UI thread's lane) was
  // full; the UI thread's alone.
  std::uint64_t DroppedCount() const;
  std::uint64_t UiDroppedCount() const;

  // Letter of a level 0..5: F E W I D T.
  static WCHAR LevelLetter(WORD level);

 private:
  // Queued lines, finished ("\r\n" included), oldest first: the text of
  // the message file and that of the error file, and where each line ends
  // in both (so that the UI thread's lines can be put between them).
  struct Lines {
    struct End {
      std::size_t all;
      std::size_t errors;
    };
    std::u16string all;
    std::u16string errors;
    std::vector<End> ends;
    std::size_t count = 0;
    bool empty() const { return count == 0; }
    // Adds the line `stamp` + `text` + CR LF.
    void Add(WCHAR letter, std::u16string_view stamp, std::u16string_view text);
    // Adds the line `stamp` + `first` + `second` + CR LF.
    void AddPieces(WCHAR letter, std::u16string_view stamp, std::u16string_view first, std::u16string_view second);
    // Adds lines [from, to) of `other`.
    void AddRange(const Lines& other, std::size_t from, std::size_t to);
    // Empty, keeping the storage.
    void Clear();
  };

  void WriterLoop();
  void StartWriter();
  void AddUiLine(std::u16string_view text, WCHAR letter);
  void AddQueuedLine(std::u16string_view stamp, std::u16string_view text, WCHAR letter);
  // Called with mutex_ held and the queue full: waits as long as the
  // calling thread may for the writer to make room.
  void WaitForRoom(std::unique_lock<std::mutex>& lock);
  // Whether the UI thread's lane holds lines the writer has not taken;
  // with mutex_ held.
  bool LaneWaiting() const;
  // Puts the lane's lines up to `laneEnd` among `batch`'s lines, whose
  // first is the `batchFirst`-th line the queue took; `spare` is storage
  // to build in.
  void MergeLane(std::uint64_t laneEnd, std::uint64_t batchFirst, Lines& batch, Lines& spare);

  // Held for a whole Init: a second caller waits and then finds the writer
  // started instead of starting one of its own.
  std::mutex initMutex_;
  // Held for a whole Shutdown: the writer is joined once.
  std::timed_mutex shutdownMutex_;
  mutable std::mutex mutex_;
  LogSignal wake_;
  LogSignal idle_;
  LogSignal taken_;     // the writer took the queue
  LogSignal laneRoom_;  // the writer took the lane's lines
  std::uint64_t batchesTaken_ = 0;
  // Set when a wait for room ran out; cleared when the writer takes the
  // queue.
  bool writerStalled_ = false;
  std::atomic<std::thread::id> uiThread_{};
  Lines queue_;
  // Lines ever added to the queue, and ever taken from it: a UI line's
  // place is the first count when it is written.
  std::atomic<std::uint64_t> queuedEver_{0};
  std::uint64_t takenEver_ = 0;  // the writer's
  std::uint64_t dropped_ = 0;       // since the writer last took the queue
  std::uint64_t droppedTotal_ = 0;  // since the start
  // The UI thread's lines; made by Init, kept until the log is destroyed
  // (the UI thread may be writing into it while the log stops).
  std::unique_ptr<LogLane> lane_;
  std::uint64_t laneTaken_ = 0;  // the lane's end at the writer's last take; under mutex_
  std::atomic<std::uint64_t> uiDropped_{0};  // since the writer last took the lane
  std::atomic<std::uint64_t> uiDroppedTotal_{0};
  // The UI thread's own: the lane's start when its line was last dropped
  // after a wait, so that its next lines drop at once until the writer
  // takes the lane again.
  std::uint64_t uiGaveUpAt_ = 0;
  bool uiGaveUp_ = false;
  // Written under mutex_; read without it only to skip formatting a line
  // that would be ignored.
  std::atomic<bool> stop_{false};
  std::atomic<bool> initialised_{false};
  std::atomic<bool> writerRunning_{false};
  bool writing_ = false;
  std::atomic<WORD> maxLevel_{3};
  CString programFolder_;
  CString logFolder_;
  std::thread writer_;
};

// Seams for tests and for the application shell.
namespace foundation {

// Local time for the line stamps and the file dates.
using LogClock = std::function<SYSTEMTIME()>;
void SetLogClock(LogClock clock);  // empty = GetLocalTime

// Fatal start-up failures of the log: the message-box text and exit code
// 899. The default writes the text to standard error and ends the process;
// the application installs one that shows a message box first. A handler
// that returns lets the caller go on (tests).
using LogFatalHandler = std::function<void(const CString& text, int exitCode)>;
void SetLogFatalHandler(LogFatalHandler handler);  // empty = default

// Makes the next writer start fail, as if no thread could be created.
void FailNextLogWriterStartForTests();

// Runs inside Init on the initialising thread, after the folders exist and
// before the writer starts, so that a test can call Init again from there.
void SetLogInitHookForTests(std::function<void()> hook);  // empty = none

}  // namespace foundation

// The process log: the registry's CLog_File.
int Log_init(LPCWSTR programFolder, LPCWSTR logFolder);
void Log_write(LPCWSTR text, WORD level);
void Log_writeChar(LPCWSTR text, WCHAR letter);
// Writes what is queued and stops the writer; lines after it are ignored.
// Log_init arranges for it to run when the process ends normally (a return
// from main, exit()), once the exit has waited for the program's threads.
// False when the writer was still writing after `timeoutMs` (see
// CLog_File::Shutdown).
bool Log_shutdown(DWORD timeoutMs = INFINITE);
bool Log_isInitialised();

// True when Log_write would queue a line of this level.
bool Log_wants(WORD level);

// Formats only when the line passes the level test; the formatting runs on
// the calling thread with the Windows format rules.
template <typename... Args>
void Log_format(WORD level, LPCWSTR format, const Args&... args) {
  if (!Log_wants(level)) return;
  const auto packed = platform::MakeFormatArgs(args...);
  const std::u16string text = platform::FormatWide(format, packed);
  Log_write(text.c_str(), level);
}
