#include "platform/backend/sdl/display_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::sdl {

struct DisplayWatch::Shared {
  ~Shared() {
    if (stopFd >= 0) ::close(stopFd);
  }
  HeldDisplay display;  // the watch's thread only
  std::chrono::milliseconds limit{0}, every{0};
  std::function<void()> onSilent;
  int stopFd = -1;  // eventfd: readable once the watch is to end
  std::mutex mu;
  std::condition_variable endedCv;
  bool ended = false;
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
      const DisplayAnswer answer =
          AskDisplay(shared->display, std::chrono::steady_clock::now() + shared->limit, shared->stopFd);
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
    // Closing makes a round trip: a watch ended while the display does not
    // answer stays here until it does.
    shared->display.Close();
    {
      std::lock_guard lock(shared->mu);
      shared->ended = true;
    }
    shared->endedCv.notify_all();
  });
  return true;
}

void DisplayWatch::End() {
  if (!shared_) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(shared_->stopFd, &one, sizeof one);
}

void DisplayWatch::Stop(std::chrono::milliseconds bound) {
  if (!shared_) return;
  End();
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
