#include "foundation/app_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/utf.h"
#include "tests/foundation/support/test_folder.h"
#include "tests/foundation/support/thread_probe.h"
#include "tests/platform/support/child_process.h"

namespace {

using testsupport::ReadUtf16File;
using testsupport::TempProgramFolder;

SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// A clock the test moves by hand, and a fatal handler that records instead
// of ending the process.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    now_ = Time(2024, 1, 31, 9, 5, 7, 42);
    foundation::SetLogClock([this] {
      std::lock_guard lock(clockMutex_);
      return now_;
    });
    foundation::SetLogFatalHandler([this](const CString& text, int code) {
      std::lock_guard lock(clockMutex_);
      fatalTexts_.push_back(text);
      fatalCodes_.push_back(code);
    });
  }
  void TearDown() override {
    foundation::SetLogInitHookForTests(nullptr);
    foundation::SetLogClock(nullptr);
    foundation::SetLogFatalHandler(nullptr);
  }
  void SetNow(SYSTEMTIME st) {
    std::lock_guard lock(clockMutex_);
    now_ = st;
  }
  SYSTEMTIME Now() {
    std::lock_guard lock(clockMutex_);
    return now_;
  }
  CString LogFolder() const { return CString((folder_.WindowsPath() + u"\\Log").c_str()); }
  int Init(CLog_File& log) {
    return log.Init(folder_.WindowsPath().c_str(), LogFolder());
  }
  std::string Read(const std::string& name, bool* bom = nullptr) const {
    return ReadUtf16File(folder_.LinuxPath() + "/Log/" + name, bom);
  }

  TempProgramFolder folder_;
  std::mutex clockMutex_;
  SYSTEMTIME now_{};
  std::vector<CString> fatalTexts_;
  std::vector<int> fatalCodes_;
};

TEST_F(LogTest, LinesGoToTheDailyFilesInTheExactFormat) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  log.SetMaxLevel(5);
  log.Write(u"connect failed", 1);
  log.Write(u"fatal", 0);
  log.Write(u"careful", 2);
  log.Write(u"info", 3);
  log.Write(u"debug", 4);
  log.Write(u"trace 訊息", 5);
  log.AddLog(u"message", u'M');
  log.AddLog(u"lower e", u'e');
  log.AddLog(u"lower w", u'w');
  log.Shutdown();

  bool msgBom = false, errBom = false;
  const std::string msg = Read("20240131_msg.LOG", &msgBom);
  const std::string err = Read("20240131_err.LOG", &errBom);
  EXPECT_TRUE(msgBom);
  EXPECT_TRUE(errBom);
  const std::string stamp = "2024/01/31 09:05:07 042 = ";
  EXPECT_EQ(msg, stamp + "E = connect failed\r\n" + stamp + "F = fatal\r\n" + stamp +
                     "W = careful\r\n" + stamp + "I = info\r\n" + stamp + "D = debug\r\n" + stamp +
                     "T = trace 訊息\r\n" + stamp + "M = message\r\n" + stamp + "e = lower e\r\n" +
                     stamp + "w = lower w\r\n");
  EXPECT_EQ(err, stamp + "E = connect failed\r\n" + stamp + "F = fatal\r\n" + stamp +
                     "W = careful\r\n" + stamp + "e = lower e\r\n" + stamp + "w = lower w\r\n");
}

