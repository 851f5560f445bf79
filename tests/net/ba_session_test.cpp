// The behaviour-analysis telemetry session against the telemetry peer:
// authentication, begin, data batches, the closing end, renewal after the
// server's deadline, the failures that end the session thread, the pauses
// between openings, and Stop from every state. A stand-in main window
// answers the time message; the tick is shortened and the pauses are
// recorded instead of waited.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "foundation/behavior_analysis.h"
#include "foundation/singleton_manager.h"
#include "foundation/vrf_record.h"
#include "net/ba_session_texts.h"
#include "net/ba_socket_manager.h"
#include "net/base_socket.h"
#include "platform/base/codepage.h"
#include "platform/base/ini.h"
#include "platform/base/utf.h"
#include "tests/foundation/support/stand_in_main_window.h"
#include "tests/foundation/support/test_folder.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/frame_peer.h"
#include "tools/test_peers/telemetry_peer.h"

using peers::TelemetryAction;
using peers::TelemetryPeer;
using tcptest::WaitFor;
using tcptest::Waits;

namespace {

// The tests run a real CBASocketManager, with its own session thread, against a TelemetryPeer on
// the local machine. The server value and the peer's scripted actions are set before Start,
// because the thread connects at once; events are then recorded and the peer's list of received
// messages shows what was sent. Session time comes from the fixture's main window and starts at
// this value, so deadlines are written as offsets from it. The analytics service, the VRF record
// and the log are shared by the whole process, so SetUp resets what a test depends on.
constexpr std::int64_t kTime = 1765500000;

// Static because the analytics service is given its address and outlives a single test.
const SwitchSet& Switches() {
  static const SwitchSet switches{u"behavioranalysis"};
  return switches;
}

// Text that does not parse leaves a null document, and reading a member of that trips a rapidjson
// assertion. Check IsObject or IsArray first where the text is in doubt.
rapidjson::Document Json(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  return doc;
}

std::vector<std::string> SessionTypes(const TelemetryPeer& peer) { return peer.Sequence(); }

using peers::TelemetryRecord;

std::size_t Count(const std::vector<std::string>& list, const std::string& item) {
  return static_cast<std::size_t>(std::count(list.begin(), list.end(), item));
}

class BASessionTest : public ::testing::Test {
 protected:
  // Fixed values go into the shared record and the startup texts, so the tests can compare the
  // fields of the messages with literals.
  void SetUp() override {
    tcptest::LogFile::Get();
    std::shared_ptr<VRF::_VRF> record = GetService<VRF::_VRF>();
    record->memberId = u"M0012";
    record->hardwareId = u"00155D0A0B0C";
    record->userId = u"U77";
    BAStartupTexts texts;
    texts.versionCode = u"48";
    texts.versionName = u"4.8.0";
    texts.programVersion = u"4.8.0.12";
    texts.quoteModuleVersion = u"2.1.0.3";
    texts.tradeModuleVersion = u"3.0.1.9";
    texts.windowsVersionName = u"Debian GNU/Linux 12";
    texts.machineKey = u"00155D0A0B0C^!^machine";
    SetBAStartupTexts(texts);
    analytics_ = GetService<CBehaviorAnalysis>();
    analytics_->SetSwitchSet(&Switches());
    analytics_->TakeEventBatch();  // nothing left from an earlier test
  }
  // Zero takes back the ten-minute connect time-out that the Stop tests set, which would otherwise
  // last into later tests.
  void TearDown() override { net::SetConnectTimeoutForTests(0); }

  void SetServer(const std::u16string& value) {
    const std::u16string ini = folder_.WindowsPath() + u"\\SYS\\SET\\VRF.ini";
    // Emptying the file first removes the value an earlier case of the same test wrote.
    folder_.WriteFile("SYS/SET/VRF.ini", "");
    WritePrivateProfileStringW(u"SYS", u"BehaviorAnalysis", value.c_str(), ini.c_str());
  }
  void SetServerPort(int port) { SetServer(u"127.0.0.1:" + platform::Utf8ToUtf16(std::to_string(port))); }

