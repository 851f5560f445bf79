// The hand-over from a second instance: the record's bytes, what the first
// instance's main dialog accepts, a real second process writing the shared
// record and broadcasting, and a first instance that hangs.
#include "dui/core/single_instance.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "dui/core/dui_handler.h"
#include "platform/base/handles.h"
#include "platform/base/utf.h"
#include "platform/user/user.h"
#include "tests/dui/core/fixtures/app_skin_support.h"
#include "tests/platform/support/child_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace t = platform::testing;

// Each test process gets its own runtime folder, so mappings and broadcasts
// stay among the test's processes.
class RuntimeFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(t::UsePrivateRuntimeFolder("dui-instance-", path_));
  }
  void TearDown() override { fs::remove_all(path_); }
  std::string path_;
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new RuntimeFolder);

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

TEST(InstanceRecord, BytesSitAtTheirOffsetsInUtf16LittleEndian) {
  InstanceRecord record;
  FillInstanceRecord(record, u"VRK", 0, 1116, 1, u"C:\\a b.txt");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  const auto u32 = [&](size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8), (std::vector<unsigned char>{'V', 0, 'R', 0, 'K', 0, 0, 0}));
  EXPECT_EQ(u32(256), 100u) << "control id";
  for (size_t i = 260; i < 388; ++i) ASSERT_EQ(bytes[i], 0) << "control name is empty, at " << i;
  EXPECT_EQ(u32(388), 0u) << "message";
  EXPECT_EQ(u32(392), 1116u) << "wParam: the application number";
  EXPECT_EQ(u32(396), 1u) << "lParam value";
  EXPECT_EQ(bytes[400], 'C');
  EXPECT_EQ(bytes[401], 0);
  EXPECT_EQ(bytes[404], '\\');
  EXPECT_EQ(u32(20880), 0u) << "reserved";
}

TEST(InstanceRecord, LongTextsAreCutAtTheirFieldsAndGarbageIsReadWithinThem) {
  struct Case {
    const char* what;
    size_t nameLength, commandLength;
    size_t keptName, keptCommand;
  } cases[] = {
      {"fits", 127, 10239, 127, 10239},
      {"one too long", 128, 10240, 127, 10239},
      {"far too long", 1000, 30000, 127, 10239},
  };
  for (const Case& c : cases) {
    const std::u16string name = Repeat(u'n', c.nameLength);
    const std::u16string command = Repeat(u'c', c.commandLength);
    InstanceRecord record;
    FillInstanceRecord(record, name.c_str(), 0, 1116, 1, command.c_str());
    EXPECT_EQ(std::u16string(record.szAppName).size(), c.keptName) << c.what;
    EXPECT_EQ(std::u16string(record.szCommandLine).size(), c.keptCommand) << c.what;
  }
  // Bytes written by anybody: no closing zero anywhere.
  std::vector<unsigned char> garbage(sizeof(InstanceRecord), 0x41);
  InstanceRecord copied;
  CopyInstanceRecord(garbage.data(), copied);
  EXPECT_EQ(std::u16string(copied.szAppName).size(), 127u);
  EXPECT_EQ(std::u16string(copied.szCtrlName).size(), 63u);
  EXPECT_EQ(std::u16string(copied.szCommandLine).size(), 10239u);
}

// Records what the first instance's handlers get, command line included
// (read during the call, as the record lives only then).
class HandOverHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT id, const CString& name, UINT msg, WPARAM wParam, LPARAM lParam) override {
    ids.push_back(id);
    names.push_back(name);
    msgs.push_back(msg);
    wParams.push_back(wParam);
    const auto* record = reinterpret_cast<const InstanceRecord*>(lParam);
    commandLines.push_back(record ? CString(record->szCommandLine) : CString(u"(none)"));
    return 0;
  }
  std::vector<UINT> ids, msgs;
  std::vector<WPARAM> wParams;
  std::vector<CString> names, commandLines;
};

void WriteShared(const char16_t* appName, const char16_t* commandLine) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDuiInstanceMappingSize,
                                      kDuiInstanceMappingName);
  ASSERT_TRUE(mapping);
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  ASSERT_TRUE(view);
  InstanceRecord record;
  FillInstanceRecord(record, appName, 0, 1116, 1, commandLine);
  std::memcpy(view, &record, sizeof record);
  UnmapViewOfFile(view);
  // Kept open so the record outlives this call, as the sender's does
  // during its broadcast.
  static HANDLE kept = nullptr;
  if (kept) CloseHandle(kept);
  kept = mapping;
}

TEST(InstanceHandOver, OnlyTheMainDialogAcceptsItsOwnApplicationsRecord) {
  struct Case {
    const char* what;
    bool sendToSecondDialog;
    WPARAM wParam;
    const char16_t* appName;
    LRESULT result;
  } cases[] = {
      {"accepted", false, 1116, u"VRK", 1},
      {"not the first dialog", true, 1116, u"VRK", 0},
      {"another application's wParam", false, 1117, u"VRK", 0},
      {"another appMutex", false, 1116, u"KGI", 0},
  };
  for (const Case& c : cases) {
    apptest::AppSkin app;
    CDlgBase* main = app.Open(u"dlg_main");
    CDlgBase* other = app.Open(u"dlg_other");
    ASSERT_TRUE(main && other);
    auto* handler = new HandOverHandler;
    app.Dui().AddDuiHandler(handler);
    WriteShared(c.appName, u"--open 2330");
    HWND target = (c.sendToSecondDialog ? other : main)->GetSafeHwnd();
    EXPECT_EQ(::SendMessageW(target, GetDuiApplicationMessage(), c.wParam, 0), c.result) << c.what;
    if (c.result) {
      ASSERT_EQ(handler->ids.size(), 1u) << c.what;
      EXPECT_EQ(handler->ids[0], 100u);
      EXPECT_TRUE(handler->names[0].IsEmpty());
      EXPECT_EQ(handler->msgs[0], 0u);
      EXPECT_EQ(handler->wParams[0], 1116u);
      EXPECT_EQ(handler->commandLines[0], CString(u"--open 2330"));
    } else {
      EXPECT_TRUE(handler->ids.empty()) << c.what;
    }
  }
}

