// The fixture every client walk shares: skips without Xvfb, and writes the
// screen of a step to <bin>/client_walk/<name>.png, also when a state the
// walk waits for does not come.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/x_session.h"

namespace smoke {

class ClientWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FindOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    shots_ = BinFolder() / "client_walk";
    std::filesystem::create_directories(shots_);
  }

  void Shot(XSession& x, const std::string& name) { x.SaveScreen((shots_ / (name + ".png")).string()); }
  // Waits for a state the user would see; when it does not come, the screen
  // at that moment goes to `name`.png.
  bool SeenOrShot(XSession& x, const std::function<bool()>& condition, std::chrono::milliseconds limit,
                  const std::string& name) {
    if (WaitFor(condition, limit)) return true;
    Shot(x, name);
    return false;
  }

  std::filesystem::path shots_;
};

}  // namespace smoke
