// Starts on either side of midnight, on the program's clock (no time
// source of the tests): it begins at 23:59:30 in Taipei and runs at 20, so
// that midnight comes a second and a half of real time later. Taipei's
// midnight is not UTC's, so a day taken in the wrong zone shows. The
// once-a-day announcement is taken at the first start of each day and
// passed over at the next one; the update window that closes the rest of
// the day (up to 23:59) opens again at the first start after midnight.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "api/content_stages.h"
#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "platform/base/systime.h"
#include "platform/base/utf.h"
#include "platform/testing/scheduled_clock.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/api/support/request_test_support.h"

namespace {

constexpr const char* kZone = "Asia/Taipei";
constexpr const char* kClock = "start=2025-06-02T23:59:30 rate=20";
constexpr const char* kDayBefore = "2025-06-02";
constexpr const char* kDayAfter = "2025-06-03";

// One announcement of the day (p "1") and one of every start (p "0").
constexpr const char* kAnnouncements =
    "{\"code\":\"00000\",\"list\":["
    "{\"id\":\"21\",\"t\":\"day\",\"p\":\"1\",\"k\":\"\",\"c\":\"1\",\"sdt\":\"2025-06-01 08:00:00\"},"
    "{\"id\":\"30\",\"t\":\"every\",\"p\":\"0\",\"k\":\"\",\"c\":\"1\",\"sdt\":\"2025-05-30 08:00:00\"}]}";

std::string Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

std::vector<std::string> TakenIds() {
  std::vector<std::string> ids;
  for (const auto& item : apitest::Record().announcementList) ids.push_back(platform::Utf16ToUtf8(item.id.View()));
  return ids;
}

TEST(FastClockFirstStart, TheDaysAnnouncementAndTheUpdateWindowComeBackAfterMidnight) {
  apitest::RequestScene scene;
  api::SetLocalTimeSourceForTests(nullptr);
  peers::PlatformPeer peer(apitest::RequestScene::PeerOptions());
  peer.On(228, 1, {peers::PeerAction::Reply(kAnnouncements)});
  scene.Folder().Write("USER/UPDATE/User_Instructions.ini", "");
  // No update from 08:30 to the end of the day.
  scene.Folder().Write("SYS/SET/SystemSetting.ini", "[UPDATE]\r\nUpdateBefore=510\r\nUpdateAfter=1439\r\n");
  ASSERT_TRUE(scene.ConnectVrf(peer));

  struct Start {
    const char* day;
    std::vector<std::string> taken;
    bool updates;
  } starts[] = {
      {kDayBefore, {"21", "30"}, false},  // the day's first start
      {kDayBefore, {"30"}, false},
      {kDayAfter, {"21", "30"}, true},  // the first start after midnight
      {kDayAfter, {"30"}, true},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(std::string(start.day) + " " + (start.taken.size() == 2 ? "first start" : "second start"));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Today() < start.day && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Today(), start.day) << "the test's set-up: the program's clock is not at the day of this start";
    apitest::Record().announcementList.clear();
    CString code, errorText;
    EXPECT_EQ(TCPGetAnnouncement2(code, errorText), kStageDone);
    EXPECT_EQ(TakenIds(), start.taken);
    EXPECT_EQ(CanUpdateNow(), start.updates);
    ASSERT_EQ(Today(), start.day) << "the test's set-up: the start ran past midnight";
  }
  CString date;
  ReadAnnouncementNote(date, u"LoginDate");
  EXPECT_EQ(platform::Utf16ToUtf8(date.View()), kDayAfter);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("TZ", kZone, 1);
  ::tzset();
  platform::testing::RunOnClock(argv, kClock);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
