// Second process for the stopped-display tests: the SDL back end on the
// display DISPLAY names, with a window that moves a pixel every tenth of a
// second (so the SDL thread asks the display something in every round), a
// handler of the back end's failure as the program has one, and the
// display's deadline given as the first argument in milliseconds. With a
// second argument "started" the program's start is over before it serves.
// Prints "serving" once the back end serves; "lost <why>" and ends with 3
// when the back end fails; on SIGUSR1, "flushed 1" once the back end has
// shown the window's last move (0 when it could not), on SIGUSR2
// "answers 1" or "answers 0", whether the back end finds its display
// answering, and goes on; after
// 60 s without failing, ends with 0. "not serving <why>" and 2 when it
// never served.
#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend/sdl/sdl_backend.h"
#include "platform/backend/sdl/sdl_testing.h"
#include "platform/user/backend.h"
#include "platform/windows.h"

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  // Taken by sigtimedwait below, from any thread's delivery.
  sigset_t asked;
  sigemptyset(&asked);
  sigaddset(&asked, SIGUSR1);
  sigaddset(&asked, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &asked, nullptr);
  platform::sdl::testing::SetDisplayAnswerLimit(std::chrono::milliseconds(std::atoi(argv[1])));
  const bool started = argc > 2 && std::strcmp(argv[2], "started") == 0;
  if (!platform::sdl::IsActive() || !platform::sdl::Flush()) {
    std::printf("not serving %s\n", platform::BackendFailure().c_str());
    return 2;
  }
  platform::OnBackendFailure([](const std::string& why) {
    std::printf("lost %s\n", why.c_str());
    std::fflush(stdout);
    std::_Exit(3);
  });
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"DisplayStopWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, u"DisplayStopWindow", u"display stop", WS_POPUP | WS_VISIBLE, 100, 100, 200, 120,
                                nullptr, nullptr, nullptr, nullptr);
  if (!window || !platform::sdl::Flush()) {
    std::printf("not serving (no window)\n");
    return 2;
  }
  if (started) {
    platform::Backend().StartEnded();
    platform::sdl::Flush();
  }
  std::printf("serving\n");
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int step = 0; std::chrono::steady_clock::now() < end; ++step) {
    SetWindowPos(window, nullptr, 100 + step % 50, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    const timespec tenth{0, 100 * 1000 * 1000};
    const int signal = sigtimedwait(&asked, nullptr, &tenth);
    if (signal == SIGUSR1) std::printf("flushed %d\n", platform::sdl::Flush() ? 1 : 0);
    if (signal == SIGUSR2) std::printf("answers %d\n", platform::Backend().DisplayAnswers() ? 1 : 0);
    std::fflush(stdout);
  }
  return 0;
}
