// Both temporary-then-rename writers (the file replacer behind reply caches
// and update files, and the ini writer) put the new bytes on the disk
// before the rename and the rename on the disk after it. This program puts
// its own fsync and rename in front of the C library's, records what the
// writers do, and can make one fsync fail.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/file_replace.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "tests/foundation/support/test_folder.h"

namespace {

struct Event {
  std::string what;  // "fsync" or "rename"
  std::string path;  // the synced file or folder; the rename's target
  std::string from;  // the rename's source
};

std::mutex g_mutex;
std::atomic<bool> g_recording{false};
std::atomic<int> g_failingSyncs{0};
// Set in a child process: it dies where a kill would leave the most behind,
// with the new file whole beside the old one.
std::atomic<bool> g_dieAtRename{false};
constexpr int kDiedAtRename = 9;
std::vector<Event> g_events;

std::string FdPath(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX] = {};
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

void Record(Event event) {
  if (!g_recording.load()) return;
  std::lock_guard lock(g_mutex);
  g_events.push_back(std::move(event));
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int Sync(const char* name, int fd) {
  Record({"fsync", FdPath(fd), ""});
  if (g_recording.load() && g_failingSyncs.load() > 0 && g_failingSyncs.fetch_sub(1) > 0) {
    errno = EIO;
    return -1;
  }
  static const auto next = Next<int (*)(int)>(name);
  return next(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return Sync("fsync", fd); }
extern "C" int fdatasync(int fd) { return Sync("fdatasync", fd); }
extern "C" int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  if (g_dieAtRename.load()) ::_exit(kDiedAtRename);
  const int result = next(from, to);
  if (result == 0) Record({"rename", to, from});
  return result;
}

namespace {

struct Writer {
  const char* name;
  // Writes `text` into `path` (a Linux path); whether it reports success.
  std::function<bool(const std::string& path, const std::string& text)> write;
};

bool ReplaceWith(const std::string& path, const std::string& text) {
  return foundation::ReplaceFileContents(path, text.data(), text.size()) ==
         foundation::ReplaceFileResult::kOk;
}

bool WriteIni(const std::string& path, const std::string& text) {
  const std::u16string windows = platform::ToWindowsPath(path);
  const std::u16string value(text.begin(), text.end());
  return WritePrivateProfileStringW(u"SYS", u"VALUE", value.c_str(), windows.c_str()) != FALSE;
}

std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

class DurableReplace : public ::testing::TestWithParam<Writer> {
 protected:
  void TearDown() override {
    g_recording = false;
    g_failingSyncs = 0;
    std::lock_guard lock(g_mutex);
    g_events.clear();
  }
  std::vector<Event> Recorded(const std::function<void()>& action) {
    {
      std::lock_guard lock(g_mutex);
      g_events.clear();
    }
    g_recording = true;
    action();
    g_recording = false;
    std::lock_guard lock(g_mutex);
    return g_events;
  }
  testsupport::TempProgramFolder folder_{false};
};

TEST_P(DurableReplace, FileSyncedBeforeTheRenameAndFolderAfter) {
  const std::string target = folder_.LinuxPath() + "/USER/SET/target.ini";
  folder_.WriteFile("USER/SET/target.ini", "[SYS]\r\nVALUE=old\r\n");
  for (const char* text : {"first", "second"}) {
    bool ok = false;
    const std::vector<Event> events = Recorded([&] { ok = GetParam().write(target, text); });
    ASSERT_TRUE(ok) << text;
    std::size_t rename = events.size();
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i].what == "rename" && events[i].path == target) rename = i;
    ASSERT_LT(rename, events.size()) << "no rename over the target";
    const std::string temporary = events[rename].from;
    bool fileSynced = false, folderSynced = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i].what != "fsync") continue;
      if (i < rename && events[i].path == temporary) fileSynced = true;
      if (i > rename && events[i].path == Folder(target)) folderSynced = true;
    }
    EXPECT_TRUE(fileSynced) << "the new bytes were not flushed before the rename";
    EXPECT_TRUE(folderSynced) << "the folder was not flushed after the rename";
    EXPECT_NE(folder_.ReadFile("USER/SET/target.ini").find(text), std::string::npos);
  }
}