  // The default tick of one hour means no tick falls within a test, so the test decides when data
  // is sent. Tests that need ticks pass 10 ms.
  BASessionTiming Timing(std::chrono::milliseconds tick = std::chrono::hours(1)) {
    BASessionTiming timing;
    timing.tickPeriod = tick;
    // Pauses are recorded and not waited, so a test can check their lengths without taking that
    // long. The function refers to pauses_, which outlives the manager because the manager is
    // local to the test body.
    timing.pause = pauses_.Fn();
    // This fixed clock gives the text 20251212090102 in the authentication message.
    timing.localTime = [] {
      SYSTEMTIME t{};
      t.wYear = 2025;
      t.wMonth = 12;
      t.wDay = 12;
      t.wHour = 9;
      t.wMinute = 1;
      t.wSecond = 2;
      return t;
    };
    // Ten minutes, so that a lost reply shows as a hang and is not hidden by a time-out.
    timing.socketTimeoutMs = 600000;
    // Stop returns as soon as the session thread ends, so a long grace
    // costs nothing; a short one cuts the closing end short on a loaded
    // machine.
    timing.stopGrace = std::chrono::seconds(20);
    return timing;
  }

  // Call this after SetServer and after the peer's actions are set. The name given here is also
  // the name of the event file, LOG/20251212.json.
  std::unique_ptr<CBASocketManager> Start(BASessionTiming timing) {
    auto manager = std::make_unique<CBASocketManager>(u"20251212", std::move(timing));
    manager->StartBehaviorAnalysis();
    return manager;
  }

  // The raw bytes are in code page 950, so decode them before parsing them as JSON.
  std::string EventFile() const { return folder_.ReadFile("LOG/20251212.json"); }

  std::vector<TelemetryRecord> Messages(const TelemetryPeer& peer, const std::string& type) {
    std::vector<TelemetryRecord> out;
    for (const peers::TelemetryRecord& r : peer.Records())
      if (r.sessionType == type) out.push_back(r);
    return out;
  }

