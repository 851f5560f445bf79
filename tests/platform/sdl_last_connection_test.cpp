// An X server that ends when its last connection closes (Xvfb -terminate;
// without it a server resets itself then, and a connection made during the
// reset fails). The back end's start is the display's only client: it
// holds its monitor read's connection until SDL has its own, so SDL finds
// the server there. The start runs in a process of its own.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/xvfb.h"
#include "tests/platform/support/backend_choice.h"

namespace {

TEST(SdlLastConnection, SdlConnectsBeforeTheMonitorReadLetsGoOfTheDisplay) {
  if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string display = platform::testing::StartXvfb({"-terminate"});
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  const auto report = platform::testing::RunBackendChoice(
      {{"PLATFORM_BACKEND", "sdl"}, {"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}});
  ASSERT_TRUE(report.count("backend")) << "the child reported nothing";
  EXPECT_EQ(report.at("backend"), "sdl");
  EXPECT_EQ(report.count("driver") ? report.at("driver") : "", "x11");
  EXPECT_EQ(report.count("failure") ? report.at("failure") : "", "");
}

}  // namespace
