// Message queues: post order and filters, generated WM_PAINT/WM_TIMER, quit,
// sends across threads, time-outs, timers and waits.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"
#include "platform/base/threads.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"

// Drives the message queue through the public window calls and checks which messages come back, in
// what order and on which thread. Most tests act on the queue of the test thread: the fixture
// empties it, points a recorder at its own vector, and the tests post, pump and compare what the
// window procedure saw. Timer tests move a frozen clock by hand, while tests that need a second
// thread use real threads and real time limits. Helper threads hand over their window through a
// promise before the test goes on, and are joined before the state they share is checked.
extern char** environ;

namespace {

// Null outside a running test, so QueueProc then records nothing. The vector has no lock of its
// own.
std::vector<MSG>* g_seen = nullptr;

// Records just the user range, paints and timers. Messages that creating, showing or destroying a
// window sends are left out, so tests can compare exact lists.
LRESULT QueueProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_seen && (msg >= WM_USER || msg == WM_PAINT || msg == WM_TIMER)) g_seen->push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    // Begin and end validate the update area. Without them the window would stay invalid, WM_PAINT
    // would be generated again and again, and a pump would not become idle.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterOnce() {
  // The initializer of a function static runs once per process, so later tests reuse the class;
  // registering the same name a second time would fail.
  static bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = QueueProc;
    wc.lpszClassName = u"QueueTestWindow";
    return RegisterClassExW(&wc) != 0;
  }();
  ASSERT_TRUE(done);
}

// The window belongs to the calling thread and starts hidden, as WS_VISIBLE is not set; tests that
// want paints must show it first.
HWND MakeWindow() {
  return CreateWindowExW(0, u"QueueTestWindow", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

class UserQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterOnce();
    MSG m;
    // The tests share one thread and so one queue. Leftovers of an earlier test are removed here,
    // before recording starts.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_seen = &seen_;
  }
  void TearDown() override {
    // Recording stops before the windows go, so nothing their destruction causes is written to the
    // vector.
    g_seen = nullptr;
    // Some tests destroy a window themselves, or its thread did, so each handle is checked first.
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
  }
  HWND Window() {
    HWND h = MakeWindow();
    windows_.push_back(h);
    return h;
  }
  // Declared first, so it is in place before the other members and outlives them. Timers become
  // due when a test advances the time, not as real time passes.
  platform::testing::FrozenClock clock_;
  std::vector<MSG> seen_;
  std::vector<HWND> windows_;
};

// A thread with one window that pumps until WM_QUIT.
class UiThread {
 public:
  // Returns once the new thread has its window. The wait also makes the promise on this stack
  // outlive its use in the thread, and lets callers read both fields without a lock.
  explicit UiThread(WNDPROC proc = QueueProc) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, proc, &ready] {
      hwnd_ = MakeWindow();
      // The class carries QueueProc, so another procedure is put in place by the owning thread,
      // before any other thread knows the handle.
      if (proc != QueueProc) SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
      threadId_ = GetCurrentThreadId();
      // Must follow the writes to both fields: the constructor returns as soon as this is set.
      ready.set_value();
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
      DestroyWindow(hwnd_);
    });
    started.wait();
  }
  // WM_QUIT makes GetMessage return 0, which ends the loop; the thread then destroys its own
  // window, which another thread may not do. The join keeps the members alive until it has
  // finished.
  ~UiThread() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD threadId() const { return threadId_; }

 private:
  // The thread is started in the constructor's body, not in its initializer list, so the fields
  // declared below are already initialized when it writes them.
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD threadId_ = 0;
};

TEST_F(UserQueue, PostedMessagesKeepOrderAndFiltersPickTheirs) {
  HWND a = Window();
  HWND b = Window();
  for (UINT i = 0; i < 50; ++i) {
    // Even numbers go to b and odd ones to a, so the first message for a is WM_USER + 1 although
    // WM_USER + 0 was posted earlier.
    PostMessageW(i % 2 ? a : b, WM_USER + i, i, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + i, i, 0);
  }
  MSG m;
  // PM_NOREMOVE leaves the message queued, so it still counts among the rest below.
  ASSERT_TRUE(PeekMessageW(&m, a, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP)) << "(HWND)-1 picks thread messages only";
  // Both ends of the range are included. WM_USER + 1 to WM_USER + 9 are older but outside it, so
  // they are passed over and stay queued.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 10, WM_USER + 20, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 10));
  std::vector<UINT> rest;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) rest.push_back(m.message);
  // Of 100 posted messages two were removed, WM_APP and WM_USER + 10; the first peek took nothing.
  ASSERT_EQ(rest.size(), 98u);
  UINT lastUser = 0, lastApp = 0;
  // Window and thread messages were posted in turn, so each kind is checked for rising numbers by
  // itself.
  for (UINT msg : rest) {
    if (msg >= WM_APP) {
      EXPECT_GT(msg, lastApp);
      lastApp = msg;
    } else {
      EXPECT_TRUE(msg > lastUser || lastUser == 0);
      lastUser = msg;
    }
  }
}

