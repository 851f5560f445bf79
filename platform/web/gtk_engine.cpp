#include "platform/web/gtk_engine.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl/sdl_backend.h"
#include "platform/base/debug_output.h"
#include "platform/base/session_bus.h"
#include "platform/base/utf.h"
#include "platform/user/wait_sources.h"
#include "platform/web/offscreen_page.h"

namespace platform::web {

namespace {

// GLib's default main context (GTK's X connection, WebKit's IPC with its
// web and network processes, their timers) as a wait source of the UI
// thread: each round of a message wait prepares the context and waits for
// its descriptors and time-out along with the thread's messages, then
// checks and dispatches what became ready. So the engine runs inside every
// message loop, modal ones too, and sleeps when nothing is due.
//
// A dispatch may run a nested message loop (a handler opening a dialog);
// its rounds prepare the context again before the outer round is done.
// Rounds nest like brackets, so each keeps its own poll set on a stack.
class GLibWaitSource final : public platform::WaitSource {
 public:
  ~GLibWaitSource() override { ReleaseUnfinishedRounds(); }

  int Prepare(std::vector<pollfd>& fds) override {
    Round round;
    round.acquired = g_main_context_acquire(context_) != FALSE;
    if (!round.acquired) {
      // Another thread runs the default context: the engine cannot run here.
      if (!warnedNotOwner_) LogWebLine("another thread owns GLib's main context: the web engine waits");
      warnedNotOwner_ = true;
      rounds_.push_back(std::move(round));
      return -1;
    }
    const bool ready = g_main_context_prepare(context_, &round.priority) != FALSE;
    gint timeout = -1;
    round.polls.resize(kInitialPolls);
    for (;;) {
      const gint needed = g_main_context_query(context_, round.priority, &timeout, round.polls.data(),
                                               static_cast<gint>(round.polls.size()));
      const bool fits = needed <= static_cast<gint>(round.polls.size());
      round.polls.resize(static_cast<size_t>(needed));
      if (fits) break;
    }
    for (const GPollFD& poll : round.polls) fds.push_back(pollfd{poll.fd, static_cast<short>(poll.events), 0});
    rounds_.push_back(std::move(round));
    return ready ? 0 : timeout;
  }

  void Dispatch(const std::vector<pollfd>& fds) override {
    if (rounds_.empty()) return;
    Round round = std::move(rounds_.back());
    rounds_.pop_back();
    if (!round.acquired) return;
    // `fds` holds this source's descriptors only, in Prepare's order.
    for (size_t i = 0; i < round.polls.size(); ++i) {
      round.polls[i].revents = i < fds.size() ? static_cast<gushort>(fds[i].revents) : 0;
    }
    if (g_main_context_check(context_, round.priority, round.polls.data(), static_cast<gint>(round.polls.size()))) {
      g_main_context_dispatch(context_);
    }
    g_main_context_release(context_);
  }

  // A source taken out while some of its rounds were prepared gets no
  // Dispatch for them; the context is let go here instead.
  void ReleaseUnfinishedRounds() {
    for (const Round& round : rounds_) {
      if (round.acquired) g_main_context_release(context_);
    }
    rounds_.clear();
  }

 private:
  static constexpr size_t kInitialPolls = 16;

  struct Round {
    bool acquired = false;
    gint priority = 0;
    std::vector<GPollFD> polls;
  };

  GMainContext* context_ = g_main_context_default();
  std::vector<Round> rounds_;
  bool warnedNotOwner_ = false;
};

bool g_gtkReady = false;
bool g_running = false;
std::shared_ptr<GLibWaitSource> g_waitSource;
int g_waitSourceId = 0;
std::vector<OffscreenPage*> g_pages;

bool InitGtk() {
  if (g_gtkReady) return true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    LogWebLine("no X display: the web engine does not start");
    return false;
  }
  // Without a session bus GLib's settings store (dconf) cannot keep what
  // GTK writes (the file chooser's folder, size and columns, at every
  // opening): each write has a child process try to launch a bus
  // (dbus-launch) and warns on the terminal when that fails. GLib keeps the
  // settings in memory instead, unless the user named a store; this must be
  // set before GTK makes its first settings object.
  const char* store = std::getenv("GSETTINGS_BACKEND");
  if ((store == nullptr || *store == '\0') && platform::SessionBusAddress().empty()) {
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    LogWebLine("no session bus: GLib's settings are kept in memory");
  }
  // Our windows live on X (the SDL back end or a test's Xvfb); GTK must not
  // pick another back end, and the view renders in software.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    LogWebLine("GTK could not open the display: the web engine does not start");
    return false;
  }
  // GTK ends the process itself when its connection breaks; the program's
  // back end says why and ends it as the program does.
  platform::sdl::KeepDisplayLossHandler();
  g_gtkReady = true;
  return true;
}

}  // namespace

void LogWebLine(const char* text) {
  std::string line = std::string("platform_web: ") + text + "\n";
  OutputDebugStringW(platform::Utf8ToUtf16(line).c_str());
}

bool StartEngine() {
  if (g_running) return true;
  if (!InitGtk()) return false;
  g_waitSource = std::make_shared<GLibWaitSource>();
  g_waitSourceId = platform::AddWaitSource(g_waitSource);
  g_running = true;
  return true;
}

void StopEngine() {
  if (!g_running) return;
  g_running = false;
  // Closing a page unregisters it; take the list first.
  std::vector<OffscreenPage*> pages;
  pages.swap(g_pages);
  for (OffscreenPage* page : pages) page->Close();
  // Lets the closed views' clean-up (web process hang-ups) run now.
  RunPendingEngineWork();
  platform::RemoveWaitSource(g_waitSourceId);
  g_waitSourceId = 0;
  if (g_waitSource) g_waitSource->ReleaseUnfinishedRounds();
  g_waitSource.reset();
}

bool EngineRunning() { return g_running; }

void RegisterPage(OffscreenPage* page) { g_pages.push_back(page); }

void UnregisterPage(OffscreenPage* page) { std::erase(g_pages, page); }

void RunPendingEngineWork() {
  if (!g_gtkReady) return;
  // Bounded, so that a page that keeps posting work cannot hold the caller.
  constexpr int kMostDispatches = 200;
  for (int i = 0; i < kMostDispatches && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

}  // namespace platform::web
