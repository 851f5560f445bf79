/*
 * Exercises DuiLogFile in two ways: called directly under a fixed clock, and set up from a skin's
 * resource.xml. The writer is one object for the whole process, so the first fixture names a file
 * and a level before each test and closes it afterwards. Most tests drive WriteFormat, then read
 * the log folder back and compare names and lines. The second fixture starts the runtime with
 * given entries, copies the writer's settings while it runs, and checks them once it has ended.
 * Rotation tests depend on the clock, because backup names carry its time down to the second.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dui/core/dui_log.h"
#include "dui/core/dui_system.h"
#include "platform/base/threads.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

// Atomic because FixedClock may be asked for the time on whichever thread is logging, while a test
// thread sets the value.
std::atomic<int> g_second{9};

// Only the second varies. With g_second at 9 the log shows 2024-05-06 07:08:09, and the fields not
// set here stay zero.
void FixedClock(SYSTEMTIME* time) {
  *time = SYSTEMTIME{};
  time->wYear = 2024;
  time->wMonth = 5;
  time->wDay = 6;
  time->wHour = 7;
  time->wMinute = 8;
  time->wSecond = static_cast<WORD>(g_second.load());
}

// Splits at line feeds. A final line feed adds no empty entry, so "a\nb\n" gives two lines, while
// an empty line in the middle is kept and would upset the counts the tests check.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The writer outlives each test, so everything a test relies on is set again here.
class DuiLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rotation test leaves the second at 14, so it has to be put back.
    g_second = 9;
    DuiLogFile::SetClockForTests(FixedClock);
    // The folder is made before the writer is given a path inside it.
    folder_.MakeFolder("Log");
    log_.SetFile(Path(u"Log\\dui.log"));
    // Level 0 lets even level 1 messages through.
    log_.SetLevel(0);
  }
  void TearDown() override {
    // Closed here, before folder_ is destroyed with the fixture, so the writer no longer logs into
    // that folder.
    log_.Close();
    DuiLogFile::SetClockForTests(nullptr);
  }
  CString Path(const char16_t* relative) const {
    // No separator is added between the two parts, so the folder's path has to end with one.
    return CString(folder_.WindowsPath()) + relative;
  }

  duitest::ProgramFolder folder_;
  DuiLogFile& log_ = DuiLogFile::Instance();
};

TEST_F(DuiLogTest, LinesCarryLevelWordTimeAndThread) {
  struct Case {
    int level;
    // Levels 2, 4 and 8 have words of their own. 1, 3 and 16 all come out as DEBUG, so a level is
    // matched as a whole and not bit by bit.
    const char* word;
  } cases[] = {{1, "DEBUG"}, {2, "INFO"}, {3, "DEBUG"}, {4, "ERROR"}, {8, "CRITICAL"}, {16, "DEBUG"}};
  for (const auto& c : cases) log_.WriteFormat(c.level, u"level %d: %s", c.level, u"文字");
  const auto lines = Lines(folder_.Read("Log/dui.log"));
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // For level 4 this builds "ERROR 2024-05-06 07:08:09[id] : level 4: 文字". The message goes in
    // as UTF-16 and must come back as the bytes of the narrow literal.
    std::ostringstream expected;
    expected << cases[i].word << " 2024-05-06 07:08:09[" << GetCurrentThreadId() << "] : level "
             << cases[i].level << ": 文字";
    EXPECT_EQ(lines[i], expected.str());
  }
}

TEST_F(DuiLogTest, MinimumLevelFiltersAndLongMessagesAreCut) {
  log_.SetLevel(4);
  log_.WriteFormat(1, u"debug");
  log_.WriteFormat(2, u"info");
  log_.WriteFormat(3, u"three");
  log_.WriteFormat(4, u"%s", std::u16string(600, u'x'));
  log_.WriteFormat(8, u"ends in a line feed\n");
  const auto lines = Lines(folder_.Read("Log/dui.log"));
  // The minimum is inclusive: with level 4 set, messages of level 1, 2 and 3 are dropped, and
  // those of 4 and 8 are written.
  ASSERT_EQ(lines.size(), 2u);
  // The cut applies to the message alone. The prefix up to " : " is removed first, and exactly
  // kMaxMessage of the 600 characters must remain.
  EXPECT_EQ(lines[0].substr(lines[0].find(" : ") + 3), std::string(DuiLogFile::kMaxMessage, 'x'));
  EXPECT_NE(lines[1].find("CRITICAL"), std::string::npos);
  const std::string text = folder_.Read("Log/dui.log");
  EXPECT_EQ(text.substr(text.size() - 2), "d\n");  // one line break, not two
}

TEST_F(DuiLogTest, NothingIsWrittenWhileClosedOrWithoutAFolder) {
  log_.Close();
  log_.WriteFormat(8, u"dropped");
  EXPECT_FALSE(log_.IsEnabled());
  log_.SetFile(u"bare.log");  // no folder: stays off
  EXPECT_FALSE(log_.IsEnabled());
  log_.WriteFormat(8, u"dropped");
  // SetUp named this file, but nothing was written to it while the writer was on, so naming a file
  // does not create it.
  EXPECT_FALSE(folder_.Exists("Log/dui.log"));
  EXPECT_EQ(log_.GetLevel(), DuiLogFile::kDefaultLevel);
  EXPECT_EQ(log_.GetMaxSize(), DuiLogFile::kDefaultMaxSize);
  EXPECT_EQ(log_.GetBackupCount(), DuiLogFile::kDefaultBackups);
}

TEST_F(DuiLogTest, RotationKeepsTheNewestBackups) {
  // The time stamp alone is longer than 10 bytes, so one line is enough to fill the file.
  log_.SetMaxSize(10);
  log_.SetBackupCount(2);
  for (int i = 0; i < 5; ++i) {
    g_second = 10 + i;
    log_.WriteFormat(4, u"line %d", i);
  }
  // Every write after the first found a full file and moved it away, named
  // by the time of the move.
  EXPECT_EQ(folder_.List("Log"),
            (std::vector<std::string>{"dui.log", "dui.logbak.2024-05-06-07-08-13.log",
                                      "dui.logbak.2024-05-06-07-08-14.log"}));
  EXPECT_NE(folder_.Read("Log/dui.log").find("line 4"), std::string::npos);
  EXPECT_NE(folder_.Read("Log/dui.logbak.2024-05-06-07-08-14.log").find("line 3"),
            std::string::npos);
}

TEST_F(DuiLogTest, RotationsWithinOneSecondLoseNoLine) {
  log_.SetMaxSize(10);
  // Four writes make three backups, fewer than the five allowed, so no line can be lost to the
  // purge.
  log_.SetBackupCount(5);
  // The clock stands still at second 9, so all three backups want the same name. The later ones
  // get ~01 and ~02 instead of replacing the first.
  for (int i = 0; i < 4; ++i) log_.WriteFormat(4, u"line %d", i);
  const auto names = folder_.List("Log");
  EXPECT_EQ(names, (std::vector<std::string>{"dui.log", "dui.logbak.2024-05-06-07-08-09.log",
                                             "dui.logbak.2024-05-06-07-08-09~01.log",
                                             "dui.logbak.2024-05-06-07-08-09~02.log"}));
  std::string all;
  for (const auto& name : names) all += folder_.Read("Log/" + name);
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(all.find("line " + std::to_string(i)), std::string::npos) << i;
  EXPECT_NE(folder_.Read("Log/dui.log").find("line 3"), std::string::npos);
}

TEST_F(DuiLogTest, PurgeOnlyTouchesMatchingFiles) {
  folder_.Write("Log/dui.logbak.a.log", "1");
  folder_.Write("Log/dui.logbak.b.log", "2");
  folder_.Write("Log/other.log", "3");
  // This makes a folder whose own name matches the pattern. It has to survive, as only files are
  // purged.
  folder_.Write("Log/dui.logbak.dir/x", "4");
  // Keeping 0 backups removes every file that matches.
  EXPECT_TRUE(log_.PurgeBackups(Path(u"Log\\"), u"dui.logbak.*", 0));
  EXPECT_EQ(folder_.List("Log"), (std::vector<std::string>{"dui.logbak.dir", "other.log"}));
  EXPECT_FALSE(log_.PurgeBackups(Path(u"Missing\\"), u"dui.logbak.*", 0));
}

TEST_F(DuiLogTest, AMovedLogMakesItsBackupsWhereItNowIs) {
  log_.SetMaxSize(5);
  log_.WriteFormat(4, u"first");
  folder_.MakeFolder("Other");
  log_.SetFile(Path(u"Other\\fw.log"));
  // The size limit still holds after the change of file: "second" fills fw.log, and "third" moves
  // it away.
  log_.WriteFormat(4, u"second");
  log_.WriteFormat(4, u"third");
  EXPECT_EQ(folder_.List("Other"),
            (std::vector<std::string>{"fw.log", "fw.logbak.2024-05-06-07-08-09.log"}));
  // The old log keeps its one line and is not rotated, although it was already over the limit.
  EXPECT_EQ(folder_.List("Log"), (std::vector<std::string>{"dui.log"}));
}

TEST_F(DuiLogTest, ManyThreadsLogWhileTheWriterRotatesAndCloses) {
  log_.SetMaxSize(4096);
  // With 900 lines of well over 30 bytes each, a 4096 byte limit rotates several times. The high
  // backup count keeps every file, so each line can be looked for afterwards.
  log_.SetBackupCount(1000);
  constexpr int kThreads = 6;
  constexpr int kLines = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Each text is unique, and its full stop marks the end, so a torn or repeated line shows up
      // below.
      for (int i = 0; i < kLines; ++i) DuiLogFile::Instance().WriteFormat(4, u"t%d-%d.", t, i);
    });
  for (auto& thread : threads) thread.join();
  std::set<std::string> seen;
  for (const auto& name : folder_.List("Log"))
    for (const auto& line : Lines(folder_.Read("Log/" + name))) {
      ASSERT_EQ(line.back(), '.') << line;  // no torn line
      // The prefix is stripped because only the text after it identifies the line. The insert
      // fails if the same text was seen before.
      EXPECT_TRUE(seen.insert(line.substr(line.find(" : ") + 3)).second) << line;
    }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));

  // Closing while others log: the writer object stays valid.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) DuiLogFile::Instance().WriteFormat(4, u"late");
  });
  // This part has no expectation on the content. It passes if closing and reopening under a busy
  // writer neither crashes nor hangs.
  for (int i = 0; i < 50; ++i) {
    log_.Close();
    log_.SetFile(Path(u"Log\\dui.log"));
  }
  // Set before the join, or the writer's loop would never end.
  stop = true;
  writer.join();
}

// The configuration a skin gives the writer.
class DuiLogConfigTest : public ::testing::Test {
 protected:
  void TearDown() override { DuiLogFile::Instance().Close(); }
  void Load(const std::string& entries) {
    folder_.MakeFolder("Log");
    folder_.Write("xml/resource.xml", duitest::ResourceXml(entries));
    // The runtime lives until the end of this function, so the settings are copied while it is up.
    // A closing banner is in the log only after Load has returned.
    duitest::ScopedDui dui(u"");
    path_ = DuiLogFile::Instance().GetPath();
    enabled_ = DuiLogFile::Instance().IsEnabled();
    level_ = DuiLogFile::Instance().GetLevel();
    size_ = DuiLogFile::Instance().GetMaxSize();
    keep_ = DuiLogFile::Instance().GetBackupCount();
  }
  duitest::ProgramFolder folder_;
  CString path_;
  bool enabled_ = false;
  // No case expects -1, so a setting that was not read cannot pass by chance.
  int level_ = -1;
  ULONGLONG size_ = 0;
  int keep_ = -1;
};

TEST_F(DuiLogConfigTest, SkinSettingsAndTheirDefaults) {
  struct Case {
    const char* what;
    // Raw strings keep the backslash of Log\fw.log, which would otherwise start an escape.
    std::string entries;
    int level;
    // In bytes, while the entry counts in units of 1024: 64 gives 65536.
    ULONGLONG size;
    // Zero is a valid count and means no backups, whereas -2 falls back to 5. A size of zero falls
    // back to the default instead.
    int keep;
  } cases[] = {
      {"all given",
       R"(<res type="cfg" name="logfile" value="Log\fw.log"/><res type="cfg" name="loglevel" value="2"/>
          <res type="cfg" name="logFileSize" value="64"/><res type="cfg" name="logFileNumber" value="3"/>)",
       2, 64 * 1024, 3},
      {"only the file", R"(<res type="cfg" name="logfile" value="Log\fw.log"/>)", 0, 1048576, 5},
      {"zero size and no number",
       R"(<res type="cfg" name="logfile" value="Log\fw.log"/><res type="cfg" name="logFileSize" value="0"/>)",
       0, 1048576, 5},
      {"no backups wanted",
       R"(<res type="cfg" name="logfile" value="Log\fw.log"/><res type="cfg" name="logFileNumber" value="0"/>)",
       0, 1048576, 0},
      {"not numbers",
       R"(<res type="cfg" name="logfile" value="Log\fw.log"/><res type="cfg" name="logFileSize" value="big"/>
          <res type="cfg" name="logFileNumber" value="-2"/>)",
       0, 1048576, 5},
  };
  for (const auto& c : cases) {
    Load(c.entries);
    EXPECT_TRUE(enabled_) << c.what;
    EXPECT_EQ(path_, CString(folder_.WindowsPath()) + u"Log\\fw.log") << c.what;
    EXPECT_EQ(level_, c.level) << c.what;
    EXPECT_EQ(size_, c.size) << c.what;
    EXPECT_EQ(keep_, c.keep) << c.what;
  }
  // The banners reach a log of level 1 or less.
  const auto lines = Lines(folder_.Read("Log/fw.log"));
  // At least three, not exactly three, because several cases load the same file at level 0.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find("------------------- Start-------------------"), std::string::npos);
  EXPECT_NE(lines[1].find("DPI: dpiAwareType=0, dpix=96, dpiy=96"), std::string::npos);
  EXPECT_NE(lines[2].find("------------------End-------------------"), std::string::npos);
}

TEST_F(DuiLogConfigTest, ABareFileNameLogsIntoTheProgramFolder) {
  Load(R"(<res type="cfg" name="logfile" value="fw.log"/>
          <res type="str" name="APP_NAME" value="TQ"/><res type="str" name="APP_VER" value="1.2"/>)");
  EXPECT_TRUE(enabled_);
  // Unlike a bare name passed straight to SetFile, one from the skin is placed in the program
  // folder.
  EXPECT_EQ(path_, CString(folder_.WindowsPath()) + u"fw.log");
  EXPECT_NE(folder_.Read("fw.log").find("------------------TQ-1.2 Start-------------------"),
            std::string::npos);
}

TEST_F(DuiLogConfigTest, ALogOutsideTheProgramFolderIsRefused) {
  // The second value first goes down into Log and then climbs two levels, so it ends up outside
  // although it starts inside. The others climb at once or start at a root or a drive.
  for (const char* value : {R"(..\outside.log)", R"(Log\..\..\outside.log)", R"(\tmp\outside.log)",
                            R"(C:\outside.log)", "/tmp/outside.log"}) {
    Load(std::string(R"(<res type="cfg" name="logfile" value=")") + value + R"("/>)");
    EXPECT_FALSE(enabled_) << value;
    EXPECT_TRUE(path_.IsEmpty()) << value;
  }
}

}  // namespace