TEST_F(LogTest, LevelFilterAndInitialisation) {
  CLog_File log;
  log.Write(u"before init", 0);
  log.WriteChar(u"before init", u'E');
  EXPECT_EQ(log.QueuedCount(), 0u);
  EXPECT_EQ(log.GetMaxLevel(), 3);

  ASSERT_EQ(Init(log), 1);
  const struct {
    WORD maxLevel;
    WORD level;
    bool written;
  } cases[] = {
      {3, 3, true}, {3, 4, false}, {3, 5, false}, {5, 5, true},
      {0, 0, true}, {0, 1, false}, {3, 0xFFFF, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    log.SetMaxLevel(c.maxLevel);
    CString text;
    text.Format(u"case %d", n++);
    log.Write(text, c.level);
  }
  log.Shutdown();
  const std::string msg = Read("20240131_msg.LOG");
  n = 0;
  for (const auto& c : cases) {
    const std::string line = "= case " + std::to_string(n++) + "\r\n";
    EXPECT_EQ(msg.find(line) != std::string::npos, c.written) << line;
  }
}

TEST_F(LogTest, LinesFromManyThreadsAreAllWritten) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  constexpr int kThreads = 8, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) {
        CString text;
        text.Format(u"thread %d line %d", t, i);
        log.Write(text, 3);
      }
    });
  }
  for (auto& th : threads) th.join();
  log.Shutdown();

  std::istringstream lines(Read("20240131_msg.LOG"));
  std::set<std::string> seen;
  std::string line;
  const std::string prefix = "2024/01/31 09:05:07 042 = I = thread ";
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    EXPECT_EQ(line.back(), '\r') << line;
    seen.insert(line);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST_F(LogTest, MidnightStartsNewFilesAndReopeningAddsNoSecondMark) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  SetNow(Time(2024, 1, 31, 23, 59, 59, 999));
  log.Write(u"late", 3);
  ASSERT_TRUE(log.Flush());
  log.Write(u"late again", 3);  // the files stayed open while idle
  ASSERT_TRUE(log.Flush());
  SetNow(Time(2024, 2, 1, 0, 0, 0, 1));
  log.Write(u"early", 2);
  log.Shutdown();

  bool bom = false;
  EXPECT_EQ(Read("20240131_msg.LOG", &bom),
            "2024/01/31 23:59:59 999 = I = late\r\n2024/01/31 23:59:59 999 = I = late again\r\n");
  EXPECT_TRUE(bom);
  EXPECT_EQ(Read("20240201_msg.LOG", &bom), "2024/02/01 00:00:00 001 = W = early\r\n");
  EXPECT_TRUE(bom);
  EXPECT_EQ(Read("20240201_err.LOG", &bom), "2024/02/01 00:00:00 001 = W = early\r\n");
  EXPECT_TRUE(bom);
  // No second FF FE anywhere in the reopened file.
  const std::string raw = folder_.ReadFile("Log/20240131_msg.LOG");
  EXPECT_EQ(raw.find("\xFF\xFE", 2), std::string::npos);
}

// Descriptors of this process open on `path` (a Linux path).
std::vector<int> DescriptorsOn(const std::string& path) {
  std::vector<int> found;
  std::error_code ec;
  const auto wanted = std::filesystem::canonical(path, ec);
  if (ec) return found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(entry.path(), linkError);
    if (!linkError && target == wanted) found.push_back(std::stoi(entry.path().filename().string()));
  }
  return found;
}

// The day's files are opened once and stay open between lines, not opened
// and closed for each lone line; the next day's files replace them.
TEST_F(LogTest, TheDayFilesAreOpenedOncePerDay) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  const std::string dir = folder_.LinuxPath() + "/Log/";
  log.Write(u"first", 2);
  ASSERT_TRUE(log.Flush());
  const std::vector<int> msgFd = DescriptorsOn(dir + "20240131_msg.LOG");
  const std::vector<int> errFd = DescriptorsOn(dir + "20240131_err.LOG");
  ASSERT_EQ(msgFd.size(), 1u) << "the message file is open while the log is idle";
  ASSERT_EQ(errFd.size(), 1u) << "the error file is open while the log is idle";
  for (int i = 0; i < 3; ++i) {
    log.Write(u"lone line", 2);
    ASSERT_TRUE(log.Flush());
    EXPECT_EQ(DescriptorsOn(dir + "20240131_msg.LOG"), msgFd) << "reopened after line " << i;
    EXPECT_EQ(DescriptorsOn(dir + "20240131_err.LOG"), errFd) << "reopened after line " << i;
  }
  SetNow(Time(2024, 2, 1, 0, 0, 0, 0));
  log.Write(u"next day", 3);
  ASSERT_TRUE(log.Flush());
  EXPECT_TRUE(DescriptorsOn(dir + "20240131_msg.LOG").empty());
  EXPECT_TRUE(DescriptorsOn(dir + "20240131_err.LOG").empty());
  EXPECT_EQ(DescriptorsOn(dir + "20240201_msg.LOG").size(), 1u);
  EXPECT_EQ(DescriptorsOn(dir + "20240201_err.LOG").size(), 1u);
  log.Shutdown();
  EXPECT_TRUE(DescriptorsOn(dir + "20240201_msg.LOG").empty());
  EXPECT_EQ(Read("20240131_msg.LOG").size(), 4 * std::string("2024/01/31 09:05:07 042 = W = ").size() +
                                                 std::string("first\r\n").size() +
                                                 3 * std::string("lone line\r\n").size());
}