  testsupport::TempProgramFolder folder_{false};
  // SetTime moves the time the session thread sees, which is how a test passes a deadline without
  // waiting.
  testsupport::StandInMainWindow main_{kTime};
  std::shared_ptr<CBehaviorAnalysis> analytics_;
  Waits pauses_;
};

TEST_F(BASessionTest, OpensSendsBatchesAndEndsBeforeQuitting) {
  TelemetryPeer peer;
  ASSERT_TRUE(peer.ok());
  SetServerPort(peer.Port());
  // No tick of its own: the test takes the tick's turn once both events
  // are recorded, so they fall in one batch however the threads are
  // scheduled.
  auto manager = Start(Timing());
  ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 2; }));
  // The peer has received the begin message by now, but the session may still be reading its
  // reply. Sending before the session is open would race with that.
  ASSERT_TRUE(WaitFor([&] { return manager->IsSessionOpen(); }));

  analytics_->RecordWindowEvent(u"1pc_v1203");
  // The part after the comma is split off and arrives as the event's extra field, 2330.
  analytics_->RecordWindowEvent(u"1pc_v1205,2330");
  // Runs on the test's thread in place of the tick.
  ASSERT_TRUE(manager->SendDuringData());
  ASSERT_TRUE(peer.WaitUntil([&] { return Count(SessionTypes(peer), "session_d") == 1; }));
  // The end is sent here with a chosen time. Stop must not add a second one, which the sequence
  // below confirms.
  EXPECT_TRUE(manager->SendEnd(static_cast<int>(kTime + 60)));
  manager->Stop();

  EXPECT_EQ(SessionTypes(peer),
            (std::vector<std::string>{"auth", "session_b", "session_d", "session_e"}));
  const std::vector<TelemetryRecord> records = peer.Records();
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_TRUE(records[i].echoOk) << "frame " << i << ": zeros first, then the peer's id and IV";
  EXPECT_EQ(manager->GetSessionId(), TelemetryPeer::Options().sessionId);
  EXPECT_EQ(manager->GetHeaderIv(), TelemetryPeer::Options().ivField);

  // Authentication: the peer rebuilt the key from the fields and "valid"
  // decrypted to "ok".
  ASSERT_TRUE(records[0].authValid);
  const rapidjson::Document auth = Json(records[0].text);
  EXPECT_STREQ(auth["mem"].GetString(), "M0012");
  EXPECT_STREQ(auth["pid"].GetString(), "VRK");
  EXPECT_STREQ(auth["app"].GetString(), "com.varkel.tq");
  EXPECT_STREQ(auth["vc"].GetString(), "48");
  EXPECT_STREQ(auth["times"].GetString(), "20251212090102");
  EXPECT_EQ(auth.MemberCount(), 7u);

  // Begin: 15 keys, the snapshot with 13 metrics and 15 settings.
  const rapidjson::Document begin = Json(records[1].text);
  EXPECT_EQ(begin.MemberCount(), 15u);
  EXPECT_STREQ(begin["session_key"].GetString(), "sk-1");
  EXPECT_STREQ(begin["uid"].GetString(), "U77");
  EXPECT_STREQ(begin["model"].GetString(), "Debian GNU/Linux 12");
  const auto& log = begin["log"];
  EXPECT_EQ(log.MemberCount(), 4u);
  EXPECT_EQ(log["time"].GetInt64(), kTime);
  EXPECT_STREQ(log["pckey"].GetString(), "00155D0A0B0C^!^machine");
  EXPECT_TRUE(log["ip"].IsString());
  const auto& metrics = log["metrics"];
  // The settings object is itself a member of metrics, hence 14 and not 13.
  EXPECT_EQ(metrics.MemberCount(), 14u) << "13 metrics and the settings";
  for (const char* name : {"_hid", "_os_ver", "_os_verinfo", "_res", "_dpi", "_browser", "_cpu",
                           "_memory_total", "_memory_available", "_ap_ver_TQ", "_ap_ver_RIDuzaz",
                           "_ap_ver_Koplex"})
    EXPECT_TRUE(metrics.HasMember(name) && metrics[name].IsString()) << name;
  EXPECT_TRUE(metrics["_ap_monitors"].IsInt());
  EXPECT_STREQ(metrics["_ap_ver_RIDuzaz"].GetString(), "2.1.0.3");
  EXPECT_STREQ(metrics["_browser"].GetString(), "") << "Linux has no default-browser value";
  EXPECT_TRUE(std::regex_match(metrics["_res"].GetString(), std::regex(R"(\d+ \* \d+ \(\d+%\))")))
      << metrics["_res"].GetString();
  EXPECT_TRUE(std::regex_match(metrics["_memory_total"].GetString(), std::regex(R"(\d+\.\d\d GB)")));
  EXPECT_EQ(metrics["settings"].MemberCount(), 15u);
  EXPECT_EQ(metrics["settings"]["TAAppendCount"].GetInt(), -1);
  EXPECT_EQ(metrics["settings"]["OrderTrigger"].GetInt(), 1);

  // Data: both events in one batch.
  const rapidjson::Document data = Json(records[2].text);
  // A failed parse stops the test here with the text shown, before the members are read.
  ASSERT_TRUE(data.IsObject()) << records[2].text;
  EXPECT_EQ(data["log"]["events"].Size(), 2u);
  EXPECT_STREQ(data["log"]["events"][1]["extra"].GetString(), "2330");
  // In a data message the times belong to the events, not to the message.
  EXPECT_FALSE(data.HasMember("time"));

  // The closing end carries the application's time.
  const rapidjson::Document end = Json(records[3].text);
  EXPECT_EQ(end["log"]["time"].GetInt64(), kTime + 60);

  // The event file holds the events and the session's own messages.
  const std::string file = EventFile();
  // A second byte in code page 950 can equal a backslash, so the file must become Unicode before
  // the JSON parser sees it.
  const rapidjson::Document entries =
      Json(platform::Utf16ToUtf8(platform::AnsiToWide(file, 950)));
  ASSERT_TRUE(entries.IsArray()) << file;
  std::vector<std::string> kinds;
  // Entries are told apart by a key only their kind has. The empty object that opens the file has
  // none of them and is skipped. The data message does not appear in the file, as its two events
  // are already there.
  for (const auto& entry : entries.GetArray()) {
    if (entry.HasMember("valid")) kinds.push_back("auth");
    else if (entry.HasMember("session_type")) kinds.push_back(entry["session_type"].GetString());
    else if (entry.HasMember("wnd")) kinds.push_back("event");
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"auth", "session_b", "event", "event", "session_e"}));
  EXPECT_TRUE(pauses_.Seen().empty());
}

