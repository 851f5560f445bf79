// The application log on a clock that runs fast across a midnight that the
// system's own clock has not reached: the clock starts at 23:59:00 of the
// machine's date today and runs at 20, so the program's day changes three
// real seconds later (time enough for a loaded machine to start the test
// and write the first line) while the system's calendar stays within the
// same day. The log keeps the program's days: a line after the program's
// midnight goes into the new day's files.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "foundation/app_log.h"
#include "platform/base/systime.h"
#include "platform/base/threads.h"
#include "platform/testing/scheduled_clock.h"
#include "tests/foundation/support/test_folder.h"

namespace {

using testsupport::ReadUtf16File;
using testsupport::TempProgramFolder;

std::string DayName(const SYSTEMTIME& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
  return text;
}

TEST(FastClockLog, ALineAfterTheProgramsMidnightGoesIntoTheNewDaysFiles) {
  TempProgramFolder folder;
  CLog_File log;
  ASSERT_EQ(log.Init(folder.WindowsPath().c_str(), (folder.WindowsPath() + u"\\Log").c_str()), 1);
  SYSTEMTIME before{};
  GetLocalTime(&before);
  ASSERT_EQ(before.wHour, 23) << "the clock is not the schedule's";
  log.AddLog(u"before midnight", u'E');
  ASSERT_TRUE(log.Flush());

  SYSTEMTIME after = before;
  for (int waits = 0; waits < 100 && after.wDay == before.wDay; ++waits) {
    Sleep(1000);  // a twentieth of it in real time
    GetLocalTime(&after);
  }
  ASSERT_NE(after.wDay, before.wDay);
  log.AddLog(u"after midnight", u'E');
  ASSERT_TRUE(log.Shutdown());

  for (const char* kind : {"msg", "err"}) {
    const std::string old = ReadUtf16File(folder.LinuxPath() + "/Log/" + DayName(before) + "_" + kind + ".LOG");
    const std::string fresh = ReadUtf16File(folder.LinuxPath() + "/Log/" + DayName(after) + "_" + kind + ".LOG");
    EXPECT_NE(old.find("before midnight"), std::string::npos) << kind;
    EXPECT_EQ(old.find("after midnight"), std::string::npos) << kind << ": " << old;
    EXPECT_NE(fresh.find("after midnight"), std::string::npos) << kind << ": " << fresh;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The machine's date today, at 23:59:00 (read before the clock is in
  // force, and again, the same, after the program starts again on it).
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  static char schedule[64];
  std::snprintf(schedule, sizeof schedule, "start=%04d-%02d-%02dT23:59:00 rate=20", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday);
  platform::testing::RunOnClock(argv, schedule);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
