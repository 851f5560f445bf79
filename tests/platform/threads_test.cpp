#include "platform/base/threads.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"
#include "platform/mfc/winthread.h"
#include "tests/platform/support/child_process.h"

namespace {

struct Probe {
  std::atomic<int> runs{0};
  std::atomic<DWORD> seenId{0};
  DWORD result = 0;
};

DWORD WINAPI Record(LPVOID parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->seenId = GetCurrentThreadId();
  ++probe->runs;
  return probe->result;
}

// A thread's name shows where profiles and /proc look for it; the kernel
// keeps 15 bytes, so a longer name is cut at the start of a character.
TEST(Threads, DescriptionNamesTheCallingThread) {
  struct Case {
    const char16_t* given;
    const char* shown;
  };
  const Case cases[] = {
      {u"timer queue", "timer queue"},
      {u"a name longer than fifteen", "a name longer t"},
      {u"fourteen bytes\u96f2", "fourteen bytes"},  // the last character would need 3 more bytes
  };
  for (const Case& c : cases) {
    std::string shown;
    HRESULT result = E_FAIL;
    std::thread named([&] {
      result = SetThreadDescription(GetCurrentThread(), c.given);
      std::ifstream comm("/proc/self/task/" + std::to_string(gettid()) + "/comm");
      std::getline(comm, shown);
    });
    named.join();
    EXPECT_EQ(result, S_OK) << c.shown;
    EXPECT_EQ(shown, c.shown);
  }
  EXPECT_EQ(SetThreadDescription(reinterpret_cast<HANDLE>(0x1234), u"other"), E_NOTIMPL);
}

TEST(Threads, SuspendedStartRunsOnlyAfterResumeAndReportsItsExitCode) {
  Probe probe;
  probe.result = 42;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Record, &probe, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());

  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  EXPECT_EQ(probe.runs.load(), 0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(probe.runs.load(), 1);
  EXPECT_EQ(probe.seenId.load(), id);
  EXPECT_EQ(GetThreadId(thread), id);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(ResumeThread(thread), 0u);  // not suspended any more
  EXPECT_TRUE(CloseHandle(thread));
}

unsigned __stdcall CrtRoutine(void* parameter) {
  static_cast<Probe*>(parameter)->runs++;
  return 7;
}

TEST(Threads, BeginThreadExGivesAWaitableHandle) {
  Probe probe;
  unsigned id = 0;
  auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CrtRoutine, &probe, 0, &id));
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(SetThreadPriority(handle, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(handle, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(handle);
}

DWORD WINAPI Cooperative(LPVOID parameter) {
  auto* started = static_cast<std::atomic<bool>*>(parameter);
  *started = true;
  while (!platform::StopRequested()) Sleep(INFINITE);  // Sleep ends on a stop request
  return 0;
}

TEST(Threads, TerminateStopsACooperativeThreadAndReportsTheGivenCode) {
  std::atomic<bool> started{false};
  HANDLE thread = CreateThread(nullptr, 0, Cooperative, &started, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  while (!started) Sleep(1);
  EXPECT_TRUE(TerminateThread(thread, static_cast<DWORD>(-1)));
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, static_cast<DWORD>(-1));
  EXPECT_TRUE(TerminateThread(thread, 5));  // already ended: nothing changes
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, static_cast<DWORD>(-1));
  CloseHandle(thread);
}

TEST(Threads, TerminatedSuspendedThreadNeverRuns) {
  Probe probe;
  HANDLE thread = CreateThread(nullptr, 0, Record, &probe, CREATE_SUSPENDED, nullptr);
  EXPECT_TRUE(TerminateThread(thread, 3));
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(probe.runs.load(), 0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 3u);
  CloseHandle(thread);
}

DWORD WINAPI TakeMutexAndReturn(LPVOID parameter) {
  return WaitForSingleObject(static_cast<HANDLE>(parameter), 0);
}

// Once a thread's handle is signalled, the mutexes it held are abandoned
// already: a zero-time wait takes them at once.
TEST(Threads, EndedThreadHasAbandonedItsMutexesWhenItsHandleIsSignalled) {
  for (int round = 0; round < 50; ++round) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, TakeMutexAndReturn, mutex, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED) << "round " << round;
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(thread);
    CloseHandle(mutex);
  }
}

TEST(Threads, BadArgumentsFail) {
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), event}) {  // an event is no thread
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(bad, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(ResumeThread(bad), static_cast<DWORD>(-1));
    EXPECT_FALSE(TerminateThread(bad, 0));
    EXPECT_FALSE(SetThreadPriority(bad, 0));
  }
  CloseHandle(event);
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST));
  EXPECT_FALSE(platform::StopRequested());
}

UINT AfxWorker(LPVOID parameter) {
  static_cast<Probe*>(parameter)->runs++;
  return 9;
}

TEST(Threads, AfxBeginThreadWithoutAutoDeleteKeepsAUsableHandle) {
  Probe probe;
  CWinThread* thread = AfxBeginThread(AfxWorker, &probe, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  EXPECT_NE(thread->m_nThreadID, 0u);
  thread->ResumeThread();
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(probe.runs.load(), 1);
  delete thread;
}

TEST(Threads, AfxBeginThreadAutoDeleteFreesTheObjectAndClosesTheHandle) {
  // Under the sanitizer build a leak or double close would show here.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CWinThread* thread = AfxBeginThread(
      [](LPVOID event) -> UINT {
        SetEvent(static_cast<HANDLE>(event));
        return 0;
      },
      done);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
  CloseHandle(done);
}

// Runs a second process of the exit tests to its end: its standard output
// and exit code (-1 when it did not end normally).
struct ChildRun {
  std::string output;
  int exitCode = -1;
};
ChildRun RunChild(const std::string& program) {
  ChildRun run;
  pid_t pid = -1;
  int out = -1;
  if (!platform::testing::SpawnWithPipedOutput(program, {}, pid, out)) return run;
  char buf[256];
  for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) run.output.append(buf, static_cast<size_t>(n));
  ::close(out);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

TEST(Threads, ProcessExitStillWaitsForAWorkingThreadWhileAnotherIsParked) {
  // The exit passes over the thread parked in a wait without a time limit
  // but still gives the working one its stop request and time to end.
  const ChildRun run = RunChild("platform_child_exit_with_threads");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "main returns\nstopped\n");
}

TEST(Threads, ProcessExitWaitsForAThreadHandedWorkBeforeItWoke) {
  // Main sets the parked worker's event and returns before the worker can
  // wake: the worker is no longer parked, and its task is done.
  const ChildRun run = RunChild("platform_child_exit_after_handing_work");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "main returns\ntask done\n");
}

}  // namespace
