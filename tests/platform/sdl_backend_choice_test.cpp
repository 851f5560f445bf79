// Which back end serves a process, and what a start whose windows nobody
// could see is told, also when the display takes the connection and never
// answers. Each case runs in a process of its own (a process makes
// its back end once), with the environment a user's start would have.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/testing/xvfb.h"
#include "tests/platform/support/backend_choice.h"

namespace {

// A display whose server takes connections and never answers, as a stopped
// X server does: a socket that listens where the display's name points, and
// from which nothing is read.
class SilentDisplay {
 public:
  SilentDisplay() {
    name_ = platform::testing::UnusedDisplayName();
    path_ = "/tmp/.X11-unix/X" + name_.substr(1);
    ::mkdir("/tmp/.X11-unix", 01777);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0)
      name_.clear();
  }
  ~SilentDisplay() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(path_.c_str());
  }
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;
  // ":N", "" when the socket could not be made.
  const std::string& name() const { return name_; }

 private:
  std::string name_, path_;
  int fd_ = -1;
};

struct ChoiceCase {
  const char* name;
  // The back end asked for; the display: "xvfb" (a running X server),
  // "unused" (a display where no server listens), "silent" (one whose
  // server never answers) or none.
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
  std::optional<SilentDisplay> silent;
  if (c.display == std::string("silent")) silent.emplace();
  const std::string display = c.display == std::string("xvfb")     ? g_xvfb
                              : c.display == std::string("unused") ? platform::testing::UnusedDisplayName()
                              : c.display == std::string("silent") ? silent->name()
                                                                   : std::string();
  if (c.display == std::string("xvfb") && display.empty()) GTEST_SKIP() << "Xvfb cannot start here";
  if (c.display == std::string("silent")) {
    ASSERT_FALSE(display.empty()) << "the silent display's socket";
  }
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
        ChoiceCase{"x_server_never_answers", "sdl", "silent", nullptr, "headless", "",
                   "the display \"<display>\" cannot be opened: its X server does not answer"},
        ChoiceCase{"no_display_named", "sdl", "none", nullptr, "headless", "",
                   "no display is named (DISPLAY is not set)"},
        ChoiceCase{"no_such_back_end", "vulkan", "xvfb", nullptr, "headless", "",
                   "there is no back end named \"vulkan\""},
        ChoiceCase{"headless_named", "headless", "xvfb", nullptr, "headless", "", ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