TEST_F(UserQueue, PaintAndTimerOnlyWhenNothingElseIsWaiting) {
  HWND h = Window();
  ShowWindow(h, SW_SHOWNA);
  // Showing the window makes it paint. That paint is used up and forgotten here, so the one
  // recorded later comes from InvalidateRect.
  platform::testing::PumpUntilIdle();
  seen_.clear();
  ASSERT_EQ(SetTimer(h, 7, 50, nullptr), 7u);
  InvalidateRect(h, nullptr, TRUE);
  // The timer is due at 50 and the clock goes to 60, so timer and paint are both ready before
  // anything is posted. The posted messages still come first, then the paint, then the timer.
  platform::testing::AdvanceTime(60);
  PostMessageW(h, WM_USER + 1, 0, 0);
  PostMessageW(h, WM_USER + 2, 0, 0);
  platform::testing::PumpUntilIdle();
  std::vector<UINT> order;
  for (auto& m : seen_) order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER}));
  KillTimer(h, 7);
}

// Whichever thread changes a window's update area, its own thread finds
// the window to paint, and finds none once the area is validated.
TEST_F(UserQueue, PaintFollowsUpdateAreasChangedOnOtherThreads) {
  HWND top = Window();
  HWND child = CreateWindowExW(0, u"QueueTestWindow", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  ShowWindow(top, SW_SHOWNA);
  // Never shown: its update area stays, and it is never painted.
  HWND hidden = Window();
  InvalidateRect(hidden, nullptr, FALSE);
  // Joins at once, so the change is complete before the row goes on to pump.
  auto elsewhere = [](auto call) { std::thread(call).join(); };
  // Invalidating the parent also reaches the child, so those rows expect both windows; an internal
  // paint concerns the parent alone. The hidden window is in no list and would show up as an extra
  // entry.
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<HWND> painted;
  } rows[] = {
      {"invalidated elsewhere", [&] { elsewhere([top] { InvalidateRect(top, nullptr, FALSE); }); }, {top, child}},
      {"invalidated here, validated elsewhere",
       [&] {
         InvalidateRect(top, nullptr, FALSE);
         elsewhere([top] { ValidateRect(top, nullptr); });
       },
       {}},
      {"an internal paint asked for elsewhere",
       [&] { elsewhere([top] { RedrawWindow(top, nullptr, nullptr, RDW_INTERNALPAINT); }); }, {top}},
      {"the child invalidated through its parent elsewhere",
       [&] { elsewhere([top] { RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN); }); },
       {top, child}},
      {"a hidden window invalidated and then shown",
       [&] {
         ShowWindow(top, SW_HIDE);
         elsewhere([child] { InvalidateRect(child, nullptr, FALSE); });
         ShowWindow(top, SW_SHOWNA);
       },
       {top, child}},
      {"an invalid window destroyed", [&] {
         // The handle also goes into the fixture's list; teardown skips it because it is no longer
         // a window.
         HWND gone = Window();
         ShowWindow(gone, SW_SHOWNA);
         InvalidateRect(gone, nullptr, FALSE);
         DestroyWindow(gone);
       },
       {}},
  };
  for (const auto& row : rows) {
    // Finishes what the previous row or the setup left to paint, so that it is not counted for
    // this row.
    platform::testing::PumpUntilIdle();
    seen_.clear();
    row.change();
    platform::testing::PumpUntilIdle();
    // A set, because the row says which windows paint, not how often or in what order.
    std::set<HWND> painted;
    for (auto& m : seen_)
      if (m.message == WM_PAINT) painted.insert(m.hwnd);
    EXPECT_EQ(painted, std::set<HWND>(row.painted.begin(), row.painted.end())) << row.what;
  }
}

// Raised on the other thread and read on the test thread, hence atomic.
std::atomic<int> g_paints{0};
// Counts instead of recording, as it runs on another thread and the recorder's vector is not
// locked.
LRESULT PaintCountProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    ++g_paints;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(UserQueue, AThreadWaitingForMessagesPaintsWhatAnotherInvalidates) {
  UiThread other(PaintCountProc);
  // Until the window has nothing left to paint and has painted more than
  // `count` times, or a bound long past any real wait.
  auto paintedPast = [&other](int count) {
    // Real time, since the test's own clock stands still.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A count above the mark is not enough: a paint still due could come after the next mark is
    // read and be taken for the answer to the next invalidation. So the update area must be empty
    // too.
    while ((g_paints.load() <= count || GetUpdateRect(other.hwnd(), nullptr, FALSE)) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    return g_paints.load() > count;
  };
  int painted = g_paints.load();
  ShowWindow(other.hwnd(), SW_SHOWNA);
  ASSERT_TRUE(paintedPast(painted));
  // The thread sleeps in GetMessage with nothing of its own to paint.
  for (int round = 0; round < 2; ++round) {
    // Read before the invalidation, because the other thread may paint before InvalidateRect has
    // even returned here.
    painted = g_paints.load();
    InvalidateRect(other.hwnd(), nullptr, FALSE);
    EXPECT_TRUE(paintedPast(painted)) << "round " << round;
  }
}

TEST_F(UserQueue, QuitComesAfterPostedMessagesAndCarriesTheCode) {
  // Quit is asked for first, yet the message posted after it is returned first: quit is held back
  // until the posted messages are gone.
  PostQuitMessage(3);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  // FALSE is what ends a message loop, but the message is still filled in, with the exit code 3 in
  // wParam.
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  // Bad arguments give -1 at once instead of a wait. This is why the loops here test for a result
  // above 0 and not just for a nonzero one.
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x4321)), 0, 0), -1);
}

