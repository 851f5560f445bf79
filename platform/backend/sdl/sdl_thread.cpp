// The SDL thread: its loop, how other threads wake it and wait for it, and
// the calls it runs for them.
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend/sdl/sdl_backend_impl.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/backend/sdl/sdl_hints.h"
#include "platform/backend/sdl/sdl_testing.h"
#include "platform/user/user.h"

namespace platform::sdl {

namespace {

// After input or a change the SDL thread pumps SDL once more this much
// later, for what SDL itself does some time after an event (focus changes it
// delays). Idle, it sleeps until woken: every change of the windows it shows
// comes with a notification.
constexpr int kSettleMs = 250;
// While text input is on with an input method that answers over its own
// channel (D-Bus), or without the display connection to wait on (a desktop
// other than X11), the SDL thread looks for input this often.
constexpr int kInputPollMs = 10;

// How long a start waits for an answer of the display: the first one, and
// each of the watch's until the start is over (see DisplayWatch). An X
// server answers a new connection or a request within milliseconds, one
// forwarded over a slow link within a second or two; a server that is
// stopped, or a forwarded connection whose far end sleeps, takes the
// connection and the requests and never answers, and Xlib waits for it
// without a limit of its own. The project's bound, with room for a loaded
// machine; tests may shorten it (sdl_testing.h).
constexpr auto kDisplayAnswerLimit = std::chrono::milliseconds(10000);
std::atomic<std::chrono::milliseconds> g_answerLimit{kDisplayAnswerLimit};
// How often the watch asks the display while the program starts: a round
// trip a second costs the display nothing, and a display that stops
// answering is found within the limit and this.
constexpr auto kDisplayWatchEvery = std::chrono::milliseconds(1000);

// The times the SDL thread's wait for work ended, for tests (sdl_testing.h).
std::atomic<std::uint64_t> g_waitsEnded{0};

// The back end whose thread is starting or running (there is one per
// process), for the handler of a lost display connection.
std::atomic<SdlBackend*> g_live{nullptr};

std::string DisplayNamed() {
  const char* name = std::getenv("DISPLAY");
  return std::string("the display \"") + (name ? name : "") + "\"";
}

std::string LimitText() {
  const auto limit = g_answerLimit.load();
  return limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                   : std::to_string(limit.count()) + " ms";
}

std::string DisplayNotAnswering() {
  return DisplayNamed() + " cannot be opened: its X server does not answer (" + LimitText() + ")";
}

// Why the back end fails when its watch found the display silent.
std::string DisplayStoppedAnswering() {
  return DisplayNamed() + " stopped answering: its X server has not answered for " + LimitText() +
         " while the program started";
}

}  // namespace

// Starts the SDL thread; false (and nothing left running that could touch
// the program), with the reason in `why`, when SDL cannot show windows on
// the user's display, or the display does not answer within
// g_answerLimit. SDL's set-up takes tens of milliseconds; where the
// display's sole monitor can be read first, the back end answers with it
// and the program builds and paints its first windows while SDL sets
// itself up: what they ask of SDL waits in the thread's queues, and the
// thread's first round shows them. A set-up that fails after that answer
// is reported then (ReportBackendFailure).
bool SdlBackend::Start(std::string& why) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    why = std::string("the SDL back end cannot wake its thread: ") + std::strerror(errno);
    return false;
  }
  passTimerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  g_live = this;
  thread_ = std::thread([this] { Run(); });
  std::unique_lock lock(mu_);
  if (!doneCv_.wait_for(lock, g_answerLimit.load(), [&] { return answer_.has_value(); })) {
    // The thread waits in Xlib, which has no way to be told to stop: it is
    // left there, told that the start was given up should it ever return.
    answer_ = false;
    answered_ = true;
    threadLeftBehind_ = true;
    failure_ = DisplayNotAnswering();
  }
  if (*answer_) return true;
  why = failure_;
  const bool leftBehind = threadLeftBehind_;
  lock.unlock();
  if (leftBehind) {
    thread_.detach();
    return false;
  }
  thread_.join();
  g_live = nullptr;
  ::close(wakeFd_);
  wakeFd_ = -1;
  if (passTimerFd_ >= 0) ::close(passTimerFd_);
  passTimerFd_ = -1;
  return false;
}

bool SdlBackend::ThreadLeftBehind() const {
  std::lock_guard lock(mu_);
  return threadLeftBehind_;
}

// SDL thread: answers Start; false when Start gave up waiting, and the
// thread is to end without touching the display further.
bool SdlBackend::Answer(bool serving) {
  {
    std::lock_guard lock(mu_);
    if (answer_) return false;
    answer_ = serving;
    answered_ = true;
  }
  doneCv_.notify_all();
  return true;
}