TEST_F(BASessionTest, ATimePastTheDeadlineRenewsTheSessionOnce) {
  TelemetryPeer peer;
  // The first session ends 10 seconds after kTime. The second has deadline 0, which means none, so
  // the same clock cannot renew it again.
  peer.SetAuthActions({TelemetryAction::Accept("sk-1", kTime + 10), TelemetryAction::Accept("sk-2", 0)});
  SetServerPort(peer.Port());
  auto manager = Start(Timing(std::chrono::milliseconds(10)));
  ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 2; }));
  EXPECT_EQ(manager->GetDeadline(), kTime + 10);

  // One second past the deadline. The next tick must send the end, authenticate again and begin,
  // which brings the list from two messages to five.
  main_.SetTime(kTime + 11);
  ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 5; }));
  // A deadline of 0 shows that the second authentication reply has been taken over. Without this
  // wait the event could be recorded while the session is still changing.
  ASSERT_TRUE(WaitFor([&] { return manager->GetDeadline() == 0 && manager->IsSessionOpen(); }));
  // Later ticks send data and no further end.
  analytics_->RecordWindowEvent(u"1pc_v1203");
  ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 6; }));
  manager->Stop();

  EXPECT_EQ(SessionTypes(peer),
            (std::vector<std::string>{"auth", "session_b", "session_e", "auth", "session_b",
                                      "session_d"}));
  const std::vector<TelemetryRecord> ends = Messages(peer, "session_e");
  ASSERT_EQ(ends.size(), 1u);
  const rapidjson::Document end = Json(ends[0].text);
  // The end carries the time the tick saw, not the deadline, and still uses the old session's key.
  EXPECT_EQ(end["log"]["time"].GetInt64(), kTime + 11);
  EXPECT_STREQ(end["session_key"].GetString(), "sk-1");
  const std::vector<TelemetryRecord> begins = Messages(peer, "session_b");
  EXPECT_STREQ(Json(begins[1].text)["session_key"].GetString(), "sk-2");
  for (const TelemetryRecord& r : peer.Records()) EXPECT_TRUE(r.echoOk);
  EXPECT_EQ(manager->GetSessionKeyText(), CString(u"sk-2"));
}

TEST_F(BASessionTest, AReplyWithoutDetailLeavesNoDeadline) {
  TelemetryPeer peer;
  peer.SetAuthActions({TelemetryAction::AcceptWithoutDetail()});
  SetServerPort(peer.Port());
  // Far later than kTime, so a deadline of 0 taken as a real time would count as passed and end
  // the session on the first tick.
  main_.SetTime(2000000000);
  auto manager = Start(Timing(std::chrono::milliseconds(10)));
  ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 2; }));
  // Two data messages show the ticks running; none of them ends the session.
  for (std::size_t i = 0; i < 2; ++i) {
    // Each event waits for its own message, as two recorded together could go out in one batch.
    analytics_->RecordWindowEvent(u"1pc_v1203");
    ASSERT_TRUE(peer.WaitUntil([&] { return Count(SessionTypes(peer), "session_d") == i + 1; }));
  }
  manager->Stop();
  EXPECT_EQ(SessionTypes(peer),
            (std::vector<std::string>{"auth", "session_b", "session_d", "session_d"}));
  EXPECT_EQ(manager->GetDeadline(), 0);
  EXPECT_EQ(manager->GetSessionKeyText(), CString());
}