TEST_F(UserQueue, NestedLoopDispatchesAndReturnsToTheOuterLoop) {
  HWND h = Window();
  // Static because the window procedure must be a plain function pointer, and a lambda that
  // captures cannot become one.
  static std::vector<int> order;
  order.clear();
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_USER) {
      order.push_back(0);
      // A modal loop inside a handler: runs until WM_USER + 9.
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        // Leaves before dispatching, so the 9 in the list comes from the line after the loop.
        if (m.message == WM_USER + 9) break;
        DispatchMessageW(&m);
      }
      order.push_back(9);
      return 0;
    }
    if (msg > WM_USER && msg < WM_USER + 9) order.push_back(static_cast<int>(msg - WM_USER));
    return DefWindowProcW(w, msg, wp, lp);
  }));
  PostMessageW(h, WM_USER, 0, 0);
  PostMessageW(h, WM_USER + 1, 0, 0);
  PostMessageW(h, WM_USER + 9, 0, 0);
  PostMessageW(h, WM_USER + 2, 0, 0);
  platform::testing::PumpUntilIdle();
  // The handler for WM_USER adds 0, its inner loop dispatches the 1 and stops at the 9, and the
  // outer loop then finds the 2, which the inner loop left queued.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 9, 2}));
}

// ---- across threads ---------------------------------------------------------

std::atomic<HWND> g_backTarget{nullptr};
// Each message proves one thing by its result: the first doubles wParam, the second needs a send
// back to the sender's thread, and the last tells which thread ran the procedure.
LRESULT EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
  if (msg == WM_USER + 2) {
    // Sends back to the thread that is waiting for this very message.
    return 100 + SendMessageW(g_backTarget.load(), WM_USER + 3, wParam, 0);
  }
  if (msg == WM_USER + 4) return static_cast<LRESULT>(GetCurrentThreadId());
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(UserQueue, SendAcrossThreadsRunsOnTheOwnerAndServesSendsWhileWaiting) {
  UiThread other(EchoProc);
  EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER + 1, 21, 0), 42);
  EXPECT_EQ(static_cast<DWORD>(SendMessageW(other.hwnd(), WM_USER + 4, 0, 0)), other.threadId());

  HWND mine = Window();
  SetWindowLongPtrW(mine, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_USER + 3) return static_cast<LRESULT>(wp + 1);
    return DefWindowProcW(w, msg, wp, lp);
  }));
  // Set before the send that makes the other thread read it. The 5 goes out, comes back to this
  // window, which returns 6, and the echo adds 100: 106.
  g_backTarget = mine;
  // Without serving incoming sends while waiting this would deadlock.
  EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER + 2, 5, 0), 106);

  DWORD_PTR result = 0;
  // The return value tells just that the send completed; the procedure's answer, 4 doubled, comes
  // through the pointer.
  EXPECT_EQ(SendMessageTimeoutW(other.hwnd(), WM_USER + 1, 4, 0, SMTO_NORMAL, 5000, &result), 1);
  EXPECT_EQ(result, 8u);
}