bool SdlBackend::StartGivenUp() const {
  std::lock_guard lock(mu_);
  return answer_ && !*answer_;
}

// The display's connection broke (its server ended, the link dropped), on
// the thread whose call into Xlib found it, or the display stopped
// answering while the program started, on the watch's thread: a start
// still waiting is answered, and the program is told the back end failed.
// Xlib ends the process with exit() when its handler returns, so that
// thread stays there (see CatchDisplayLoss) while the program ends itself.
void SdlBackend::DisplayWentAway(const std::string& why) {
  // Once the start is answered the thread may hold mu_ here (the tasks it
  // runs for other threads call SDL under it).
  if (SdlBackend* backend = g_live; backend && !backend->answered_) {
    std::unique_lock lock(backend->mu_);
    if (!backend->answer_) {
      backend->answer_ = false;
      backend->answered_ = true;
      backend->threadLeftBehind_ = true;
      backend->failure_ = why;
      lock.unlock();
      backend->doneCv_.notify_all();
      return;
    }
  }
  ReportBackendFailure(why);
}

bool SdlBackend::Flush() {
  std::unique_lock lock(mu_);
  if (stopped_) return false;
  const std::uint64_t want = ++requested_;
  lock.unlock();
  Wake(true);
  return WaitServingSends([&] { return done_ >= want || stopped_; }, std::chrono::seconds(5)) && !Stopped();
}

void SdlBackend::Stop() {
  {
    std::lock_guard lock(mu_);
    if (stopped_ || !thread_.joinable()) return;
    stopRequested_ = true;
  }
  Wake(true);
  // A bounded stop: a thread stuck in a send to a window whose thread is
  // gone is left behind rather than holding up the exit. No messages are
  // served here: this runs during exit, after the thread's queue is gone.
  std::unique_lock lock(mu_);
  const bool ended = doneCv_.wait_for(lock, std::chrono::seconds(2), [&] { return stopped_; });
  lock.unlock();
  // The wake descriptor stays open: a thread that ends during exit may
  // still notify, and the number must not be handed out again meanwhile.
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

// Runs `task` on the SDL thread and waits for it (bounded); false when it
// did not run.
bool SdlBackend::RunOnSdlThread(const std::function<void()>& task) {
  struct State {
    bool done = false;
    bool cancelled = false;
  };
  auto state = std::make_shared<State>();
  {
    std::lock_guard lock(mu_);
    if (stopped_) return false;
    // Runs under mu_ (see RunTasks), so `cancelled` and `done` need no more.
    tasks_.push_back([task, state] {
      if (state->cancelled) return;
      task();
      state->done = true;
    });
  }
  Wake(true);
  WaitServingSends([&] { return state->done || stopped_; }, std::chrono::seconds(5));
  std::lock_guard lock(mu_);
  // A task that has not run by now never will: it refers to our frame.
  state->cancelled = true;
  return state->done;
}

void SdlBackend::RunTasks() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(mu_);
    tasks.swap(tasks_);
  }
  for (auto& t : tasks) {
    // The flag a waiter reads is set under the lock.
    std::lock_guard lock(mu_);
    t();
  }
}

bool SdlBackend::Stopped() const {
  std::lock_guard lock(mu_);
  return stopped_;
}

