/*
 * Checks named mutexes shared between processes, and the private runtime folder they depend on.
 * Each test points PLATFORM_RUNTIME_DIR at a folder of its own, and a spawned helper inherits that
 * variable, so both processes meet at the same names. The helper tries to take the mutex and
 * reports the outcome as a line of text; the test reads that line before it goes on, which is what
 * puts the steps of the two processes in order. The last two tests cover which folders are
 * accepted and what is said about a refused one.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/runtime_dir.h"
#include "platform/base/sync.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A private runtime folder per test, so tests never meet each other's or a
// running program's mutexes.
class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the final name into it.
    char pattern[] = "/tmp/named-mutex-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The folder is looked up again on later calls, not fixed at the first one, which is why each
    // test, and even a step within a test, can switch it.
    setenv("PLATFORM_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PLATFORM_RUNTIME_DIR");
    std::error_code ignored;
    // Gives the owner full rights back first, since remove_all cannot empty a folder it may not
    // enter or write to.
    fs::permissions(folder_, fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }
  std::string folder_;
};

// The helper process holding a named mutex, talked to over pipes.
class Holder {
 public:
  // Starts the helper with its standard input and output on two pipes. If a pipe cannot be made,
  // the object stays without a process and stream, ReadLine gives an empty string, and the test
  // fails at its first comparison.
  explicit Holder(const std::string& name) {
    const std::string program =
        (fs::read_symlink("/proc/self/exe").parent_path() / "platform_child_mutex_holder").string();
    int in[2];
    int out[2];
    // O_CLOEXEC keeps the original pipe ends out of the helper; the copies that dup2 makes on 0
    // and 1 do not carry the flag and survive. Otherwise the helper would hold the write end of
    // its own input and never see it close.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()), nullptr};
    // Passing environ hands PLATFORM_RUNTIME_DIR on, without which the helper would look for the
    // mutex in another folder.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, args, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The helper's ends must be closed on this side: with a write end of the output still open
    // here, ReadLine would block instead of seeing the end when the helper dies.
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = fdopen(out[0], "r");
  }
  ~Holder() {
    // pid_ is -1 after Reap or a failed spawn, and kill with -1 addresses every process the user
    // may signal, hence the check. Reaping after the kill leaves no zombie behind.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap();
    }
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_) fclose(fromChild_);
  }

  // Blocks until the helper writes a line or its output closes; the latter gives an empty string,
  // so a helper that died shows up as a mismatch and not as a hang.
  std::string ReadLine() {
    char line[128] = {};
    if (!fromChild_ || !fgets(line, sizeof line, fromChild_)) return {};
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void Send(const char* command) {
    [[maybe_unused]] auto n = write(toChild_, command, strlen(command));
  }
  void Kill() { kill(pid_, SIGKILL); }
  // Returns the raw wait status, which is 0 only for a normal exit with code 0. Clearing pid_
  // makes a second call harmless: it returns 0 without waiting.
  int Reap() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  FILE* fromChild_ = nullptr;
};

TEST_F(NamedMutexTest, SecondCreateInProcessSeesTheSameMutex) {
  HANDLE first = CreateMutexW(nullptr, TRUE, u"Global\\NamedMutexTest");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateMutexW(nullptr, TRUE, u"Local\\NamedMutexTest");  // same name
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, u"NamedMutexTest");
  ASSERT_NE(opened, nullptr);

  // The initial owner request of the second create was ignored: one release
  // of the creator's ownership frees it.
  std::thread other([second] {
    // Ownership belongs to a thread, not to the process, so a second thread holding a valid handle
    // can neither take nor release the mutex.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(second));
  });
  other.join();
  // Releasing through the third handle works because all three refer to one mutex, and the thread
  // is still its owner.
  EXPECT_TRUE(ReleaseMutex(opened));
  // The check needs a new thread: the main thread could take a mutex it still owned once more,
  // which would prove nothing.
  std::thread taker([opened] {
    EXPECT_EQ(WaitForSingleObject(opened, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(opened));
  });
  taker.join();

  // The name lives as long as one handle to it is open, so the open that follows must find
  // nothing.
  for (HANDLE h : {first, second, opened}) EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\NamedMutexTest"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Names are files in the folder only in escaped form.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\a\\b"), nullptr);
  // Used as a raw path, the "../../" after the prefix would climb out of the runtime folder.
  HANDLE odd = CreateMutexW(nullptr, FALSE, u"Global\\../../x 台");
  ASSERT_NE(odd, nullptr);
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().parent_path(), fs::path(folder_));
  CloseHandle(odd);
}

TEST_F(NamedMutexTest, HeldByAnotherProcessUntilItReleases) {
  Holder child("Global\\CrossProcess");
  // Once this line has arrived the helper owns the mutex, so the create below is certain to come
  // second.
  ASSERT_EQ(child.ReadLine(), "held 0");

  // TRUE asks for ownership at once, but that counts only for the creator of the mutex; the
  // timeouts and the failed release below show it was not granted.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Global\\CrossProcess");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT);
  EXPECT_FALSE(ReleaseMutex(mutex));

  // A waiter blocked here notices the release in the other process.
  child.Send("release\n");
  EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(child.ReadLine(), "released");
  EXPECT_EQ(child.Reap(), 0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(NamedMutexTest, OwnerKilledLeavesItAbandoned) {
  Holder child("Global\\Abandoned");
  ASSERT_EQ(child.ReadLine(), "held 0");
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\Abandoned");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  child.Kill();
  // kill returns before the process is gone. Reap waits for its end, so the mutex has lost its
  // owner when the wait below starts.
  child.Reap();
  // WAIT_ABANDONED still hands over ownership, so the release succeeds. The state is reported
  // once: the next wait gives a plain WAIT_OBJECT_0.
  EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(NamedMutexTest, NameIsFreeAgainWhenEveryProcessClosedIt) {
  {
    Holder child("Global\\Gone");
    ASSERT_EQ(child.ReadLine(), "held 0");
    child.Send("release\n");
    EXPECT_EQ(child.ReadLine(), "released");
    // Waiting for the helper's end makes sure its handle is closed; with it still open, the create
    // below would report ERROR_ALREADY_EXISTS.
    child.Reap();
  }
  // The lock file remains, but nobody has the name open: a fresh mutex.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Global\\Gone");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // And the other process now sees it taken.
  Holder child("Global\\Gone");
  EXPECT_EQ(child.ReadLine(), "busy");
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(NamedMutexTest, UnfinishedWaitForAllDoesNotKeepItFromOtherProcesses) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\WaitAll");
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The mutex is free but the event is never set, so the wait for both cannot succeed. It must not
  // keep the half it could have had: the helper would then say "busy".
  HANDLE both[2] = {mutex, never};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
  Holder child("Global\\WaitAll");
  // 183 is the value of ERROR_ALREADY_EXISTS, in keeping with the handle still open here; a helper
  // that creates the mutex itself says "held 0".
  EXPECT_EQ(child.ReadLine(), "held 183");
  CloseHandle(never);
  CloseHandle(mutex);
}

TEST_F(NamedMutexTest, RuntimeFolderMustBePrivate) {
  EXPECT_EQ(platform::UserRuntimeFolder(), folder_);
  struct stat st {};
  ASSERT_EQ(stat(folder_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A missing folder is created owner-only.
  const std::string fresh = folder_ + "/fresh";
  setenv("PLATFORM_RUNTIME_DIR", fresh.c_str(), 1);
  EXPECT_EQ(platform::UserRuntimeFolder(), fresh);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // One others may enter, or a link, is refused, and named mutexes fail
  // cleanly instead of using it.
  chmod(fresh.c_str(), 0755);
  EXPECT_EQ(platform::UserRuntimeFolder(), "");
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\Refused"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // With the rights back at 0700 the target is acceptable again, so the refusal that follows is
  // due to the link alone.
  chmod(fresh.c_str(), 0700);
  const std::string link = folder_ + "/link";
  ASSERT_EQ(symlink(fresh.c_str(), link.c_str()), 0);
  setenv("PLATFORM_RUNTIME_DIR", link.c_str(), 1);
  EXPECT_EQ(platform::UserRuntimeFolder(), "");
}

}  // namespace

namespace {

// What is wrong with a refused runtime folder is said with the folder's
// name, for the program to tell its user; an accepted one says nothing.
TEST_F(NamedMutexTest, ARefusedRuntimeFolderIsNamedWithWhatIsWrong) {
  // Each make prepares one case below the fixture's folder, under a name of its own so that the
  // rows do not collide, and returns the path to try; an empty path skips the row. The open case
  // sets its rights with chmod because the umask would cut down those given to mkdir.
  const struct {
    const char* name;
    std::function<std::string(const std::string& base)> make;  // the folder to point at
    const char* refusal;  // "" when accepted
  } rows[] = {
      {"private", [](const std::string& base) { return base + "/private"; }, ""},
      {"others may enter",
       [](const std::string& base) {
         ::mkdir((base + "/open").c_str(), 0700);
         ::chmod((base + "/open").c_str(), 0755);
         return base + "/open";
       },
       "others than its owner may use it"},
      {"a link",
       [](const std::string& base) {
         ::mkdir((base + "/target").c_str(), 0700);
         ::symlink((base + "/target").c_str(), (base + "/link").c_str());
         // The target itself is a private folder, so only the link can be the reason for the
         // refusal.
         return base + "/link";
       },
       "it is a symbolic link"},
      {"a file",
       [](const std::string& base) {
         ::close(::open((base + "/file").c_str(), O_CREAT | O_WRONLY, 0600));
         // Mode 0600 shuts others out, which leaves the file type as the only thing wrong.
         return base + "/file";
       },
       "it is not a folder"},
      {"another user's",
       [](const std::string& base) {
         ::mkdir((base + "/theirs").c_str(), 0700);
         // An ordinary user's chown fails here, and the empty string then makes the loop pass over
         // the row.
         if (::chown((base + "/theirs").c_str(), 65534, 65534) != 0) return std::string();
         return base + "/theirs";
       },
       "it belongs to another user"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string folder = row.make(folder_);
    if (folder.empty()) {
      // Only the super-user can give a folder away.
      continue;
    }
    setenv("PLATFORM_RUNTIME_DIR", folder.c_str(), 1);
    // Asked before UserRuntimeFolder, so in the first row the folder does not exist yet when it
    // must already be found acceptable.
    const std::string said = platform::RuntimeFolderRefusal();
    if (*row.refusal == '\0') {
      EXPECT_EQ(said, "");
      EXPECT_EQ(platform::UserRuntimeFolder(), folder);
    } else {
      // The whole sentence is compared, so the wording and the quotes around the path are fixed
      // too. UserRuntimeFolder must agree with it by returning an empty string.
      EXPECT_EQ(said, "the runtime folder \"" + folder + "\" is refused: " + row.refusal);
      EXPECT_EQ(platform::UserRuntimeFolder(), "");
    }
  }
}

}  // namespace