// A first opening that fails ends the session thread at once; the program
// runs on and Stop returns.
TEST_F(BASessionTest, AFirstOpeningThatFailsEndsTheThread) {
  // Each case gives the thread a server value it cannot use or a port that refuses.
  struct Case {
    const char* what;
    std::u16string value;  // empty: no VRF.ini at all
    bool closedPort;
  };
  // The case without a value has to come first, because SetServer leaves its file in the folder
  // for the cases after it.
  const Case cases[] = {
      {"no value", u"", false},
      {"nothing before the colon", u":80", false},
      {"nothing after the colon", u"127.0.0.1:", false},
      {"port 0", u"127.0.0.1:0", false},
      {"refused", u"", true},
  };
  for (const Case& c : cases) {
    if (c.closedPort) {
      SetServerPort(peers::ClosedPort());
    } else if (!c.value.empty()) {
      SetServer(c.value);
    }
    auto manager = Start(Timing());
    ASSERT_TRUE(WaitFor([&] { return !manager->IsSessionThreadRunning(); })) << c.what;
    EXPECT_FALSE(manager->IsSessionOpen());
    // The refusal must come back at once as false, since no thread is left to carry the message.
    EXPECT_FALSE(manager->SendEnd(static_cast<int>(kTime))) << "no session, no end";
    manager->Stop();
    // The growing pauses apply only after a first session has succeeded, so none is recorded here.
    EXPECT_TRUE(pauses_.Seen().empty()) << c.what;
  }
  const std::string log = tcptest::LogFile::Get().Text();
  EXPECT_NE(log.find("行為分析主機連線失敗!"), std::string::npos);
  EXPECT_NE(log.find("BA Connected Failed!! IP:"), std::string::npos);
}

// After the first session: a server that goes away fails the data message
// (kept), then two openings; the pauses grow and the third failure ends
// the thread.
TEST_F(BASessionTest, ThreeFailuresInARowEndTheThreadAndKeepTheMessage) {
  // Held by pointer so that the server can disappear in the middle of the test.
  auto peer = std::make_unique<TelemetryPeer>();
  SetServerPort(peer->Port());
  auto manager = Start(Timing(std::chrono::milliseconds(10)));
  ASSERT_TRUE(peer->WaitUntil([&] { return SessionTypes(*peer).size() == 2; }));
  ASSERT_TRUE(WaitFor([&] { return manager->IsSessionOpen(); }));
  peer.reset();  // the port now refuses

  analytics_->RecordWindowEvent(u"1pc_v1203");
  ASSERT_TRUE(WaitFor([&] { return !manager->IsSessionThreadRunning(); }));
  // The failed data message gives pause 1, the first failed opening pause 2, and the second failed
  // opening is the third failure, which ends the thread without a pause.
  EXPECT_EQ(pauses_.Seen(), (std::vector<int>{1, 2}));
  EXPECT_EQ(manager->QueuedCount(), 1u) << "the data message is not lost";
  manager->Stop();
}

