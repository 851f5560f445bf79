// Wait sources: descriptors and time-outs that GetMessage, PeekMessage,
// WaitMessage and MsgWaitForMultipleObjects also wake for, with the
// source's calls made on the waiting thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/sync.h"
#include "platform/base/threads.h"
#include "platform/user/user.h"
#include "platform/user/wait_sources.h"

namespace {

constexpr UINT kFromSource = WM_APP + 7;

// A source over the read end of a pipe. Its Dispatch drains what arrived
// and posts kFromSource with the byte count, as an engine's callback would
// post to a window of its thread.
class PipeSource : public platform::WaitSource {
 public:
  PipeSource() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_ = fds[0];
    write_ = fds[1];
  }
  ~PipeSource() override {
    close(read_);
    close(write_);
  }
  void Send(const char* text) { EXPECT_GT(write(write_, text, strlen(text)), 0); }

  int Prepare(std::vector<pollfd>& fds) override {
    ++prepared;
    ++open;
    thread = GetCurrentThreadId();
    fds.push_back(pollfd{read_, POLLIN, 0});
    return timeoutMs;
  }
  void Dispatch(const std::vector<pollfd>& fds) override {
    ++dispatched;
    // Every Dispatch closes an earlier Prepare (pairs nest like brackets
    // when a Dispatch runs a loop of its own).
    EXPECT_GT(open, 0);
    --open;
    EXPECT_EQ(thread, GetCurrentThreadId());
    if (onDispatch) onDispatch();
    if (fds.size() != 1 || !(fds[0].revents & POLLIN)) return;
    char buffer[64];
    const ssize_t n = read(read_, buffer, sizeof buffer);
    PostThreadMessageW(GetCurrentThreadId(), kFromSource, static_cast<WPARAM>(n), 0);
  }

  int timeoutMs = -1;
  int prepared = 0;
  int dispatched = 0;
  int open = 0;
  DWORD thread = 0;
  std::function<void()> onDispatch;

 private:
  int read_ = -1;
  int write_ = -1;
};

// Runs `body` on a thread of its own (its own queue and sources).
template <typename Body>
void OnThread(Body body) {
  std::thread(body).join();
}

TEST(WaitSources, GetMessageWakesForTheDescriptorAndDispatchesOnItsThread) {
  OnThread([] {
    auto source = std::make_shared<PipeSource>();
    const int id = platform::AddWaitSource(source);
    ASSERT_NE(id, 0);
    std::thread writer([&] { source->Send("abc"); });
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    writer.join();
    EXPECT_EQ(msg.message, kFromSource);
    EXPECT_EQ(msg.wParam, 3u);
    platform::RemoveWaitSource(id);
  });
}

TEST(WaitSources, ATimeOutWakesGetMessageWithoutAnyDescriptorReady) {
  OnThread([] {
    auto source = std::make_shared<PipeSource>();
    source->timeoutMs = 1;
    source->onDispatch = [&] {
      if (source->dispatched == 3) PostQuitMessage(5);
    };
    const int id = platform::AddWaitSource(source);
    MSG msg{};
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_GE(source->dispatched, 3);
    platform::RemoveWaitSource(id);
  });
}

TEST(WaitSources, PeekMessageRunsOneRoundWithoutWaiting) {
  OnThread([] {
    auto source = std::make_shared<PipeSource>();
    const int id = platform::AddWaitSource(source);
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(source->dispatched, 1);
    source->Send("xy");
    // The round of this call reads the pipe and posts; the next call finds
    // the message.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, kFromSource, kFromSource, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    platform::RemoveWaitSource(id);
    const int before = source->dispatched;
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(source->dispatched, before);  // removed: no more calls
  });
}

TEST(WaitSources, MsgWaitForMultipleObjectsServesSourcesWhileWaiting) {
  OnThread([] {
    auto source = std::make_shared<PipeSource>();
    const int id = platform::AddWaitSource(source);
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread writer([&] { source->Send("hello"); });
    // The source's post is what ends the wait: the queue's index.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    writer.join();
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, kFromSource, kFromSource, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    CloseHandle(never);
    platform::RemoveWaitSource(id);
  });
}

TEST(WaitSources, ANestedLoopInsideDispatchRunsRoundsOfItsOwn) {
  OnThread([] {
    auto outer = std::make_shared<PipeSource>();
    auto inner = std::make_shared<PipeSource>();
    outer->timeoutMs = 1;  // keeps the outer loop turning
    const int outerId = platform::AddWaitSource(outer);
    int innerId = 0;
    bool nestedDone = false;
    outer->onDispatch = [&] {
      if (outer->dispatched < 2 || nestedDone) return;
      // A modal loop opened from an engine callback: it must see the other
      // source's descriptor and must not deadlock on the round it runs in.
      nestedDone = true;
      std::thread writer([&] { inner->Send("z"); });
      MSG msg{};
      ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
      writer.join();
      EXPECT_EQ(msg.message, kFromSource);
      PostQuitMessage(0);
    };
    innerId = platform::AddWaitSource(inner);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0)) {
    }
    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(outer->open, 0);
    EXPECT_EQ(inner->open, 0);
    // A source removed by another's Dispatch in the same round gets no
    // Dispatch of its own.
    outer->onDispatch = [&] { platform::RemoveWaitSource(innerId); };
    const int innerCalls = inner->dispatched;
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(inner->dispatched, innerCalls);
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(inner->dispatched, innerCalls);
    platform::RemoveWaitSource(outerId);
  });
}

}  // namespace