// Waits for the SDL thread while serving the messages other threads send to
// this one: what the display tells of its windows sends to them (the
// activation a window manager gives), so the SDL thread may be waiting for
// this very thread.
template <typename Pred>
bool SdlBackend::WaitServingSends(Pred done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      std::unique_lock lock(mu_);
      if (doneCv_.wait_for(lock, std::chrono::milliseconds(2), done)) return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// Wakes the SDL thread without calling SDL from this thread: SDL would
// answer an event pushed from another thread with a message to one of its
// windows, which the SDL thread may be destroying at that moment, and the
// display's error for it ends the process.
void SdlBackend::Wake(bool force) {
  if (!running_) return;
  if (!force && wakePending_.exchange(true)) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

// SDL thread: SDL reads what came from the display.
void SdlBackend::ReadDisplay() {
  SDL_PumpEvents();
  readMark_ = DisplayReadMark(display_);
}

// SDL thread: whether SDL has read all that the display sent: nothing was
// asked of the display since SDL last read, and what it sent since is still
// in the connection, where a poll of its descriptor sees it. Most rounds
// are the program's drawing that the present waits for, with nothing to
// read and nothing to ask of the display.
bool SdlBackend::DisplayRead() const { return display_ && !DisplayReadSince(display_, readMark_); }

// SDL thread: waits until a wake, input from the display or `limitMs`
// (-1: no limit). True when SDL is to read the display before the next
// round: the display sent something, or time passed (SDL does some of its
// work a while after an event); a wake alone leaves nothing to read.
// What the display sends is often nothing for a round: events SDL takes in
// itself, the answer to a grab (see PressGrab). SDL reads it here, and the
// thread sleeps on unless SDL made events of it.
bool SdlBackend::WaitForWork(int limitMs) {
  // What came in while the round asked things of the display is read now:
  // the descriptor no longer shows it.
  if (!DisplayRead()) ReadDisplay();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
  const bool display = displayFd_ >= 0;
  if (!display || (inputMethodBesideDisplay_ && SDL_IsTextInputActive())) limitMs = limitMs < 0 ? kInputPollMs : std::min(limitMs, kInputPollMs);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
  for (;;) {
    // A letting go of the pointer asked for while SDL read the display
    // goes before the thread sleeps, whether or not SDL made events of what
    // it read.
    pressGrab_.SendLetGo();
    pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {passTimerFd_, POLLIN, 0}, {displayFd_, POLLIN, 0}};
    const int wait =
        limitMs < 0 ? -1
                    : static_cast<int>(std::max<std::int64_t>(
                          0, std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                                 .count()));
    // A descriptor of -1 is left out.
    const int ready = ::poll(fds, display ? 3 : 2, wait);
    if (ready > 0 || wait != 0) g_waitsEnded.fetch_add(1, std::memory_order_relaxed);
    // Only what the poll found ready is read: on a virtual machine each
    // system call costs microseconds, and most wakes have one cause.
    std::uint64_t count = 0;
    bool woken = fds[0].revents != 0 && ::read(wakeFd_, &count, sizeof count) > 0;
    if (woken) wakePending_ = false;
    if (fds[1].revents != 0 && ::read(passTimerFd_, &count, sizeof count) > 0) {
      passTimerArmed_ = false;
      passWaitOver_ = true;
      woken = true;
    }
    if (ready <= 0) return true;
    const bool sent = display && fds[2].revents != 0;
    if (woken || !sent) return sent;
    ReadDisplay();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
  }
}

void SdlBackend::Run() {
  // Named for profiles and the session benchmark.
  pthread_setname_np(pthread_self(), "sdl");
  // Xlib is set up for threads while no other thread uses it, and the
  // monitor is read, over a connection of its own, before SDL opens its
  // own: the two first connections made at once, the monitor read's and
  // SDL's set-up, corrupted the heap now and then and sometimes left SDL
  // without its X11 driver. That connection stays open at least until SDL
  // has its own (see HeldDisplay): closed before, on an X server with no
  // other client, it had the server reset itself while SDL connected, and
  // SDL found no X11 driver in about one start in a hundred on a busy
  // machine. The start's watch of the display asks over it from here until
  // the program's start is over (see DisplayWatch): the thread may wait in
  // SDL's set-up or in any later call into Xlib on a display that stopped
  // answering.
  // Both happen here, on this thread, so that SDL's set-up follows the read
  // at once: a thread that did the read and then started this one had SDL
  // wait for this thread's first turn on cores the program's start keeps
  // busy. A lost connection from here on is the back end's failure, not
  // Xlib's exit() (see CatchDisplayLoss).
  bool answered = false;
  MonitorDesc sole;
  const bool xlib = PrepareXlibForThreads();
  if (xlib) CatchDisplayLoss(&SdlBackend::DisplayWentAway);
  HeldDisplay monitorConnection;
  const bool soleRead = xlib && ReadSoleMonitor(sole, &monitorConnection);
  watch_.Start(std::move(monitorConnection), g_answerLimit.load(), kDisplayWatchEvery,
               [] { DisplayWentAway(DisplayStoppedAnswering()); });
  if (soleRead) {
    {
      std::lock_guard lock(mu_);
      monitors_.assign(1, sole);
      earlyMonitors_ = monitors_;
    }
    if (!Answer(true)) {
      // The start gave up waiting for the display, which answered since.
      watch_.AskToEnd();
      return;
    }
    answered = true;
  }
  SetProgramHints();
  const bool displayNamed = !DisplayVideoDrivers().empty();
  if (!displayNamed || SDL_Init(SDL_INIT_VIDEO) != 0) {
    // Asked while the monitor read's connection keeps the server as it was.
    const std::string why = WhyNoWindowsCanBeShown(displayNamed ? SDL_GetError() : "");
    watch_.AskToEnd();
    // What SDL keeps from its hints and its attempt goes.
    SDL_Quit();
    {
      // Whoever waits for the thread is told it ended.
      std::lock_guard lock(mu_);
      stopped_ = true;
      if (!answer_) failure_ = why;
    }
    doneCv_.notify_all();
    // The program was answered before SDL was set up (above): it learns
    // now.
    if (answered) {
      ReportBackendFailure(why);
    } else {
      Answer(false);
    }
    return;
  }
  if (!answered && StartGivenUp()) {
    watch_.AskToEnd();
    SDL_Quit();
    return;
  }
  // SDL's set-up may have put its own handler in place.
  if (xlib) CatchDisplayLoss(&SdlBackend::DisplayWentAway);
  // The pointer's own connection may come now that SDL has its own.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
    pointer_.Enable();
  // A press holds the pointer through the back end's own grab, which waits
  // for nothing (see x_press_grab.h).
  if (PressGrab::Available()) SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  sdlThread_ = std::this_thread::get_id();
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SetEventFilter(FilterEvent, this);
  running_ = true;
  ReadMonitors();
  // Off until a focus window asks for characters.
  SDL_StopTextInput();
  if (!answered && !Answer(true)) {
    // Given up while SDL set itself up.
    watch_.AskToEnd();
    running_ = false;
    SDL_SetEventFilter(nullptr, nullptr);
    pointer_.Close();
    SDL_Quit();
    return;
  }

  bool stop = false;
  bool toRead = true;  // the display may have sent what SDL has not read
  bool watching = true;
  while (!stop) {
    std::uint64_t serving;
    bool startEnded;
    {
      std::lock_guard lock(mu_);
      serving = requested_;
      startEnded = startEnded_;
    }
    if (toRead || !DisplayRead()) ReadDisplay();
    SDL_Event e;
    bool busy = false;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      Handle(e);
      busy = true;
    }
    pressGrab_.SendLetGo();
    RunTasks();
    // A caller waiting in Flush sees everything drawn before it asked.
    Sync(serving > done_);
    ApplyTextInput();
    // This round showed what the program had shown when its start ended
    // (its main window): from now on the display is waited for as any X
    // client waits for it.
    if (startEnded && watching) {
      watch_.AskToEnd();
      watching = false;
    }
    {
      std::lock_guard lock(mu_);
      done_ = std::max(done_, serving);
      stop = stopRequested_;
    }
    doneCv_.notify_all();
    // Requests that came in during this round get one more round at once.
    bool again;
    {
      std::lock_guard lock(mu_);
      again = requested_ > done_;
    }
    toRead = true;
    if (!stop && !again) {
      int limit = busy ? kSettleMs : -1;
      if (paintWaitMs_ >= 0) limit = limit < 0 ? paintWaitMs_ : std::min(limit, paintWaitMs_);
      drawingWakesHeld_ = holdDrawingWakes_;
      toRead = WaitForWork(limit);
      drawingWakesHeld_ = false;
    }
  }
  running_ = false;
  watch_.AskToEnd();
  SDL_SetEventFilter(nullptr, nullptr);
  pointer_.Close();
  while (!windows_.empty()) {
    Destroy(windows_.begin()->second);
    windows_.erase(windows_.begin());
  }
  pictures_.CloseAll();
  for (auto& [id, c] : cursors_) SDL_FreeCursor(c);
  cursors_.clear();
  if (colorCursor_) SDL_FreeCursor(colorCursor_);
  colorCursor_ = nullptr;
  SDL_Quit();
  {
    std::lock_guard lock(mu_);
    stopped_ = true;
    ids_.clear();
  }
  doneCv_.notify_all();
}

