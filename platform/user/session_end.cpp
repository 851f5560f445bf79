#include "platform/user/session_end.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/user/messages.h"
#include "platform/user/user.h"

namespace platform {

namespace {

// The signal handler's way to the watching thread: a note per signal, its
// number and when it came (write() and clock_gettime() are safe in a
// handler; a note is smaller than PIPE_BUF, so it is written whole).
int g_signalPipe[2] = {-1, -1};

struct SignalNote {
  std::int64_t cameAtNs;  // CLOCK_MONOTONIC
  int number;
};

std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void OnEndSignal(int signal) {
  const int saved = errno;
  const SignalNote note{MonotonicNs(), signal};
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &note, sizeof note);
  errno = saved;
}

std::string Seconds(std::chrono::milliseconds span) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(span.count()) / 1000.0);
  return text;
}

const char* SignalName(int signal) {
  return signal == SIGHUP ? "SIGHUP" : signal == SIGINT ? "SIGINT" : "SIGTERM";
}

[[noreturn]] void ForceEnd(const std::function<void(const std::string&)>& forcedEnd, const std::string& why) {
  if (forcedEnd) forcedEnd(why);
  std::_Exit(1);
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// WM_QUERYENDSESSION to every top-level window, then WM_ENDSESSION to those
// that answered; false when none did.
bool TellWindows(LPARAM how) {
  std::vector<HWND> windows;
  EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&windows));
  const auto queryEnd = std::chrono::steady_clock::now() + kSessionQueryLimit;
  std::vector<HWND> answered;
  for (HWND hwnd : windows) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(queryEnd - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, how, SMTO_BLOCK | SMTO_ABORTIFHUNG, static_cast<UINT>(left),
                            &answer))
      answered.push_back(hwnd);
  }
  for (HWND hwnd : answered) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hwnd, WM_ENDSESSION, TRUE, how, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                        static_cast<UINT>(kSessionQueryLimit.count()), &ignored);
  }
  return !answered.empty();
}

// The watching thread. It lives as long as the process: a signal may come
// at any moment, the process's exit included, and while it waits it holds
// nothing that the exit takes away.
void Watch(std::chrono::milliseconds bound, std::chrono::milliseconds together,
           std::function<void(const std::string&)> begun, std::function<void(const std::string&)> forcedEnd) {
  pthread_setname_np(pthread_self(), "session end");
  int first = 0;
  std::int64_t firstCameAtNs = 0;
  std::chrono::steady_clock::time_point deadline;
  for (;;) {
    int wait = -1;
    if (first)
      wait = static_cast<int>(std::max<std::int64_t>(
          0, std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
    pollfd ready{g_signalPipe[0], POLLIN, 0};
    const int count = ::poll(&ready, 1, wait);
    if (count < 0) continue;  // EINTR: one of ours came in on this thread
    if (count == 0)
      ForceEnd(forcedEnd, std::string("the session's end (") + SignalName(first) +
                              ") did not end the program within " + Seconds(bound));
    SignalNote note{};
    if (::read(g_signalPipe[0], &note, sizeof note) != static_cast<ssize_t>(sizeof note)) continue;
    if (first) {
      // Sent with the first, by whoever sent it: the same request.
      if (note.cameAtNs - firstCameAtNs < std::chrono::nanoseconds(together).count()) continue;
      ForceEnd(forcedEnd, std::string("a second ") + SignalName(note.number) + " came while the session ended");
    }
    first = note.number;
    firstCameAtNs = note.cameAtNs;
    deadline = std::chrono::steady_clock::now() + bound;
    if (begun) begun(SignalName(first));
    // The windows' threads may take their time to answer: a second signal
    // and the bound are watched meanwhile.
    const LPARAM how = ENDSESSION_CRITICAL | (first == SIGTERM ? 0 : ENDSESSION_LOGOFF);
    std::thread([how, forcedEnd, name = std::string(SignalName(first))] {
      pthread_setname_np(pthread_self(), "session tell");
      if (!TellWindows(how)) ForceEnd(forcedEnd, name + " came, and no window of the program answered");
    }).detach();
  }
}

}  // namespace

void EndSessionOnSignals(std::chrono::milliseconds bound, std::chrono::milliseconds together,
                         std::function<void(const std::string&)> begun,
                         std::function<void(const std::string& why)> forcedEnd) {
  static std::atomic<bool> taken{false};
  if (taken.exchange(true)) return;
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  std::thread(Watch, bound, together, std::move(begun), std::move(forcedEnd)).detach();
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace platform