// The second instance: a real process of the program's kind.
struct Sender {
  pid_t pid = -1;
  int out = -1;
  bool Start(const std::vector<std::string>& args) {
    return t::SpawnWithPipedOutput("dui_core_child_second_instance", args, pid, out);
  }
  // Pumps this thread (the first instance's UI thread) until the sender
  // ends; its exit code, or -1.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      t::PumpUntilIdle();
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
    return -1;
  }
  std::string Output() {
    std::string text;
    char buffer[256];
    for (;;) {
      pollfd pfd{out, POLLIN, 0};
      if (::poll(&pfd, 1, 0) <= 0) break;
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  ~Sender() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }
};

TEST(InstanceHandOver, ASecondProcessHandsItsCommandLineToTheFirst) {
  apptest::AppSkin app;
  ASSERT_TRUE(app.Open(u"dlg_main"));
  auto* handler = new HandOverHandler;
  app.Dui().AddDuiHandler(handler);
  for (const char* argument : {"tradeshell://stock/2330", ""}) {
    handler->commandLines.clear();
    handler->ids.clear();
    Sender sender;
    ASSERT_TRUE(sender.Start({argument}));
    EXPECT_EQ(sender.Wait(), 0);
    EXPECT_EQ(sender.Output(), "sent 1\n");
    ASSERT_EQ(handler->ids.size(), 1u) << argument;
    EXPECT_EQ(handler->ids[0], 100u);
    EXPECT_EQ(handler->names[0], CString());
    EXPECT_EQ(handler->commandLines[0], CString(platform::Utf8ToUtf16(argument)));
  }
}

TEST(InstanceHandOver, AHungFirstInstanceIsSkippedAfter200Milliseconds) {
  apptest::AppSkin app;
  ASSERT_TRUE(app.Open(u"dlg_main"));
  // This thread does not pump while the sender broadcasts: it is hung.
  Sender sender;
  ASSERT_TRUE(sender.Start({"--hung"}));
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  while (::waitpid(sender.pid, &status, WNOHANG) != sender.pid) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the sender never ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  sender.pid = -1;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(sender.Output(), "sent 1\n") << "the hand-over still counts as sent";
  t::PumpUntilIdle();
}

// A first instance whose handler shows the argument in a box, whose loop
// runs while the record is being handled: the dialog tells the sender the
// record was taken as soon as it took it, so a hand-over that waits for an
// answer ends taken and does not give the record again as one nobody took.
class BoxLikeHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT id, const CString&, UINT, WPARAM, LPARAM) override {
    if (id != kDuiInstanceControlId) return 0;
    ++deliveries;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!closed() && std::chrono::steady_clock::now() < deadline) {
      t::PumpUntilIdle();
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
    return 0;
  }
  std::function<bool()> closed;
  int deliveries = 0;
};

TEST(InstanceHandOver, AFirstInstanceThatShowsTheArgumentInABoxTakesTheRecordOnce) {
  apptest::AppSkin app;
  ASSERT_TRUE(app.Open(u"dlg_main"));
  auto* handler = new BoxLikeHandler;
  app.Dui().AddDuiHandler(handler);
  Sender sender;
  ASSERT_TRUE(sender.Start({"tradeshell://stock/2330", "--wait=5000"}));
  // The box stays until the sender has said how its hand-over ended.
  handler->closed = [&] {
    pollfd pfd{sender.out, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0;
  };
  EXPECT_EQ(sender.Wait(), 0);
  EXPECT_EQ(sender.Output(), "taken 1\n");
  EXPECT_EQ(handler->deliveries, 1);
}

// A hand-over that waits for the first instance: taken when its thread
// serves its messages, also when it serves them only after a busy second
// (its first tries found nobody to take the record), and given up at its
// limit when it never does (hung).
TEST(InstanceHandOver, AHandOverThatWaitsIsTakenOrGivenUpAtItsLimit) {
  const struct {
    const char* what;
    bool hung;
    int busyMs;
    const char* wait;
    const char* said;
  } rows[] = {
      {"serving", false, 0, "--wait=600", "taken 1\n"},
      {"busy, then serving", false, 1000, "--wait=5000", "taken 1\n"},
      {"hung", true, 0, "--wait=600", "taken 0\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    apptest::AppSkin app;
    ASSERT_TRUE(app.Open(u"dlg_main"));
    Sender sender;
    ASSERT_TRUE(sender.Start({"", row.wait}));
    // Busy: this thread serves nothing for a while, as a first instance
    // does in a long step of its start.
    if (row.busyMs) std::this_thread::sleep_for(std::chrono::milliseconds(row.busyMs));
    if (row.hung) {
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (::waitpid(sender.pid, &status, WNOHANG) != sender.pid && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      sender.pid = -1;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      EXPECT_EQ(sender.Wait(), 0);
    }
    EXPECT_EQ(sender.Output(), row.said);
    t::PumpUntilIdle();
  }
}

}  // namespace