// A day file deleted, or replaced by another file renamed over it, while
// the log holds it open: the next line goes into the file that now has the
// name (made again, mark included, when deleted) instead of into one that
// is gone. The file is taken away after a few batches, when the writer no
// longer asks the files themselves but waits for the kernel to say their
// links changed.
TEST_F(LogTest, ADayFileTakenAwayIsFollowedByTheNextLine) {
  const std::string before = "2024/01/31 09:05:07 042 = W = before\r\n";
  const std::string after = "2024/01/31 09:05:07 042 = W = after\r\n";
  enum class Away { kDeleted, kReplaced };
  struct Case {
    const char* name;
    const char* file;   // taken away
    const char* other;  // left alone
    Away away;
  };
  const Case cases[] = {
      {"message file deleted", "20240131_msg.LOG", "20240131_err.LOG", Away::kDeleted},
      {"error file deleted", "20240131_err.LOG", "20240131_msg.LOG", Away::kDeleted},
      {"message file replaced", "20240131_msg.LOG", "20240131_err.LOG", Away::kReplaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_.LinuxPath() + "/Log");
    CLog_File log;
    ASSERT_EQ(Init(log), 1);
    for (int batch = 0; batch < 3; ++batch) {
      log.Write(u"before", 2);
      ASSERT_TRUE(log.Flush());
    }
    const std::string path = folder_.LinuxPath() + "/Log/" + c.file;
    std::string expected = after;
    if (c.away == Away::kDeleted) {
      std::filesystem::remove(path);
    } else {
      // A copy renamed over the file: the copy holds the lines so far.
      const std::string copy = path + ".copy";
      std::filesystem::copy_file(path, copy);
      std::filesystem::rename(copy, path);
      expected = before + before + before + after;
    }
    log.Write(u"after", 2);
    log.Shutdown();
    bool bom = false;
    EXPECT_EQ(Read(c.file, &bom), expected);
    EXPECT_TRUE(bom);
    EXPECT_EQ(Read(c.other), before + before + before + after);
  }
}

