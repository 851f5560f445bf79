// A user played on a thread timer, so that the steps act inside whatever
// modal loop runs on the test's thread (a window a click opened): each step
// is offered again at every tick until it answers true, then the next one.
// A step still unanswered when a loaded machine would long have answered it
// fails the test with its description and the windows on the screen, and
// the give-up action (when one is set) ends what the test would otherwise
// wait for, such as the modal window. One at a time, UI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace apptest {

struct TimedStep {
  std::string what;             // what the step waits for or does, for a failure
  std::function<bool()> done;   // acts when it can; true once done
};

class PlayingSteps {
 public:
  // The deadline of each step, in real time.
  static constexpr std::chrono::seconds kStepDeadline{60};

  explicit PlayingSteps(std::vector<TimedStep> steps, std::function<void()> giveUp = {});
  ~PlayingSteps();
  PlayingSteps(const PlayingSteps&) = delete;
  PlayingSteps& operator=(const PlayingSteps&) = delete;

  bool AllDone() const { return next_ >= steps_.size(); }
  // Offers the steps left once more, in order, outside any tick: a loop
  // may end (the window a step closed) before the next tick comes. True
  // when all are done then.
  bool Settle();
  // The step not done yet ("" when all are).
  std::string Waiting() const { return AllDone() ? std::string() : steps_[next_].what; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Play();

  std::vector<TimedStep> steps_;
  std::function<void()> giveUp_;
  std::size_t next_ = 0;
  std::chrono::steady_clock::time_point stepSince_;
  bool gaveUp_ = false;
  UINT_PTR timer_ = 0;
};

// The top-level windows shown, by title, front first: what a step that gave
// up saw.
std::string ShownWindowTitles();

}  // namespace apptest