// A data message whose reply never comes is sent again in the next session;
// a refused re-authentication pauses, and three in a row end the thread.
TEST_F(BASessionTest, ALostReplyResendsTheMessageAndRefusalsEndAfterThree) {
  TelemetryPeer peer;
  // The last action repeats, so a single Refuse answers all three later authentications. The
  // second deadline, kTime + 1, is not reached until the test moves the clock.
  peer.SetAuthActions({TelemetryAction::Accept("sk-1", 0), TelemetryAction::Accept("sk-2", kTime + 1),
                       TelemetryAction::Refuse("E01", "busy")});
  // In order: the begin is accepted, the first data message loses its connection before a reply,
  // and everything later is accepted.
  peer.SetSessionActions({TelemetryAction::AcceptWithoutDetail(), TelemetryAction::Close(),
                          TelemetryAction::AcceptWithoutDetail()});
  SetServerPort(peer.Port());
  auto manager = Start(Timing(std::chrono::milliseconds(10)));
  ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 2; }));
  analytics_->RecordWindowEvent(u"1pc_v1203");
  ASSERT_TRUE(peer.WaitUntil([&] { return Count(SessionTypes(peer), "session_d") == 2; }));
  main_.SetTime(kTime + 2);  // past the second session's deadline
  ASSERT_TRUE(WaitFor([&] { return !manager->IsSessionThreadRunning(); }));
  manager->Stop();

  EXPECT_EQ(SessionTypes(peer),
            (std::vector<std::string>{"auth", "session_b", "session_d", "auth", "session_b",
                                      "session_d", "session_e", "auth", "auth", "auth"}));
  const std::vector<TelemetryRecord> data = Messages(peer, "session_d");
  ASSERT_EQ(data.size(), 2u);
  // Equal texts show that the kept message was sent again and not rebuilt from new events.
  EXPECT_EQ(data[0].text, data[1].text) << "the same message again";
  // The lost reply gives the first 1. The session that then opens resets the count, so the
  // refusals start again at 1, then 2, and the third ends the thread.
  EXPECT_EQ(pauses_.Seen(), (std::vector<int>{1, 1, 2}));
  EXPECT_NE(tcptest::LogFile::Get().Text().find("行為分析API錯誤\n錯誤代碼為：E01\n錯誤訊息為：busy"),
            std::string::npos);
}

// Replies that do not decrypt or parse are logged; the message counts as
// delivered and the session goes on.
TEST_F(BASessionTest, UnreadableRepliesAreLoggedAndTheSessionGoesOn) {
  TelemetryPeer peer;
  // The first action answers the begin; the next four answer the four data messages of the loop
  // below.
  peer.SetSessionActions({TelemetryAction::AcceptWithoutDetail(), TelemetryAction::BadPadding(),
                          TelemetryAction::Reply("garbage"),
                          TelemetryAction::Refuse("E77", "bad data"),
                          TelemetryAction::AcceptWithoutDetail()});
  SetServerPort(peer.Port());
  // The log belongs to the whole process and already holds lines of earlier tests, so the test
  // compares counts before and after.
  const auto parseErrors = [] {
    const std::string log = tcptest::LogFile::Get().Text();
    std::size_t n = 0;
    for (std::size_t at = log.find("Parse_Result_Json => HasParseError"); at != std::string::npos;
         at = log.find("Parse_Result_Json => HasParseError", at + 1))
      ++n;
    return n;
  };
  const std::size_t before = parseErrors();
  auto manager = Start(Timing(std::chrono::milliseconds(10)));
  ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 2; }));
  for (std::size_t i = 0; i < 4; ++i) {
    analytics_->RecordWindowEvent(u"1pc_v1203");
    ASSERT_TRUE(peer.WaitUntil([&] { return Count(SessionTypes(peer), "session_d") == i + 1; }));
  }
  EXPECT_TRUE(manager->IsSessionThreadRunning());
  manager->Stop();
  EXPECT_EQ(Count(SessionTypes(peer), "auth"), 1u);
  EXPECT_TRUE(pauses_.Seen().empty());
  // The refusal E77 is readable JSON, so it is logged by its code and does not count as a parse
  // error.
  EXPECT_EQ(parseErrors() - before, 2u) << "bad padding and garbage";
  EXPECT_NE(tcptest::LogFile::Get().Text().find("錯誤代碼為：E77"), std::string::npos);
}