// Holds the log's writer inside its clock, where it is between taking the
// queue and writing it, so that a test can fill the queue behind it. The
// test's own thread (the log's UI thread) reads the clock freely.
class WriterHold {
 public:
  explicit WriterHold(std::function<SYSTEMTIME()> now) : now_(std::move(now)) {
    foundation::SetLogClock([this] {
      std::unique_lock lock(mutex_);
      if (std::this_thread::get_id() != tester_ && armed_) {
        armed_ = false;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
      }
      return now_();
    });
  }
  // The writer's next look at the clock waits for Release.
  void Arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  void UntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  // Holds the writer at a line of its own, written to that end.
  void HoldWith(CLog_File& log) {
    Arm();
    log.Write(u"hold", 3);
    UntilHeld();
  }
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }

 private:
  const std::thread::id tester_ = std::this_thread::get_id();
  std::function<SYSTEMTIME()> now_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool held_ = false;
};

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Writes `text` from the calling thread (the log's UI thread) until its
// lane is full and a line is dropped; answers the lines it took.
std::size_t FillUiLane(CLog_File& log, const char16_t* text) {
  const std::uint64_t dropped = log.DroppedCount();
  std::size_t taken = 0;
  // A lane holds fewer lines than it has units.
  for (std::size_t i = 0; i < CLog_File::kUiLaneUnits && log.DroppedCount() == dropped; ++i) {
    log.Write(text, 3);
    taken += log.DroppedCount() == dropped;
  }
  return taken;
}

// The UI thread outrunning a writer that cannot write (a disk that hangs,
// played by a writer held before it writes): its lines past its lane's
// room are dropped after a short wait, and each batch the writer then
// writes ends with one note of the lines dropped while the lane was full.
// Notes come once a batch, however many lines were dropped, and take no
// room (with a note per dropped line, eight threads at full speed queue
// half a million lines, 166 MiB).
TEST_F(LogTest, LinesTheUiThreadCannotQueueAreDroppedAndNotedOnceAQueue) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  WriterHold hold([this] { return Now(); });
  const std::size_t kDroppedInRound[] = {25, 1, 300};
  std::vector<std::size_t> takenInRound;
  std::uint64_t droppedSoFar = 0;
  for (std::size_t dropped : kDroppedInRound) {
    hold.HoldWith(log);
    const std::size_t taken = FillUiLane(log, u"queued");
    ASSERT_GT(taken, 1000u) << "the lane holds a burst";
    takenInRound.push_back(taken);
    for (std::size_t i = 1; i < dropped; ++i) log.Write(u"queued", 3);
    EXPECT_EQ(log.QueuedCount(), taken);
    droppedSoFar += dropped;
    EXPECT_EQ(log.DroppedCount(), droppedSoFar);
    EXPECT_EQ(log.UiDroppedCount(), droppedSoFar);
    hold.Release();
    ASSERT_TRUE(log.Flush());
  }
  log.Shutdown();

  const std::string stamp = "2024/01/31 09:05:07 042 = ";
  std::string expected, errors;
  for (std::size_t round = 0; round < std::size(kDroppedInRound); ++round) {
    expected += stamp + "I = hold\r\n";
    for (std::size_t i = 0; i < takenInRound[round]; ++i) expected += stamp + "I = queued\r\n";
    const std::string note =
        stamp + "E = log: " + std::to_string(kDroppedInRound[round]) + " lines dropped, the queue was full\r\n";
    expected += note;
    errors += note;
  }
  const std::string msg = Read("20240131_msg.LOG");
  EXPECT_EQ(CountOf(msg, "lines dropped"), std::size(kDroppedInRound));
  EXPECT_TRUE(msg == expected) << "each note follows the full lane it was dropped behind";
  EXPECT_EQ(Read("20240131_err.LOG"), errors);
}

// A shutdown that cannot wait long (a process that is to end at once)
// while another shutdown waits for a writer its disk holds: it gives up
// within its own bound instead of waiting for the other, and answers false.
TEST_F(LogTest, ABoundedShutdownBesideAnotherGivesUpWithinItsBound) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  WriterHold hold([this] { return Now(); });
  hold.HoldWith(log);
  std::atomic<pid_t> firstTid{0};
  std::atomic<bool> firstDone{false};
  std::thread first([&] {
    firstTid = testsupport::CurrentThreadId();
    log.Shutdown();
    firstDone = true;
  });
  while (firstTid == 0) std::this_thread::yield();
  // Waiting for the held writer, with the shutdown taken.
  EXPECT_EQ(testsupport::UntilThreadWaits(firstTid, firstDone), testsupport::ThreadWait::kLockWait);
  std::promise<bool> answer;
  std::future<bool> answered = answer.get_future();
  std::thread bounded([&] { answer.set_value(log.Shutdown(100)); });
  const bool inTime = answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  hold.Release();
  first.join();
  bounded.join();
  EXPECT_TRUE(inTime) << "a shutdown bounded to 100 ms was still waiting 10 s later";
  EXPECT_FALSE(answered.get());
}

