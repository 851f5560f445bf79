// The analytics event log: the event forms the recorders write, the pending
// panels, the batch the telemetry session takes, and the day's event file,
// which must read as a JSON array after every append.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/behavior_analysis.h"
#include "platform/base/codepage.h"
#include "platform/base/utf.h"
#include "tests/foundation/support/fixed_date_log.h"
#include "tests/foundation/support/stand_in_main_window.h"
#include "tests/foundation/support/test_folder.h"

namespace {

constexpr std::int64_t kTime = 1733990400;
const CString kT = u"1733990400";

// The file's bytes are in code page 950; JSON is read from their UTF-8.
bool ParsesAsArray(const std::string& cp950, rapidjson::Document& doc) {
  const std::string utf8 = platform::Utf16ToUtf8(platform::AnsiToWide(cp950, 950));
  doc.Parse(utf8.c_str(), utf8.size());
  return !doc.HasParseError() && doc.IsArray() && doc.Size() >= 1 && doc[0].IsObject() &&
         doc[0].ObjectEmpty();
}

std::string Utf8(const CString& text) {
  return platform::Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
}

class BehaviorAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    switches_.insert(u"behavioranalysis");
    log_.SetSwitchSet(&switches_);
    ::mkdir((folder_.LinuxPath() + "/LOG").c_str(), 0700);
  }
  // The event batch as one JSON object (a message's closing brace removed,
  // the batch appended).
  std::string BatchMessage() {
    const CString batch = log_.TakeEventBatch();
    if (batch.IsEmpty()) return std::string();
    return "{\"session_type\":\"session_d\"" + Utf8(batch);
  }
  CString Path() const { return CString(folder_.WindowsPath().c_str()) + u"\\LOG\\20261212.json"; }

  testsupport::TempProgramFolder folder_{false};
  testsupport::StandInMainWindow main_{kTime};
  SwitchSet switches_;
  CBehaviorAnalysis log_;
};

TEST_F(BehaviorAnalysisTest, WindowEventTextSplitsAtTheFirstComma) {
  struct Case {
    const char16_t* text;
    const char16_t* event;
  };
  const Case cases[] = {
      {u"1pc_v1201_c01", u"{\"wnd\":\"1\",\"key\":\"pc_v1201_c01\",\"time\":1733990400}"},
      {u"1pc_v1205,2330", u"{\"wnd\":\"1\",\"key\":\"pc_v1205\",\"time\":1733990400,\"extra\":\"2330\"}"},
      {u"1pc_v1205,2330,TW,x",
       u"{\"wnd\":\"1\",\"key\":\"pc_v1205\",\"time\":1733990400,\"extra\":\"2330,TW,x\"}"},
      {u"0pc_v1203,", u"{\"wnd\":\"0\",\"key\":\"pc_v1203\",\"time\":1733990400}"},
      {u"1,\"x\\", u"{\"wnd\":\"1\",\"key\":\"\",\"time\":1733990400,\"extra\":\"\\\"x\\\\\"}"},
  };
  for (const Case& c : cases) {
    log_.RecordWindowEvent(c.text);
    EXPECT_EQ(log_.TakeEventBatch(), u",\"log\":{\"events\":[" + CString(c.event) + u"]}}")
        << Utf8(c.text);
  }
}

TEST_F(BehaviorAnalysisTest, PanelEventFormFollowsGroupAndContext) {
  struct Case {
    BAPanelEvent record;
    const char16_t* event;
  };
  const Case cases[] = {
      {{u"0pc_v1201_c01"}, u"{\"wnd\":\"0\",\"key\":\"pc_v1201_c01\",\"time\":1733990400}"},
      {{u"0pc_v1201_c01", u"", u"2330"},
       u"{\"wnd\":\"0\",\"key\":\"pc_v1201_c01\",\"time\":1733990400,\"extra\":{\"stk_id\":\"2330\"}}"},
      {{u"1pc_v1203", u"g1"}, u"{\"wnd\":\"1\",\"key\":\"pc_v1203\",\"time\":1733990400,\"ge\":\"g1\"}"},
      {{u"1pc_v1203", u"g1", u"2330", u"7", u"2", u"a.xml", u"{\"n\":1}"},
       u"{\"wnd\":\"1\",\"key\":\"pc_v1203\",\"time\":1733990400,\"ge\":\"g1\",\"extra\":"
       u"{\"stk_id\":\"2330\",\"catid\":\"7\",\"trigger\":\"2\",\"layout\":\"a.xml\",\"panel\":{\"n\":1}}}"},
      // Names that are not page codes keep the whole name as key, no "wnd".
      {{u"2pc_x", u"g", u"", u"", u"", u"b.xml"},
       u"{\"key\":\"2pc_x\",\"time\":1733990400,\"extra\":{\"layout\":\"b.xml\"}}"},
      {{u"quotes"}, u"{\"key\":\"quotes\",\"time\":1733990400}"},
      // A "panel" text that is not JSON goes in as a string.
      {{u"0pc_v1", u"", u"", u"", u"", u"", u"{broken"},
       u"{\"wnd\":\"0\",\"key\":\"pc_v1\",\"time\":1733990400,\"extra\":{\"panel\":\"{broken\"}}"},
  };
  for (const Case& c : cases) {
    log_.RecordPanelEvent(&c.record);
    EXPECT_EQ(log_.TakeEventBatch(), u",\"log\":{\"events\":[" + CString(c.event) + u"]}}")
        << Utf8(c.record.name);
  }
  log_.RecordPanelEvent(nullptr);
  EXPECT_EQ(log_.EventCount(), 0u);
}