TEST_F(UserQueue, SendTimeoutAndBlockAgainstABusyThread) {
  // Holds the other thread in a wait that does not look at its queue, so the send cannot be
  // answered before the time-out.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::promise<HWND> made;
  std::thread busy([&] {
    HWND h = MakeWindow();
    made.set_value(h);
    WaitForSingleObject(release, INFINITE);  // not pumping
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    DestroyWindow(h);
  });
  HWND target = made.get_future().get();
  // A value the procedure would not return for this message, to show that a time-out leaves the
  // result unwritten.
  DWORD_PTR result = 99;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutW(target, WM_USER + 1, 1, 0, SMTO_BLOCK, 30, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 99u);
  SetEvent(release);
  // After the join the thread has destroyed its window, so the handle is known to be dead for the
  // checks below.
  busy.join();
  CloseHandle(release);
  EXPECT_FALSE(IsWindow(target));
  SetLastError(0);
  // A plain send has no time limit, so for a dead window it must fail at once with an error
  // instead of waiting for an answer.
  EXPECT_EQ(SendMessageW(target, WM_USER + 1, 1, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserQueue, WindowsOfAnEndedThreadAreGoneAndWrongThreadCallsFail) {
  HWND left = nullptr;
  // The thread does not destroy its window; its end alone must do so.
  std::thread([&] { left = MakeWindow(); }).join();
  EXPECT_FALSE(IsWindow(left)) << "a thread's windows end with it";

  UiThread other;
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(other.hwnd()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SetTimer(other.hwnd(), 1, 10, nullptr), 0u);
  EXPECT_EQ(SetFocus(other.hwnd()), nullptr);
  // The refused calls must have left the window alive.
  EXPECT_TRUE(IsWindow(other.hwnd()));
  // Geometry from the wrong thread is carried out by the owner.
  EXPECT_TRUE(SetWindowPos(other.hwnd(), nullptr, 5, 6, 70, 80, SWP_NOZORDER | SWP_NOACTIVATE));
  RECT r;
  GetWindowRect(other.hwnd(), &r);
  EXPECT_EQ(r.left, 5);
  // The top at 6 plus the height of 80.
  EXPECT_EQ(r.bottom, 86);
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0u, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

// ---- thread exit --------------------------------------------------------------

// What window-system calls made from a thread's late exit handler returned.
struct ExitCalls {
  BOOL peeked = -2;
  DWORD peekError = 0;
  UINT_PTR timer = 1;
  BOOL posted = -2;
  HWND created = reinterpret_cast<HWND>(1);
};

// Constructed before the thread's queue, so destroyed after it.
struct ExitProbe {
  ExitCalls* out = nullptr;
  ~ExitProbe() {
    // Threads that did not ask for the probe leave the pointer null, and their exit makes no
    // calls.
    if (!out) return;
    MSG m;
    SetLastError(0);
    out->peeked = PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    out->peekError = GetLastError();
    out->timer = SetTimer(nullptr, 0, 10, nullptr);
    out->posted = PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    out->created = MakeWindow();
  }
};
thread_local ExitProbe t_exitProbe;

TEST_F(UserQueue, CallsFromExitHandlersAfterTheQueueIsGoneFail) {
  ExitCalls calls;
  std::thread([&] {
    // Using the thread-local first fixes the order: these objects are destroyed in reverse order
    // of construction, so the queue made by the peek below goes before the probe, whose destructor
    // then finds none.
    t_exitProbe.out = &calls;
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);  // the queue comes after the probe
    MakeWindow();
  }).join();
  EXPECT_EQ(calls.peeked, FALSE);
  EXPECT_EQ(calls.peekError, static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  EXPECT_EQ(calls.timer, 0u);
  EXPECT_EQ(calls.posted, FALSE);
  EXPECT_EQ(calls.created, nullptr) << "a thread without a queue owns no windows";
}

// Runs a helper program from the test folder; its output and exit status
// (-1 when it had to be killed after a generous bound).
std::pair<std::string, int> RunChild(const char* name) {
  // Taken from the running program's own path, so the working directory does not matter.
  const std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
  int fds[2];
  if (::pipe(fds) != 0) return {"", -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output goes into the pipe; standard error stays where the parent's goes.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  // The parent's write end is closed next, whether or not the spawn worked: as long as it is open,
  // the read loop would not see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  if (rc != 0) {
    ::close(fds[0]);
    return {"", -1};
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool killed = false;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd pfd{fds[0], POLLIN, 0};
    // Waits in slices of 100 ms, so a silent child still meets the deadline check. An interrupted
    // poll also just goes round again.
    if (::poll(&pfd, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    // Zero bytes mean that no writer is left, normally because the child has ended.
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // The child is reaped in both cases, killed or not, so no zombie stays behind.
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (killed) return {out, -1};
  // A death by signal becomes 128 plus its number, as shells do: signal 11 gives 139. That keeps a
  // crash apart from the -1 of a child that ran too long.
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

TEST_F(UserQueue, CallsFromProcessExitHandlersFailInsteadOfUsingTheDroppedQueue) {
  // Handlers that run at process exit cannot be checked from inside the exiting process, so a
  // child prints what its calls returned.
  const auto [out, status] = RunChild("platform_child_exit_handler_queue");
  EXPECT_EQ(status, 0);
  // ERROR_INVALID_THREAD_ID is 1444; GetMessage fails with -1 instead of waiting forever.
  EXPECT_EQ(out,
            "main ready\n"
            "atexit peek=0/1444 timer=0 post=0 get=-1 window=0\n"
            "static peek=0/1444 timer=0 post=0 get=-1 window=0\n");
}

// ---- timers -----------------------------------------------------------------

std::vector<std::pair<UINT_PTR, DWORD>> g_ticks;
void TimerProc(HWND, UINT, UINT_PTR id, DWORD) { g_ticks.emplace_back(id, GetCurrentThreadId()); }

TEST_F(UserQueue, TimerIdsAndReplacement) {
  HWND h = Window();
  // Without a window the system picks the id and returns it; the 0 passed in is not used as one.
  const UINT_PTR a = SetTimer(nullptr, 0, 100, TimerProc);
  const UINT_PTR b = SetTimer(nullptr, 0, 100, TimerProc);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(SetTimer(nullptr, a, 200, TimerProc), a) << "an existing windowless id is reset, not duplicated";
  EXPECT_EQ(SetTimer(h, 5, 100, nullptr), 5u);
  // The same window and id replace the timer, so one KillTimer removes it and the second finds
  // nothing.
  EXPECT_EQ(SetTimer(h, 5, 300, nullptr), 5u);
  EXPECT_TRUE(KillTimer(h, 5));
  EXPECT_FALSE(KillTimer(h, 5));
  EXPECT_TRUE(KillTimer(nullptr, a));
  EXPECT_TRUE(KillTimer(nullptr, b));
}

TEST_F(UserQueue, TimersFireOncePerDueTimeAndTickOnTheirThread) {
  HWND h = Window();
  g_ticks.clear();
  SetTimer(h, 1, 30, nullptr);
  // Has no window, so its ticks show up in g_ticks through the procedure and not in seen_.
  const UINT_PTR windowless = SetTimer(nullptr, 0, 30, TimerProc);
  platform::testing::PumpUntilIdle();
  EXPECT_TRUE(seen_.empty()) << "nothing before the period";
  platform::testing::AdvanceTimeAndPump(100);  // three periods late: still one tick each
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(seen_[0].wParam, 1u);
  ASSERT_EQ(g_ticks.size(), 1u);
  EXPECT_EQ(g_ticks[0].first, windowless);
  EXPECT_EQ(g_ticks[0].second, GetCurrentThreadId());
  // The next in the timer's phase (due at 120), not a period after the
  // late one.
  platform::testing::AdvanceTimeAndPump(19);
  // The clock is at 119, one short of the expiry; the next step reaches 120. Counting from the
  // late tick would have given 130.
  EXPECT_EQ(seen_.size(), 1u);
  platform::testing::AdvanceTimeAndPump(1);
  EXPECT_EQ(seen_.size(), 2u);
  KillTimer(h, 1);
  KillTimer(nullptr, windowless);
  platform::testing::AdvanceTimeAndPump(100);
  EXPECT_EQ(seen_.size(), 2u);

  // Another thread's timer never ticks here.
  std::atomic<int> otherTicks{0};
  // The test thread does nothing but wait in join meanwhile, so the shared list is used by one
  // thread at a time.
  std::thread other([&] {
    g_ticks.clear();
    const UINT_PTR id = SetTimer(nullptr, 0, 10, TimerProc);
    // Two periods of 10 pass in one step, which again makes one tick.
    platform::testing::AdvanceTimeAndPump(20);
    otherTicks = static_cast<int>(g_ticks.size());
    KillTimer(nullptr, id);
  });
  other.join();
  EXPECT_EQ(otherTicks.load(), 1);
  EXPECT_EQ(platform::testing::PumpUntilIdle(), 0);
}

// Timers of one period set at different moments (every dialog starts its own
// tick) come to share their expiries, so that the thread wakes once for all
// of them; each still ticks once a period, and a lone timer keeps its time.
std::vector<std::pair<UINT_PTR, DWORD>> g_tickTimes;
void TimedTickProc(HWND, UINT, UINT_PTR id, DWORD time) { g_tickTimes.emplace_back(id, time); }

TEST_F(UserQueue, TimersOfOnePeriodComeToShareTheirTicks) {
  struct Case {
    const char* what;
    std::vector<DWORD> startOffsets;  // ms after the first timer
    DWORD period;
    // Whether the timers are expected to end up ticking at the same moments.
    bool shared;
  };
  const Case cases[] = {
      {"four dialog ticks", {0, 5, 12, 20}, 30, true},
      {"two ticks half a period apart", {0, 15}, 30, true},
      {"two ticks a millisecond apart", {0, 1}, 30, true},
      {"two seconds 10 ms apart", {0, 10}, 1000, true},
      {"two seconds far apart", {0, 500}, 1000, false},
  };
  for (const Case& c : cases) {
    g_tickTimes.clear();
    std::vector<UINT_PTR> ids;
    DWORD at = 0;
    for (DWORD offset : c.startOffsets) {
      // The offsets must rise, as the difference is unsigned: 0, 5, 12, 20 give steps of 0, 5, 7
      // and 8.
      platform::testing::AdvanceTimeAndPump(offset - at);
      at = offset;
      ids.push_back(SetTimer(nullptr, 0, c.period, TimedTickProc));
    }
    const DWORD span = 20 * c.period;
    // One millisecond at a time, so that a tick is seen at the moment it comes due and not
    // gathered up with others by a longer step.
    for (DWORD ms = 0; ms < span; ++ms) platform::testing::AdvanceTimeAndPump(1);
    for (UINT_PTR id : ids) KillTimer(nullptr, id);

    std::map<UINT_PTR, std::vector<DWORD>> byTimer;
    std::set<DWORD> lateTimes;  // the moments ticks came in the second half
    for (const auto& [id, time] : g_tickTimes) {
      byTimer[id].push_back(time);
      // The first ten periods are left for the timers to come together; just the moments after
      // them are counted.
      if (time >= g_tickTimes.front().second + span / 2) lateTimes.insert(time);
    }
    for (UINT_PTR id : ids) {
      const std::vector<DWORD>& times = byTimer[id];
      ASSERT_GE(times.size(), 2u) << c.what;
      for (size_t i = 1; i < times.size(); ++i) {
        // Coming together moves an expiry, so a single gap may be shorter than the period, but not
        // by more than half of it.
        EXPECT_GE(times[i] - times[i - 1], c.period / 2) << c.what << ": never two ticks within half a period";
        EXPECT_LE(times[i] - times[i - 1], c.period + platform::testing::kTimerLatenessMs) << c.what;
      }
    }
    // Ten periods remain in the second half. Timers that share need ten moments for all of them;
    // two that stay apart need twenty.
    EXPECT_EQ(lateTimes.size(), c.shared ? 10u : 10u * ids.size()) << c.what;
  }
}

// A thread that looks at its queue late (busy for a few milliseconds
// between its pumps) still has its timer tick once a period: each expiry
// is a period after the one before, not after the late tick, so the ticks
// neither drift later nor come fewer.
TEST_F(UserQueue, ATimerPumpedLateKeepsItsPhase) {
  constexpr DWORD kPeriod = 30, kPeriods = 20;
  // All below the period of 30, so no two expiries fall between two pumps and no tick is merged
  // away.
  const DWORD pumpEvery[] = {7, 13, 29};
  for (DWORD every : pumpEvery) {
    g_tickTimes.clear();
    // The window system's clock now: the time a message posted now carries.
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    MSG posted{};
    ASSERT_TRUE(PeekMessageW(&posted, nullptr, WM_APP, WM_APP, PM_REMOVE));
    const DWORD start = posted.time;
    const UINT_PTR id = SetTimer(nullptr, 0, kPeriod, TimedTickProc);
    // Runs until 600 ms are covered. Steps of 7 end at 602, of 13 at 611 and of 29 at 609: past
    // the twentieth expiry at 600 and before the next at 630.
    for (DWORD elapsed = 0; elapsed < kPeriods * kPeriod; elapsed += every)
      platform::testing::AdvanceTimeAndPump(every);
    KillTimer(nullptr, id);

    ASSERT_EQ(g_tickTimes.size(), kPeriods) << "pumped every " << every << " ms";
    for (DWORD k = 1; k <= kPeriods; ++k) {
      // With a pump every 7 ms the first expiry at 30 is seen at 35, so it is 5 late. The
      // subtraction is unsigned, so a tick that came early would wrap to a huge number and fail
      // too.
      const DWORD late = g_tickTimes[k - 1].second - (start + k * kPeriod);
      EXPECT_LT(late, every) << "tick " << k << ", pumped every " << every << " ms: at the first pump after "
                             << k * kPeriod << " ms";
    }
  }
}

TEST_F(UserQueue, ForgedTimerMessageCallsNothing) {
  // For WM_TIMER lParam carries the address of the procedure to call. No timer was set with this
  // one, so dispatching must return 0 and not jump there.
  MSG m{nullptr, WM_TIMER, 1, 0x12345678, 0, {}};
  EXPECT_EQ(DispatchMessageW(&m), 0);
}

// ---- waits ------------------------------------------------------------------

// A due timer that a filtered GetMessage will not return must not keep it
// from sleeping: it waits until a message it may return arrives.
TEST_F(UserQueue, FilteredGetMessageSleepsPastADueTimerItWillNotReturn) {
  struct Case {
    const char* what;
    bool windowFilter;  // else a message-range filter
  };
  for (const Case& c : {Case{"window filter", true}, Case{"range filter", false}}) {
    std::promise<HWND> made;
    std::atomic<UINT> got{0};
    // Written by the waiter before it fulfils the promise and read here after the future is ready,
    // so it needs no atomic.
    std::uint64_t before = 0;
    std::thread waiter([&] {
      HWND wanted = MakeWindow();
      HWND timed = MakeWindow();
      // Set on the window that is not waited for, so the window filter excludes it; the range
      // filter excludes it because WM_TIMER is not WM_USER.
      SetTimer(timed, 1, 10, nullptr);
      platform::testing::AdvanceTime(20);  // the timer is due from here on
      before = platform::testing::GetMessageEmptyPasses();
      made.set_value(wanted);
      MSG m{};
      const BOOL r = c.windowFilter ? GetMessageW(&m, wanted, 0, 0) : GetMessageW(&m, nullptr, WM_USER, WM_USER);
      got = r > 0 ? m.message : 0;
      KillTimer(timed, 1);
      DestroyWindow(timed);
      DestroyWindow(wanted);
    });
    HWND wanted = made.get_future().get();
    // Waits for the waiter to have looked once, then gives a spinning loop
    // time to show itself.
    for (int i = 0; i < 5000 && platform::testing::GetMessageEmptyPasses() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Taken before the post below, so the pass caused by the real wake is not counted.
    const std::uint64_t passes = platform::testing::GetMessageEmptyPasses() - before;
    EXPECT_EQ(got.load(), 0u) << c.what;
    PostMessageW(wanted, WM_USER, 0, 0);
    waiter.join();
    EXPECT_EQ(got.load(), static_cast<UINT>(WM_USER)) << c.what;
    EXPECT_GE(passes, 1u) << c.what;
    // A sleeping wait makes very few empty passes, and the limit leaves room for a stray wake; a
    // loop kept awake by the due timer would make far more in 30 ms.
    EXPECT_LE(passes, 3u) << c.what << ": the wait loop spun";
  }
}

TEST_F(UserQueue, MsgWaitWakesForHandlesMessagesAndTimeouts) {
  // Manual reset, so a satisfied wait leaves it signalled until ResetEvent.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(event);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
  ResetEvent(event);
  const DWORD me = GetCurrentThreadId();
  std::thread poster([me] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostThreadMessageW(me, WM_USER, 0, 0);
  });
  // A message is reported as the index after the last handle, so with one handle the result is
  // WAIT_OBJECT_0 + 1.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  poster.join();
  MSG m;
  EXPECT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // Already seen: MsgWait waits for new input only.
  PostThreadMessageW(me, WM_USER, 0, 0);
  // Looking at the message without removing it is enough to make it old input for the wait below.
  EXPECT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT));
  // With this flag input that was already seen counts as well. There are no handles, so the
  // message's index is 0.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
  HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x777));
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &bogus, FALSE, 10, QS_ALLINPUT), WAIT_FAILED);
  CloseHandle(event);
}

}  // namespace