void SdlBackend::ReadMonitors() {
  std::vector<MonitorDesc> list;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect b, u;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
    MonitorDesc m;
    m.monitor = RECT{b.x, b.y, b.x + b.w, b.y + b.h};
    m.work = RECT{u.x, u.y, u.x + u.w, u.y + u.h};
    float hdpi = 0;
    // X servers often report nonsense (Xvfb: about 96 or 0); keep 96 then.
    if (SDL_GetDisplayDPI(i, nullptr, &hdpi, nullptr) == 0 && hdpi >= 72 && hdpi <= 480)
      m.dpi = static_cast<UINT>(hdpi + 0.5f);
    list.push_back(m);
  }
  if (list.empty()) list.push_back(MonitorDesc{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}, 96});
  std::lock_guard lock(mu_);
  auto same = [](const MonitorDesc& a, const MonitorDesc& b) {
    return SameRect(a.monitor, b.monitor) && SameRect(a.work, b.work) && a.dpi == b.dpi;
  };
  if (!earlyMonitors_.empty() &&
      !std::equal(list.begin(), list.end(), earlyMonitors_.begin(), earlyMonitors_.end(), same))
    std::fprintf(stderr, "sdl back end: SDL reads the monitor otherwise than it was read while SDL was set up\n");
  monitors_ = std::move(list);
}

}  // namespace platform::sdl

namespace platform::sdl::testing {

void SetDisplayAnswerLimit(std::chrono::milliseconds limit) { g_answerLimit = limit; }

std::uint64_t SdlThreadWaitsEnded() { return g_waitsEnded.load(std::memory_order_relaxed); }

}  // namespace platform::sdl::testing
