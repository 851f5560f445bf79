// Telegrams of the plug-in modules and the watch list against the platform
// peer on 127.0.0.1.
#include <gtest/gtest.h>

#include "api/request_conventions.h"
#include "api/telegrams.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/api/support/request_test_support.h"

using peers::PeerAction;

namespace {

// The result starts as true, so a false one can only have been written by the callback, and the
// count shows whether it ran at all.
struct Outcome {
  int calls = 0;
  bool result = true;
};

// The telegram travels as an integer in the third argument. The tests read the outcome as soon as
// this returns, so they rely on the callback having run by then.
void Dispatch(SVRFTCPMessageInfo* telegram) {
  DispatchTelegram(0, 0, reinterpret_cast<DWORD_PTR>(telegram), 0, 0);
}

// The callback holds the outcome by reference, so the outcome must outlive the dispatch. The
// telegram is made on the heap, and the tests do not touch it after handing it over.
SVRFTCPMessageInfo* Telegram(std::int32_t id, Outcome& outcome) {
  auto* telegram = new SVRFTCPMessageInfo;
  telegram->id = id;
  telegram->done = [&outcome](bool result) {
    ++outcome.calls;
    outcome.result = result;
  };
  return telegram;
}

TEST(Telegrams, RegistryAndDispatch) {
  apitest::RequestScene scene;
  RegisterTelegramHandlers();
  int replaced = 0;
  // A second registration for an id already taken must not replace the first; the counter would
  // show if this one had run.
  RegisterTelegramFunction([&](std::deque<boost::any>&) { return ++replaced > 0; }, 1024);

  Outcome outcome;
  // 1024 without a vector of texts: the first function still answers.
  Dispatch(Telegram(1024, outcome));
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.result);
  EXPECT_EQ(replaced, 0);

  Outcome unknown;
  // An id without a function leaves only a log line: the callback is not called, so a sender
  // waiting for it would hear nothing.
  Dispatch(Telegram(4242, unknown));
  EXPECT_EQ(unknown.calls, 0);
  EXPECT_NE(apitest::LogText().find("電文Function未註冊 id = 4242"), std::string::npos);
}

TEST(Telegrams, Favourites) {
  apitest::RequestScene scene;
  RegisterTelegramHandlers();
  apitest::Record().memberId = u"M001";
  peers::PlatformPeer peer(apitest::RequestScene::PeerOptions());
  // Replies are used up in order: the dispatched upload gets the success, and the direct call
  // further down gets 90001.
  peer.On(168, 1, {PeerAction::Reply("{\"code\":\"00000\"}"),
                   PeerAction::Reply("{\"code\":\"90001\"}")});
  // One reply for each of the four reads below. In the first, the number 5 and the null are
  // skipped, so five entries give three texts.
  peer.On(169, 1, {PeerAction::Reply("{\"code\":\"00000\",\"list\":[\"2330\",5,\"台積\",null,\"0050\"]}"),
                   PeerAction::Reply("{\"list\":[]}"), PeerAction::Reply("<html>"), PeerAction::DeepNesting()});
  ASSERT_TRUE(scene.ConnectVrf(peer));

  Outcome set;
  SVRFTCPMessageInfo* upload = Telegram(1024, set);
  upload->params.emplace_back(std::vector<CString>{u"2330", u"a\"b"});
  Dispatch(upload);
  EXPECT_TRUE(set.result);
  // The time is the scene's clock written without separators: 2024-03-05 09:30:07.042 becomes
  // 20240305093007042. The quote inside a"b must arrive escaped.
  EXPECT_EQ(peer.Requests(168).at(0).body,
            "{\"device\":\"PC\",\"hid\":\"00155D0A0B0C\",\"list\":[\"2330\",\"a\\\"b\"],"
            "\"mem\":\"M001\",\"pid\":\"VRK\",\"platform\":\"WINDOWS\",\"times\":"
            "\"20240305093007042\"}");
  std::deque<boost::any> params{std::vector<CString>{}};
  EXPECT_FALSE(TCPSetMainForceCommonUse(params));
  EXPECT_NE(apitest::LogText().find("TCPSetMainForceCommonUse Failed Error Code:90001"),
            std::string::npos);

  std::deque<boost::any> got;
  ASSERT_TRUE(TCPGetMainForceCommonUse(got));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(boost::any_cast<std::vector<CString>>(got[0]),
            (std::vector<CString>{u"2330", u"台積", u"0050"}));
  // Unlike the upload, the query carries a time of fourteen zeros, not the clock.
  EXPECT_EQ(peer.Requests(169).at(0).body,
            "{\"device\":\"PC\",\"hid\":\"00155D0A0B0C\",\"mem\":\"M001\",\"pid\":\"VRK\","
            "\"platform\":\"WINDOWS\",\"times\":\"00000000000000\"}");
  EXPECT_TRUE(TCPGetMainForceCommonUse(got));  // no code: success, empty list
  // The second read appended its empty list to the one already there, so a caller that reuses the
  // deque must take the last entry.
  EXPECT_EQ(got.size(), 2u);
  Outcome failed;
  Dispatch(Telegram(1025, failed));
  EXPECT_EQ(failed.calls, 1);
  EXPECT_FALSE(failed.result);
  EXPECT_NE(apitest::LogText().find("TCPGetMainForceCommonUse Error Code:json讀取失敗"),
            std::string::npos);
  // A list nested deeper than any real one fails the same way.
  Outcome deep;
  Dispatch(Telegram(1025, deep));
  EXPECT_EQ(deep.calls, 1);
  EXPECT_FALSE(deep.result);
}

