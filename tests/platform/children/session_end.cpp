// Second process for the session-end tests: the desktop session's end
// taken from SIGTERM, SIGHUP and SIGINT, and a line on standard output for
// each step. argv[1] is what its one top-level window does: "ends" (on
// WM_ENDSESSION its thread ends the process, as the program's finishing
// step does), "stays" (it answers and goes on) or "none" (there is no
// window); argv[2] the bound and argv[3] the time within which signals are
// one request, in milliseconds. A forced end prints "forced <why>" and
// ends with 7.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/user/session_end.h"
#include "platform/windows.h"

namespace {

bool g_ends = false;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  char line[64];
  switch (msg) {
    case WM_QUERYENDSESSION:
      std::snprintf(line, sizeof line, "query %lx", static_cast<unsigned long>(lParam));
      Say(line);
      return TRUE;
    case WM_ENDSESSION:
      std::snprintf(line, sizeof line, "end %d %lx", static_cast<int>(wParam), static_cast<unsigned long>(lParam));
      Say(line);
      if (wParam && g_ends) PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[1];
  g_ends = mode == "ends";
  platform::EndSessionOnSignals(
      std::chrono::milliseconds(std::atoi(argv[2])), std::chrono::milliseconds(std::atoi(argv[3])),
      [](const std::string& signal) { Say("begun " + signal); },
      [](const std::string& why) {
        Say("forced " + why);
        std::_Exit(7);
      });
  if (mode != "none") {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = u"SessionEndChild";
    if (!RegisterClassW(&wc)) return 3;
    if (!CreateWindowExW(0, u"SessionEndChild", u"session end", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                         nullptr, nullptr, nullptr))
      return 4;
  }
  Say("ready");
  if (mode == "none")
    for (;;) ::pause();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  Say("finished");
  return 0;
}
