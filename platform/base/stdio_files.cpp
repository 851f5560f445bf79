/*
 * Carries out wide-character C runtime and Win32 file calls with POSIX calls on paths translated
 * by ToLinuxPath. The C runtime forms report through errno, the Win32 forms through the last
 * error; _wremove and _wrename call the Win32 forms and map the last error back to errno. A move
 * tries a rename first and, when allowed, falls back across file systems to the copy routine that
 * CopyFileW also uses. Creating, removing or renaming an entry is followed by NoteEntryChanged for
 * its path.
 */
#include "platform/base/stdio_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/base/folder_listing.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace platform {
namespace {

// Windows mode text -> glibc mode text; false for a mode the CRT refuses.
bool TranslateMode(std::u16string_view mode, std::string& out, bool& deleteName) {
  deleteName = false;
  // Splits "r, ccs=UTF-8" into flags and encoding. Without a comma, npos makes substr take the
  // whole mode. The encoding name after "ccs=" is not examined.
  const size_t comma = mode.find(u',');
  std::u16string_view flags = mode.substr(0, comma);
  if (comma != std::u16string_view::npos) {
    std::u16string_view rest = mode.substr(comma + 1);
    while (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
    if (rest.substr(0, 4) != u"ccs=") return false;
  }
  while (!flags.empty() && flags.front() == u' ') flags.remove_prefix(1);
  if (flags.empty()) return false;
  const char16_t kind = flags[0];
  if (kind != u'r' && kind != u'w' && kind != u'a') return false;
  bool plus = false, exclusive = false, sawBinaryOrText = false;
  for (char16_t c : flags.substr(1)) {
    switch (c) {
      case u'+':
        if (plus) return false;
        plus = true;
        break;
      // At most one of 'b' and 't' may appear, and neither is passed on: "rb" and "rt" both become
      // "re".
      case u'b':
      case u't':
        if (sawBinaryOrText) return false;
        sawBinaryOrText = true;
        break;
      case u'x':
        if (kind != u'w') return false;
        exclusive = true;
        break;
      case u'D': deleteName = true; break;
      // These letters are accepted but have no effect on the stream.
      case u'c':
      case u'n':
      case u'N':
      case u'S':
      case u'R':
      case u'T':
      case u' ':
        break;
      default: return false;
    }
  }
  // Rebuilt in a fixed order whatever order the caller used, so "wbx+" becomes "w+xe".
  out.assign(1, static_cast<char>(kind));
  if (plus) out += '+';
  if (exclusive) out += 'x';
  out += 'e';  // close on exec: helper programs must not inherit our files
  return true;
}

// Only the owner's write bit stands for the Windows read-only attribute: 0444 is read-only, 0644
// is not, whoever is running the program.
bool IsReadOnly(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

void SetErrnoAndLastError(int err) {
  errno = err;
  SetLastError(Win32ErrorFromErrno(err));
}

// Where a case-only rename ("a.txt" -> "A.TXT") must go: the destination
// resolves to the source itself, so use the name as the program wrote it.
std::string DestinationPath(const std::string& source, std::u16string_view windowsDest) {
  std::string dest = ToLinuxPath(windowsDest);
  struct stat a, b;
  // lstat compares the entries themselves, so a link and its target count as different. If either
  // is missing there is nothing to correct.
  if (::lstat(source.c_str(), &a) != 0 || ::lstat(dest.c_str(), &b) != 0) return dest;
  if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return dest;
  const size_t sep = windowsDest.find_last_of(u"\\/");
  const std::u16string_view written = sep == std::u16string_view::npos ? windowsDest : windowsDest.substr(sep + 1);
  const size_t slash = dest.find_last_of('/');
  // Keeps the resolved folder and swaps in the last component as written: "/d/a.txt" with "A.TXT"
  // requested gives "/d/A.TXT".
  return (slash == std::string::npos ? std::string() : dest.substr(0, slash + 1)) + Utf16ToUtf8(written);
}

// On failure errno still holds the read or write error, which the caller must save before its next
// call.
bool CopyContents(int in, int out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof(buf));
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take less than asked: if 4096 of 65536 bytes go out, the next round sends the
    // remaining 61440 from that offset.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

// Copies `from` to `to`; `exclusive` refuses an existing target. Sets the
// last error on failure.
bool CopyOne(const std::string& from, const std::string& to, bool exclusive) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastError(PathError(errno, from));
    return false;
  }
  struct stat st;
  // Opening a folder read-only succeeds on Linux, so folders have to be turned away here.
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  struct stat target;
  if (::stat(to.c_str(), &target) == 0) {
    if (exclusive) {
      ::close(in);
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    if (target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
      // Truncating the target would destroy the source.
      ::close(in);
      SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    }
    if (S_ISDIR(target.st_mode) || IsReadOnly(target)) {
      ::close(in);
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
  }
  // O_EXCL backs up the check above: a target created in between makes the open fail instead of
  // being overwritten. Without exclusive, O_TRUNC empties the old file.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC),
                         st.st_mode & 0777);
  if (out >= 0) NoteEntryChanged(to);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : PathError(err, to));
    return false;
  }
  const bool copied = CopyContents(in, out);
  // Saved at once, because the calls below may overwrite errno.
  const int err = errno;
  if (copied) {
    // Times are set after the contents, since each write would move the modification time again.
    // The mode is set explicitly because umask trimmed it at creation: 0666 under umask 022 starts
    // as 0644.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, st.st_mode & 0777);
  }
  ::close(in);
  // A delayed write error may surface only at close, so a failing close fails the copy too.
  if (::close(out) != 0 && copied) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  // A partly written target is removed so that it cannot pass for a complete copy.
  if (!copied) {
    ::unlink(to.c_str());
    SetLastError(Win32ErrorFromErrno(err));
    return false;
  }
  return true;
}

}  // namespace
}  // namespace platform

