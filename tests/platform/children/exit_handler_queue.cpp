// Second process for the exit tests: uses its main thread's message queue,
// then calls the window system again from an atexit handler and from a static
// destructor, both of which run after the thread's queue is gone. Prints one
// line per handler with what the calls returned.
#include <cstdio>
#include <cstdlib>

#include "platform/base/lasterror.h"
#include "platform/base/threads.h"
#include "platform/user/user.h"

namespace {

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Report(const char* who) {
  MSG m;
  SetLastError(0);
  const BOOL peeked = PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
  const DWORD peekError = GetLastError();
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
  const BOOL posted = PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  const BOOL got = GetMessageW(&m, nullptr, 0, 0);
  const HWND created =
      CreateWindowExW(0, u"ExitHandlerWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::printf("%s peek=%d/%u timer=%d post=%d get=%d window=%d\n", who, peeked, static_cast<unsigned>(peekError),
              timer != 0, posted, got, created != nullptr);
  std::fflush(stdout);
}

struct LateDestructor {
  ~LateDestructor() { Report("static"); }
};

}  // namespace

int main() {
  static LateDestructor late;
  std::atexit([] { Report("atexit"); });
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"ExitHandlerWindow";
  if (!RegisterClassExW(&wc)) return 2;
  HWND h = CreateWindowExW(0, u"ExitHandlerWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!h) return 3;
  SetTimer(h, 1, 10, nullptr);
  PostMessageW(h, WM_USER, 0, 0);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  std::printf("main ready\n");
  std::fflush(stdout);
  return 0;
}
