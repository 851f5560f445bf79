// Cross-process named mutexes over one lock file per name in the per-user
// runtime folder. Open-file-description locks (F_OFD_SETLK) belong to the
// open file, not the process, and vanish when the process dies:
//   byte 0  "open": every process with the name open holds a read lock; a
//           process that gets a write lock on it knows it is the first.
//   byte 1  "owner": the process whose thread owns the mutex holds a write
//           lock.
//   byte 16 marker: 1 while a thread owns the mutex. A new owner that finds
//           1 knows the previous owner died without releasing (abandoned).

#include <fcntl.h>
#include <unistd.h>

#include <map>

#include "platform/base/lasterror.h"
#include "platform/base/runtime_dir.h"
#include "platform/base/sync.h"
#include "platform/base/utf.h"

namespace platform {

namespace {

constexpr off_t kOpenByte = 0;
constexpr off_t kOwnerByte = 1;
constexpr off_t kMarkerOffset = 16;

bool LockByte(int fd, off_t offset, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// File name of a mutex: its UTF-8 bytes, anything outside a safe set
// %-escaped, so that no name can leave the folder or clash with another.
std::string LockFileName(const std::u16string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = Utf16ToUtf8(name);
  std::string out = "mutex.";
  for (unsigned char c : utf8) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
    if (safe) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (out.size() > 200) {
    // Too long for a file name: keep a prefix and a hash of the whole name.
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : utf8) hash = (hash ^ c) * 1099511628211ULL;
    out.resize(180);
    for (int i = 0; i < 16; ++i) out += kHex[(hash >> (60 - 4 * i)) & 15];
  }
  return out + ".lock";
}

class SharedMutex final : public MutexObjectBase {
 public:
  explicit SharedMutex(int fd) : fd_(fd) {}
  ~SharedMutex() override {
    // Closing drops both locks; a marker still set tells the next owner in
    // another process that this one was abandoned.
    ::close(fd_);
  }

  bool NeedsPolling() const override { return true; }

  bool IsSignaledLocked(DWORD threadId) const override {
    if (owner_ == threadId) return true;
    if (owner_ != 0) return false;
    return HoldFileLocked();
  }

  bool AbandonedLocked() const override { return owner_ == 0 && abandoned_; }

  void AcquireLocked(DWORD threadId) override {
    if (owner_ == threadId) {
      ++count_;
      return;
    }
    if (!HoldFileLocked()) return;  // not reached: callers check IsSignaledLocked first
    owner_ = threadId;
    count_ = 1;
    abandoned_ = false;
    WriteMarker(1);
    NoteOwnedLocked();
  }

  bool ReleaseLocked(DWORD threadId) override {
    if (owner_ != threadId || count_ == 0) return false;
    if (--count_ == 0) {
      owner_ = 0;
      WriteMarker(0);
      LockByte(fd_, kOwnerByte, F_UNLCK, false);
      fileHeld_ = false;
    }
    return true;
  }

  void AbandonIfOwnedLocked(DWORD threadId) override {
    if (owner_ != threadId) return;
    // The file lock stays with this process and the marker stays set, so the
    // next owner here or elsewhere sees the abandonment.
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
  }

  void NotTakenLocked() override {
    // Nobody here owns it: let other processes have it meanwhile. A marker
    // left by an owner that ended stays, so they see the abandonment.
    if (owner_ != 0 || !fileHeld_) return;
    LockByte(fd_, kOwnerByte, F_UNLCK, false);
    fileHeld_ = false;
  }

  // Called once by the creating process, before others can see the object.
  void ResetMarker() { WriteMarker(0); }

 private:
  bool HoldFileLocked() const {
    if (fileHeld_) return true;
    if (!LockByte(fd_, kOwnerByte, F_WRLCK, false)) return false;
    fileHeld_ = true;
    unsigned char marker = 0;
    abandoned_ = ::pread(fd_, &marker, 1, kMarkerOffset) == 1 && marker == 1;
    return true;
  }

  void WriteMarker(unsigned char value) {
    [[maybe_unused]] auto written = ::pwrite(fd_, &value, 1, kMarkerOffset);
  }

  const int fd_;
  DWORD owner_ = 0;
  DWORD count_ = 0;
  mutable bool fileHeld_ = false;
  mutable bool abandoned_ = false;
};

std::mutex g_sharedLock;
std::map<std::u16string, std::weak_ptr<SharedMutex>>& SharedNames() {
  static auto* names = new std::map<std::u16string, std::weak_ptr<SharedMutex>>;
  return *names;
}

}  // namespace

std::shared_ptr<MutexObjectBase> OpenSharedMutex(const std::u16string& name, bool create,
                                                 bool initialOwner, bool& existed, DWORD& error) {
  existed = false;
  if (name.empty() || name.find(u'\\') != std::u16string::npos) {
    error = ERROR_INVALID_NAME;
    return nullptr;
  }
  std::lock_guard guard(g_sharedLock);
  auto& names = SharedNames();
  std::erase_if(names, [](const auto& entry) { return entry.second.expired(); });
  if (auto live = names[name].lock()) {
    // Windows ignores the initial-owner request for an existing mutex.
    existed = true;
    return live;
  }

  const std::string folder = UserRuntimeFolder();
  if (folder.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  const std::string path = folder + "/" + LockFileName(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    return nullptr;
  }
  auto mutex = std::make_shared<SharedMutex>(fd);

  if (LockByte(fd, kOpenByte, F_WRLCK, false)) {
    // Nobody has it open: a leftover file of an ended process counts as new.
    if (!create) {
      error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    mutex->ResetMarker();
    LockByte(fd, kOpenByte, F_RDLCK, false);  // replaces the write lock in one step
  } else {
    existed = true;
    // Another process holds its read lock (or, briefly, a creator its write
    // lock); join the readers.
    if (!LockByte(fd, kOpenByte, F_RDLCK, true)) {
      error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
  }

  if (initialOwner && !existed) {
    std::lock_guard lock(WaitLock());
    const DWORD self = CurrentThreadId();
    if (mutex->IsSignaledLocked(self)) mutex->AcquireLocked(self);
  }
  names[name] = mutex;
  return mutex;
}

}  // namespace platform