// Another thread that finds the queue full waits for room as long as the
// writer is only late, and loses nothing: here the writer is held for a
// tenth of the stall bound, far longer than any short wait would last. The
// UI thread, meeting its own full lane meanwhile, gives its lines up
// within its bound instead of stalling the window, and is not held up by
// the full queue.
TEST_F(LogTest, AnotherThreadWaitsForRoomWhereTheUiThreadGivesUp) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  WriterHold hold([this] { return Now(); });
  hold.HoldWith(log);
  std::thread([&log] {
    for (std::size_t i = 0; i < CLog_File::kMaxQueuedLines; ++i) log.Write(u"queued", 3);
  }).join();
  ASSERT_EQ(log.DroppedCount(), 0u);
  const std::size_t inLane = FillUiLane(log, u"in the lane");
  ASSERT_GT(inLane, 0u);

  std::atomic<pid_t> workerTid{0};
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    workerTid = testsupport::CurrentThreadId();
    for (int i = 0; i < 3; ++i) log.Write(u"from a worker", 3);
    workerDone = true;
  });
  while (workerTid == 0) std::this_thread::yield();
  EXPECT_EQ(testsupport::UntilThreadWaits(workerTid, workerDone), testsupport::ThreadWait::kLockWait);

  // Dropped at once: the UI thread has given up on this full lane.
  log.Write(u"from the UI", 3);
  EXPECT_EQ(log.UiDroppedCount(), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(CLog_File::kWriterStallMs / 10));
  EXPECT_EQ(testsupport::WaitOfThread(workerTid), testsupport::ThreadWait::kLockWait);
  EXPECT_FALSE(workerDone);
  EXPECT_EQ(log.DroppedCount(), 2u);
  hold.Release();
  worker.join();
  log.Shutdown();

  const std::string msg = Read("20240131_msg.LOG");
  EXPECT_EQ(log.DroppedCount(), 2u);
  EXPECT_EQ(CountOf(msg, "= queued"), CLog_File::kMaxQueuedLines);
  EXPECT_EQ(CountOf(msg, "= in the lane"), inLane);
  EXPECT_EQ(CountOf(msg, "from the UI"), 0u);
  EXPECT_EQ(CountOf(msg, "= log: 2 lines dropped, the queue was full"), 1u);
  const std::string tail = "= I = from a worker\r\n";
  EXPECT_EQ(CountOf(msg, tail), 3u);
  EXPECT_EQ(msg.substr(msg.size() - tail.size()), tail) << "the worker's lines follow the full queue";
}

// The UI thread's lines go their own way to the writer, yet each lands
// after the lines other threads queued before it and before those queued
// after it, in both files.
TEST_F(LogTest, TheUiThreadsLinesKeepTheirPlaceAmongTheOthers) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  WriterHold hold([this] { return Now(); });
  hold.HoldWith(log);
  const auto fromAnother = [&log](std::vector<std::pair<const char16_t*, WORD>> lines) {
    std::thread([&] {
      for (const auto& [text, level] : lines) log.Write(text, level);
    }).join();
  };
  log.Write(u"u0", 1);
  fromAnother({{u"a1", 3}});
  log.Write(u"u1", 3);
  fromAnother({{u"a2", 3}, {u"a3", 2}});
  log.Write(u"u2", 1);
  log.Write(u"u3", 3);
  fromAnother({{u"a4", 0}});
  hold.Release();
  log.Shutdown();

  const std::string stamp = "2024/01/31 09:05:07 042 = ";
  const auto lines = [&](std::vector<std::string> items) {
    std::string text;
    for (const std::string& item : items) text += stamp + item + "\r\n";
    return text;
  };
  EXPECT_EQ(Read("20240131_msg.LOG"),
            lines({"I = hold", "E = u0", "I = a1", "I = u1", "I = a2", "W = a3", "E = u2", "I = u3", "F = a4"}));
  EXPECT_EQ(Read("20240131_err.LOG"), lines({"E = u0", "W = a3", "E = u2", "F = a4"}));
}

