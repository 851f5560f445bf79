// The usage record against the member-centre connection of the platform
// peer (and the HTTP peer when the "http" switch is on), with an injected
// local time: when periods open, report and close, what waits in
// UpdateNote.ini, and the retry timer; that only a run that signed in ends
// a period, and that a run's sudden end never writes beside a report.
#include "app/session/usage_record.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "api/local_environment.h"
#include "api/usage_time.h"
#include "app/session/usage_testing.h"
#include "platform/base/utf.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/api/support/request_test_support.h"

namespace {

SYSTEMTIME g_now{};
SYSTEMTIME Clock() { return g_now; }
void At(int hour, int minute, int second = 0) {
  g_now = SYSTEMTIME{};
  g_now.wYear = 2024;
  g_now.wMonth = 3;
  g_now.wDay = 5;
  g_now.wHour = static_cast<WORD>(hour);
  g_now.wMinute = static_cast<WORD>(minute);
  g_now.wSecond = static_cast<WORD>(second);
}

std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.View()); }

class UsageRecordTest : public ::testing::Test {
 protected:
  UsageRecordTest() : peer_(apitest::RequestScene::PeerOptions()) {
    apptesting::SetUsageClock(&Clock);
    // The cases below are of a run that signed in, unless they say.
    apptesting::StartUsageRun(true);
    peer_.Respond(127, 2, [this](const peers::PeerRecord&) {
      {
        // A held answer waits for Release (a deadline keeps a failed test
        // from waiting for ever).
        std::unique_lock lock(holdMutex_);
        holding_ = hold_;
        holdChanged_.notify_all();
        holdChanged_.wait_for(lock, std::chrono::seconds(30), [this] { return !hold_; });
        holding_ = false;
      }
      return peers::PeerAction::Reply(accept_ ? R"({"code":"00000"})" : R"({"code":"99999"})");
    });
    apitest::Record().memberId = u"M1";
    apitest::Record().platformToken = u"TK";
    connected_ = scene_.ConnectKesto(peer_);
  }
  ~UsageRecordTest() override {
    Release();
    KillUsageTimers();
    apptesting::SetUsageClock(nullptr);
    apptesting::StartUsageRun(false);
  }
  // The peer's next answers wait until Release; true once one waits.
  void Hold() {
    std::lock_guard lock(holdMutex_);
    hold_ = true;
  }
  bool UntilHolding() {
    std::unique_lock lock(holdMutex_);
    return holdChanged_.wait_for(lock, std::chrono::seconds(30), [this] { return holding_; });
  }
  void Release() {
    std::lock_guard lock(holdMutex_);
    hold_ = false;
    holdChanged_.notify_all();
  }
  void Note(const char16_t* key, const CString& value) { WriteUseTimeNote(value, key); }
  CString Note(const char16_t* key) { return ReadUseTimeNote(key); }
  std::vector<std::string> Sent() {
    std::vector<std::string> bodies;
    for (const peers::PeerRecord& record : peer_.Requests(127)) bodies.push_back(record.body);
    return bodies;
  }

  apitest::RequestScene scene_;
  peers::PlatformPeer peer_;
  std::atomic<bool> accept_{true};
  bool connected_ = false;
  std::mutex holdMutex_;
  std::condition_variable holdChanged_;
  bool hold_ = false, holding_ = false;
};

TEST_F(UsageRecordTest, LoginOpensAPeriodOutsideTheClosingHours) {
  struct Row {
    int hour, minute;
    bool opens;
  } rows[] = {{9, 0, true}, {13, 30, true}, {13, 31, false}, {13, 45, false},
              {14, 10, false}, {14, 59, false}, {15, 0, true}};
  ASSERT_TRUE(connected_);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.hour) + ":" + std::to_string(row.minute));
    Note(u"LoginTime", CString());
    At(row.hour, row.minute, 5);
    PostUseTimeLog();
    CString expected;
    if (row.opens) expected.Format(u"2024-03-05 %02d:%02d:05", row.hour, row.minute);
    EXPECT_EQ(Note(u"LoginTime"), expected);
  }
  // Nothing was pending, so nothing was sent and no retry started.
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(GetRetryTimerId(), 0u);
}

