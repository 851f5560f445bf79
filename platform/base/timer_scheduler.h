// One thread that runs timed callbacks: the engine behind the multimedia
// timers and each timer queue. Internal to the platform layer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class TimerScheduler {
 public:
  using Callback = std::function<void()>;

  // `threadName`: the name its thread shows in profiles (15 bytes).
  explicit TimerScheduler(const char* threadName);
  // Stops the thread without waiting for a running callback.
  ~TimerScheduler();
  TimerScheduler(const TimerScheduler&) = delete;
  TimerScheduler& operator=(const TimerScheduler&) = delete;

  // Runs `callback` after `due`, then every `period` (zero: once): one call
  // for each period, those that fall due while a callback runs late made
  // up one after another. A one-shot timer is forgotten once its callback
  // returns.
  void Add(std::uint64_t id, std::chrono::milliseconds due, std::chrono::milliseconds period,
           Callback callback);
  bool Change(std::uint64_t id, std::chrono::milliseconds due, std::chrono::milliseconds period);

  enum class CancelResult { kNotFound, kIdle, kRunning };
  // Removes the timer; no callback of it starts afterwards. When its callback
  // is running: with `wait` (and not called from that callback) returns
  // after it ended (kIdle); otherwise returns kRunning at once and calls
  // `whenDone` (if any) on the scheduler thread once it ends.
  CancelResult Cancel(std::uint64_t id, bool wait, std::function<void()> whenDone = {});

  // Removes every timer, as Cancel does for each.
  bool CancelAll(bool wait, std::function<void()> whenDone = {});

  bool OnSchedulerThread() const;

  // Stops every scheduler still alive, bounded; used at process exit.
  static void StopAll();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
