// Linked into every test program: the program's runtime folder (where the
// window system's broadcasts, registered messages, named mutexes and file
// mappings meet other processes of the user, platform/base/runtime_dir.h)
// is a folder of its own, made when the program starts and removed when it
// ends. Test programs run side by side: with the user's shared folder, one
// program's "bring your window back" broadcast restored and activated
// another's main window in the middle of its test, and one's single-instance
// mutex was another's running program. A program started with
// PLATFORM_RUNTIME_DIR set (a test's own choice, or a test's child process
// that meets its parent there) keeps the folder it was given.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The process that made the folder, so that it removes it at its end also
// when it started itself again (a test program on a fast clock does, with
// exec, under the same process id).
constexpr const char* kOwnerVariable = "TRADESHELL_TEST_RUNTIME_OWNER";

class PrivateRuntimeFolder {
 public:
  PrivateRuntimeFolder() {
    const std::string self = std::to_string(::getpid());
    if (const char* given = std::getenv("PLATFORM_RUNTIME_DIR"); given && *given) {
      const char* owner = std::getenv(kOwnerVariable);
      if (owner && owner == self) {
        folder_ = given;
        owner_ = ::getpid();
      }
      return;
    }
    char pattern[] = "/tmp/tradeshell-test-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    owner_ = ::getpid();
    ::setenv("PLATFORM_RUNTIME_DIR", folder_.c_str(), 1);
    ::setenv(kOwnerVariable, self.c_str(), 1);
  }
  ~PrivateRuntimeFolder() {
    // Not from a forked child that ends with exit(): its parent still uses it.
    if (folder_.empty() || ::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
  PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

 private:
  std::string folder_;
  pid_t owner_ = 0;
};

PrivateRuntimeFolder g_privateRuntimeFolder;

}  // namespace