TEST_F(UsageRecordTest, WhatTheLastRunLeftIsReportedInOrder) {
  struct Row {
    const char* name;
    bool kept, period, accept;
    size_t sends;
    const char* postJsonAfter;   // "kept", "period" or ""
    bool periodStays, retry;
    // The kept body is the report of the period itself (the last run's
    // end was refused): one report, sent once.
    bool keptIsThePeriod = false;
  } rows[] = {
      {"period only, delivered", false, true, true, 1, "", false, false},
      {"period only, refused", false, true, false, 1, "period", false, true},
      {"kept and period, delivered", true, true, true, 2, "", false, false},
      {"kept and period, kept refused", true, true, false, 1, "kept", true, true},
      {"kept only, delivered", true, false, true, 1, "", false, false},
      {"kept body of the period, delivered", true, true, true, 1, "", false, false, true},
      {"kept body of the period, refused", true, true, false, 1, "kept", false, true, true},
  };
  ASSERT_TRUE(connected_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CString keptBody(row.keptIsThePeriod
                               ? u"{\"mem\":\"M1\",\"sdt\":\"2024-03-04 09:00:00\",\"edt\":\"2024-03-04 12:00:00\"}"
                               : u"{\"kept\":\"body\"}");
    KillUsageTimers();
    const size_t before = Sent().size();
    Note(u"PostJson", row.kept ? keptBody : CString());
    Note(u"LoginTime", row.period ? CString(u"2024-03-04 09:00:00") : CString());
    Note(u"EndTime", row.period ? CString(u"2024-03-04 12:00:00") : CString());
    accept_ = row.accept;
    At(10, 0);
    PostUseTimeLog();
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size() - before, row.sends);
    if (row.kept) {
      EXPECT_EQ(sent[before], U8(keptBody));  // the kept body first, byte for byte
    }
    if (row.period && row.sends == (row.kept ? 2u : 1u)) {
      const std::string& period = sent.back();
      EXPECT_NE(period.find("\"sdt\":\"2024-03-04 09:00:00\""), std::string::npos);
      EXPECT_NE(period.find("\"edt\":\"2024-03-04 12:00:00\""), std::string::npos);
    }
    const std::string postJson = U8(Note(u"PostJson"));
    const std::string after = row.postJsonAfter;
    if (after == "kept") {
      EXPECT_EQ(postJson, U8(keptBody));
    } else if (after == "period") {
      EXPECT_NE(postJson.find("2024-03-04 09:00:00"), std::string::npos);
    } else {
      EXPECT_EQ(postJson, "");
    }
    if (row.periodStays) {
      // No period is dropped: it waits behind the kept body, and no new
      // period replaces its start.
      EXPECT_EQ(Note(u"LoginTime"), CString(u"2024-03-04 09:00:00"));
      EXPECT_EQ(Note(u"EndTime"), CString(u"2024-03-04 12:00:00"));
    } else {
      EXPECT_EQ(Note(u"LoginTime"), CString(u"2024-03-05 10:00:00"));
      EXPECT_EQ(Note(u"EndTime"), CString());
    }
    EXPECT_EQ(GetRetryTimerId() != 0, row.retry);
  }
}

TEST_F(UsageRecordTest, TheHourlyCheckMovesTheEndAndReportsAtThree) {
  ASSERT_TRUE(connected_);
  Note(u"LoginTime", u"2024-03-05 09:00:00");
  At(14, 1);
  RecordLoginTime(0, 0, 0, 0, 0);  // a minute other than 0 does nothing
  EXPECT_EQ(Note(u"EndTime"), CString());
  At(14, 0);
  RecordLoginTime(0, 0, 0, 0, 0);
  EXPECT_EQ(Note(u"EndTime"), CString(u"2024-03-05 14:00:00"));
  EXPECT_TRUE(Sent().empty());
  At(15, 0);
  RecordLoginTime(0, 0, 0, 0, 0);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_NE(Sent()[0].find("\"edt\":\"2024-03-05 15:00:00\""), std::string::npos);
  EXPECT_EQ(Note(u"LoginTime"), CString(u"2024-03-05 15:00:00"));  // the next period
  EXPECT_EQ(GetRetryTimerId(), 0u);
}

// The check runs once a minute at the second the timer started; one held
// up past minute 0 acts at its first run in the hour, and once only.
TEST_F(UsageRecordTest, AHourWhoseMinuteZeroCheckCameLateIsStillMarked) {
  ASSERT_TRUE(connected_);
  Note(u"LoginTime", u"2024-03-05 09:00:00");
  Note(u"EndTime", CString());
  const struct {
    int hour, minute, second;
    const char16_t* endAfter;
  } checks[] = {
      {13, 58, 56, u""},
      {13, 59, 56, u""},
      {14, 1, 3, u"2024-03-05 14:01:03"},  // held up seven seconds past 14:00:56
      {14, 1, 56, u"2024-03-05 14:01:03"},
      {14, 2, 56, u"2024-03-05 14:01:03"},
      {14, 59, 56, u"2024-03-05 14:01:03"},
      {15, 0, 56, u"2024-03-05 15:00:56"},
      {15, 0, 58, u"2024-03-05 15:00:56"},  // a late period made up: not twice
  };
  for (const auto& check : checks) {
    At(check.hour, check.minute, check.second);
    RecordLoginTime(0, 0, 0, 0, 0);
    EXPECT_EQ(Note(u"EndTime"), CString(check.endAfter)) << check.hour << ":" << check.minute;
  }
  EXPECT_EQ(Sent().size(), 1u);  // the 15:00 report, once
}

