#include "platform/base/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// Creates `path` owner-only when missing and accepts it only when it is a
// real folder of ours that nobody else can enter: a folder planted by
// another user in a shared place such as /tmp must never be used.
bool EnsurePrivateFolder(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  if (::mkdir(path.c_str(), 0700) == 0) {
    // umask may have taken away owner bits; the folder is ours to set.
    ::chmod(path.c_str(), 0700);
  } else if (errno != EEXIST) {
    return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0) return false;
  if ((st.st_mode & 0700) != 0700) return false;
  return true;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string UserRuntimeFolder() {
  if (const char* overridden = std::getenv("PLATFORM_RUNTIME_DIR"); overridden && *overridden) {
    // An explicit choice is never silently replaced by a shared folder.
    std::string path = WithoutTrailingSlash(overridden);
    return EnsurePrivateFolder(path) ? path : std::string();
  }
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && xdg[0] == '/') {
    struct stat st {};
    std::string base = WithoutTrailingSlash(xdg);
    if (::stat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
      std::string path = base + "/tradeshell";
      if (EnsurePrivateFolder(path)) return path;
    }
  }
  std::string path = "/tmp/tradeshell-" + std::to_string(::geteuid());
  return EnsurePrivateFolder(path) ? path : std::string();
}

}  // namespace platform