TEST_F(BehaviorAnalysisTest, PanelNamesKeepTheirLatestContextUntilTheSessionTakesThem) {
  ASSERT_TRUE(log_.OpenEventFile(Path()));
  BAPanelEvent first{u"layout.panel.1", u"", u"2330"};
  BAPanelEvent second{u"layout.panel.1", u"", u"2317"};
  log_.RecordPanelEvent(&first);
  log_.RecordPanelEvent(&second);
  EXPECT_EQ(log_.EventCount(), 0u);
  EXPECT_EQ(folder_.ReadFile("LOG/20261212.json"), "[{}]") << "pending panels stay out of the file";
  ASSERT_EQ(log_.GetPendingPanels().size(), 1u);
  EXPECT_EQ(log_.GetPendingPanels().begin()->second, u"{\"stk_id\":\"2317\"}");

  EXPECT_TRUE(log_.TakePendingPanelBatch(u"").IsEmpty()) << "no time, nothing taken";
  EXPECT_TRUE(log_.TakePendingPanelBatch(u"0").IsEmpty());
  EXPECT_EQ(log_.TakePendingPanelBatch(kT),
            u",\"log\":{\"events\":[{\"key\":\"layout.panel.1\",\"time\":1733990400,"
            u"\"extra\":{\"stk_id\":\"2317\"}}]}}");
  EXPECT_TRUE(log_.GetPendingPanels().empty());

  // Two pending panels: nothing is sent and both stay.
  BAPanelEvent other{u"side.panel", u"", u"", u"", u"", u"c.xml"};
  log_.RecordPanelEvent(&first);
  log_.RecordPanelEvent(&other);
  EXPECT_TRUE(log_.TakePendingPanelBatch(kT).IsEmpty());
  EXPECT_EQ(log_.GetPendingPanels().size(), 2u);
}

TEST_F(BehaviorAnalysisTest, SplitPagesRecordByCode) {
  log_.RecordSplitPageEvent(u"分頁", u"page.xml", 5, u"split.view.panel");
  EXPECT_EQ(log_.TakeEventBatch(),
            u",\"log\":{\"events\":[{\"key\":\"分頁\",\"time\":1733990400,"
            u"\"extra\":{\"trigger\":\"5\",\"layout\":\"page.xml\"}}]}}");
  log_.RecordSplitPageEvent(u"分頁", u"page.xml", 4, u"main.split.panel");
  EXPECT_EQ(log_.GetPendingPanels().count(u"main.split.panel"), 1u);
  log_.RecordSplitPageEvent(u"", u"page.xml", 5, u"x");
  log_.RecordSplitPageEvent(u"t", u"page.xml", 0, u"x");
  EXPECT_EQ(log_.EventCount(), 0u);
}

TEST_F(BehaviorAnalysisTest, NothingIsRecordedWithoutTheSwitchOrAUsableTime) {
  ASSERT_TRUE(log_.OpenEventFile(Path()));
  BAPanelEvent view{u"0pc_v1203"};
  BAPanelEvent panel{u"a.panel", u"", u"1"};
  struct Case {
    const char* what;
    const SwitchSet* switches;
    std::int64_t time;
  };
  SwitchSet other{u"wclosing"};
  const Case cases[] = {
      {"no switch set", nullptr, kTime},
      {"switch absent", &other, kTime},
      {"main window answers 0", &switches_, 0},
  };
  for (const Case& c : cases) {
    log_.SetSwitchSet(c.switches);
    main_.SetTime(c.time);
    log_.RecordWindowEvent(u"1pc_v1203");
    log_.RecordPanelEvent(&view);
    if (c.switches != &switches_) log_.RecordPanelEvent(&panel);
    EXPECT_EQ(log_.EventCount(), 0u) << c.what;
    EXPECT_TRUE(log_.GetPendingPanels().empty()) << c.what;
  }
  EXPECT_EQ(folder_.ReadFile("LOG/20261212.json"), "[{}]");
}

