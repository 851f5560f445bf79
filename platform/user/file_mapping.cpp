// File mappings: memory-backed ones, and read-only views of a file. A named mapping is a file in
// "<runtime>/mappings" (0600); every open handle or view holds a shared flock
// on it, and whoever closes the last one (an exclusive flock succeeds)
// removes the file, so the object lives exactly as long as someone uses it,
// as on Windows. Unnamed mappings are anonymous memory files.
#include "platform/user/file_mapping.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/file_descriptor.h"
#include "platform/base/kernel_object.h"
#include "platform/base/lasterror.h"
#include "platform/base/runtime_dir.h"
#include "platform/base/utf.h"
#include "platform/user/mapped_views.h"

namespace platform {

namespace {

// Owns the descriptor and, for a named mapping, the shared lock held through it. Handles and views
// share the object by shared_ptr, so the destructor runs when the last of them in this process
// lets go. An empty path means there is no name to remove.
class MappingObject : public KernelObject {
 public:
  MappingObject(int fd, std::string path, std::uint64_t size, bool writable)
      : fd_(fd), path_(std::move(path)), size_(size), writable_(writable) {}
  ~MappingObject() override {
    if (!path_.empty()) {
      // Last user anywhere? Then the name goes away with the object.
      ::flock(fd_, LOCK_UN);
      // The probe is a separate open of the file, so its lock conflicts with that of any other
      // user, even one in this process. Our own lock has to be dropped first, or the probe would
      // always fail.
      const int probe = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (probe >= 0) {
        struct stat a {}, b {};
        // The path may by now lead to a newer file of the same name; device and inode must match
        // before it is unlinked. The exclusive lock is held until the probe closes, so an opener
        // waiting for its shared lock gets it only after the unlink.
        if (::flock(probe, LOCK_EX | LOCK_NB) == 0 && ::fstat(probe, &a) == 0 && ::fstat(fd_, &b) == 0 &&
            a.st_ino == b.st_ino && a.st_dev == b.st_dev)
          ::unlink(path_.c_str());
        ::close(probe);
      }
    }
    ::close(fd_);
  }
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  bool writable() const { return writable_; }

 private:
  int fd_;
  std::string path_;
  std::uint64_t size_;
  bool writable_;
};

// Holds the mapping as well as the length, so a view stays valid, and a name in use, after the
// mapping handle is closed.
struct View {
  std::shared_ptr<MappingObject> mapping;
  size_t length;
};

// The lock and the table are never freed, so code that runs while the process exits can still use
// them.
std::mutex& ViewLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<const void*, View>& Views() {
  static auto* v = new std::map<const void*, View>;
  return *v;
}

std::string MappingFolder() {
  const std::string root = UserRuntimeFolder();
  if (root.empty()) return {};
  const std::string dir = root + "/mappings";
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // lstat does not follow a link, so a link in place of the folder is refused, as is a folder of
  // another user or one that group or others can access. Callers get an empty string and fail.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077))
    return {};
  return dir;
}

// Object names are case-sensitive; "Local\" and "Global\" name the same
// per-user space here. Anything outside [A-Za-z0-9._-] is escaped, so a name
// never leaves the folder.
std::string FileNameFor(LPCWSTR name) {
  std::u16string n(name);
  // At most one prefix is removed, and only in this exact spelling.
  for (const char16_t* prefix : {u"Local\\", u"Global\\"}) {
    const std::u16string p(prefix);
    if (n.compare(0, p.size(), p) == 0) {
      n = n.substr(p.size());
      break;
    }
  }
  const std::string utf8 = Utf16ToUtf8(n);
  std::string out;
  for (unsigned char c : utf8) {
    // A dot is escaped as well, so ".." becomes "%2E%2E", and "Local\My.Map" becomes "My%2EMap".
    // The percent sign turns into "%25", which keeps different names in different files.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// Opens (and with `create`, makes) the named file and takes a shared lock
// on it, retrying when the file was removed between the open and the lock.
int OpenShared(const std::string& path, bool create, bool& existed) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    existed = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
      // O_EXCL lets just one of several creators make the file. The others get EEXIST and go round
      // again to open it, so only the maker reports existed as false.
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      existed = false;
      if (fd < 0 && errno == EEXIST) continue;
    }
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    struct stat a {}, b {};
    // The last user may have unlinked the file while we waited for the lock, leaving us with a
    // file nobody else can find. Only if the path still leads to the same inode is the lock worth
    // keeping; otherwise the next round opens or creates afresh.
    if (::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev)
      return fd;
    ::close(fd);
    errno = ENOENT;
  }
  return -1;
}

}  // namespace

// A file mapping holds its own descriptor, so it outlives the file handle
// as on Windows. Only read-only, unnamed mappings of a file exist.
HANDLE CreateFileBackedMapping(HANDLE file, DWORD access, DWORD sizeHigh, DWORD sizeLow, LPCWSTR name) {
  bool canRead = false;
  const int fd = FileDescriptorOf(file, &canRead);
  if (fd < 0) return nullptr;
  if ((name && name[0]) || (access != PAGE_READONLY && access != PAGE_WRITECOPY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
  // Size 0 asks for the whole file.
  if (size == 0) size = fileSize;
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);  // an empty file cannot be mapped
    return nullptr;
  }
  if (size > fileSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a read-only mapping cannot grow the file
    return nullptr;
  }
  // The copy belongs to the MappingObject, which closes it; the caller's descriptor stays with its
  // file handle.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  // The empty path keeps the destructor from touching the locks or the name of the caller's file.
  return RegisterHandle(std::make_shared<MappingObject>(own, std::string(), size, false));
}