// ---- a wake that comes while the waiting thread decides to sleep -------------

namespace {

// The hook runs what another thread does once, when the waiting thread
// reaches the chosen step.
std::atomic<DWORD> g_heldThread{0};
std::atomic<int> g_heldStep{-1};
// Set by the first run of the hook. The test also reads it to be sure that the chosen step was
// reached at all.
std::atomic<bool> g_heldOnce{false};
// Points at a local of the running test, so the hook must be taken out before that local goes.
std::function<void()>* g_whileHeld = nullptr;

void HoldAtStep(platform::testing::WaitStep step) {
  if (GetCurrentThreadId() != g_heldThread.load() || static_cast<int>(step) != g_heldStep.load()) return;
  // The loop can pass the same step several times; the exchange lets the action run once per case.
  if (g_heldOnce.exchange(true)) return;
  (*g_whileHeld)();
}

// Posts `message` to the window after `ms` real milliseconds unless stopped
// first: a wake that was lost ends the wait there instead of never.
class Backstop {
 public:
  Backstop(HWND hwnd, UINT message, int ms)
      : thread_([this, hwnd, message, ms] {
          std::unique_lock lock(mu_);
          // The predicate handles spurious wakes and a stop that came before the wait began; false
          // means that the time ran out without a stop.
          if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_; })) {
            // Set before the post, so that a loop woken by this message already finds Fired true.
            fired_ = true;
            PostMessageW(hwnd, message, 0, 0);
          }
        }) {}
  ~Backstop() {
    {
      // The flag changes under the lock, so the thread cannot check it, miss the notification and
      // then sleep out its full time.
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  bool Fired() const { return fired_.load(); }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::atomic<bool> fired_{false};
  // Declared last: the thread starts in the initializer list and uses the mutex, condition and
  // flags at once, so they must be constructed by then.
  std::thread thread_;
};

}  // namespace