TEST(Telegrams, WatchListPlatformChoice) {
  apitest::RequestScene scene;
  apitest::Record().memberId = u"M001";
  apitest::Record().platformToken = u"VT";
  peers::PlatformPeer peer(apitest::RequestScene::PeerOptions());
  peer.On(105, 6, {PeerAction::Reply("{\"code\":\"00000\",\"list\":[\"台\"]}")});
  peer.On(106, 6, {PeerAction::Reply("{\"code\":\"00000\"}")});
  ASSERT_TRUE(scene.ConnectKesto(peer));
  const struct {
    int sync;
    const char* platform;
    const char* device;
  } rows[] = {{0, "WINDOWS", "PC"}, {1, "ANDROID", "PHONE"}, {2, "IOS", "PHONE"}};
  // The sync setting is read anew for each request, so one connection serves all three rows.
  // Settings 1 and 2 change both the platform and the device, while the identity values stay those
  // of this machine.
  for (const auto& row : rows) {
    apitest::Record().platformSync = row.sync;
    std::string reply;
    ASSERT_TRUE(TCPGetSelfSelectedStocks(u"G1", reply));
    EXPECT_EQ(reply, "{\"code\":\"00000\",\"list\":[\"台\"]}");
    EXPECT_EQ(peer.Requests(105).back().body,
              std::string("{\"pid\":\"VRK\",\"platform\":\"") + row.platform + "\",\"device\":\"" +
                  row.device +
                  "\",\"hid\":\"00155D0A0B0C4C4C4544004D3510\",\"varkel_token\":\"VT\",\"mem\":"
                  "\"M001\",\"gsn\":\"G1\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\","
                  "\"platform_os\":\"Debian 12\",\"device_mode\":\"DESK-01\"}");
    // The caller's text is the tail of the body: it starts with a comma and brings the closing
    // brace, and is joined on after app_key as it stands.
    ASSERT_TRUE(TCPSetSelfSelectedStocks(u",\"list\":[\"2330\"]}", reply));
    EXPECT_EQ(peer.Requests(106).back().body,
              std::string("{\"pid\":\"VRK\",\"platform\":\"") + row.platform + "\",\"device\":\"" +
                  row.device +
                  "\",\"hid\":\"00155D0A0B0C4C4C4544004D3510\",\"mem\":\"M001\",\"app_key\":"
                  "\"com.varkel.tq\",\"list\":[\"2330\"]}");
  }
  // Only the registration goes; the scene still owns the running manager. Without a registered one
  // the call fails and empties the reply, so old text cannot pass for an answer.
  SetKESTOTcpManager(nullptr);
  std::string reply = "old";
  EXPECT_FALSE(TCPGetSelfSelectedStocks(u"G1", reply));
  EXPECT_TRUE(reply.empty());
}

}  // namespace