// Knows only the address MapViewOfFile returned; one inside a view gives 0.
std::size_t MappedViewSize(const void* address) {
  std::lock_guard lock(ViewLock());
  const auto it = Views().find(address);
  return it == Views().end() ? 0 : it->second.length;
}

}  // namespace platform

using platform::MappingObject;

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCWSTR name) {
  // The low byte holds the page protection; the SEC_ flags lie above it and are ignored.
  const DWORD access = protect & 0xFF;
  if (file != INVALID_HANDLE_VALUE) return platform::CreateFileBackedMapping(file, access, sizeHigh, sizeLow, name);
  if (access != PAGE_READWRITE && access != PAGE_READONLY && access != PAGE_WRITECOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
  // Without a file there is nothing to take a size from, so it must be given.
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool writable = access == PAGE_READWRITE;
  if (!name || !name[0]) {
    const int fd = ::memfd_create("mapping", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      if (fd >= 0) ::close(fd);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return platform::RegisterHandle(std::make_shared<MappingObject>(fd, std::string(), size, writable));
  }
  const std::string folder = platform::MappingFolder();
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::string path = folder + "/" + platform::FileNameFor(name);
  bool existed = false;
  const int fd = platform::OpenShared(path, true, existed);
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
    return nullptr;
  }
  struct stat st {};
  ::fstat(fd, &st);
  std::uint64_t actual = static_cast<std::uint64_t>(st.st_size);
  // The file only ever grows here, since shrinking it would take pages away from views that exist.
  // If it holds 8192 bytes and 4096 are asked for, the mapping has 8192.
  if (actual < size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      ::close(fd);
      SetLastError(ERROR_DISK_FULL);
      return nullptr;
    }
    actual = size;
  }
  HANDLE h = platform::RegisterHandle(std::make_shared<MappingObject>(fd, path, actual, writable));
  // Set on success too: callers look for ERROR_ALREADY_EXISTS to learn that they got an existing
  // mapping.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenFileMappingW(DWORD access, BOOL, LPCWSTR name) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string folder = platform::MappingFolder();
  if (folder.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const std::string path = folder + "/" + platform::FileNameFor(name);
  bool existed = false;
  const int fd = platform::OpenShared(path, false, existed);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  struct stat st {};
  ::fstat(fd, &st);
  // The descriptor is opened for reading and writing either way; this flag is what makes
  // MapViewOfFile refuse a writable view through a read-only handle.
  const bool writable = (access & FILE_MAP_WRITE) || access == FILE_MAP_ALL_ACCESS;
  return platform::RegisterHandle(
      std::make_shared<MappingObject>(fd, path, static_cast<std::uint64_t>(st.st_size), writable));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto object = platform::LookupHandleAs<MappingObject>(mapping);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
  const long page = ::sysconf(_SC_PAGESIZE);
  // The offset is checked against the size first, so the subtraction cannot wrap, as offset +
  // bytes could. For size 10000 and offset 4096, up to 5904 bytes may be mapped, and bytes = 0
  // maps just that many.
  if (offset % static_cast<std::uint64_t>(page) != 0 || offset >= object->size() ||
      (bytes && bytes > object->size() - offset)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool write = (access & FILE_MAP_WRITE) || access == FILE_MAP_ALL_ACCESS;
  // FILE_MAP_ALL_ACCESS contains the copy bit as well as the write bit, so a copy is made only
  // when write is absent. Writes to a private view stay in this process, which is why a read-only
  // mapping allows it.
  const bool copy = (access & FILE_MAP_COPY) && !(access & FILE_MAP_WRITE);
  if (write && !object->writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const size_t length = bytes ? bytes : static_cast<size_t>(object->size() - offset);
  const int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
  void* p = ::mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, object->fd(), static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard lock(platform::ViewLock());
  platform::Views()[p] = platform::View{object, length};
  return p;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  // Declared outside the lock's block so that the last reference to the mapping is dropped after
  // munmap and without the lock, as the destructor may do file work.
  platform::View view;
  {
    std::lock_guard lock(platform::ViewLock());
    auto it = platform::Views().find(address);
    if (it == platform::Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    view = it->second;
    // The entry goes before the memory does. Once unmapped, the address can be handed to another
    // thread's MapViewOfFile, and erasing later would remove that new view.
    platform::Views().erase(it);
  }
  ::munmap(const_cast<void*>(address), view.length);
  return TRUE;
}

// Only checks that the address is the start of a view. Shared views of one mapping see each
// other's writes without a flush, and nothing is forced to disk.
BOOL FlushViewOfFile(LPCVOID address, SIZE_T) {
  std::lock_guard lock(platform::ViewLock());
  if (!platform::Views().count(address)) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  return TRUE;
}