TEST_F(LogTest, ShutdownWritesEverythingQueuedAndIgnoresLaterLines) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  for (int i = 0; i < 1000; ++i) log.Write(u"queued", 3);
  log.Shutdown();
  log.Write(u"after stop", 3);
  log.AddLog(u"after stop", u'E');
  EXPECT_EQ(log.QueuedCount(), 0u);
  const std::string msg = Read("20240131_msg.LOG");
  std::size_t count = 0;
  for (std::size_t at = msg.find("queued"); at != std::string::npos; at = msg.find("queued", at + 1))
    ++count;
  EXPECT_EQ(count, 1000u);
  EXPECT_EQ(msg.find("after stop"), std::string::npos);
  log.Shutdown();  // twice is harmless
}

TEST_F(LogTest, ExistingFileOfTheDayIsAppendedWithoutMark) {
  const std::string previous = std::string("\xFF\xFE", 2) + std::string("o\0l\0d\0\r\0\n\0", 10);
  folder_.WriteFile("Log/20240131_msg.LOG", previous);
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  log.Write(u"new", 3);
  log.Shutdown();
  EXPECT_EQ(Read("20240131_msg.LOG"), "old\r\n2024/01/31 09:05:07 042 = I = new\r\n");
}

TEST_F(LogTest, FatalStartFailuresReportExit899) {
  {
    CLog_File log;
    EXPECT_EQ(log.Init(nullptr, LogFolder()), 0);
    EXPECT_FALSE(log.IsInitialised());
  }
  {
    // The log folder's parent is a plain file: the folder cannot be made.
    folder_.WriteFile("blocker", "x");
    CLog_File log;
    const std::u16string bad = folder_.WindowsPath() + u"\\blocker\\Log";
    EXPECT_EQ(log.Init(folder_.WindowsPath().c_str(), bad.c_str()), 0);
  }
  ASSERT_EQ(fatalTexts_.size(), 2u);
  EXPECT_EQ(fatalTexts_[0], CString(u"Log_init Err"));
  EXPECT_EQ(fatalCodes_[0], 899);
  EXPECT_EQ(fatalCodes_[1], 899);
}

TEST_F(LogTest, UnopenableLogFileIsFatalAndTheQueueStaysBounded) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  // A folder where the day's file should be: it cannot be opened.
  folder_.WriteFile("Log/20240131_msg.LOG/inside", "x");
  log.Write(u"first", 3);
  ASSERT_TRUE(log.Flush());
  ASSERT_EQ(fatalTexts_.size(), 1u);
  EXPECT_EQ(fatalCodes_[0], 899);
  EXPECT_NE(fatalTexts_[0].Find(u"無法開檔案 "), -1);
  for (std::size_t i = 0; i < CLog_File::kMaxQueuedLines + 50; ++i) log.Write(u"more", 3);
  EXPECT_LE(log.QueuedCount(), CLog_File::kMaxQueuedLines);
  log.Shutdown();
}

TEST_F(LogTest, WriterThatCannotStartLeavesOneLineAndABoundedQueue) {
  CLog_File log;
  foundation::FailNextLogWriterStartForTests();
  ASSERT_EQ(Init(log), 1);
  EXPECT_TRUE(log.IsInitialised());
  EXPECT_EQ(log.QueuedCount(), 1u);  // the CreateThread line
  std::thread([&log] {
    for (std::size_t i = 0; i < CLog_File::kMaxQueuedLines + 50; ++i) log.Write(u"more", 3);
  }).join();
  EXPECT_EQ(log.QueuedCount(), 1 + CLog_File::kMaxQueuedLines);
  const std::size_t inLane = FillUiLane(log, u"more");
  EXPECT_EQ(log.QueuedCount(), 1 + CLog_File::kMaxQueuedLines + inLane);
  // Shutdown still writes what waited.
  log.Shutdown();
  const std::string err = Read("20240131_err.LOG");
  EXPECT_NE(err.find("= E =  CreateThread:LOG_Q_threadProc失敗!,Err=["), std::string::npos);
}