TEST_F(UsageRecordTest, FourFailuresStopAfterTheThirdRetryTick) {
  ASSERT_TRUE(connected_);
  accept_ = false;
  Note(u"LoginTime", u"2024-03-05 09:00:00");
  At(15, 0);
  RecordLoginTime(0, 0, 0, 0, 0);  // failure 1 starts the retry timer
  const UINT retry = GetRetryTimerId();
  ASSERT_NE(retry, 0u);
  EXPECT_EQ(GetRetryCount(), 0);
  for (int tick = 1; tick <= 3; ++tick) {
    ResendUseTimeLog(retry, 0, 0, 0, 0);  // failures 2 to 4
    EXPECT_EQ(GetRetryTimerId(), retry) << tick;
  }
  EXPECT_EQ(Sent().size(), 4u);
  ResendUseTimeLog(retry, 0, 0, 0, 0);  // the fourth tick only stops
  EXPECT_EQ(Sent().size(), 4u);
  EXPECT_EQ(GetRetryTimerId(), 0u);
  EXPECT_FALSE(Note(u"PostJson").IsEmpty());  // for the next start

  // A new failure (the next days' 15:00) starts a new timer at count 0;
  // one timer at a time.
  g_now.wDay = 6;
  RecordLoginTime(0, 0, 0, 0, 0);
  const UINT second = GetRetryTimerId();
  ASSERT_NE(second, 0u);
  g_now.wDay = 7;
  RecordLoginTime(0, 0, 0, 0, 0);
  EXPECT_NE(GetRetryTimerId(), second);
  EXPECT_EQ(GetRetryCount(), 0);
  // Delivered: the retry ends.
  accept_ = true;
  ResendUseTimeLog(GetRetryTimerId(), 0, 0, 0, 0);
  EXPECT_EQ(GetRetryTimerId(), 0u);
  EXPECT_TRUE(Note(u"PostJson").IsEmpty());
}

// The 15:00 report refused at first covers the period up to 15:00 once a
// retry or the next start delivers it: what follows starts at 15:00, so the
// morning is never reported twice.
TEST_F(UsageRecordTest, ALateDeliveredReportOfThePeriodStartsTheRestAtItsEnd) {
  ASSERT_TRUE(connected_);
  Note(u"LoginTime", u"2024-03-05 09:00:00");
  accept_ = false;
  At(15, 0);
  RecordLoginTime(0, 0, 0, 0, 0);
  ASSERT_NE(GetRetryTimerId(), 0u);
  accept_ = true;
  ResendUseTimeLog(GetRetryTimerId(), 0, 0, 0, 0);
  EXPECT_EQ(GetRetryTimerId(), 0u);
  EXPECT_EQ(Note(u"LoginTime"), CString(u"2024-03-05 15:00:00"));
  At(16, 20, 9);
  RecordEndTime();
  ASSERT_EQ(Sent().size(), 3u);
  EXPECT_NE(Sent()[2].find("\"sdt\":\"2024-03-05 15:00:00\",\"edt\":\"2024-03-05 16:20:09\""), std::string::npos)
      << Sent()[2];

  // A retry that delivers a report of another period (the last run's)
  // leaves the open period as it is.
  Note(u"LoginTime", u"2024-03-05 10:00:00");
  Note(u"PostJson", u"{\"sdt\":\"2024-03-04 09:00:00\",\"edt\":\"2024-03-04 15:00:00\"}");
  StartRetryTimer();
  ResendUseTimeLog(GetRetryTimerId(), 0, 0, 0, 0);
  EXPECT_TRUE(Note(u"PostJson").IsEmpty());
  EXPECT_EQ(Note(u"LoginTime"), CString(u"2024-03-05 10:00:00"));
}

