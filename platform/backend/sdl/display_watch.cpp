#include "platform/backend/sdl/display_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace platform::sdl {

struct DisplayWatch::Shared {
  ~Shared() {
    if (stopFd >= 0) ::close(stopFd);
  }
  // The watch's thread's while it runs; then under mu, for Answers.
  HeldDisplay display;
  std::chrono::milliseconds limit{0}, every{0};
  std::function<void()> onSilent;
  int stopFd = -1;  // eventfd: readable once the watch is to end
  std::mutex mu;
  std::condition_variable endedCv;
  bool ended = false;
  // While the watch runs: since when its round trip waits (none: not
  // waiting).
  std::optional<std::chrono::steady_clock::time_point> askedSince;
};

bool DisplayWatch::Start(HeldDisplay display, std::chrono::milliseconds limit, std::chrono::milliseconds every,
                         std::function<void()> onSilent) {
  if (shared_ || !display.Holds()) return false;
  auto shared = std::make_shared<Shared>();
  shared->stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (shared->stopFd < 0) return false;
  shared->display = std::move(display);
  shared->limit = limit;
  shared->every = every;
  shared->onSilent = std::move(onSilent);
  shared_ = shared;
  thread_ = std::thread([shared] {
    pthread_setname_np(pthread_self(), "display watch");
    for (;;) {
      const auto asked = std::chrono::steady_clock::now();
      {
        std::lock_guard lock(shared->mu);
        shared->askedSince = asked;
      }
      const DisplayAnswer answer = AskDisplay(shared->display, asked + shared->limit, shared->stopFd);
      {
        std::lock_guard lock(shared->mu);
        shared->askedSince.reset();
      }
      if (answer == DisplayAnswer::Silent) {
        shared->onSilent();
        break;
      }
      // A connection that broke is told by SDL's own, which breaks with it.
      if (answer != DisplayAnswer::Answered) break;
      pollfd stop{shared->stopFd, POLLIN, 0};
      int woken;
      while ((woken = ::poll(&stop, 1, static_cast<int>(shared->every.count()))) < 0 && errno == EINTR) {
      }
      if (woken != 0) break;
    }
    {
      std::lock_guard lock(shared->mu);
      shared->ended = true;
    }
    shared->endedCv.notify_all();
  });
  return true;
}

void DisplayWatch::AskToEnd() {
  if (!shared_) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(shared_->stopFd, &one, sizeof one);
}

bool DisplayWatch::Answers(std::chrono::milliseconds within) {
  if (!shared_) return true;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(shared_->mu);
    // A round trip of the watch's that has waited longer tells already.
    if (!shared_->ended && shared_->askedSince && now - *shared_->askedSince > within) return false;
  }
  // Between the watch's round trips, and once it has ended, the display
  // may have stopped since its last answer: it is asked.
  return AskDisplay(shared_->display, now + within, -1) != DisplayAnswer::Silent;
}

void DisplayWatch::Stop(std::chrono::milliseconds bound) {
  if (!shared_) return;
  AskToEnd();
  bool ended;
  {
    std::unique_lock lock(shared_->mu);
    ended = shared_->endedCv.wait_for(lock, bound, [&] { return shared_->ended; });
  }
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
  shared_.reset();
}

}  // namespace platform::sdl
