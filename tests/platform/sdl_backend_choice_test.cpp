// Which back end serves a process, and what a start whose windows nobody
// could see is told. Each case runs in a process of its own (a process makes
// its back end once), with the environment a user's start would have.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/testing/xvfb.h"
#include "tests/platform/support/backend_choice.h"

namespace {

struct ChoiceCase {
  const char* name;
  // The back end asked for; the display: "xvfb" (a running X server),
  // "unused" (a display where none answers) or none.
  const char* backend;
  const char* display;
  const char* sdlVideoDriver;  // SDL_VIDEODRIVER, null: unset
  const char* serves;          // the back end that serves
  const char* driver;          // SDL's video driver, "" when SDL does not serve
  // What the failure says, with "<display>" for the display's name; "" when
  // there is none.
  std::string failure;
};

class BackendChoice : public ::testing::TestWithParam<ChoiceCase> {
 protected:
  static void SetUpTestSuite() { g_xvfb = platform::testing::StartXvfb(); }
  static inline std::string g_xvfb;
};

// SDL left to itself takes its offscreen driver where no X server answers,
// and SDL_VIDEODRIVER may name one that shows nothing: neither serves.
TEST_P(BackendChoice, OnlyADriverThatShowsWindowsOnTheDisplayServes) {
  const ChoiceCase& c = GetParam();
  const std::string display = c.display == std::string("xvfb")     ? g_xvfb
                              : c.display == std::string("unused") ? platform::testing::UnusedDisplayName()
                                                                   : std::string();
  if (c.display == std::string("xvfb") && display.empty()) GTEST_SKIP() << "Xvfb cannot start here";
  std::map<std::string, std::optional<std::string>> env = {
      {"PLATFORM_BACKEND", std::string(c.backend)},
      {"DISPLAY", display.empty() ? std::nullopt : std::optional<std::string>(display)},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"SDL_VIDEODRIVER", c.sdlVideoDriver ? std::optional<std::string>(c.sdlVideoDriver) : std::nullopt}};
  const auto report = platform::testing::RunBackendChoice(env);
  ASSERT_TRUE(report.count("backend")) << "the child reported nothing";
  EXPECT_EQ(report.at("backend"), c.serves);
  EXPECT_EQ(report.count("driver") ? report.at("driver") : "", c.driver);
  std::string failure = c.failure;
  if (const size_t at = failure.find("<display>"); at != std::string::npos) failure.replace(at, 9, display);
  if (failure.empty()) {
    EXPECT_EQ(report.at("failure"), "");
  } else {
    EXPECT_NE(report.at("failure").find(failure), std::string::npos) << report.at("failure");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackendChoice,
    ::testing::Values(
        ChoiceCase{"x_server", "sdl", "xvfb", nullptr, "sdl", "x11", ""},
        ChoiceCase{"offscreen_asked_for", "sdl", "xvfb", "offscreen", "sdl", "x11", ""},
        ChoiceCase{"no_x_server_answers", "sdl", "unused", nullptr, "headless", "",
                   "the display \"<display>\" cannot be opened: no X server answers there"},
        ChoiceCase{"no_x_server_and_dummy_asked_for", "sdl", "unused", "dummy", "headless", "",
                   "the display \"<display>\" cannot be opened: no X server answers there"},
        ChoiceCase{"no_display_named", "sdl", "none", nullptr, "headless", "",
                   "no display is named (DISPLAY is not set)"},
        ChoiceCase{"no_such_back_end", "vulkan", "xvfb", nullptr, "headless", "",
                   "there is no back end named \"vulkan\""},
        ChoiceCase{"headless_named", "headless", "xvfb", nullptr, "headless", "", ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
