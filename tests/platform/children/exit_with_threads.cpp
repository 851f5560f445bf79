// Second process for the exit tests: returns from main while one thread is
// parked in a wait without a time limit and another works until it is asked
// to stop. The working thread says so on its way out.
#include <cstdio>

#include "platform/base/handles.h"
#include "platform/base/sync.h"
#include "platform/base/threads.h"

namespace {

HANDLE g_never = nullptr;
HANDLE g_working = nullptr;

DWORD WINAPI Parked(LPVOID) {
  WaitForSingleObject(g_never, INFINITE);
  return 0;
}

DWORD WINAPI Working(LPVOID) {
  SetEvent(g_working);
  // Returns once the process exit asks the thread to stop.
  Sleep(INFINITE);
  std::printf("stopped\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main() {
  g_never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_working = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!CreateThread(nullptr, 0, Parked, nullptr, 0, nullptr)) return 2;
  if (!CreateThread(nullptr, 0, Working, nullptr, 0, nullptr)) return 3;
  WaitForSingleObject(g_working, INFINITE);
  std::printf("main returns\n");
  std::fflush(stdout);
  return 0;
}
