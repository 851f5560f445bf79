#include "platform/base/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Creates `path` owner-only when missing and accepts it only when it is a
// real folder of ours that nobody else can enter: a folder planted by
// another user in a shared place such as /tmp must never be used. "" when
// accepted, else what is wrong with it.
std::string RefusalOf(const std::string& path) {
  if (path.empty() || path[0] != '/') return "it is not an absolute path";
  if (::mkdir(path.c_str(), 0700) == 0) {
    // umask may have taken away owner bits; the folder is ours to set.
    ::chmod(path.c_str(), 0700);
  } else if (errno != EEXIST) {
    return std::string("it cannot be made (") + std::strerror(errno) + ")";
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::string("it cannot be read (") + std::strerror(errno) + ")";
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  if ((st.st_mode & 077) != 0) return "others than its owner may use it";
  if ((st.st_mode & 0700) != 0700) return "its owner may not use it fully";
  return "";
}

// The folder UserRuntimeFolder() takes, and what is wrong with it.
struct Choice {
  std::string path;
  std::string refusal;
};

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Choice ChooseRuntimeFolder() {
  if (const char* overridden = std::getenv("PLATFORM_RUNTIME_DIR"); overridden && *overridden) {
    // An explicit choice is never silently replaced by a shared folder.
    std::string path = WithoutTrailingSlash(overridden);
    return {path, RefusalOf(path)};
  }
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && xdg[0] == '/') {
    struct stat st {};
    std::string base = WithoutTrailingSlash(xdg);
    if (::stat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
      std::string path = base + "/tradeshell";
      if (RefusalOf(path).empty()) return {path, ""};
    }
  }
  std::string path = "/tmp/tradeshell-" + std::to_string(::geteuid());
  return {path, RefusalOf(path)};
}

}  // namespace

std::string UserRuntimeFolder() {
  Choice choice = ChooseRuntimeFolder();
  return choice.refusal.empty() ? choice.path : std::string();
}

std::string RuntimeFolderRefusal() {
  const Choice choice = ChooseRuntimeFolder();
  if (choice.refusal.empty()) return "";
  return "the runtime folder \"" + choice.path + "\" is refused: " + choice.refusal;
}

}  // namespace platform
