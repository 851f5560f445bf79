// What a send across threads allocates on the sending thread: a thread that
// sends on a schedule (the clock's tick, every second of a session) makes its
// send's record once, and a record that a receiver still holds is never
// handed to the next send.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <new>
#include <thread>

#include "platform/base/handles.h"
#include "platform/base/threads.h"
#include "platform/base/sync.h"
#include "platform/user/user.h"

// The allocations of the threads that count them. Every form of new and
// delete that is not aligned is replaced, so that a sanitizer's allocator
// never frees what this one made, nor the other way round.
namespace {
thread_local bool t_counting = false;
thread_local int t_allocations = 0;

void* Allocate(std::size_t size) {
  if (t_counting) ++t_allocations;
  return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

constexpr UINT kDouble = WM_USER + 1;  // answers wParam × 2
constexpr UINT kHold = WM_USER + 2;    // waits for g_release, answers wParam

HANDLE g_release = nullptr;
std::atomic<bool> g_holding{false};
std::atomic<WPARAM> g_heldAnswered{0};

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kDouble) return static_cast<LRESULT>(wParam * 2);
  if (msg == kHold) {
    g_holding = true;
    WaitForSingleObject(g_release, INFINITE);
    g_heldAnswered = wParam;
    return static_cast<LRESULT>(wParam);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool AwaitTrue(const std::function<bool()>& done) {
  for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// A thread with one window that pumps until WM_QUIT.
class PumpingThread {
 public:
  PumpingThread() {
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = TestProc;
      wc.lpszClassName = u"SendRecordTestWindow";
      return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] {
      hwnd_ = CreateWindowExW(0, u"SendRecordTestWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
      threadId_ = GetCurrentThreadId();
      ready.set_value();
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
      DestroyWindow(hwnd_);
    });
    started.wait();
  }
  ~PumpingThread() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  PumpingThread(const PumpingThread&) = delete;
  PumpingThread& operator=(const PumpingThread&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD threadId_ = 0;
};

TEST(SendRecord, ASenderMakesItsRecordOnceForAllItsSends) {
  PumpingThread receiver;
  // The first send makes the record (and the sender's queue).
  ASSERT_EQ(SendMessageW(receiver.hwnd(), kDouble, 1, 0), 2);
  t_allocations = 0;
  t_counting = true;
  for (WPARAM i = 2; i < 12; ++i) EXPECT_EQ(SendMessageW(receiver.hwnd(), kDouble, i, 0), static_cast<LRESULT>(i * 2));
  t_counting = false;
  EXPECT_EQ(t_allocations, 0);
}

TEST(SendRecord, ARecordTheReceiverStillHoldsIsNotTheNextSendsRecord) {
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  PumpingThread held, other;
  ASSERT_EQ(SendMessageW(other.hwnd(), kDouble, 1, 0), 2);
  // The held thread starts the send and answers it only after the sender
  // gave up waiting. A send it had not started yet when the time ran out
  // is taken back; then it is sent again.
  for (int i = 0; i < 50 && !g_holding; ++i) {
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeoutW(held.hwnd(), kHold, 7, 0, SMTO_NORMAL, 100, &result), 0);
  }
  ASSERT_TRUE(g_holding);
  for (WPARAM i = 20; i < 25; ++i) EXPECT_EQ(SendMessageW(other.hwnd(), kDouble, i, 0), static_cast<LRESULT>(i * 2));
  // The held thread answers into the record of the send it started, which
  // no later send may have taken over: the next send's answer is its own.
  SetEvent(g_release);
  ASSERT_TRUE(AwaitTrue([] { return g_heldAnswered == 7; }));
  EXPECT_EQ(SendMessageW(held.hwnd(), kDouble, 3, 0), 6);
  EXPECT_EQ(SendMessageW(other.hwnd(), kDouble, 4, 0), 8);
  CloseHandle(g_release);
  g_release = nullptr;
}

}  // namespace
