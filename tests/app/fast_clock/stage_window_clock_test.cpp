// The client on a clock that runs at 3600, an hour in a real second: the
// login's and the update's stage callbacks go on sending a request that
// fails on the way for every try they are given, since their try window is
// real time (each try here lasts longer than the window on the program's
// clock); and the program says, on its terminal and in its log, that it
// keeps the schedule's time.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/request_conventions.h"
#include "app/login/login_stages.h"
#include "app/login/stage_call.h"
#include "app/startup/clock_notice.h"
#include "app/update/patch_requests.h"
#include "net/kesto_tcp_manager.h"
#include "net/vrf_tcp_manager.h"
#include "platform/base/clock.h"
#include "platform/testing/scheduled_clock.h"
#include "tests/api/support/request_test_support.h"
#include "tests/foundation/support/fixed_date_log.h"
#include "tests/net/tcp_manager_test_support.h"

namespace {

using peers::PeerAction;

constexpr const char* kClock = "rate=3600";
constexpr int kTries = 2;
constexpr std::uint32_t kMemberLoginApi = 140;
constexpr std::uint32_t kFileListApi = 203;
// The manager waits for a reply in 200 polls of a real millisecond or
// more: at 3600 each try lasts 12 simulated minutes or more, four times
// the try window. The peer answers later than that, so every try fails on
// the way (no reply) and the manager, which sends one request at a time,
// sends the next try's request once the late answer is in.
constexpr int kAnswerAfterMs = 1500;

// A platform or member-centre manager on a peer that answers each request
// of `api` kAnswerAfterMs late.
class StageTries : public ::testing::Test {
 protected:
  ~StageTries() override {
    SetVRFTcpManager(nullptr);
    SetKESTOTcpManager(nullptr);
    if (manager_) manager_->Stop();
  }
  bool Connect(bool memberCentre, std::uint32_t api) {
    PeerAction late = PeerAction::Reply("{\"code\":\"99999\"}");
    late.delayMs = kAnswerAfterMs;
    peer_.On(api, 2, {late});
    const SVRFManagerConfig config = tcptest::Config({peer_.Port()});
    if (memberCentre) {
      manager_ = std::make_unique<CKESTOTcpManager>(config);
    } else {
      manager_ = std::make_unique<CVRFTcpManager>(config);
    }
    SVRFManagerTiming timing = tcptest::Timing(waits_);
    timing.replyPoll = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    manager_->SetTiming(timing);
    manager_->Start();
    if (memberCentre) {
      SetKESTOTcpManager(manager_.get());
    } else {
      SetVRFTcpManager(manager_.get());
    }
    return tcptest::WaitFor([&] { return manager_->IsConnected(); });
  }
  // The requests of `api` the peer has read, once it has read `expected`
  // of them (or given up waiting).
  std::size_t RequestsRead(std::uint32_t api, std::size_t expected) {
    peer_.WaitUntil([&] { return peer_.Requests(api).size() >= expected; }, 3 * kAnswerAfterMs);
    return peer_.Requests(api).size();
  }

  apitest::RequestScene scene_;
  peers::PlatformPeer peer_{apitest::RequestScene::PeerOptions()};
  tcptest::Waits waits_;
  std::unique_ptr<CVRFSocketManager> manager_;
};

TEST_F(StageTries, TheLoginSendsItsRequestForEveryAttempt) {
  ASSERT_TRUE(Connect(true, kMemberLoginApi));
  SetLoginAttemptLimit(kTries);
  std::vector<CString> outputs;
  EXPECT_FALSE(LoginStageMemberMob({u"0912345678", u""}, outputs));
  EXPECT_EQ(RequestsRead(kMemberLoginApi, kTries), static_cast<std::size_t>(kTries));
}

TEST_F(StageTries, TheUpdateSendsItsRequestForEveryTry) {
  ASSERT_TRUE(Connect(false, kFileListApi));
  SetPatchTryCount(kTries);
  std::vector<CString> outputs;
  EXPECT_FALSE(PatchFileListRequest({}, outputs));
  EXPECT_EQ(RequestsRead(kFileListApi, kTries), static_cast<std::size_t>(kTries));
  SetPatchTryCount(kDefaultPatchTryCount);
}

TEST(ClockNotice, TheScheduleIsSaidOnceOnTheTerminalAndInTheLog) {
  ASSERT_EQ(platform::ClockScheduleText(), kClock);
  testsupport::FixedDateLog& log = testsupport::FixedDateLog::Get();
  testing::internal::CaptureStderr();
  AnnounceClockSchedule();
  const std::string terminal = testing::internal::GetCapturedStderr();

  const std::string said = std::string("PLATFORM_CLOCK=\"") + kClock + "\" is in force";
  EXPECT_EQ(terminal.rfind("TQ: " + said, 0), 0u) << terminal;
  EXPECT_EQ(terminal.find('\n'), terminal.size() - 1) << "one line: " << terminal;
  const std::string text = log.Text();
  EXPECT_NE(text.find("= W = " + said), std::string::npos) << text;
}

}  // namespace

int main(int argc, char** argv) {
  platform::testing::RunOnClock(argv, kClock);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