TEST_F(UsageRecordTest, TheNextStartReportsWhatFollowsAKeptReportOfThePeriod) {
  struct Row {
    const char* name;
    const char16_t* end;      // EndTime the last run left
    size_t sends;             // the kept body, then what follows it
    const char* followsFrom;  // sdt of the second report
  } rows[] = {
      {"ended after 15:00", u"2024-03-04 16:20:09", 2, "2024-03-04 15:00:00"},
      {"ended at 15:00", u"2024-03-04 15:00:00", 1, nullptr},
  };
  ASSERT_TRUE(connected_);
  const CString kept(u"{\"mem\":\"M1\",\"sdt\":\"2024-03-04 09:00:00\",\"edt\":\"2024-03-04 15:00:00\"}");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t before = Sent().size();
    Note(u"PostJson", kept);
    Note(u"LoginTime", u"2024-03-04 09:00:00");
    Note(u"EndTime", row.end);
    At(10, 0);
    PostUseTimeLog();
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size() - before, row.sends);
    EXPECT_EQ(sent[before], U8(kept));
    if (row.followsFrom) {
      EXPECT_NE(sent.back().find(std::string("\"sdt\":\"") + row.followsFrom + "\",\"edt\":\"" + U8(row.end) + "\""),
                std::string::npos)
          << sent.back();
    }
    EXPECT_EQ(Note(u"LoginTime"), CString(u"2024-03-05 10:00:00"));
    EXPECT_EQ(Note(u"EndTime"), CString());
    EXPECT_TRUE(Note(u"PostJson").IsEmpty());
  }
}

TEST_F(UsageRecordTest, FinishingAndCrashEnds) {
  ASSERT_TRUE(connected_);
  At(16, 20, 9);
  RecordEndTime();  // no open period: nothing
  EXPECT_TRUE(Sent().empty());
  Note(u"LoginTime", u"2024-03-05 09:00:00");
  accept_ = false;
  RecordEndTime();
  EXPECT_EQ(Note(u"EndTime"), CString(u"2024-03-05 16:20:09"));
  EXPECT_EQ(Note(u"LoginTime"), CString(u"2024-03-05 09:00:00"));
  accept_ = true;
  RecordEndTime();
  EXPECT_EQ(Note(u"LoginTime"), CString());
  EXPECT_EQ(Note(u"EndTime"), CString());
  // The crash path writes its own end form when the report fails.
  Note(u"LoginTime", u"2024-03-05 09:00:00");
  accept_ = false;
  RecordEndTimeOnCrash(0, 0, 0, 0, 0);
  EXPECT_EQ(Note(u"EndTime"), CString(u"2024-03-05-16:20:09"));
}

// A run killed (kill -9) at 05:25:19 left its period with the end its
// hourly check last wrote, or none in its first hour; the record of a
// running instance that a start handed over to looks the same. A start
// that never signs in (it ends at the update, the agreement or the login,
// by the session's end or a lost display) leaves that period as
// it is, and the next sign-in reports the killed run's period, not one
// that runs to the end of the start that never signed in.
TEST_F(UsageRecordTest, AStartThatNeverSignedInLeavesThePeriodItFound) {
  struct End {
    const char* name;
    std::function<void()> end;
  };
  const End ends[] = {
      {"finishing step", [] { RecordEndTime(); }},
      {"sudden end", [] { KeepUsageEnd(); }},
  };
  struct Left {
    const char* name;
    const char16_t* end;
  };
  const Left lefts[] = {
      {"past its first hour", u"2024-03-05 06:00:00"},
      {"in its first hour, or a running instance's", u""},
  };
  ASSERT_TRUE(connected_);
  for (const End& end : ends) {
    for (const Left& left : lefts) {
      SCOPED_TRACE(std::string(end.name) + ", the period " + left.name);
      apptesting::StartUsageRun(false);
      Note(u"PostJson", CString());
      Note(u"LoginTime", u"2024-03-05 05:25:13");
      Note(u"EndTime", left.end);
      const size_t before = Sent().size();
      At(5, 26, 5);
      end.end();
      EXPECT_EQ(Sent().size(), before);
      EXPECT_EQ(U8(Note(u"LoginTime")), "2024-03-05 05:25:13");
      EXPECT_EQ(U8(Note(u"EndTime")), U8(CString(left.end)));

      // The next start signs in.
      apptesting::StartUsageRun(false);
      At(7, 0);
      PostUseTimeLog();
      const std::vector<std::string> sent = Sent();
      // The report of a period that had an end, and none of one without.
      EXPECT_EQ(sent.size(), before + (*left.end ? 1 : 0));
      if (*left.end && !sent.empty()) {
        EXPECT_NE(sent.back().find("\"sdt\":\"2024-03-05 05:25:13\",\"edt\":\"2024-03-05 06:00:00\""),
                  std::string::npos)
            << sent.back();
      }
      EXPECT_EQ(U8(Note(u"LoginTime")), "2024-03-05 07:00:00");
    }
  }
}