TEST_F(BASessionTest, AnUnreadableAuthenticationFailsTheOpening) {
  struct Case {
    const char* what;
    TelemetryAction action;
    // A frame that can be read but holds no usable JSON is logged as a parse error, while a bad
    // frame or a closed connection counts as a failed send.
    const char* logged;
  };
  const Case cases[] = {
      {"garbage", TelemetryAction::Reply("<html>"), "Parse_GetAuth_Json => HasParseError"},
      {"not an object", TelemetryAction::Reply("[1,2]"), "Parse_GetAuth_Json => HasParseError"},
      {"nested too deep", TelemetryAction::DeepNesting(), "Parse_GetAuth_Json => HasParseError"},
      {"wrong magic", TelemetryAction::WrongMagic(), "BA Send Failed!!"},
      {"no reply", TelemetryAction::Close(), "BA Send Failed!!"},
  };
  for (const Case& c : cases) {
    TelemetryPeer peer;
    peer.SetAuthActions({c.action});
    SetServerPort(peer.Port());
    auto manager = Start(Timing());
    ASSERT_TRUE(WaitFor([&] { return !manager->IsSessionThreadRunning(); })) << c.what;
    manager->Stop();
    // Exactly one authentication: a first opening that fails is not tried again.
    EXPECT_EQ(SessionTypes(peer), std::vector<std::string>{"auth"}) << c.what;
    EXPECT_NE(tcptest::LogFile::Get().Text().find(c.logged), std::string::npos) << c.what;
  }
}

// The panel event is recorded before any session exists and waits in the analytics service. With
// the one-hour tick it can only have been sent by the opening itself, directly after the begin.
TEST_F(BASessionTest, AStoredPanelEventGoesOutFirstOnce) {
  TelemetryPeer peer;
  SetServerPort(peer.Port());
  BAPanelEvent panel{u"layout.panel.main", u"", u"2330", u"", u"4", u"main.xml"};
  analytics_->RecordPanelEvent(&panel);
  auto manager = Start(Timing());
  ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 3; }));
  manager->Stop();
  EXPECT_EQ(SessionTypes(peer), (std::vector<std::string>{"auth", "session_b", "session_d"}));
  const rapidjson::Document data = Json(peer.Records()[2].text);
  // For a panel event extra is an object with named fields, unlike the plain text of a window
  // event.
  const auto& event = data["log"]["events"][0];
  EXPECT_STREQ(event["key"].GetString(), "layout.panel.main");
  EXPECT_EQ(event["time"].GetInt64(), kTime);
  EXPECT_STREQ(event["extra"]["layout"].GetString(), "main.xml");
  // The stored event is removed once sent, so the next opening does not send it again.
  EXPECT_TRUE(analytics_->GetPendingPanels().empty());
}

// Stop comes back from every state; socket and connect time-outs are ten
// minutes, so a state it could not cut short would hang the test.
enum class State { kConnecting, kAwaitingReply, kIdle, kPausing };

// The base fixture with a state as parameter, so each state runs as a test of its own with a fresh
// folder and peer.
class BASessionStopFrom : public BASessionTest, public ::testing::WithParamInterface<State> {};

