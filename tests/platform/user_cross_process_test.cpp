// Registered messages, HWND_BROADCAST between processes and named file
// mappings, over a private runtime folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/threads.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"
#include "tests/platform/support/child_process.h"

// Two processes are needed to check messages and mappings that cross a process border, so the
// tests start a helper program through Child, read what it prints and check its exit code.
// RuntimeFolder first points the platform at a private folder, which the tests share and also
// inspect directly for files and their modes. A broadcast from the helper is answered by a window
// of the test's own thread, so Child keeps pumping messages while it waits for a line or for the
// exit. Globals carry what the Receiver window procedure saw back to the test that made the
// window.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// GoogleTest calls SetUp before the first test and TearDown after the last, so names registered in
// one test are still in the folder for the next. The path is static so that tests can read it
// without the environment object.
class RuntimeFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(platform::testing::UsePrivateRuntimeFolder("user-xproc-", path_));
  }
  void TearDown() override { fs::remove_all(path_); }
  static std::string path_;
};
std::string RuntimeFolder::path_;
// The variable exists so that the call runs during static initialisation, before the tests start.
// GoogleTest takes ownership of the object and deletes it. The path must be defined above this
// line, since statics of one file are initialised in order.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new RuntimeFolder);

// Owns the child process and the read end of its output pipe. A failed ASSERT leaves the test
// early, and the destructor then ends the child and closes the pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
  // Bytes already read but not yet returned: one read may bring several lines, or part of one.
  std::string buffered;

  bool Start(const std::vector<std::string>& args) {
    return platform::testing::SpawnWithPipedOutput("platform_child_broadcast_peer", args, pid, out);
  }
  // Reads one line, pumping this thread's messages meanwhile.
  std::string Line() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      // The buffer is searched before the pipe is polled. When three lines arrive in one read, the
      // second and third are found here although the pipe has nothing more to give.
      auto nl = buffered.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffered.substr(0, nl);
        buffered.erase(0, nl + 1);
        return line;
      }
      // The child may be inside a broadcast that waits for a window of this thread, and would
      // print its line only after the answer.
      platform::testing::PumpUntilIdle();
      pollfd pfd{out, POLLIN, 0};
      // The short wait of 5 ms brings the loop back to pumping soon. A closed pipe also makes
      // poll() return, and the read below then ends the loop.
      if (::poll(&pfd, 1, 5) > 0) {
        char buf[256];
        const ssize_t n = ::read(out, buf, sizeof buf);
        // At end of file or on an error an unfinished line is dropped, and the caller gets an
        // empty string, as it does after the time limit.
        if (n <= 0) break;
        buffered.append(buf, static_cast<size_t>(n));
      }
    }
    return {};
  }
  // Returns the exit code, or -1 when the child was ended by a signal or is still running after 20
  // seconds. In the second case pid stays set, so the destructor kills the child.
  int Wait() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      platform::testing::PumpUntilIdle();
      // WNOHANG keeps this from blocking, so messages go on being pumped until the child has
      // exited.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        // Once reaped, the number may be given to another process, so the destructor must not
        // signal it.
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  }
  ~Child() {
    // The test for a positive pid matters: kill() with -1 would signal every process this user may
    // signal.
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }
};

TEST(UserCrossProcess, RegisteredNumbersAgreeAcrossProcesses) {
  const UINT a = RegisterWindowMessageW(u"##DUIFRAME_APPLICATION##");
  const UINT b = RegisterWindowMessageW(u"TradeShell.Other");
  // Registered messages lie in the range 0xC000 to 0xFFFF, clear of the system's and the
  // applications' own numbers.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessageW(u"##duiframe_application##"), a) << "names compare without case";
  SetLastError(0);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);

  Child child;
  // The child registers a new name first, then the two known here, one of them in lower case. It
  // prints the numbers in the order of the arguments.
  ASSERT_TRUE(child.Start({"register", "TradeShell.Third", "tradeshell.other", "##DUIFRAME_APPLICATION##"}));
  const UINT third = static_cast<UINT>(std::stoul(child.Line()));
  EXPECT_EQ(static_cast<UINT>(std::stoul(child.Line())), b);
  EXPECT_EQ(static_cast<UINT>(std::stoul(child.Line())), a);
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(RegisterWindowMessageW(u"TradeShell.Third"), third) << "a name first registered elsewhere";
  struct stat st {};
  ASSERT_EQ(::stat((RuntimeFolder::path_ + "/window-messages").c_str(), &st), 0);
  // The table of names is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Zero until the test has registered the message. Receiver checks for that, since otherwise