// A second Init while the first is on its way to start the writer waits for
// it and then finds the log initialised: one writer, both calls 1. (A
// second writer started there would abort the process when the first call
// assigned over its running std::thread.)
TEST_F(LogTest, InitFromTwoThreadsStartsOneWriter) {
  CLog_File log;
  std::atomic<pid_t> secondTid{0};
  std::atomic<bool> secondDone{false};
  std::atomic<int> secondResult{-1};
  testsupport::ThreadWait secondWait = testsupport::ThreadWait::kOther;
  std::thread second;
  std::once_flag once;
  foundation::SetLogInitHookForTests([&] {
    std::call_once(once, [&] {
      second = std::thread([&] {
        secondTid = testsupport::CurrentThreadId();
        secondResult = Init(log);
        secondDone = true;
      });
      while (secondTid == 0) std::this_thread::yield();
      secondWait = testsupport::UntilThreadWaits(secondTid, secondDone);
    });
  });
  ASSERT_EQ(Init(log), 1);
  second.join();
  foundation::SetLogInitHookForTests(nullptr);
  EXPECT_EQ(secondWait, testsupport::ThreadWait::kLockWait);
  EXPECT_EQ(secondResult, 1);
  EXPECT_TRUE(log.IsInitialised());

  log.Write(u"after both", 3);
  EXPECT_TRUE(log.Flush());
  log.Shutdown();
  const std::string msg = Read("20240131_msg.LOG");
  EXPECT_NE(msg.find("= I = after both"), std::string::npos);
}

std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// A full disk, played by a file size limit: the line it cuts (here in the
// middle of a character) is ended, and once the disk takes lines again a
// note of the bytes lost comes before the next line. The files are
// owner-only.
TEST_F(LogTest, ALineTheDiskCutsIsEndedAndTheLossNoted) {
  CLog_File log;
  ASSERT_EQ(Init(log), 1);
  const std::u16string stamp = u"2024/01/31 09:05:07 042 = I = ";
  const std::u16string first = stamp + u"first\r\n";
  const std::u16string cut = stamp + u"second line, 中文 cut by the disk\r\n";
  const std::u16string lost = stamp + u"third line, lost whole\r\n";
  const std::u16string after = stamp + u"fourth\r\n";
  log.AddLog(u"first", u'I');
  ASSERT_TRUE(log.Flush());
  const std::string path = folder_.LinuxPath() + "/Log/20240131_msg.LOG";
  const std::size_t cutAt = 2 * (stamp.size() + 13) + 1;  // "中" cut after its low byte
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = std::filesystem::file_size(path) + cutAt;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  log.AddLog(u"second line, 中文 cut by the disk", u'I');
  const bool flushedCut = log.Flush();
  log.AddLog(u"third line, lost whole", u'I');
  const bool flushedLost = log.Flush();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(flushedCut);
  ASSERT_TRUE(flushedLost);
  log.AddLog(u"fourth", u'I');
  log.Shutdown();

  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t lostBytes = (Utf16Le(cut).size() - 4 - cutAt) + Utf16Le(lost).size();
  const std::u16string note = u"2024/01/31 09:05:07 042 = E = log: " +
                              platform::Utf8ToUtf16(std::to_string(lostBytes)) +
                              u" bytes lost, the disk refused them\r\n";
  const std::string expected = std::string("\xFF\xFE", 2) + Utf16Le(first) + Utf16Le(cut).substr(0, cutAt) +
                               std::string(1, '\0') + Utf16Le(u"\r\n") + Utf16Le(note) + Utf16Le(after);
  EXPECT_EQ(bytes, expected);
  for (const char* name : {"20240131_msg.LOG", "20240131_err.LOG"})
    EXPECT_EQ(std::filesystem::status(folder_.LinuxPath() + "/Log/" + name).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << name;
}

// A day file that an earlier run left with its last line cut (the disk was
// full as it ended): the next line starts on a line of its own, after a
// note of the loss when text of the cut line is missing. A file the disk
// left without (all of) its mark gets it.
TEST_F(LogTest, ALineCutBeforeTheFileWasOpenedIsEndedAndTheLossNoted) {
  const std::string bom("\xFF\xFE", 2);
  const std::string old = Utf16Le(u"2024/01/31 09:00:00 000 = I = old");
  const std::string end = Utf16Le(u"\r\n");
  const std::string note =
      Utf16Le(u"2024/01/31 09:05:07 042 = E = log: the line above was cut short before the file was opened; "
              u"its end is lost\r\n");
  const std::string line = Utf16Le(u"2024/01/31 09:05:07 042 = I = new\r\n");
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } rows[] = {
      {"whole line", bom + old + end, bom + old + end + line},
      {"cut in its text", bom + old.substr(0, 20), bom + old.substr(0, 20) + end + note + line},
      {"cut in a character", bom + old.substr(0, 21),
       bom + old.substr(0, 21) + std::string(1, '\0') + end + note + line},
      {"only LF missing", bom + old + end.substr(0, 2), bom + old + end + line},
      {"half of LF missing", bom + old + end.substr(0, 3), bom + old + end + line},
      {"empty", "", bom + line},
      {"half a mark", bom.substr(0, 1), bom + line},
      {"only the mark", bom, bom + line},
  };
  const std::string path = folder_.LinuxPath() + "/Log/20240131_msg.LOG";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    folder_.WriteFile("Log/20240131_msg.LOG", row.before);
    {
      CLog_File log;
      ASSERT_EQ(Init(log), 1);
      log.Write(u"new", 3);
      log.Shutdown();
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), row.after);
  }
}