TEST_P(DurableReplace, FailedFlushLeavesTheOldFileAndNoTemporary) {
  const std::string target = folder_.LinuxPath() + "/USER/SET/target.ini";
  folder_.WriteFile("USER/SET/target.ini", "[SYS]\r\nVALUE=old\r\n");
  g_failingSyncs = 1;
  bool ok = true;
  const std::vector<Event> events = Recorded([&] { ok = GetParam().write(target, "new"); });
  EXPECT_FALSE(ok);
  for (const Event& event : events) EXPECT_NE(event.what, "rename") << event.from;
  EXPECT_EQ(folder_.ReadFile("USER/SET/target.ini"), "[SYS]\r\nVALUE=old\r\n");
  EXPECT_EQ(folder_.List("USER/SET"), std::vector<std::string>{"target.ini"});
}

TEST_P(DurableReplace, AKilledSaveLeavesATemporaryThatIsRemovedOnceStale) {
  const std::string target = folder_.LinuxPath() + "/USER/SET/target.ini";
  folder_.WriteFile("USER/SET/target.ini", "[SYS]\r\nVALUE=old\r\n");
  // Names like theirs that no writer made stay.
  const std::vector<std::string> others = {"notes.tmp", "a.ini.tmp-zz", "a.ini.tmp-0123abc", "b.1.2.txt",
                                           "c.x.2.tmp", "target.ini"};
  for (const std::string& name : others)
    if (name != "target.ini") folder_.WriteFile("USER/SET/" + name, "keep");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    g_dieAtRename = true;
    GetParam().write(target, "new");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kDiedAtRename);
  ASSERT_EQ(folder_.List("USER/SET").size(), others.size() + 1) << "no temporary file left";

  const long long now = std::time(nullptr);
  // Young, it may be a save that still runs.
  EXPECT_EQ(foundation::RemoveStaleSaveTemporaries(folder_.LinuxPath(), now - 600, 3), 0);
  EXPECT_EQ(folder_.List("USER/SET").size(), others.size() + 1);
  // Stale: it goes, and only it; too shallow a walk does not reach it.
  EXPECT_EQ(foundation::RemoveStaleSaveTemporaries(folder_.LinuxPath(), now + 1, 1), 0);
  EXPECT_EQ(foundation::RemoveStaleSaveTemporaries(folder_.LinuxPath(), now + 1, 3), 1);
  std::vector<std::string> expected = others;
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> left = folder_.List("USER/SET");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(folder_.ReadFile("USER/SET/target.ini"), "[SYS]\r\nVALUE=old\r\n");
}

// A replacement that need not wait for the disk (the split pages' layouts,
// written at every switch) flushes nothing, and still puts the whole new
// file in place with one rename.
TEST(DurableReplaceOptOut, AReplacementThatNeedNotWaitFlushesNothing) {
  testsupport::TempProgramFolder folder(false);
  const std::string target = folder.LinuxPath() + "/USER/SCR/page.json";
  folder.WriteFile("USER/SCR/page.json", "old");
  foundation::ReplaceFileOptions options;
  options.waitForDisk = false;
  {
    std::lock_guard lock(g_mutex);
    g_events.clear();
  }
  g_recording = true;
  const foundation::ReplaceFileResult result = foundation::ReplaceFileContents(target, "new", 3, options);
  g_recording = false;
  std::lock_guard lock(g_mutex);
  EXPECT_EQ(result, foundation::ReplaceFileResult::kOk);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].what, "rename");
  EXPECT_EQ(g_events[0].path, target);
  EXPECT_EQ(folder.ReadFile("USER/SCR/page.json"), "new");
  EXPECT_EQ(folder.List("USER/SCR"), std::vector<std::string>{"page.json"});
  g_events.clear();
}