TEST(BehaviorAnalysisNoMainWindow, EventsWithoutATimeAreDropped) {
  SwitchSet on{u"behavioranalysis"};
  CBehaviorAnalysis log;
  log.SetSwitchSet(&on);
  EXPECT_TRUE(log.GetCurrentTimeText().IsEmpty());
  log.RecordWindowEvent(u"1pc_v1203");
  BAPanelEvent view{u"0pc_v1203"};
  log.RecordPanelEvent(&view);
  EXPECT_EQ(log.EventCount(), 0u);
}

TEST_F(BehaviorAnalysisTest, BatchJoinsTheEventsOnceThenIsEmpty) {
  log_.RecordWindowEvent(u"1pc_v1203");
  main_.SetTime(kTime + 5);
  log_.RecordWindowEvent(u"1pc_v1205,2330");
  const std::string message = BatchMessage();
  rapidjson::Document doc;
  doc.Parse(message.c_str());
  ASSERT_FALSE(doc.HasParseError()) << message;
  const auto& events = doc["log"]["events"];
  ASSERT_EQ(events.Size(), 2u);
  EXPECT_EQ(events[0]["time"].GetInt64(), kTime);
  EXPECT_EQ(events[1]["time"].GetInt64(), kTime + 5);
  EXPECT_STREQ(events[1]["extra"].GetString(), "2330");
  EXPECT_TRUE(log_.TakeEventBatch().IsEmpty());
}

// With no telemetry session taking them, events once piled up without end
// (100,000 of them made a 17 MiB list and one message of 6 M characters).
// The list stops at its bound, the log says so and, once the session takes
// events again, how many it missed; batches are bounded too.
TEST_F(BehaviorAnalysisTest, TheEventListAndTheBatchAreBounded) {
  testsupport::FixedDateLog& processLog = testsupport::FixedDateLog::Get();
  constexpr std::size_t kExtra = 7;
  for (std::size_t i = 0; i < CBehaviorAnalysis::kMaxQueuedEvents + kExtra; ++i) {
    CString text;
    text.Format(u"1pc_v1205,%d", static_cast<int>(i));
    log_.RecordWindowEvent(text);
  }
  EXPECT_EQ(log_.EventCount(), CBehaviorAnalysis::kMaxQueuedEvents);
  EXPECT_EQ(log_.DroppedEventCount(), kExtra);
  EXPECT_NE(processLog.Text().find("analytics: the event list is full (2000 events)"),
            std::string::npos);

  // Oldest first, at most kMaxBatchEvents a batch, until the list is empty.
  std::size_t taken = 0;
  for (;;) {
    const std::string message = BatchMessage();
    if (message.empty()) break;
    rapidjson::Document doc;
    doc.Parse(message.c_str());
    ASSERT_FALSE(doc.HasParseError()) << message.substr(0, 200);
    const auto& events = doc["log"]["events"];
    ASSERT_EQ(events.Size(), CBehaviorAnalysis::kMaxBatchEvents);
    EXPECT_EQ(events[0]["extra"].GetString(), std::to_string(taken));
    EXPECT_LE(message.size(), CBehaviorAnalysis::kMaxBatchChars + 100);
    taken += events.Size();
  }
  EXPECT_EQ(taken, CBehaviorAnalysis::kMaxQueuedEvents);
  EXPECT_NE(processLog.Text().find("analytics: 7 events were not sent, the event list was full (2000 events)"),
            std::string::npos);

  // Long events: as many as fit the characters' bound, and one longer than
  // the bound still goes, alone.
  const CString tenThousand(std::u16string(10000, u'x').c_str());
  for (int i = 0; i < 10; ++i) log_.RecordWindowEvent(u"1pc_v1205," + tenThousand);
  const CString huge(std::u16string(CBehaviorAnalysis::kMaxBatchChars + 1, u'y').c_str());
  log_.RecordWindowEvent(u"1pc_v1205," + huge);
  std::vector<std::size_t> sizes;
  for (CString batch = log_.TakeEventBatch(); !batch.IsEmpty(); batch = log_.TakeEventBatch()) {
    const std::string message = "{\"session_type\":\"session_d\"" + Utf8(batch);
    rapidjson::Document doc;
    doc.Parse(message.c_str());
    ASSERT_FALSE(doc.HasParseError());
    sizes.push_back(doc["log"]["events"].Size());
    if (sizes.size() < 3) {
      EXPECT_LE(static_cast<std::size_t>(batch.GetLength()), CBehaviorAnalysis::kMaxBatchChars);
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{6, 4, 1}));
}