TEST_P(BASessionStopFrom, Returns) {
  peers::StalledListener stalled;
  ASSERT_TRUE(stalled.ok());
  TelemetryPeer peer;
  net::SetConnectTimeoutForTests(600000);
  BASessionTiming timing = Timing();
  // Short here, because in most of these states no closing end can get through and waiting the
  // fixture's 20 seconds would only slow the test.
  timing.stopGrace = std::chrono::milliseconds(100);
  // The first switch prepares the server and timing before the thread starts; the second, after
  // Start, waits until the thread has reached the state.
  switch (GetParam()) {
    case State::kConnecting:
      SetServerPort(stalled.Port());
      break;
    case State::kAwaitingReply:
      peer.SetAuthActions({TelemetryAction::Silent()});
      SetServerPort(peer.Port());
      break;
    case State::kIdle:
      SetServerPort(peer.Port());
      break;
    case State::kPausing:
      // The begin is accepted and the data message loses its connection, which is a failure after
      // a first session and so leads to a pause.
      peer.SetSessionActions({TelemetryAction::AcceptWithoutDetail(), TelemetryAction::Close()});
      SetServerPort(peer.Port());
      // A null function selects the session's own waiting. The recorder returns at once and would
      // leave no pause to interrupt.
      timing.pause = nullptr;  // the real pause
      timing.tickPeriod = std::chrono::milliseconds(10);
      break;
  }
  auto manager = Start(timing);
  switch (GetParam()) {
    case State::kConnecting:
      // The peer cannot report a connection still being made, so a short sleep is the only way to
      // let the thread get there.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      break;
    case State::kAwaitingReply:
      // The authentication has arrived and gets no answer, so the thread is now waiting for the
      // reply.
      ASSERT_TRUE(peer.WaitUntil([&] { return peer.Records().size() == 1; }));
      break;
    case State::kIdle:
      ASSERT_TRUE(WaitFor([&] { return manager->IsSessionOpen(); }));
      break;
    case State::kPausing:
      ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 2; }));
      analytics_->RecordWindowEvent(u"1pc_v1203");
      ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 3; }));
      // Gives the thread time to notice the closed connection and enter its pause.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      break;
  }
  manager->Stop();
  EXPECT_FALSE(manager->IsSessionThreadRunning());
}

// The names become part of the test names, where gtest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(States, BASessionStopFrom,
                         ::testing::Values(State::kConnecting, State::kAwaitingReply,
                                           State::kIdle, State::kPausing),
                         [](const auto& info) -> std::string {
                           switch (info.param) {
                             case State::kConnecting: return "connecting";
                             case State::kAwaitingReply: return "awaiting_reply";
                             case State::kIdle: return "idle";
                             case State::kPausing: return "pausing";
                           }
                           return "unknown";
                         });

TEST_F(BASessionTest, TheProcessWideManagerIsMadeOnceAndStoppedOnce) {
  TelemetryPeer peer;
  SetServerPort(peer.Port());
  StopBehaviorAnalysis();  // none yet: nothing happens
  CBASocketManager* manager = CreateBASocketManager(u"20251212", Timing());
  ASSERT_NE(manager, nullptr);
  manager->StartBehaviorAnalysis();
  ASSERT_TRUE(peer.WaitUntil([&] { return SessionTypes(peer).size() == 2; }));
  // A mark that a reopened, emptied file would lose. Finding it after the second create call shows
  // the file was left alone.
  analytics_->AppendEventToFile("{\"mark\":1}");
  EXPECT_EQ(CreateBASocketManager(u"20251212", Timing()), manager);
  EXPECT_NE(EventFile().find("mark"), std::string::npos) << "a second call keeps the file";
  EXPECT_EQ(GetBASocketManager(), manager);
  StopBehaviorAnalysis();
  // Read the manager again through GetBASocketManager after a stop, and expect null; a pointer
  // kept from before is no longer the current one.
  EXPECT_EQ(GetBASocketManager(), nullptr);
  EXPECT_FALSE(analytics_->IsEventFileOpen());
}

// The name becomes part of a path under LOG, so separators, a colon, two dots and the empty name
// are refused. The constructor opens the file, so no session has to be started here.
TEST_F(BASessionTest, OnlyAPlainFileNameOpensAnEventFile) {
  for (const char16_t* name : {u"..\\x", u"a/b", u"..", u"", u"c:x"}) {
    CBASocketManager manager(name, Timing());
    EXPECT_FALSE(manager.IsEventFileOpen()) << platform::Utf16ToUtf8(name);
  }
  CBASocketManager manager(u"20251212", Timing());
  EXPECT_TRUE(manager.IsEventFileOpen());
  // The file is a complete JSON array from the start, with an empty object as first element, so it
  // can be parsed even when nothing was recorded.
  EXPECT_EQ(EventFile(), "[{}]");
}

}  // namespace