// message 0 would count as the hand-over.
UINT g_handOver = 0;
std::string g_seenData;
WPARAM g_seenWParam = 0;
DWORD g_answeredOn = 0;

// Records the wParam and the answering thread, then fetches the data from the named mapping while
// the sender still waits. It answers 1 whether or not the mapping was there, so the data is
// checked separately.
LRESULT Receiver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_handOver && msg == g_handOver) {
    g_seenWParam = wParam;
    g_answeredOn = GetCurrentThreadId();
    HANDLE map = OpenFileMappingW(FILE_MAP_READ, FALSE, u"Local\\TestHandOver");
    if (map) {
      const char* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
      if (view) {
        // Copies up to the first zero byte. The copy must be made before the view is unmapped.
        g_seenData = view;
        UnmapViewOfFile(view);
      }
      CloseHandle(map);
    }
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The receiver is one window among others of its process that ignore the
// message (answer 0), made before and after it: the broadcast's result is
// the receiver's 1 whichever order the windows answer in, for a sender in
// another process and in this one.
TEST(UserCrossProcess, BroadcastFromAnotherProcessIsAnsweredOnTheUiThread) {
  g_handOver = RegisterWindowMessageW(u"TradeShell.HandOver");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Receiver;
  wc.lpszClassName = u"HandOverReceiver";
  // An existing class is accepted, so the test can be repeated in one process.
  ASSERT_TRUE(RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  WNDCLASSEXW ignoring{};
  ignoring.cbSize = sizeof ignoring;
  ignoring.lpfnWndProc = DefWindowProcW;
  ignoring.lpszClassName = u"HandOverIgnored";
  ASSERT_TRUE(RegisterClassExW(&ignoring) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  HWND before = CreateWindowExW(0, u"HandOverIgnored", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND h = CreateWindowExW(0, u"HandOverReceiver", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND after = CreateWindowExW(0, u"HandOverIgnored", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(before && h && after);
  Child child;
  ASSERT_TRUE(child.Start({"send", "TradeShell.HandOver", "1116"}));
  EXPECT_EQ(child.Line(), "1 1");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(g_seenWParam, 1116u);
  // The answer has to come from the thread that owns the window, which got the message while it
  // pumped in Line().
  EXPECT_EQ(g_answeredOn, GetCurrentThreadId());
  EXPECT_EQ(g_seenData, "hand-over");
  DWORD_PTR result = 0;
  EXPECT_TRUE(SendMessageTimeoutW(HWND_BROADCAST, g_handOver, 1116, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 200, &result));
  EXPECT_EQ(result, 1u) << "sent from this process";
  DestroyWindow(before);
  DestroyWindow(after);
  DestroyWindow(h);
  // The sender closed the mapping, the receiver too: the name is gone.
  SetLastError(0);
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"Local\\TestHandOver"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(UserCrossProcess, BroadcastSendAndPostReachAnotherProcess) {
  Child child;
  ASSERT_TRUE(child.Start({"answer", "TradeShell.Ping"}));
  ASSERT_EQ(child.Line(), "ready");
  const UINT ping = RegisterWindowMessageW(u"TradeShell.Ping");
  DWORD_PTR result = 0;
  EXPECT_TRUE(SendMessageTimeoutW(HWND_BROADCAST, ping, 7, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 5000, &result));
  // No window procedure here returns 1007, so the result must be the peer's.
  EXPECT_EQ(result, 1007u);
  EXPECT_EQ(child.Wait(), 0);

  Child second;
  ASSERT_TRUE(second.Start({"answer", "TradeShell.Ping"}));
  ASSERT_EQ(second.Line(), "ready");
  // A posted message brings back no result, so the peer's exit is the evidence that it arrived.
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, ping, 1, 0));
  EXPECT_EQ(second.Wait(), 0) << "the posted broadcast made the peer quit";
}

// A peer that is stopped (SIGSTOP) takes no connections: the ones waiting
// for it fill its queue, and a sender that waited in connect() for room
// would be held there until the peer went on. Each broadcast passes the
// peer over as one that does not answer, more often than its queue holds.
TEST(UserCrossProcess, AStoppedPeerDoesNotHoldTheSender) {
  Child child;
  ASSERT_TRUE(child.Start({"answer", "TradeShell.Stopped"}));
  ASSERT_EQ(child.Line(), "ready");
  const UINT message = RegisterWindowMessageW(u"TradeShell.Stopped");
  ::kill(child.pid, SIGSTOP);
  // More than the peer's queue of waiting connections (16).
  constexpr int kBroadcasts = 24;
  std::atomic<int> sent{0};
  std::atomic<bool> answered{false};
  // The broadcasts run on their own thread so that this one stays free to see a hold and to wake
  // the peer.
  std::thread sender([&] {
    for (int i = 0; i < kBroadcasts; ++i) {
      DWORD_PTR result = 0;
      SendMessageTimeoutW(HWND_BROADCAST, message, 7, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 10, &result);
      if (result) answered = true;
      ++sent;
    }
  });
  // Each broadcast waits for the peer's answer at most its time-out and a
  // fifth of a second; the rest is room for a loaded machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // At worst the broadcasts take 24 times 210 ms, about 5 seconds, well inside the 30 allowed.
  while (sent < kBroadcasts && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Read before the peer goes on: afterwards a held sender would be freed and the count would
  // reach 24 all the same. The join below relies on that release.
  const int done = sent;
  ::kill(child.pid, SIGCONT);
  sender.join();
  EXPECT_EQ(done, kBroadcasts) << "held in the broadcast after " << done;
  EXPECT_FALSE(answered);
}

TEST(UserCrossProcess, NamedMappingsShareMemoryAndVanishWithTheLastHandle) {
  // The slashes and dots in the name would lead to another folder if it were used as a path
  // unchanged.
  HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 41768, u"Local\\Shared/../x");
  ASSERT_TRUE(a);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, u"Local\\Shared/../x");
  ASSERT_TRUE(b);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  auto* va = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  // A view of 41768 bytes through the second handle works only if the 100 bytes asked for above
  // were ignored.
  auto* vb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 41768));
  ASSERT_TRUE(va && vb) << "the existing object keeps its size";
  // The last byte of the mapping, written through one view and read through the other.
  va[41767] = 'z';
  EXPECT_EQ(vb[41767], 'z');
  // The name never escapes the mappings folder.
  for (auto& e : fs::directory_iterator(RuntimeFolder::path_ + "/mappings")) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(RuntimeFolder::path_ + "/x"));
  CloseHandle(a);
  CloseHandle(b);
  // Views keep the object alive after the handles are closed.
  HANDLE c = OpenFileMappingW(FILE_MAP_READ, FALSE, u"Local\\Shared/../x");
  // Both handles are closed by now, so the name is found only because the two views still hold the
  // object.
  ASSERT_TRUE(c);
  CloseHandle(c);
  EXPECT_TRUE(UnmapViewOfFile(va));
  EXPECT_TRUE(UnmapViewOfFile(vb));
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"Local\\Shared/../x"), nullptr);

  SetLastError(0);
  // The address is no longer mapped; it is passed as a value and not read through.
  EXPECT_FALSE(UnmapViewOfFile(va));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_EQ(MapViewOfFile(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x999)), FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Without a file behind it a mapping has no size to fall back on, so zero is refused.
  EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, u"zero"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HANDLE ro = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 10, nullptr);
  ASSERT_TRUE(ro);
  EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(ro);
}

}  // namespace