// The sharing argument is ignored, so no sharing mode is enforced.
FILE* _wfsopen(const WCHAR* filename, const WCHAR* mode, int) {
  std::string linuxMode;
  bool deleteName = false;
  if (filename == nullptr || mode == nullptr || *filename == 0 ||
      !platform::TranslateMode(mode, linuxMode, deleteName)) {
    // An empty name gives ENOENT; a null argument or a refused mode gives EINVAL.
    platform::SetErrnoAndLastError(filename && mode && *filename == 0 ? ENOENT : EINVAL);
    return nullptr;
  }
  const std::string path = platform::ToLinuxPath(filename);
  // glibc opens a folder for reading; the Windows CRT refuses it, and a
  // read-only file for writing.
  struct stat st;
  // Taken before fopen, which may create the file; afterwards a new file could not be told from an
  // old one.
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && (S_ISDIR(st.st_mode) || (linuxMode[0] != 'r' && platform::IsReadOnly(st)))) {
    platform::SetErrnoAndLastError(EACCES);
    return nullptr;
  }
  FILE* f = ::fopen(path.c_str(), linuxMode.c_str());
  if (f == nullptr) {
    const int err = errno;
    errno = err == EISDIR ? EACCES : err;
    SetLastError(platform::PathError(err, path));
    return nullptr;
  }
  // The name disappears at once, while the open stream keeps the contents alive until it is
  // closed.
  if (deleteName) ::unlink(path.c_str());
  // Rewriting an existing file adds or removes no name, so it needs no notice.
  if (!existed || deleteName) platform::NoteEntryChanged(path);
  return f;
}

FILE* _wfopen(const WCHAR* filename, const WCHAR* mode) {
  return _wfsopen(filename, mode, _SH_DENYNO);
}

int _wremove(const WCHAR* path) {
  if (path == nullptr) {
    platform::SetErrnoAndLastError(EINVAL);
    return -1;
  }
  if (!DeleteFileW(path)) {
    // Access denied covers folders and read-only files, which DeleteFileW refuses; every other
    // failure is reported as ENOENT.
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return -1;
  }
  return 0;
}

int _wrename(const WCHAR* oldname, const WCHAR* newname) {
  if (oldname == nullptr || newname == nullptr) {
    platform::SetErrnoAndLastError(EINVAL);
    return -1;
  }
  // With no flags, an existing target is not replaced and ends as EACCES through the default case,
  // and a move to another file system ends as EXDEV.
  if (!MoveFileExW(oldname, newname, 0)) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
      case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
      case ERROR_INVALID_PARAMETER: errno = EINVAL; break;
      default: errno = EACCES; break;
    }
    return -1;
  }
  return 0;
}

