#include "foundation/behavior_analysis_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kEmptyArray = "[{}]";

bool WriteAllAt(int fd, const char* data, std::size_t length, off_t offset) {
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, data, length, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

CBehaviorEventFile::~CBehaviorEventFile() { Close(); }

bool CBehaviorEventFile::Open(const std::string& linuxPath) {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  // The file carries the session key of every message: only its owner
  // reads it.
  const int fd = ::open(linuxPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // An existing file keeps the mode it was made with; make it owner-only.
  ::fchmod(fd, 0600);
  if (!WriteAllAt(fd, kEmptyArray.data(), kEmptyArray.size(), 0)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<off_t>(kEmptyArray.size());
  return true;
}

void CBehaviorEventFile::Close() {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return;
  ::fdatasync(fd_);
  ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool CBehaviorEventFile::IsOpen() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

bool CBehaviorEventFile::Append(std::string_view entry) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return false;
  std::string chunk;
  chunk.reserve(entry.size() + 3);
  chunk.append(",\n");
  chunk.append(entry);
  chunk.push_back(']');
  const off_t at = size_ - 1;  // over the final "]"
  if (WriteAllAt(fd_, chunk.data(), chunk.size(), at)) {
    size_ = at + static_cast<off_t>(chunk.size());
    return true;
  }
  // Back to the array the file held: its length, then its closing bracket.
  if (::ftruncate(fd_, size_) != 0 || !WriteAllAt(fd_, "]", 1, at)) {
    // The file can no longer be kept whole; stop writing to it.
    ::close(fd_);
    fd_ = -1;
    size_ = 0;
  }
  return false;
}

void CBehaviorEventFile::Flush() {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) ::fdatasync(fd_);
}
