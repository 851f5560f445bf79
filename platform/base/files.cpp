/*
 * Carries out the Win32 file calls with Linux system calls and turns errno values into last
 * errors. Paths pass through ToLinuxPath; an opened descriptor lives in a FileObject registered as
 * a HANDLE, which CreateFileW creates and later calls fetch again with LookupFile. Reads, writes
 * and SetEndOfFile work at the descriptor's own offset, which SetFilePointerEx moves, unless an
 * OVERLAPPED supplies one for a read or write. Calls that add or remove a directory entry report
 * it with NoteEntryChanged once the system call has succeeded.
 */
#include "platform/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/base/file_descriptor.h"
#include "platform/base/filetime.h"
#include "platform/base/folder_listing.h"
#include "platform/base/kernel_object.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"

namespace platform {
namespace {

// Owns the descriptor and closes it when the last shared_ptr goes. The access flags record what
// the caller asked for, not how the descriptor was opened: CREATE_ALWAYS with only GENERIC_READ
// opens O_RDWR, yet canWrite is false and WriteFile refuses.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, bool canRead, bool canWrite, std::string deleteOnClose)
      : fd_(fd), canRead_(canRead), canWrite_(canWrite), deleteOnClose_(std::move(deleteOnClose)) {}
  ~FileObject() override {
    // Linux lets a name be removed while the file is open; the data goes with the last descriptor.
    // The listing is told only if the unlink worked.
    if (!deleteOnClose_.empty() && ::unlink(deleteOnClose_.c_str()) == 0)
      NoteEntryChanged(deleteOnClose_);
    ::close(fd_);
  }
  int fd() const { return fd_; }
  bool canRead() const { return canRead_; }
  bool canWrite() const { return canWrite_; }

 private:
  int fd_;
  bool canRead_;
  bool canWrite_;
  // Linux path to unlink in the destructor; empty when FILE_FLAG_DELETE_ON_CLOSE was not given.
  std::string deleteOnClose_;
};

// Sets the last error itself, so callers just return on null. They must keep the returned pointer
// for the whole call: it holds the descriptor open even if the handle is closed meanwhile.
std::shared_ptr<FileObject> LookupFile(HANDLE h) {
  auto file = LookupHandleAs<FileObject>(h);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// stat follows symbolic links, so a link to a directory counts as one.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creation time from statx, by descriptor when fd is not negative, otherwise by path. The unused
// one of the two may be empty or -1.
FILETIME BirthOrWrite(const std::string& path, const struct stat& st, int fd) {
  struct statx sx;
  const int rc = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                         : ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx);
  // A successful statx may still lack the birth time, as not every file system keeps one. The mask
  // tells; without it the last write time stands in.
  if (rc == 0 && (sx.stx_mask & STATX_BTIME)) {
    return TimespecToFileTime(timespec{static_cast<time_t>(sx.stx_btime.tv_sec),
                                       static_cast<long>(sx.stx_btime.tv_nsec)});
  }
  return TimespecToFileTime(st.st_mtim);
}

// Read-only reflects the owner's write bit alone, not whether this process may write. A file with
// mode 0444 gives ARCHIVE plus READONLY. SetFileAttributesW changes the same bit.
DWORD AttributesOf(const struct stat& st) {
  DWORD attrs = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) attrs |= FILE_ATTRIBUTE_READONLY;
  return attrs;
}

}  // namespace

// For errors without path context. ENOENT alone cannot tell a missing file from a missing folder,
// so callers with a path use PathError. Unlisted values become ERROR_INVALID_FUNCTION.
DWORD Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_INVALID_NAME;
    case EIO: return ERROR_WRITE_FAULT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// Splits ENOENT as Windows does: for "/a/b/c.txt" the result is ERROR_FILE_NOT_FOUND if "/a/b" is
// a directory, otherwise ERROR_PATH_NOT_FOUND. The error comes in by value because the stat made
// here can overwrite errno.
DWORD PathError(int err, const std::string& linuxPath) {
  if (err == ENOENT && !IsDirectory(ParentOf(linuxPath))) return ERROR_PATH_NOT_FOUND;
  return Win32ErrorFromErrno(err);
}

