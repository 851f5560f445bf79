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
// The queue holds at most kMaxQueuedLines. A line that finds it full waits
// for room, which the writer makes by taking the whole queue as soon as it
// has written the batch before, so that no line is lost while the disk
// keeps up, however many threads outrun the writer. The UI thread (the
// thread that started the log) waits at most kUiRoomWaitMs, so that the
// window never stalls behind the log; a line still without room then is
// dropped. Another thread waits as long as the writer goes on taking the
// queue; a writer that takes none for kWriterStallMs (a disk that hangs)
// has the line dropped. Either way the lines after it from threads of the
// same kind are dropped at once until the writer takes the queue again,
// so that no thread waits twice for a stalled writer. Each batch taken
// after drops ends with one line of its own, "log: N lines dropped, the
// queue was full" (letter E): a note never takes room in the queue, and
// comes at most once for a full queue's worth of lines.
//
// The queue is kept in the files' own form, so that the writer has no work
// per line: a caller formats its line and, under the lock, appends it to
// the message file's text (and an error line to the error file's). The
// writer takes the whole queue at once, leaving an empty one of the same
// capacity in its place, and writes each file's text with one call.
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
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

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
  // How long the UI thread waits for room in a full queue: a fraction of a
  // frame at 60 Hz.
  static constexpr DWORD kUiRoomWaitMs = 4;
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
  bool Shutdown(DWORD timeoutMs = INFINITE);
  // Waits until every line queued so far is in the files (or the writer is
  // gone). False when `timeoutMs` passed first.
  bool Flush(DWORD timeoutMs = 5000);

  bool IsInitialised() const;
  WORD GetMaxLevel() const;
  void SetMaxLevel(WORD level);
  CString GetLogFolder() const;
  std::size_t QueuedCount() const;
  // Lines refused so far because the queue was full.
  std::uint64_t DroppedCount() const;

  // Letter of a level 0..5: F E W I D T.
  static WCHAR LevelLetter(WORD level);

 private:
  // Queued lines, finished ("\r\n" included), oldest first: the text of
  // the message file and that of the error file.
  struct Lines {
    std::u16string all;
    std::u16string errors;
    std::size_t count = 0;
    bool empty() const { return count == 0; }
    // Adds the line `stamp` + `text` + CR LF.
    void Add(WCHAR letter, std::u16string_view stamp, std::u16string_view text);
    // Empty, keeping the storage.
    void Clear();
  };

  void WriterLoop();
  void StartWriter();
  // Called with mutex_ held and the queue full: waits as long as the
  // calling thread may for the writer to make room.
  void WaitForRoom(std::unique_lock<std::mutex>& lock);

  // Held for a whole Init: a second caller waits and then finds the writer
  // started instead of starting one of its own.
  std::mutex initMutex_;
  // Held for a whole Shutdown: the writer is joined once.
  std::mutex shutdownMutex_;
  mutable std::mutex mutex_;
  LogSignal wake_;
  LogSignal idle_;
  LogSignal taken_;  // the writer took the queue
  std::uint64_t batchesTaken_ = 0;
  // Set when a wait for room ran out, for the UI thread or for the others;
  // cleared when the writer takes the queue.
  bool uiGaveUp_ = false;
  bool writerStalled_ = false;
  std::thread::id uiThread_;
  Lines queue_;
  std::uint64_t dropped_ = 0;       // since the writer last took the queue
  std::uint64_t droppedTotal_ = 0;  // since the start
  // Written under mutex_; read without it only to skip formatting a line
  // that would be ignored.
  std::atomic<bool> stop_{false};
  std::atomic<bool> initialised_{false};
  bool writerRunning_ = false;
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
void Log_shutdown();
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
