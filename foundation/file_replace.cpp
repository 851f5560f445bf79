#include "foundation/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ini_temporary.h"

namespace foundation {
namespace {

std::atomic<unsigned> g_tempCounter{0};
constexpr std::string_view kTemporaryEnd = ".tmp";

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether `path` is itself a regular file of exactly `length` bytes equal
// to `data`. What the path is gets looked at before anything is opened:
// opening a FIFO waits for a writer, for ever, and a device can block or
// never end. A symbolic link is no such file even when it leads to one: the
// replacement puts a regular file in the link's place, and so must this
// shortcut. The open itself neither follows a link nor waits, and the file
// opened must be the one looked at, for a path changed in between.
bool HoldsAlready(const std::string& path, const void* data, std::size_t length) {
  struct stat seen;
  if (::lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode) ||
      static_cast<std::size_t>(seen.st_size) != length)
    return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == seen.st_dev &&
              info.st_ino == seen.st_ino && static_cast<std::size_t>(info.st_size) == length;
  std::vector<char> held(same ? length : 0);
  std::size_t done = 0;
  while (same && done < length) {
    const ssize_t got = ::read(fd, held.data() + done, length - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) same = false;
    else done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return same && (length == 0 || std::memcmp(held.data(), data, length) == 0);
}

ReplaceFileResult Fail(ReplaceFileResult result, int cause, int* error) {
  if (error != nullptr) *error = cause;
  return result;
}

}  // namespace

ReplaceFileResult ReplaceFileContents(const std::string& path, const void* data,
                                      std::size_t length, const ReplaceFileOptions& options,
                                      int* error) {
  if (data == nullptr && length > 0) return Fail(ReplaceFileResult::kWriteFailed, EINVAL, error);
  if (options.keepSameContents && options.mode < 0 && options.modifiedTime < 0 && HoldsAlready(path, data, length))
    return ReplaceFileResult::kOk;
  const std::string temporary = path + "." + std::to_string(::getpid()) + "." +
                                std::to_string(g_tempCounter.fetch_add(1)) + std::string(kTemporaryEnd);
  int mode = options.mode;
  struct stat old;
  if (mode < 0 && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    mode = static_cast<int>(old.st_mode & 07777);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        mode < 0 ? 0666 : (mode & 0600));
  if (fd < 0) return Fail(ReplaceFileResult::kOpenFailed, errno, error);

  int cause = 0;
  // Set the exact permissions only now, past the umask; a secret file is
  // owner-only from its first byte (the open above asked for no more).
  bool ok = mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  if (!ok) cause = errno;
  if (ok && WriteAll(fd, data, length) < length) {
    ok = false;
    cause = errno;
  }
  if (ok && options.modifiedTime >= 0) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(options.modifiedTime);
    times[1].tv_nsec = 0;
    ::futimens(fd, times);
  }
  // The bytes reach the disk before the name does: otherwise a power cut
  // soon after the rename can leave the target empty.
  if (ok && options.waitForDisk && ::fsync(fd) != 0) {
    ok = false;
    cause = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    cause = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return Fail(ReplaceFileResult::kWriteFailed, cause, error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    cause = errno;
    ::unlink(temporary.c_str());
    return Fail(ReplaceFileResult::kRenameFailed, cause, error);
  }
  if (!options.waitForDisk) return ReplaceFileResult::kOk;
  // The rename itself is durable once the folder is. The file is whole
  // either way, so a folder that cannot be synced is not a failure.
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0                 ? std::string("/")
                                                          : path.substr(0, slash);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return ReplaceFileResult::kOk;
}

void MakeFileOwnerOnly(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
    ::fchmod(fd, st.st_mode & 0700);
  ::close(fd);
}

bool IsReplaceTemporaryName(std::string_view fileName) {
  if (fileName.size() <= kTemporaryEnd.size() ||
      fileName.substr(fileName.size() - kTemporaryEnd.size()) != kTemporaryEnd)
    return false;
  std::string_view rest = fileName.substr(0, fileName.size() - kTemporaryEnd.size());
  // "<name>.<pid>.<count>": two runs of digits, each after a dot.
  for (int part = 0; part < 2; ++part) {
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || !AllDigits(rest.substr(dot + 1))) return false;
    rest = rest.substr(0, dot);
  }
  return !rest.empty();
}

int RemoveStaleSaveTemporaries(const std::string& folder, long long changedBefore, int depth) {
  if (depth < 0) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  std::vector<std::string> subfolders;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      subfolders.push_back(path);
    } else if (S_ISREG(st.st_mode) && st.st_ctime < changedBefore &&
               (IsReplaceTemporaryName(name) || platform::IsIniTemporaryName(name)) &&
               ::unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  ::closedir(dir);
  for (const std::string& subfolder : subfolders)
    removed += RemoveStaleSaveTemporaries(subfolder, changedBefore, depth - 1);
  return removed;
}

std::size_t WriteAll(int fd, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      errno = EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

int OpenOwnerOnlyForAppend(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
    ::fchmod(fd, st.st_mode & 0700);
  return fd;
}

}  // namespace foundation