bool IsRegularFile(const std::string& linuxPath) {
  struct stat st;
  return ::stat(linuxPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Fills out only on success and sets err both ways, leaving the last error to the caller.
// Directories report size 0 instead of the size Linux gives them.
bool StatWindows(const std::string& linuxPath, StatAttributes& out, int& err) {
  struct stat st;
  if (::stat(linuxPath.c_str(), &st) != 0) {
    err = errno;
    return false;
  }
  out.attributes = AttributesOf(st);
  out.creation = BirthOrWrite(linuxPath, st, -1);
  out.lastAccess = TimespecToFileTime(st.st_atim);
  out.lastWrite = TimespecToFileTime(st.st_mtim);
  out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
  err = 0;
  return true;
}

// The two flags are written only when the handle is valid. The descriptor is not duplicated, so it
// must not be closed by the caller or used after the handle is closed.
int FileDescriptorOf(HANDLE file, bool* canRead, bool* canWrite) {
  const auto object = LookupFile(file);
  if (!object) return -1;
  if (canRead) *canRead = object->canRead();
  if (canWrite) *canWrite = object->canWrite();
  return object->fd();
}

}  // namespace platform

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  if (lpFileName == nullptr || *lpFileName == 0) {
    SetLastError(lpFileName ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  platform::PathLookup lookup;
  const std::string path = platform::ToLinuxPath(lpFileName, &lookup);
  // ToLinuxPath may already know that the name is missing; then no stat is needed. Only Unknown
  // goes on to ask the file system.
  if (lookup != platform::PathLookup::Unknown) {
    SetLastError(lookup == platform::PathLookup::MissingFile ? ERROR_FILE_NOT_FOUND
                                                             : ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  platform::StatAttributes st;
  int err = 0;
  if (!platform::StatWindows(path, st, err)) {
    SetLastError(platform::PathError(err, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  return st.attributes;
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                          LPVOID lpFileInformation) {
  // Only the standard level is supported, since the output is written as a
  // WIN32_FILE_ATTRIBUTE_DATA.
  if (fInfoLevelId != GetFileExInfoStandard || lpFileInformation == nullptr ||
      lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (*lpFileName == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const std::string path = platform::ToLinuxPath(lpFileName);
  platform::StatAttributes st;
  int err = 0;
  if (!platform::StatWindows(path, st, err)) {
    SetLastError(platform::PathError(err, path));
    return FALSE;
  }
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  data->dwFileAttributes = st.attributes;
  data->ftCreationTime = st.creation;
  data->ftLastAccessTime = st.lastAccess;
  data->ftLastWriteTime = st.lastWrite;
  // The 64-bit size is split in halves: 4294967301 bytes (0x100000005) gives high 1 and low 5.
  data->nFileSizeHigh = static_cast<DWORD>(st.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(st.size & 0xFFFFFFFFu);
  return TRUE;
}

// Only FILE_ATTRIBUTE_READONLY has an effect; other attributes are accepted and ignored.
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  if (lpFileName == nullptr || *lpFileName == 0) {
    SetLastError(lpFileName ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = platform::ToLinuxPath(lpFileName);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(platform::PathError(errno, path));
    return FALSE;
  }
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears the write bits of owner, group and others, while clearing it gives
  // write back to the owner only: 0666 becomes 0444, then 0644.
  if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(0222);
  else mode |= S_IWUSR;
  // chmod is skipped when nothing changes, so such a call succeeds even on a file this user does
  // not own, where chmod would be refused.
  if (mode != (st.st_mode & 07777) && ::chmod(path.c_str(), mode) != 0) {
    SetLastError(platform::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (lpPathName == nullptr || *lpPathName == 0) {
    SetLastError(lpPathName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = platform::ToLinuxPath(lpPathName);
  if (::mkdir(path.c_str(), 0777) != 0) {
    // For mkdir, ENOENT means a parent is missing, never the new name itself, so both cases map to
    // ERROR_PATH_NOT_FOUND without asking PathError. An existing name gives ERROR_ALREADY_EXISTS.
    const int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                 : platform::Win32ErrorFromErrno(err));
    return FALSE;
  }
  platform::NoteEntryChanged(path);
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  if (lpPathName == nullptr || *lpPathName == 0) {
    SetLastError(lpPathName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = platform::ToLinuxPath(lpPathName);
  // rmdir takes only empty directories; others fail with ERROR_DIR_NOT_EMPTY.
  if (::rmdir(path.c_str()) != 0) {
    const int err = errno;
    SetLastError(err == ENOTDIR ? ERROR_DIRECTORY : platform::PathError(err, path));
    return FALSE;
  }
  platform::NoteEntryChanged(path);
  return TRUE;
}

// Creates the directory with its missing parents. The result is an error code, not a BOOL, and is
// also stored as the last error. Directories made before a failure are left in place.
int SHCreateDirectoryExW(HWND, LPCWSTR pszPath, const SECURITY_ATTRIBUTES*) {
  if (pszPath == nullptr || *pszPath == 0) {
    SetLastError(ERROR_BAD_PATHNAME);
    return ERROR_BAD_PATHNAME;
  }
  const std::string path = platform::ToLinuxPath(pszPath);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    const int rc = S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    SetLastError(rc);
    return rc;
  }
  // Each prefix is created in turn; ones that exist already are fine.
  for (size_t i = 1; i <= path.size(); ++i) {
    // A prefix ends just before a slash or at the end of the path: "/a/b" is tried as "/a", then
    // "/a/b". Starting at 1 skips the empty prefix before a leading slash.
    if (i != path.size() && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (::mkdir(prefix.c_str(), 0777) == 0) {
      platform::NoteEntryChanged(prefix);
    } else if (errno != EEXIST) {
      const DWORD rc = errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : platform::Win32ErrorFromErrno(errno);
      SetLastError(rc);
      return static_cast<int>(rc);
    }
  }
  // EEXIST was accepted above, but a plain file or a dangling link in the last place gives it too,
  // so success needs this check.
  if (!platform::IsDirectory(path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return ERROR_PATH_NOT_FOUND;
  }
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}

// Share mode, security attributes and template are ignored. Failure returns INVALID_HANDLE_VALUE,
// not null, and success also sets the last error, which tells whether the file was there before.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (*lpFileName == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const bool wantsRead =
      dwDesiredAccess & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA);
  const bool wantsWrite = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA);
  // Append mode applies only when FILE_APPEND_DATA comes without full write access; O_APPEND then
  // puts every write at the end of the file.
  const bool appendOnly = !wantsWrite && (dwDesiredAccess & FILE_APPEND_DATA);
  const bool writes = wantsWrite || appendOnly;

  int flags = O_CLOEXEC;
  // With neither read nor write access asked for, the file is still opened O_RDONLY because open
  // needs a mode; canRead stays false, so ReadFile refuses.
  if (wantsRead && writes) flags |= O_RDWR;
  else if (writes) flags |= O_WRONLY;
  else flags |= O_RDONLY;
  if (appendOnly) flags |= O_APPEND;

  switch (dwCreationDisposition) {
    // O_EXCL makes the existence check and the creation one step, so an existing file fails with
    // EEXIST.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      // Append access is not enough here: wantsWrite is false for it, and the call fails before
      // the file is touched.
      if (!wantsWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if ((flags & O_TRUNC) && !writes) {
    // Windows truncates even without write access on CREATE_ALWAYS; Linux
    // needs a writable descriptor for that.
    flags = (flags & ~O_ACCMODE) | O_RDWR;
  }

  const std::string path = platform::ToLinuxPath(lpFileName);
  struct stat st;
  // Has to run before open, which may create the file. The answer decides on the NoteEntryChanged
  // call and on the last error at the end.
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    // A directory opens only with FILE_FLAG_BACKUP_SEMANTICS, without write access, and not for
    // CREATE_NEW.
    if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || writes ||
        dwCreationDisposition == CREATE_NEW) {
      SetLastError(dwCreationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    // Replaces the flags outright, since O_CREAT, O_TRUNC or a writable mode would make opening a
    // directory fail. OPEN_ALWAYS therefore works on an existing one.
    flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  }
  // Counts only if open creates the file, and the umask still applies. With 0444 the new
  // descriptor can still write; the mode limits later opens.
  const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = ::open(path.c_str(), flags, mode);
  // O_PATH needs no read permission on the file itself, but such a descriptor cannot read, write
  // or take futimens; SetFileTime has a way round that.
  if (fd < 0 && errno == EACCES && !wantsRead && !writes) {
    // Attribute-only access (e.g. FILE_WRITE_ATTRIBUTES) to a file we may
    // not read.
    fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  }
  if (fd < 0) {
    // Saved first because PathError makes a system call of its own. EEXIST is handled here since
    // the general table would give ERROR_ALREADY_EXISTS, the code for directories.
    const int err = errno;
    if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    else SetLastError(platform::PathError(err, path));
    return INVALID_HANDLE_VALUE;
  }
  if (!existed && (flags & O_CREAT)) platform::NoteEntryChanged(path);
  std::string deleteOnClose;
  if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) deleteOnClose = path;
  // From here on the FileObject owns fd, so the failure branch below must not close it as well.
  HANDLE h = platform::RegisterHandle(
      std::make_shared<platform::FileObject>(fd, wantsRead, writes, std::move(deleteOnClose)));
  if (h == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  // These two dispositions succeed either way, so callers learn from ERROR_ALREADY_EXISTS that the
  // file was there. Otherwise the last error is cleared, lest an old value be taken for that
  // answer.
  const bool reportsExisting =
      existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  // Cleared before any check, so an early failure reports 0 bytes.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = platform::LookupFile(hFile);
  if (!file) return FALSE;
  if (lpBuffer == nullptr && nNumberOfBytesToRead > 0) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (!file->canRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto* out = static_cast<char*>(lpBuffer);
  DWORD total = 0;
  // Joins the two 32-bit halves: OffsetHigh 1 and Offset 16 give 4294967312. Widening before the
  // shift keeps the high half from being lost.
  off_t offset = lpOverlapped ? static_cast<off_t>((static_cast<ULONGLONG>(lpOverlapped->OffsetHigh)
                                                    << 32) |
                                                   lpOverlapped->Offset)
                              : 0;
  // A single read may return less than asked, so the loop goes on until the count is reached or a
  // read returns 0, the end of the file. pread leaves the descriptor's offset alone.
  while (total < nNumberOfBytesToRead) {
    const size_t want = nNumberOfBytesToRead - total;
    const ssize_t n = lpOverlapped ? ::pread(file->fd(), out + total, want, offset + total)
                                   : ::read(file->fd(), out + total, want);
    if (n < 0) {
      // A signal interrupted the call before any data came; nothing is lost by trying again.
      if (errno == EINTR) continue;
      SetLastError(errno == EISDIR ? ERROR_INVALID_FUNCTION : platform::Win32ErrorFromErrno(errno));
      // Bytes from earlier rounds are already in the buffer, so they are reported along with the
      // failure.
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
      return FALSE;
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
  // End of file is an error only with an OVERLAPPED. Without one, the call returns TRUE with 0
  // bytes, which is how callers see the end.
  if (lpOverlapped && total == 0 && nNumberOfBytesToRead > 0) {
    SetLastError(ERROR_HANDLE_EOF);
    return FALSE;
  }
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = platform::LookupFile(hFile);
  if (!file) return FALSE;
  if (lpBuffer == nullptr && nNumberOfBytesToWrite > 0) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // canWrite is true for append-only handles too.
  if (!file->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const auto* in = static_cast<const char*>(lpBuffer);
  DWORD total = 0;
  const off_t offset =
      lpOverlapped
          ? static_cast<off_t>((static_cast<ULONGLONG>(lpOverlapped->OffsetHigh) << 32) |
                               lpOverlapped->Offset)
          : 0;
  // Partial writes are continued from where they stopped. On an append-only handle Linux adds the
  // data at the end even through pwrite, so the offset has no effect there.
  while (total < nNumberOfBytesToWrite) {
    const size_t want = nNumberOfBytesToWrite - total;
    const ssize_t n = lpOverlapped ? ::pwrite(file->fd(), in + total, want, offset + total)
                                   : ::write(file->fd(), in + total, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(platform::Win32ErrorFromErrno(errno));
      // Part of the data may already be in the file when a later round fails; the count tells how
      // much.
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = total;
  return TRUE;
}

// Needs neither read nor write access on the handle, and gives 0 for a directory, as StatWindows
// does.
BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto file = platform::LookupFile(hFile);
  if (!file) return FALSE;
  if (lpFileSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (::fstat(file->fd(), &st) != 0) {
    SetLastError(platform::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  lpFileSize->QuadPart = S_ISDIR(st.st_mode) ? 0 : static_cast<LONGLONG>(st.st_size);
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  // GetFileSizeEx has already set the last error, which must stay as it is for the caller.
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  const auto value = static_cast<ULONGLONG>(size.QuadPart);
  // For 5368709120 bytes (0x140000000) the high part is 1 and the returned low part 1073741824.
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(value >> 32);
  // A size whose low half is 0xFFFFFFFF is told apart by the last error.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(value & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                      PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
  auto file = platform::LookupFile(hFile);
  if (!file) return FALSE;
  int whence;
  switch (dwMoveMethod) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  const off_t pos = ::lseek(file->fd(), static_cast<off_t>(liDistanceToMove.QuadPart), whence);
  // whence was checked above, so EINVAL is read as a target before the start of the file. A target
  // past the end is allowed; the file grows only on a later write or SetEndOfFile.
  if (pos < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : platform::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = pos;
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                     DWORD dwMoveMethod) {
  auto file = platform::LookupFile(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  LARGE_INTEGER distance;
  if (lpDistanceToMoveHigh) {
    // The low half is taken as unsigned, or its sign would overwrite the high half: high 0 with
    // low bits 0x80000000 means +2147483648. High -1 with low -10 still joins to -10.
    distance.QuadPart = static_cast<LONGLONG>(
        (static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
        static_cast<DWORD>(lDistanceToMove));
  } else {
    // Without a high part the distance is a signed value, so -10 moves back ten bytes.
    distance.QuadPart = lDistanceToMove;
  }
  // Remembered because the move happens before its result can be checked against the 32-bit limit.
  const off_t before = ::lseek(file->fd(), 0, SEEK_CUR);
  LARGE_INTEGER now;
  if (!SetFilePointerEx(hFile, distance, &now, dwMoveMethod)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh == nullptr &&
      now.QuadPart > static_cast<LONGLONG>(std::numeric_limits<LONG>::max())) {
    // Without a high part the result must fit 32 bits; stay where we were.
    if (before >= 0) ::lseek(file->fd(), before, SEEK_SET);
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(now.QuadPart >> 32);
  // A valid low half can equal INVALID_SET_FILE_POINTER, so a cleared last error marks success.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<ULONGLONG>(now.QuadPart) & 0xFFFFFFFFu);
}

// The new end is the current offset, so callers move the pointer first. At offset 100, a file of
// 250 bytes loses the last 150, while one of 40 grows with zero bytes.
BOOL SetEndOfFile(HANDLE hFile) {
  auto file = platform::LookupFile(hFile);
  if (!file) return FALSE;
  if (!file->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const off_t pos = ::lseek(file->fd(), 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(file->fd(), pos) != 0) {
    SetLastError(platform::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// Waits until fsync has handed the file's data to the device. A handle without write access is
// refused, as on Windows.
BOOL FlushFileBuffers(HANDLE hFile) {
  auto file = platform::LookupFile(hFile);
  if (!file) return FALSE;
  if (!file->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::fsync(file->fd()) != 0) {
    SetLastError(platform::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                 LPFILETIME lpLastWriteTime) {
  auto file = platform::LookupFile(hFile);
  if (!file) return FALSE;
  struct stat st;
  if (::fstat(file->fd(), &st) != 0) {
    SetLastError(platform::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // The path can be empty here because the descriptor is valid and BirthOrWrite then ignores the
  // path.
  if (lpCreationTime) *lpCreationTime = platform::BirthOrWrite({}, st, file->fd());
  if (lpLastAccessTime) *lpLastAccessTime = platform::TimespecToFileTime(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = platform::TimespecToFileTime(st.st_mtim);
  return TRUE;
}

// The creation time is accepted but not stored, as Linux has no call to set a birth time. Success
// therefore says nothing about it.
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime) {
  (void)lpCreationTime;
  auto file = platform::LookupFile(hFile);
  if (!file) return FALSE;
  // A null pointer, or a zero time, leaves that time as it is.
  auto toSpec = [](const FILETIME* ft) {
    if (ft == nullptr || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0)) {
      return timespec{0, UTIME_OMIT};
    }
    return platform::FileTimeToTimespec(*ft);
  };
  // The order is fixed by futimens: access time first, then modification time.
  const timespec times[2] = {toSpec(lpLastAccessTime), toSpec(lpLastWriteTime)};
  // Nothing is left to change, for example when only a creation time was passed, so no system call
  // is made.
  if (times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec == UTIME_OMIT) return TRUE;
  int rc = ::futimens(file->fd(), times);
  if (rc != 0 && errno == EBADF) {
    // An O_PATH descriptor: go through its /proc entry.
    const std::string proc = "/proc/self/fd/" + std::to_string(file->fd());
    // Flags 0 make utimensat follow the /proc link to the open file itself. CreateFileW yields
    // such descriptors for attribute-only access to unreadable files.
    rc = ::utimensat(AT_FDCWD, proc.c_str(), times, 0);
  }
  if (rc != 0) {
    SetLastError(platform::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}