// A run that signed in ends its period, the one it opened or the one a
// killed run left waiting behind a report that its sign-in could not send,
// by its finishing step or, ended suddenly, in the record.
TEST_F(UsageRecordTest, ARunThatSignedInEndsThePeriodItOpenedOrTookOver) {
  struct Row {
    const char* name;
    bool tookOver;
    bool sudden;
    const char* sdt;
  } rows[] = {
      {"opened, finishing step", false, false, "2024-03-05 09:00:00"},
      {"opened, sudden end", false, true, "2024-03-05 09:00:00"},
      {"took over, finishing step", true, false, "2024-03-05 05:25:13"},
  };
  ASSERT_TRUE(connected_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KillUsageTimers();
    apptesting::StartUsageRun(false);
    Note(u"PostJson", row.tookOver ? CString(u"{\"kept\":\"body\"}") : CString());
    Note(u"LoginTime", row.tookOver ? CString(u"2024-03-05 05:25:13") : CString());
    Note(u"EndTime", row.tookOver ? CString(u"2024-03-05 06:00:00") : CString());
    accept_ = !row.tookOver;  // the kept report is refused: the period waits
    At(9, 0);
    PostUseTimeLog();
    EXPECT_EQ(U8(Note(u"LoginTime")), row.sdt);
    accept_ = true;
    KillUsageTimers();
    At(9, 30);
    const size_t before = Sent().size();
    if (row.sudden) {
      KeepUsageEnd();
      EXPECT_EQ(U8(Note(u"EndTime")), "2024-03-05 09:30:00");
      EXPECT_EQ(Sent().size(), before);
    } else {
      RecordEndTime();
      const std::vector<std::string> sent = Sent();
      EXPECT_EQ(sent.size(), before + 1);
      if (sent.size() > before) {
        EXPECT_NE(sent.back().find(std::string("\"sdt\":\"") + row.sdt + "\",\"edt\":\"2024-03-05 09:30:00\""),
                  std::string::npos)
            << sent.back();
      }
      EXPECT_EQ(U8(Note(u"LoginTime")), "");
    }
  }
}

// The sudden end of a run while its finishing step reports the period:
// the platform has the report and the record is not cleared yet. The end
// leaves the record to the report (an end written there now would have the
// next start report the period again), and once it has ended the run no
// writer of the record starts.
TEST_F(UsageRecordTest, ASuddenEndDuringAReportLeavesTheRecordToIt) {
  ASSERT_TRUE(connected_);
  Note(u"PostJson", CString());
  Note(u"LoginTime", u"2024-03-05 09:00:00");
  Note(u"EndTime", CString());
  At(16, 20, 9);
  Hold();
  std::thread finishing([] { RecordEndTime(); });
  ASSERT_TRUE(UntilHolding()) << "the finishing step's report did not reach the peer";
  At(16, 20, 12);
  KeepUsageEnd();
  // What the process leaves if it ends here.
  EXPECT_EQ(U8(Note(u"LoginTime")), "2024-03-05 09:00:00");
  EXPECT_EQ(U8(Note(u"EndTime")), "");
  Release();
  finishing.join();
  EXPECT_EQ(U8(Note(u"LoginTime")), "");
  EXPECT_EQ(U8(Note(u"EndTime")), "");

  // Ended: none of the record's writers writes or sends.
  Note(u"LoginTime", u"2024-03-05 09:00:00");
  const size_t before = Sent().size();
  At(17, 0);
  RecordLoginTime(0, 0, 0, 0, 0);
  RecordEndTime();
  RecordEndTimeOnCrash(0, 0, 0, 0, 0);
  PostUseTimeLog();
  EXPECT_EQ(Sent().size(), before);
  EXPECT_EQ(U8(Note(u"LoginTime")), "2024-03-05 09:00:00");
  EXPECT_EQ(U8(Note(u"EndTime")), "");
}

TEST_F(UsageRecordTest, TheHttpSwitchSendsOverHttp) {
  ASSERT_TRUE(connected_);
  SwitchSet switches{u"http"};
  api::SetRequestSwitches(&switches);
  scene_.AnswerHttp("/v1/useTimeLog", R"({"code":"00000"})");
  Note(u"LoginTime", u"2024-03-05 09:00:00");
  At(16, 0);
  RecordEndTime();
  api::SetRequestSwitches(nullptr);
  EXPECT_EQ(scene_.HttpBodies("/v1/useTimeLog").size(), 1u);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Note(u"LoginTime"), CString());
}

}  // namespace