TEST_F(UserQueue, AMessageFromAnotherThreadWhileTheLoopDecidesToSleepWakesIt) {
  using platform::testing::WaitStep;
  enum class Kind { WindowPost, ThreadPost, Send };
  struct Case {
    const char* what;
    WaitStep step;
    Kind kind;
  };
  // Different numbers, so the message that GetMessage returns tells what woke the loop.
  constexpr UINT kInjected = WM_USER + 20, kAfterSend = WM_USER + 21, kSent = WM_USER + 22, kLost = WM_USER + 23;
  constexpr int kBackstopMs = 2000;
  const Case cases[] = {
      {"post to a window, going to sleep", WaitStep::GoingToSleep, Kind::WindowPost},
      {"thread message, going to sleep", WaitStep::GoingToSleep, Kind::ThreadPost},
      {"send, going to sleep", WaitStep::GoingToSleep, Kind::Send},
      {"send, after the pass looked at the sends", WaitStep::SendsLooked, Kind::Send},
  };
  HWND hwnd = Window();
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == kSent) return 7;
    return DefWindowProcW(w, msg, wp, lp);
  }));
  for (const Case& c : cases) {
    std::thread sender;
    std::atomic<LRESULT> sendResult{0};
    // Runs on the waiting thread, from inside its GetMessage, at the step the case picks.
    std::function<void()> action = [&] {
      if (c.kind == Kind::WindowPost) {
        // Joined here, so the message is certainly queued before the loop goes on to sleep.
        std::thread([&] { PostMessageW(hwnd, kInjected, 0, 0); }).join();
      } else if (c.kind == Kind::ThreadPost) {
        const DWORD me = GetCurrentThreadId();
        std::thread([&] { PostThreadMessageW(me, kInjected, 0, 0); }).join();
      } else {
        // Cannot be joined here, since the send is answered by this very thread, which is still in
        // the hook. The loop below waits until the queue reports the send as pending instead.
        sender = std::thread([&] {
          DWORD_PTR result = 0;
          if (SendMessageTimeoutW(hwnd, kSent, 0, 0, SMTO_NORMAL, kBackstopMs, &result)) sendResult = result;
          // GetMessage runs a sent message without returning it, so this post is what ends the
          // wait in the send cases.
          PostMessageW(hwnd, kAfterSend, 0, 0);
        });
        // Held until the send is queued for this thread.
        while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) std::this_thread::yield();
      }
    };
    g_whileHeld = &action;
    g_heldThread = GetCurrentThreadId();
    g_heldStep = static_cast<int>(c.step);
    // The action, thread and step are set before the hook goes in, so it does not see a mix of two
    // cases.
    g_heldOnce = false;
    platform::testing::SetWaitStepHook(&HoldAtStep);
    MSG m{};
    bool lost = false;
    {
      // Twice the send's time-out. A send that is slept through gives up after 2000 ms and its
      // sender's post wakes the loop, so the result stays 0 instead of 7; the backstop at 4000 ms
      // covers the lost posts.
      const Backstop backstop(hwnd, kLost, 2 * kBackstopMs);
      ASSERT_GT(GetMessageW(&m, nullptr, 0, 0), 0) << c.what;
      lost = backstop.Fired();
    }
    platform::testing::SetWaitStepHook(nullptr);
    // Must come before the result is read, and before the queue is emptied, as the sender posts a
    // message of its own at the end.
    if (sender.joinable()) sender.join();
    EXPECT_TRUE(g_heldOnce.load()) << c.what;
    EXPECT_FALSE(lost) << c.what << ": the loop slept through the message";
    EXPECT_EQ(m.message, c.kind == Kind::Send ? kAfterSend : kInjected) << c.what;
    if (c.kind == Kind::Send) {
      EXPECT_EQ(sendResult.load(), 7) << c.what << ": the send waited for its time-out";
    }
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

