// A start that cannot show a window says so and ends: the client started
// with DISPLAY naming a display where no X server answers prints why (the
// display's name and what its server answered) to its output and its log,
// and ends with a non-zero code instead of running on with windows nobody
// sees; a second start on a working display, with the same user's
// single-instance lock, is not handed over to it but shows its own windows.
// The screen of the second start goes to the build folder's "client_walk".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/base/utf.h"
#include "platform/testing/xvfb.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The program's log files (UTF-16LE with a byte-order mark) as UTF-8.
std::string ProgramLog(const fs::path& program) {
  std::string text;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(program / "Log", error)) {
    const std::string bytes = smoke::ReadFile(entry.path());
    if (entry.path().filename().string().find("_msg.LOG") == std::string::npos || bytes.size() < 2) continue;
    std::u16string wide;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    text += platform::Utf16ToUtf8(wide);
  }
  return text;
}

using ClientWalkDisplay = smoke::ClientWalk;

TEST_F(ClientWalkDisplay, AStartWithoutAnXServerSaysWhyEndsAndLeavesTheNextStartItsOwn) {
  smoke::LocalRun run("tq_smoke_display");
  ASSERT_TRUE(run.StartPeer()) << run.PeerLog();

  // 1. A display where no X server answers.
  // Kept until the end: a first start that ran on would take the second's
  // hand-over.
  const std::string unreachable = platform::testing::UnusedDisplayName();
  auto first = run.StartClient(unreachable);
  ASSERT_TRUE(first->started());
  const int code = first->WaitExit(seconds(30));
  EXPECT_NE(code, -1) << "the client still runs, with no window anyone can see";
  EXPECT_GT(code, 0) << "a start that shows nothing is no success";
  EXPECT_LT(code, 128) << "it ended by a signal";
  const std::string said = "the display \"" + unreachable + "\" cannot be opened: no X server answers there";
  const std::string output = run.ClientLog();
  EXPECT_NE(output.find(said), std::string::npos) << output;
  const std::string log = ProgramLog(run.Program());
  EXPECT_NE(log.find("= E = no window can be shown: " + said), std::string::npos) << log;

  // 2. The same user's next start, on a working display: its own windows,
  // up to the login, and it runs on.
  smoke::PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  smoke::XSession x(display.name());
  ASSERT_TRUE(x.ok());
  run.AcceptAgreement();
  auto second = run.StartClient(display.name());
  ASSERT_TRUE(second->started());
  ASSERT_TRUE(SeenOrShot(x, [&] { return x.FindWindow("登入").has_value(); }, seconds(60), "display_2_no_login"))
      << run.ClientLog();
  smoke::Settle(700);
  Shot(x, "display_2_second_start");
  EXPECT_TRUE(second->Running()) << "handed over and ended: " << run.ClientLog();
}

}  // namespace