// The process log of a second process that ends normally right after its
// lines, with a writer slower than the exit: every line is in the file, also
// one that a thread writes as the exit stops it.
TEST(LogAtExit, EveryLineQueuedIsInTheFileWhenTheProcessEnds) {
  const struct {
    const char* way;
    int lines;
  } rows[] = {{"return", 1}, {"return", 200}, {"exit", 200}, {"thread", 20}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.way) + " after " + std::to_string(row.lines) + " lines");
    std::string folder = (std::filesystem::temp_directory_path() / "log_exit_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    pid_t pid = -1;
    int out = -1;
    ASSERT_TRUE(platform::testing::SpawnWithPipedOutput(
        "foundation_child_log_exit", {folder, std::to_string(row.lines), row.way}, pid, out));
    char buf[256];
    while (::read(out, buf, sizeof buf) > 0) {
    }
    ::close(out);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string text = ReadUtf16File(folder + "/Log/20240305_msg.LOG");
    int missing = 0;
    for (int i = 1; i <= row.lines; ++i) {
      const std::string line = "= I = line " + std::to_string(i) + " of " + std::to_string(row.lines) + "\r\n";
      if (text.find(line) == std::string::npos) ++missing;
    }
    EXPECT_EQ(missing, 0);
    if (std::string(row.way) == "thread") {
      EXPECT_NE(text.find("= I = the thread's line on its way out\r\n"), std::string::npos);
    }
    std::filesystem::remove_all(folder);
  }
}

// The process log of a second process whose writer a disk holds for good:
// a shutdown bounded for a process that is to end at once gives up within
// its bound and answers false, instead of waiting for the writer.
TEST(LogAtExit, ABoundedShutdownGivesUpOnAWriterItsDiskHolds) {
  std::string folder = (std::filesystem::temp_directory_path() / "log_held_XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  pid_t pid = -1;
  int out = -1;
  ASSERT_TRUE(platform::testing::SpawnWithPipedOutput("foundation_child_log_exit", {folder, "1", "held"}, pid, out));
  std::string said;
  // Its bound is a tenth of a second; the rest is for a loaded machine.
  const bool answered = platform::testing::ReadChildUntil(out, said, "shutdown 0", std::chrono::seconds(30));
  int status = 0;
  const bool ended = platform::testing::WaitForChild(pid, status, std::chrono::seconds(10));
  ::close(out);
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(answered) << "no bounded shutdown gave up within 30 s; the child said: " << said;
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