int _waccess(const WCHAR* path, int mode) {
  // Only bits 2 (write) and 4 (read) are allowed, so mode 1 gives EINVAL. Mode 0 asks just whether
  // the path exists, and the read bit adds no test of its own.
  if (path == nullptr || (mode & ~6) != 0) {
    platform::SetErrnoAndLastError(EINVAL);
    return -1;
  }
  const std::string linuxPath = platform::ToLinuxPath(path);
  struct stat st;
  if (*path == 0 || ::stat(linuxPath.c_str(), &st) != 0) {
    platform::SetErrnoAndLastError(ENOENT);
    return -1;
  }
  // Windows answers from the read-only attribute only; folders are always
  // writable there.
  if ((mode & 2) && !S_ISDIR(st.st_mode) && platform::IsReadOnly(st)) {
    platform::SetErrnoAndLastError(EACCES);
    return -1;
  }
  return 0;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (*lpFileName == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string path = platform::ToLinuxPath(lpFileName);
  struct stat st;
  // lstat, so that a symbolic link is judged and removed itself, even when its target is gone.
  if (::lstat(path.c_str(), &st) != 0) {
    SetLastError(platform::PathError(errno, path));
    return FALSE;
  }
  // unlink looks at the folder's permissions, not the file's, so the read-only rule must be
  // applied here. It is limited to regular files because a link's own mode bits say nothing about
  // write protection.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && platform::IsReadOnly(st))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) {
    SetLastError(platform::PathError(errno, path));
    return FALSE;
  }
  platform::NoteEntryChanged(path);
  return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if (lpExistingFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Tested before the new name, so a null new name with this flag gives ERROR_ACCESS_DENIED rather
  // than ERROR_INVALID_PARAMETER.
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (lpNewFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (*lpExistingFileName == 0 || *lpNewFileName == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string from = platform::ToLinuxPath(lpExistingFileName);
  struct stat src;
  if (::lstat(from.c_str(), &src) != 0) {
    SetLastError(platform::PathError(errno, from));
    return FALSE;
  }
  const std::string to = platform::DestinationPath(from, lpNewFileName);
  const bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
  struct stat dst;
  // A destination that is the source itself does not count as existing, which lets a case-only
  // rename through.
  if (::lstat(to.c_str(), &dst) == 0 && !(dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)) {
    if (!replace) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // Replacing works between non-folders only, and a read-only destination is kept even though
    // rename would overwrite it.
    if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || platform::IsReadOnly(dst)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  // Makes the kernel refuse a destination that appears after the check above.
  const unsigned renameFlags = replace ? 0 : RENAME_NOREPLACE;
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), renameFlags);
  if (rc != 0 && errno == EINVAL && renameFlags) {
    // A file system without RENAME_NOREPLACE; the existence check above
    // stands in for it.
    rc = ::rename(from.c_str(), to.c_str());
  }
  if (rc == 0) {
    platform::NoteEntryChanged(from);
    platform::NoteEntryChanged(to);
    // Syncs the folder holding the new name, so the rename itself reaches the disk. "a" syncs ".",
    // "/a" syncs "/" and "/d/a" syncs "/d". A failure here does not fail the move.
    if (dwFlags & MOVEFILE_WRITE_THROUGH) {
      const size_t slash = to.find_last_of('/');
      const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
      const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
      }
    }
    return TRUE;
  }
  const int err = errno;
  if (err == EXDEV) {
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(src.st_mode)) {
      SetLastError(ERROR_NOT_SAME_DEVICE);
      return FALSE;
    }
    // The source is unlinked only after a complete copy, so a failed copy leaves it in place.
    // CopyOne has already set the last error.
    if (!platform::CopyOne(from, to, !replace)) return FALSE;
    const bool removed = ::unlink(from.c_str()) == 0;
    platform::NoteEntryChanged(from);
    if (!removed) {
      SetLastError(platform::Win32ErrorFromErrno(errno));
      return FALSE;
    }
    return TRUE;
  }
  // A destination that appeared after the check gets the same code as one the check found.
  SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : platform::PathError(err, to));
  return FALSE;
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (*lpExistingFileName == 0 || *lpNewFileName == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string from = platform::ToLinuxPath(lpExistingFileName);
  const std::string to = platform::ToLinuxPath(lpNewFileName);
  // An existing target with bFailIfExists gives ERROR_FILE_EXISTS, unlike the ERROR_ALREADY_EXISTS
  // of a refused rename.
  return platform::CopyOne(from, to, bFailIfExists != FALSE) ? TRUE : FALSE;
}