// The time comes from the application's source, never from a message the
// recording thread would wait on: a main window whose thread is busy (a
// modal loop, a long paint) no longer holds every recorder for up to 5 s and
// then costs the event.
TEST_F(BehaviorAnalysisTest, ABusyMainWindowDoesNotHoldTheRecorder) {
  main_.Hold();
  log_.RecordWindowEvent(u"1pc_v1203");
  const CString batch = log_.TakeEventBatch();
  main_.Release();
  EXPECT_EQ(batch, u",\"log\":{\"events\":[{\"wnd\":\"1\",\"key\":\"pc_v1203\",\"time\":" + kT + u"}]}}");
}

TEST_F(BehaviorAnalysisTest, EventFileIsAnArrayAfterEveryAppend) {
  ASSERT_TRUE(log_.OpenEventFile(Path()));
  struct stat info {};
  ASSERT_EQ(::stat((folder_.LinuxPath() + "/LOG/20261212.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(folder_.ReadFile("LOG/20261212.json"), "[{}]");

  // Texts that break naive JSON: quotes, backslashes, control characters,
  // characters code page 950 lacks, and 950 characters whose second byte
  // is a backslash (許 = B3 5C).
  const char16_t* texts[] = {u"1pc_v1205,\"q\"", u"1pc_v1205,a\\b\n\t", u"1pc_v1205,許功蓋",
                             u"1pc_v1205,😀 é", u"0\x01\x1f,\x7f"};
  std::size_t appended = 0;
  for (const char16_t* text : texts) {
    log_.RecordWindowEvent(text);
    ++appended;
    rapidjson::Document doc;
    ASSERT_TRUE(ParsesAsArray(folder_.ReadFile("LOG/20261212.json"), doc))
        << Utf8(text) << ": " << folder_.ReadFile("LOG/20261212.json");
    EXPECT_EQ(doc.Size(), appended + 1);
  }
  rapidjson::Document doc;
  ASSERT_TRUE(ParsesAsArray(folder_.ReadFile("LOG/20261212.json"), doc));
  EXPECT_STREQ(doc[3]["extra"].GetString(), "許功蓋");
  EXPECT_STREQ(doc[4]["extra"].GetString(), "? ?") << "what 950 lacks becomes ?";

  // Opening again (a new session of the day) empties the file.
  ASSERT_TRUE(log_.OpenEventFile(Path()));
  EXPECT_EQ(folder_.ReadFile("LOG/20261212.json"), "[{}]");
}

TEST_F(BehaviorAnalysisTest, FourThreadsAppendingAtOnceLeaveOneArray) {
  ASSERT_TRUE(log_.OpenEventFile(Path()));
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        if (t % 2 == 0) {
          CString text;
          text.Format(u"1pc_v%d,%d", t, i);
          log_.RecordWindowEvent(text);
        } else {
          // The session's own messages, appended without the events lock.
          log_.AppendEventToFile("{\"session_type\":\"session_d\",\"n\":" + std::to_string(i) +
                                 "}");
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  rapidjson::Document doc;
  ASSERT_TRUE(ParsesAsArray(folder_.ReadFile("LOG/20261212.json"), doc));
  EXPECT_EQ(doc.Size(), 1u + kThreads * kEach);
  EXPECT_EQ(log_.EventCount(), static_cast<std::size_t>(kThreads / 2 * kEach));
}

TEST_F(BehaviorAnalysisTest, AFailedWriteLeavesTheArrayItWas) {
  ASSERT_TRUE(log_.OpenEventFile(Path()));
  log_.RecordWindowEvent(u"1pc_v1203");
  const std::string before = folder_.ReadFile("LOG/20261212.json");

  // A file-size limit a few bytes past the end makes the next write stop
  // part-way, as a full disk would.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = before.size() + 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  log_.RecordWindowEvent(u"1pc_v1205," + CString(std::u16string(500, u'x').c_str()));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_EQ(folder_.ReadFile("LOG/20261212.json"), before);
  log_.RecordWindowEvent(u"1pc_v1204");
  rapidjson::Document doc;
  ASSERT_TRUE(ParsesAsArray(folder_.ReadFile("LOG/20261212.json"), doc));
  EXPECT_EQ(doc.Size(), 3u);
  EXPECT_EQ(log_.EventCount(), 3u) << "the event itself is still sent";
}

TEST_F(BehaviorAnalysisTest, AFileThatCannotBeMadeLeavesRecordingInMemory) {
  EXPECT_FALSE(log_.OpenEventFile(CString(folder_.WindowsPath().c_str()) + u"\\missing\\x.json"));
  EXPECT_FALSE(log_.IsEventFileOpen());
  log_.RecordWindowEvent(u"1pc_v1203");
  log_.AppendEventToFile("{}");
  EXPECT_EQ(log_.EventCount(), 1u);
}

}  // namespace