// A file that already holds the bytes is left alone when asked (the split
// pages' layouts, mostly unchanged at a switch); any difference, or a time
// or mode to set, replaces it.
TEST(DurableReplaceOptOut, AFileThatHoldsTheBytesAlreadyIsLeftAsItIsWhenAsked) {
  struct Case {
    const char* held;  // nullptr: no file yet
    std::string written;
    long long modifiedTime;
    int mode;  // asked for; -1: none
    bool replaced;
  };
  // The held file's mode, other than the one asked for.
  constexpr mode_t kHeldMode = 0644;
  const Case cases[] = {
      {"{\"a\":1}", "{\"a\":1}", -1, -1, false},  {"{\"a\":1}", "{\"a\":2}", -1, -1, true},
      {"{\"a\":1}", "{\"a\":10}", -1, -1, true},  {"{\"a\":10}", "{\"a\":1}", -1, -1, true},
      {"", "", -1, -1, false},                      {nullptr, "{}", -1, -1, true},
      {"{\"a\":1}", "{\"a\":1}", 1000000000, -1, true},
      {"{\"a\":1}", "{\"a\":1}", -1, 0600, true},
  };
  for (const Case& c : cases) {
    std::ostringstream label;
    label << (c.held ? c.held : "(none)") << " -> " << c.written << " mode " << std::oct << c.mode;
    SCOPED_TRACE(label.str());
    testsupport::TempProgramFolder folder(false);
    const std::string target = folder.LinuxPath() + "/USER/SCR/page.json";
    if (c.held) {
      folder.WriteFile("USER/SCR/page.json", c.held);
      ASSERT_EQ(::chmod(target.c_str(), kHeldMode), 0);
    } else {
      std::filesystem::create_directories(folder.LinuxPath() + "/USER/SCR");
    }
    foundation::ReplaceFileOptions options;
    options.waitForDisk = false;
    options.keepSameContents = true;
    options.modifiedTime = c.modifiedTime;
    options.mode = c.mode;
    {
      std::lock_guard lock(g_mutex);
      g_events.clear();
    }
    g_recording = true;
    const foundation::ReplaceFileResult result =
        foundation::ReplaceFileContents(target, c.written.data(), c.written.size(), options);
    g_recording = false;
    std::lock_guard lock(g_mutex);
    EXPECT_EQ(result, foundation::ReplaceFileResult::kOk);
    EXPECT_EQ(g_events.size(), c.replaced ? 1u : 0u);
    EXPECT_EQ(folder.ReadFile("USER/SCR/page.json"), c.written);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    if (c.mode >= 0) {
      EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.mode)) << std::oct << (info.st_mode & 07777);
    }
    g_events.clear();
  }
}

// What the same-bytes shortcut may find at the path of a page's layout.
enum class Found { kSameFile, kOtherFile, kLinkToSame, kLinkToOther, kDanglingLink, kFifo, kSocket, kFolder };

// Makes `found` at `target`; a link leads to `linked`, which it makes too
// unless the link is to dangle.
void Make(Found found, const std::string& target, const std::string& linked, const std::string& same) {
  switch (found) {
    case Found::kSameFile:
    case Found::kOtherFile:
      std::ofstream(target, std::ios::binary) << (found == Found::kSameFile ? same : same + " ");
      break;
    case Found::kLinkToSame:
    case Found::kLinkToOther:
      std::ofstream(linked, std::ios::binary) << (found == Found::kLinkToSame ? same : same + " ");
      ASSERT_EQ(::symlink(linked.c_str(), target.c_str()), 0);
      break;
    case Found::kDanglingLink:
      ASSERT_EQ(::symlink(linked.c_str(), target.c_str()), 0);
      break;
    case Found::kFifo:
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
      break;
    case Found::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(target.size(), sizeof address.sun_path);
      std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      ::close(fd);
      break;
    }
    case Found::kFolder:
      ASSERT_TRUE(std::filesystem::create_directory(target));
      break;
  }
}

