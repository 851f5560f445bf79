/*
 * Plays a list of steps from a thread timer, one at most per tick, and shares its position between
 * the timer and Settle. The static callback finds the player through g_playing.
 */
#include "tests/app/support/timed_steps.h"

#include <gtest/gtest.h>

#include "platform/base/utf.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"

namespace apptest {

namespace {

constexpr UINT kPeriodMs = 20;
PlayingSteps* g_playing = nullptr;

}  // namespace

PlayingSteps::PlayingSteps(std::vector<TimedStep> steps, std::function<void()> giveUp)
    : steps_(std::move(steps)), giveUp_(std::move(giveUp)), stepSince_(std::chrono::steady_clock::now()) {
  g_playing = this;
  timer_ = ::SetTimer(nullptr, 0, kPeriodMs, &PlayingSteps::Tick);
}

PlayingSteps::~PlayingSteps() {
  ::KillTimer(nullptr, timer_);
  g_playing = nullptr;
}

void CALLBACK PlayingSteps::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_playing) g_playing->Play();
}

void PlayingSteps::Play() {
  if (AllDone() || gaveUp_) return;
  if (steps_[next_].done()) {
    ++next_;
    // The deadline counts from here, so time spent on earlier steps is not charged to the next
    // one.
    stepSince_ = std::chrono::steady_clock::now();
    return;
  }
  if (std::chrono::steady_clock::now() - stepSince_ < kStepDeadline) return;
  // Set before the failure and the give-up action, so later ticks return early and the failure is
  // reported once.
  gaveUp_ = true;
  ADD_FAILURE() << "gave up after " << kStepDeadline.count() << " s waiting for: " << steps_[next_].what
                << "; the screen showed: " << ShownWindowTitles();
  if (giveUp_) giveUp_();
}

// Stops at the first step that answers false, which keeps the order.
bool PlayingSteps::Settle() {
  while (!AllDone() && !gaveUp_ && steps_[next_].done()) ++next_;
  return AllDone();
}

std::string ShownWindowTitles() {
  std::string shown;
  for (HWND hwnd : platform::testing::TopLevelZOrder()) {
    if (!::IsWindowVisible(hwnd)) continue;
    char16_t title[256] = {};
    ::GetWindowTextW(hwnd, title, 256);
    shown += "\"" + platform::Utf16ToUtf8(title) + "\" ";
  }
  return shown.empty() ? "no window" : shown;
}

}  // namespace apptest
