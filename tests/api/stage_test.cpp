// The stage pattern against the scripted platform peer: accepted replies,
// the "80001 use the cached reply" rule, the no-retry hold and transport
// failures.
#include <gtest/gtest.h>

#include "api/reply_cache.h"
#include "api/request_conventions.h"
#include "tests/api/support/api_test_support.h"
#include "tests/net/tcp_manager_test_support.h"

using namespace tcptest;
using peers::PeerAction;

namespace {

// kPeer answers with the row's reply, kSilent connects but does not answer, kHeld is a manager
// without servers that ends in the no-retry hold, and kNone passes a null manager to the stage.
enum class Server { kPeer, kHeld, kNone, kSilent };
// kCorrupt is a file whose bytes cannot be read as a cache, while kRefused is a properly saved
// reply whose own code, 90001, is not accepted.
enum class Cache { kNone, kGood, kCorrupt, kRefused };

// One case of the stage pattern. In the rows, result 0 means done, 1 that no reply could be had
// and 2 that the reply was refused; errorText is filled only for result 1.
struct StageRow {
  const char* name;
  Server server;
  const char* reply;  // the peer's answer to api 101
  Cache cache;
  bool stageHasCache;
  bool acceptsNothingNew;
  int result;
  const char16_t* code;
  const char16_t* errorText;
  const char* succeededWith;  // the reply the success steps saw, or null
  const char* cachedAfter;    // the cache file afterwards, or null: unchanged
};

// Both replies carry code 00000, so the v member is what tells whether the success steps saw the
// peer's reply or the cached one.
const char* kFresh = "{\"code\":\"00000\",\"v\":\"fresh\"}";
const char* kCached = "{\"code\":\"00000\",\"v\":\"cached\"}";

class Stage : public ::testing::TestWithParam<StageRow> {};

TEST_P(Stage, Result) {
  const StageRow& row = GetParam();
  apitest::ProgramFolder folder;
  if (row.cache == Cache::kGood) SaveStageCache(CString(u"{\"code\":\"00000\",\"v\":\"cached\"}"), u"101.ini");
  if (row.cache == Cache::kRefused) SaveStageCache(u"{\"code\":\"90001\"}", u"101.ini");
  // Written straight to the file, because SaveStageCache would produce a readable one.
  if (row.cache == Cache::kCorrupt) folder.Write("USER/SET/101.ini", "@@@@ corrupt @@@@");
  // A missing file reads as an empty string, so the later comparison also catches a row that
  // wrongly creates the cache.
  const std::string before = folder.Read("USER/SET/101.ini");

  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  peer.On(101, 3, {row.server == Server::kSilent ? PeerAction::Silent()
                                                 : PeerAction::Reply(row.reply ? row.reply : "")});
  // Declared before the manager, so it is destroyed after it; the manager's timing is built from
  // this object.
  Waits waits(0);
  std::unique_ptr<CVRFTcpManager> manager;
  if (row.server != Server::kNone) {
    // An empty port list leaves a held manager nothing to connect to, which drives it into the
    // no-retry hold.
    manager = std::make_unique<CVRFTcpManager>(
        Config(row.server == Server::kHeld ? std::vector<int>{} : std::vector<int>{peer.Port()}));
    SVRFManagerTiming timing = Timing(waits);
    if (row.server == Server::kSilent) timing.replyPoll = [] {};
    manager->SetTiming(timing);
    manager->Start();
    if (row.server == Server::kHeld) {
      ASSERT_TRUE(WaitFor([&] { return manager->IsNoRetryActive(); }));
    } else {
      ASSERT_TRUE(WaitFor([&] { return manager->IsConnected(); }));
    }
  }

  std::string succeeded;
  TcpStage stage;
  stage.manager = manager.get();
  stage.api = 101;
  stage.version = 3;
  stage.body = u"{\"pid\":\"VRK\",\"t\":\"20240305093007000\"}";
  // Without a file name the stage has no cache to fall back on. An 80001 then counts as done, and
  // no success step runs.
  if (row.stageHasCache) stage.cacheFile = u"101.ini";
  stage.acceptsNothingNew = row.acceptsNothingNew;
  // Only reads the code and does not judge it: 90001 parses successfully and RunTcpStage then
  // refuses it. For <html> it returns false before touching the code, which is why that row
  // expects an empty one.
  stage.parse = [](const std::string& reply, CString& code) {
    rapidjson::Document doc;
    doc.Parse(reply.c_str(), reply.size());
    if (doc.HasParseError() || !doc.IsObject()) return false;
    return JsonGetString(doc, "code", code) == 1;
  };
  stage.succeed = [&](const std::string& reply) { succeeded = reply; };

  CString code, errorText;
  EXPECT_EQ(RunTcpStage(stage, code, errorText), row.result);
  EXPECT_EQ(code, CString(row.code));
  EXPECT_EQ(errorText, CString(row.errorText));
  // A null succeededWith becomes an empty string, the value the variable keeps when the success
  // steps do not run.
  EXPECT_EQ(succeeded, row.succeededWith ? row.succeededWith : "");
  if (row.cachedAfter != nullptr) {
    EXPECT_EQ(LoadStageCache(u"101.ini"), CString(row.cachedAfter));
    EXPECT_EQ(folder.Mode("USER/SET/101.ini"), 0600);
  } else {
    // Compares raw bytes, not the decoded reply, so even rewriting the file with the same content
    // in another stored form would fail.
    EXPECT_EQ(folder.Read("USER/SET/101.ini"), before);
  }
  if (row.server == Server::kPeer) {
    // Exactly one request may reach the peer: a refused or unreadable reply must not make the
    // stage ask again.
    ASSERT_EQ(peer.Requests(101).size(), 1u);
    EXPECT_EQ(peer.Requests(101)[0].body, "{\"pid\":\"VRK\",\"t\":\"20240305093007000\"}");
  }
  if (row.cache == Cache::kCorrupt) {
    EXPECT_NE(apitest::LogText().find("101.ini檔案內容無效"), std::string::npos);
  }
  if (manager) manager->Stop();
}

// A cached reply has to pass the same test as a fresh one: with 90001 in the file, 80001 ends as
// refused. A good cache does not help when there is no manager (text 1) or no reply (text 9), only
// under the hold or after 80001. Code 80009 is accepted only where acceptsNothingNew is set, and
// the old file stays. The row names become test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Conventions, Stage,
    ::testing::Values(
        StageRow{"success_is_cached", Server::kPeer, kFresh, Cache::kNone, true, false, 0,
                 u"00000", u"", kFresh, kFresh},
        StageRow{"use_cache_with_good_file", Server::kPeer, "{\"code\":\"80001\"}", Cache::kGood,
                 true, false, 0, u"80001", u"", kCached, nullptr},
        StageRow{"use_cache_without_file", Server::kPeer, "{\"code\":\"80001\"}", Cache::kNone,
                 true, false, 2, u"80001", u"", nullptr, nullptr},
        StageRow{"use_cache_with_corrupt_file", Server::kPeer, "{\"code\":\"80001\"}",
                 Cache::kCorrupt, true, false, 2, u"80001", u"", nullptr, nullptr},
        StageRow{"use_cache_with_refused_reply_cached", Server::kPeer, "{\"code\":\"80001\"}",
                 Cache::kRefused, true, false, 2, u"80001", u"", nullptr, nullptr},
        StageRow{"refused_ignores_cache", Server::kPeer, "{\"code\":\"90001\"}", Cache::kGood,
                 true, false, 2, u"90001", u"", nullptr, nullptr},
        StageRow{"unreadable_reply", Server::kPeer, "<html>", Cache::kGood, true, false, 2, u"",
                 u"", nullptr, nullptr},
        StageRow{"nothing_new_accepted_not_cached", Server::kPeer, "{\"code\":\"80009\"}",
                 Cache::kGood, true, true, 0, u"80009", u"", "{\"code\":\"80009\"}", nullptr},
        StageRow{"nothing_new_refused_elsewhere", Server::kPeer, "{\"code\":\"80009\"}",
                 Cache::kNone, true, false, 2, u"80009", u"", nullptr, nullptr},
        StageRow{"use_cache_stage_without_cache", Server::kPeer, "{\"code\":\"80001\"}",
                 Cache::kNone, false, false, 0, u"80001", u"", nullptr, nullptr},
        StageRow{"held_with_cache", Server::kHeld, nullptr, Cache::kGood, true, false, 0, u"", u"",
                 kCached, nullptr},
        StageRow{"held_without_cache", Server::kHeld, nullptr, Cache::kNone, true, false, 1, u"",
                 u"10", nullptr, nullptr},
        StageRow{"no_manager", Server::kNone, nullptr, Cache::kGood, true, false, 1, u"", u"1",
                 nullptr, nullptr},
        StageRow{"no_reply", Server::kSilent, nullptr, Cache::kGood, true, false, 1, u"", u"9",
                 nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses stage number 203 to show that the logged line takes its number from stage.api. No cache
// file, parse or success step is set, so a held stage must finish as done without them.
TEST(Stage, SkipPathIsLogged) {
  apitest::ProgramFolder folder;
  TcpStage stage;
  stage.api = 203;
  stage.skip = [] { return true; };
  Waits waits(0);
  CVRFTcpManager manager(Config({}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsNoRetryActive(); }));
  stage.manager = &manager;
  CString code, errorText;
  EXPECT_EQ(RunTcpStage(stage, code, errorText), kStageDone);
  EXPECT_NE(apitest::LogText().find("= E = 略過203階段"), std::string::npos);
  manager.Stop();
}

}  // namespace