// Long enough for a replacement on a loaded machine; one that still runs
// then is waiting on what it opened.
constexpr std::chrono::seconds kReplaceDeadline{20};

// Only a regular file at the path is compared with the new bytes. Anything
// else is replaced as it would be without the shortcut (a link gives way to
// a regular file and what it leads to is kept; a folder is not replaced)
// and is never opened: opening a FIFO waits for a writer, for ever.
TEST(DurableReplaceOptOut, OnlyARegularFileIsComparedAndNothingElseIsOpened) {
  struct Case {
    const char* label;
    Found found;
    foundation::ReplaceFileResult result;
    bool replaced;  // a regular file with the new bytes now in its place
  };
  using foundation::ReplaceFileResult;
  const Case cases[] = {
      {"the same bytes", Found::kSameFile, ReplaceFileResult::kOk, false},
      {"other bytes", Found::kOtherFile, ReplaceFileResult::kOk, true},
      {"a link to the same bytes", Found::kLinkToSame, ReplaceFileResult::kOk, true},
      {"a link to other bytes", Found::kLinkToOther, ReplaceFileResult::kOk, true},
      {"a dangling link", Found::kDanglingLink, ReplaceFileResult::kOk, true},
      {"a FIFO", Found::kFifo, ReplaceFileResult::kOk, true},
      {"a socket", Found::kSocket, ReplaceFileResult::kOk, true},
      {"a folder", Found::kFolder, ReplaceFileResult::kRenameFailed, false},
  };
  const std::string written = "{\"a\":1}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::TempProgramFolder folder(false);
    std::filesystem::create_directories(folder.LinuxPath() + "/USER/SCR");
    const std::string target = folder.LinuxPath() + "/USER/SCR/page.json";
    const std::string linked = folder.LinuxPath() + "/USER/SCR/elsewhere.json";
    Make(c.found, target, linked, written);
    struct stat before {};
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);
    const std::string linkedBefore =
        std::filesystem::exists(linked) ? folder.ReadFile("USER/SCR/elsewhere.json") : std::string();

    foundation::ReplaceFileOptions options;
    options.waitForDisk = false;
    options.keepSameContents = true;
    {
      std::lock_guard lock(g_mutex);
      g_events.clear();
    }
    // On a thread of its own, so that a replacement waiting on what it
    // opened fails the case instead of hanging the test.
    std::promise<ReplaceFileResult> done;
    std::future<ReplaceFileResult> result = done.get_future();
    g_recording = true;
    std::thread worker(
        [&] { done.set_value(foundation::ReplaceFileContents(target, written.data(), written.size(), options)); });
    const bool finished = result.wait_for(kReplaceDeadline) == std::future_status::ready;
    if (!finished) {
      // A writer lets the FIFO's opener go.
      const int writer = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      worker.join();
      if (writer >= 0) ::close(writer);
    } else {
      worker.join();
    }
    g_recording = false;
    EXPECT_TRUE(finished) << "the replacement was still waiting after " << kReplaceDeadline.count()
                          << " s: it opened what is at the path";
    EXPECT_EQ(result.get(), c.result);

    std::size_t renames = 0;
    {
      std::lock_guard lock(g_mutex);
      renames = g_events.size();
      g_events.clear();
    }
    EXPECT_EQ(renames, c.replaced ? 1u : 0u);
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0);
    if (c.replaced) {
      EXPECT_TRUE(S_ISREG(after.st_mode)) << std::oct << after.st_mode;
      EXPECT_EQ(folder.ReadFile("USER/SCR/page.json"), written);
    } else {
      // Left as it was: the same file or folder.
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
    if (!linkedBefore.empty()) {
      EXPECT_EQ(folder.ReadFile("USER/SCR/elsewhere.json"), linkedBefore);
    }
    for (const std::string& name : folder.List("USER/SCR")) {
      EXPECT_FALSE(foundation::IsReplaceTemporaryName(name)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, DurableReplace,
                         ::testing::Values(Writer{"file_replace", &ReplaceWith},
                                           Writer{"ini", &WriteIni}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
