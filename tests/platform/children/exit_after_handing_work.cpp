// Second process for the exit tests: hands a worker parked in a wait
// without a time limit its task (sets its event) and returns from main at
// once. The worker does the task, saying so, only after it wakes.
//
// The process keeps to one processor and takes real-time priority, which
// the worker inherits: the worker cannot take the processor from main, and
// it wakes only when the exit waits for it, ahead of the machine's other
// work. Where real-time priority is refused the worker runs at idle
// priority instead, which other programs busy on that processor can hold
// off. An exit that takes the worker for parked ends the process before
// the task is done.
#include <sched.h>

#include <cstdio>

#include "platform/base/handles.h"
#include "platform/base/sync.h"
#include "platform/base/threads.h"

namespace {

HANDLE g_ready = nullptr;
HANDLE g_task = nullptr;
bool g_realTime = false;

DWORD WINAPI Worker(LPVOID) {
  if (!g_realTime) {
    sched_param idle{};
    sched_setscheduler(0, SCHED_IDLE, &idle);
  }
  SetEvent(g_ready);
  WaitForSingleObject(g_task, INFINITE);
  std::printf("task done\n");
  std::fflush(stdout);
  return 0;
}

// The first processor the process may use, alone.
void KeepToOneProcessor() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

}  // namespace

int main() {
  KeepToOneProcessor();
  sched_param first{};
  first.sched_priority = 1;
  g_realTime = sched_setscheduler(0, SCHED_FIFO, &first) == 0;
  g_ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_task = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!CreateThread(nullptr, 0, Worker, nullptr, 0, nullptr)) return 2;
  WaitForSingleObject(g_ready, INFINITE);
  // Gives the processor to the worker, which parks in its wait.
  Sleep(20);
  SetEvent(g_task);
  std::printf("main returns\n");
  std::fflush(stdout);
  return 0;
}