// A window invalidated while it or its parent is hidden keeps its update
// area; however it comes to be shown, the next pass paints it, also after
// passes that found every invalid window hidden.
TEST_F(UserQueue, AnInvalidWindowThatComesToBeShownIsPainted) {
  struct Case {
    const char* what;
    // Each way of showing gets all three windows and uses the ones it needs.
    std::function<void(HWND top, HWND child, HWND shownTop)> show;
  };
  const Case cases[] = {
      {"parent shown", [](HWND top, HWND, HWND) { ShowWindow(top, SW_SHOWNA); }},
      {"parent shown by its position",
       [](HWND top, HWND, HWND) {
         // The flags switch off move, size, order and activation, so showing is the one effect
         // left.
         SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"parent's style set",
       [](HWND top, HWND, HWND) {
         // Sets the visible bit through the style alone, without ShowWindow or SetWindowPos being
         // called by the test.
         SetWindowLongPtrW(top, GWL_STYLE, GetWindowLongPtrW(top, GWL_STYLE) | WS_VISIBLE);
       }},
      {"child moved to a shown parent", [](HWND, HWND child, HWND shownTop) { SetParent(child, shownTop); }},
  };
  for (const Case& c : cases) {
    HWND shownTop = Window();
    ShowWindow(shownTop, SW_SHOWNA);
    HWND top = Window();
    HWND child = CreateWindowExW(0, u"QueueTestWindow", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr) << c.what;
    platform::testing::PumpUntilIdle();
    // The child has the visible style itself; it is the hidden parent that keeps it from being
    // painted.
    InvalidateRect(child, nullptr, TRUE);
    // Passes while the parent is hidden find nothing to paint.
    platform::testing::PumpUntilIdle();
    platform::testing::PumpUntilIdle();
    seen_.clear();
    c.show(top, child, shownTop);
    platform::testing::PumpUntilIdle();
    bool painted = false;
    // Other windows may paint in the same pass, such as the parent that was just shown, so the
    // child's own paint is looked for.
    for (const MSG& m : seen_) painted = painted || (m.message == WM_PAINT && m.hwnd == child);
    EXPECT_TRUE(painted) << c.what;
    // The child is not in the fixture's list, and in the last case it no longer belongs to its
    // first parent.
    DestroyWindow(child);
  }
}
