// The tests' X servers end cleanly whatever a test did to them: the socket
// a server keeps on the disk while it serves is gone once its object is, so
// that the display numbers later servers pick from never fill up.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/testing/xvfb.h"

namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(XvfbEnd, AServerLeavesNothingBehindWhateverWasDoneToIt) {
  if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  const struct {
    const char* what;
    int signal;  // 0: none
  } rows[] = {
      {"left serving", 0},
      {"stopped", SIGSTOP},
      {"killed", SIGKILL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto server = std::make_unique<platform::testing::PrivateXvfb>();
    const std::string display = server->display();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const std::string number = display.substr(1);
    const std::string lock = "/tmp/.X" + number + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + number;
    ASSERT_TRUE(Exists(socket));
    if (row.signal) server->Signal(row.signal);
    server.reset();
    EXPECT_FALSE(Exists(lock));
    EXPECT_FALSE(Exists(socket));
  }
}

}  // namespace
