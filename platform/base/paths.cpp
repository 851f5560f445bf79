/*
 * Maps Windows-form paths onto the Linux file system and builds the Win32 and C runtime path calls
 * on that mapping. Calls that open or test something pass their path through ToLinuxPath, which
 * splits it, asks the kept folder listings, then tries the path as written, and last walks it
 * component by component with case folding. Calls that just rearrange text work through Canonical,
 * SplitParts or a plain scan and touch no file. The shared state is the program folder override
 * and the module name provider, both guarded by one mutex, and a character-type locale created on
 * first use. The program folder is worked out anew on each request, so a changed override takes
 * effect at once.
 */
#include "platform/base/paths.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/folder_listing.h"
#include "platform/base/lasterror.h"
#include "platform/base/utf.h"
#include "platform/base/wstring.h"

namespace platform {
namespace {

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// Created once, on first use, and kept for the life of the process. It is separate from the locale
// set by setlocale, so case folding does not change with the program's language settings. If it
// can't be created the result is zero, which UpcaseChar checks for.
locale_t CaseLocale() {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

// The letter test matters: a first component such as "1:" is an ordinary Linux name and must not
// be cut off.
bool HasDrive(std::u16string_view p) {
  return p.size() >= 2 && p[1] == u':' &&
         ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'));
}

// A path reduced to its components. In an absolute path the parts hold no ".." at all; in a
// relative one ".." can stand only at the front.
struct SplitPath {
  bool absolute = false;
  std::vector<std::u16string> parts;
};

// Drops the drive, splits on both separators and removes "." and ".."
// lexically. Leading ".." of a relative path is kept: dropping it would
// change which file is meant.
SplitPath Split(std::u16string_view p) {
  // For example, "C:\a\.\b\..\c" gives absolute with parts "a" and "c", while "..\x\..\y" gives
  // relative with parts ".." and "y".
  SplitPath out;
  // The drive goes before the separator test, so "C:\a" is absolute and "C:a" is relative.
  if (HasDrive(p)) p.remove_prefix(2);
  out.absolute = !p.empty() && IsSep(p[0]);
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && IsSep(p[i])) ++i;
    size_t j = i;
    while (j < p.size() && !IsSep(p[j])) ++j;
    if (j > i) {
      std::u16string part(p.substr(i, j - i));
      if (part == u".") {
      } else if (part == u"..") {
        // A kept ".." must not be popped by the next one: "..\.." has to stay two levels up. At
        // the root of an absolute path ".." falls through both branches and vanishes.
        if (!out.parts.empty() && out.parts.back() != u"..") {
          out.parts.pop_back();
        } else if (!out.absolute) {
          out.parts.push_back(std::move(part));
        }
      } else {
        out.parts.push_back(std::move(part));
      }
    }
    i = j;
  }
  return out;
}

// lstat does not follow a final symbolic link, so a link whose target is gone still counts as an
// existing name.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Guards both TestFolder and Provider. All three are function-local statics, so they are ready
// even when first used from another unit's static initialisation.
std::mutex& OverrideLock() {
  static std::mutex m;
  return m;
}
std::u16string& TestFolder() {
  static std::u16string folder;
  return folder;
}
ModuleFileNameProvider& Provider() {
  static ModuleFileNameProvider provider = nullptr;
  return provider;
}

// Strips repeated separators, so "\opt\app\\" becomes "\opt\app". The root alone becomes empty,
// because the caller adds "\" and the name, and "\" kept here would give "\\name".
std::u16string TrimTrailingSeps(std::u16string s) {
  while (s.size() > 1 && IsSep(s.back())) s.pop_back();
  if (s.size() == 1 && IsSep(s[0])) s.clear();
  return s;
}

// Takes the file name from the running executable and the folder from the first source that is
// set: the test override, then the environment variable, then the executable's own folder.
std::u16string ExecutablePath() {
  std::string exe;
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  // readlink writes no terminating NUL, so the length it returns is what bounds the string.
  if (n > 0) exe.assign(buf, static_cast<size_t>(n));
  std::u16string win = ToWindowsPath(exe);
  const size_t slash = win.find_last_of(u'\\');
  std::u16string name = slash == std::u16string::npos ? win : win.substr(slash + 1);
  std::u16string folder = slash == std::u16string::npos ? u"" : win.substr(0, slash);

  std::u16string override;
  {
    // Copies the override under the lock, so the rest works on a private string.
    std::lock_guard lock(OverrideLock());
    override = TestFolder();
  }
  if (override.empty()) {
    if (const char* env = std::getenv("PLATFORM_PROGRAM_DIR"); env && *env) {
      override = ToWindowsPath(env);
    }
  }
  if (!override.empty()) folder = TrimTrailingSeps(override);
  // A test folder may have been given with "/". ProgramFolder cuts at the last "\", so the whole
  // path has to use that one separator.
  for (auto& c : folder) {
    if (c == u'/') c = u'\\';
  }
  return folder + u"\\" + name;
}

// Copies `text` as the Windows "get a string into a buffer" calls do:
// the length without the NUL, or the size needed with it.
DWORD CopyOut(const std::u16string& text, DWORD size, LPWSTR buffer) {
  // The buffer needs room for the NUL too: "\tmp\" has 5 characters, so a size of 5 returns 6 and
  // leaves the buffer untouched, while a size of 6 copies and returns 5.
  if (buffer == nullptr || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

// The lexical part of PathCanonicalizeW on a string; both separators count
// and the result uses "\".
std::u16string Canonical(std::u16string_view src) {
  // Unlike Split, this keeps what the caller wrote around the components: the drive, a double
  // leading separator and a trailing one. "C:\a\..\b\" has prefix "C:", is rooted and trailing,
  // keeps the part "b" and gives "C:\b\".
  std::u16string prefix;
  if (HasDrive(src)) {
    prefix.assign(src.substr(0, 2));
    src.remove_prefix(2);
  }
  const bool rooted = !src.empty() && IsSep(src[0]);
  const bool unc = src.size() >= 2 && IsSep(src[0]) && IsSep(src[1]);
  const bool trailing = !src.empty() && IsSep(src.back());
  std::vector<std::u16string_view> parts;
  size_t i = 0;
  while (i < src.size()) {
    while (i < src.size() && IsSep(src[i])) ++i;
    size_t j = i;
    while (j < src.size() && !IsSep(src[j])) ++j;
    if (j > i) {
      const auto part = src.substr(i, j - i);
      if (part == u".") {
      } else if (part == u"..") {
        if (!parts.empty() && parts.back() != u"..") {
          // A ".." with nothing left to remove survives just in a relative path without a drive.
          // After a root or a drive it is dropped.
          parts.pop_back();
        } else if (!rooted && prefix.empty()) {
          parts.push_back(part);
        }
      } else {
        parts.push_back(part);
      }
    }
    i = j;
  }
  std::u16string out = prefix;
  if (unc) out += u"\\\\";
  else if (rooted) out += u"\\";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += u'\\';
    out += parts[k];
  }
  // The trailing separator is added only after a component, since otherwise the root's own
  // separator would be doubled.
  if (trailing && !parts.empty()) out += u'\\';
  // A path that cancels itself out, such as "a\..", becomes "\", and so does an empty input.
  if (out.empty()) out = u"\\";
  // "C:" alone becomes the root of the drive.
  if (out.size() == 2 && !prefix.empty()) out += u'\\';
  return out;
}

}  // namespace

// ASCII is handled without the locale. Halves of surrogate pairs are returned unchanged, since
// neither half is a character with a case of its own, and so is a unit whose upper-case form would
// not fit in 16 bits.
char16_t UpcaseChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const locale_t loc = CaseLocale();
  if (loc == static_cast<locale_t>(0)) return c;
  const wint_t up = ::towupper_l(static_cast<wint_t>(c), loc);
  return up <= 0xFFFF ? static_cast<char16_t>(up) : c;
}

// Comparing lengths first is valid because UpcaseChar maps one unit to exactly one unit. Equal
// units skip the folding, which keeps the usual exact match cheap.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpcaseChar(a[i]) != UpcaseChar(b[i])) return false;
  }
  return true;
}

namespace {

// Answers from the kept listing of the deepest folder of the path that has
// one, when that settles the path in one stat: the next component is
// missing, or it is the last one. False leaves the path to the walk.
// `ends[i]` is where component i ends in `written`.
bool ResolveFromKeptListing(const SplitPath& split, const std::string& written,
                            const std::vector<size_t>& ends, std::string& out,
                            PathLookup* lookup) {
  // Relative paths are left to the walk: the folders built below start at the root.
  if (!split.absolute || split.parts.empty()) return false;
  std::vector<std::string_view> folders;
  folders.reserve(ends.size());
  folders.emplace_back("/");
  // folders[d] is the folder that holds component d. For "/opt/app/x" the ends are 4, 8 and 10, so
  // the list is "/", "/opt", "/opt/app", and depth 2 goes with the component "x". The views point
  // into `written`, which must not change while they are in use.
  for (size_t i = 0; i + 1 < ends.size(); ++i) folders.emplace_back(written.data(), ends[i]);
  const int depth = DeepestKeptListing(folders);
  if (depth < 0) return false;
  const std::string folder(folders[static_cast<size_t>(depth)]);
  const FolderEntry entry = FindInKeptListing(folder, split.parts[static_cast<size_t>(depth)]);
  const bool last = static_cast<size_t>(depth) + 1 == split.parts.size();
  switch (entry.kind) {
    case FolderEntry::Absent:
      // Nothing below a missing component exists: the rest keeps the case
      // the program wrote.
      out = written;
      // If "x" is missing from "/opt/app", then "/opt/app/x" is a MissingFile, but "/opt/app/x/y"
      // is a MissingFolder because its parent is not there.
      if (lookup) *lookup = last ? PathLookup::MissingFile : PathLookup::MissingFolder;
      return true;
    case FolderEntry::Exact:
    case FolderEntry::Folded:
      // The component exists but more follow, and the listing says nothing about what lies below
      // it.
      if (!last) return false;
      out = folder == "/" ? "/" + entry.name : folder + "/" + entry.name;
      return true;
    case FolderEntry::Unreadable:
      break;
  }
  return false;
}

}  // namespace

// Goes from cheap to costly: a kept listing, one lstat of the path as written, then the walk.
// `lookup` may be null. It is set to Unknown first, and only the kept-listing step can replace
// that, so Unknown does not mean that the path exists.
std::string ToLinuxPath(std::u16string_view windowsPath, PathLookup* lookup) {
  if (lookup) *lookup = PathLookup::Unknown;
  if (windowsPath.empty()) return {};
  const SplitPath split = Split(windowsPath);
  std::string written = split.absolute ? "/" : "";
  std::vector<size_t> ends;
  ends.reserve(split.parts.size());
  for (size_t i = 0; i < split.parts.size(); ++i) {
    if (i) written += '/';
    written += Utf16ToUtf8(split.parts[i]);
    ends.push_back(written.size());
  }
  // A relative path with no components left, such as "." or "a\..", means the current directory.
  if (written.empty()) written = ".";
  std::string resolved;
  if (ResolveFromKeptListing(split, written, ends, resolved, lookup)) return resolved;
  if (Exists(written)) return written;

  // The walk builds `resolved` from the real names found so far, so a folder matched in another
  // case is used when looking up the component below it.
  resolved = split.absolute ? "/" : "";
  bool searching = true;
  for (size_t i = 0; i < split.parts.size(); ++i) {
    const std::string part = Utf16ToUtf8(split.parts[i]);
    std::string candidate = resolved;
    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
    if (searching && split.parts[i] != u"..") {
      // The exact spelling is tried before the folder is searched. When "a.ini" and "A.INI" both
      // exist, the one the program wrote wins.
      if (!Exists(candidate + part)) {
        const FolderEntry entry = FindInFolder(resolved, split.parts[i]);
        if (entry.kind == FolderEntry::Exact || entry.kind == FolderEntry::Folded) {
          candidate += entry.name;
        } else {
          candidate += part;
          // Nothing can exist below a missing component, so the remaining ones are appended as
          // written without asking the file system again.
          searching = false;
        }
      } else {
        candidate += part;
      }
    } else {
      candidate += part;
    }
    resolved = std::move(candidate);
  }
  return resolved.empty() ? "." : resolved;
}

std::string ToLinuxPath(std::u16string_view windowsPath) { return ToLinuxPath(windowsPath, nullptr); }

std::u16string ToWindowsPath(std::string_view linuxPath) {
  std::u16string out = Utf8ToUtf16(linuxPath);
  for (auto& c : out) {
    if (c == u'/') c = u'\\';
  }
  return out;
}

// Cuts the name off ExecutablePath, so the override rules are in one place. A program directly
// under the root gives an empty string, not "\".
std::u16string ProgramFolder() {
  std::u16string path = ExecutablePath();
  const size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

void SetProgramFolderForTests(std::u16string folder) {
  std::lock_guard lock(OverrideLock());
  TestFolder() = std::move(folder);
}

void SetModuleFileNameProvider(ModuleFileNameProvider provider) {
  std::lock_guard lock(OverrideLock());
  Provider() = provider;
}

}  // namespace platform

using platform::IsSep;

// On truncation it fills the buffer with nSize - 1 characters and a NUL and returns nSize: a
// 10-character path in a buffer of 10 copies 9 and returns 10. A complete copy returns less than
// nSize, which is how a caller tells the two apart.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string path;
  if (hModule == nullptr) {
    path = platform::ExecutablePath();
  } else {
    platform::ModuleFileNameProvider provider;
    {
      // The lock covers just the copy of the pointer. The provider runs after it is released, so
      // it may call ProgramFolder, which takes the same non-recursive mutex.
      std::lock_guard lock(platform::OverrideLock());
      provider = platform::Provider();
    }
    if (provider == nullptr || !provider(hModule, &path)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
  }
  if (lpFilename == nullptr && nSize > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= nSize) {
    std::copy_n(path.begin(), nSize - 1, lpFilename);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::copy(path.begin(), path.end(), lpFilename);
  lpFilename[path.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

// Fetches the wide name into its own large buffer and converts it, so nSize and the result count
// UTF-8 bytes here. The null check is repeated up front because the inner call never sees the
// caller's buffer.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (lpFilename == nullptr && nSize > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<WCHAR> wide(32768);
  const DWORD n = GetModuleFileNameW(hModule, wide.data(), static_cast<DWORD>(wide.size()));
  if (n == 0) return 0;
  // Narrow names are UTF-8 here: Linux file names are UTF-8 bytes.
  const std::string narrow = platform::Utf16ToUtf8(std::u16string_view(wide.data(), n));
  if (nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (narrow.size() >= nSize) {
    std::memcpy(lpFilename, narrow.data(), nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, narrow.data(), narrow.size());
  lpFilename[narrow.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(narrow.size());
}

namespace {

// Views into the caller's path; they are valid just as long as that string is. Joined in order
// they give the input back.
struct PathParts {
  std::u16string_view drive, dir, fname, ext;
};

// "C:\a.b\c.tar.gz" splits into "C:", "\a.b\", "c.tar" and ".gz". The folder is removed before the
// dot is searched for, so a dot in a folder name is not taken for an extension.
PathParts SplitParts(std::u16string_view p) {
  PathParts parts;
  if (p.size() >= 2 && p[1] == u':') {
    parts.drive = p.substr(0, 2);
    p.remove_prefix(2);
  }
  const size_t lastSep = p.find_last_of(u"\\/");
  if (lastSep != std::u16string_view::npos) {
    parts.dir = p.substr(0, lastSep + 1);
    p.remove_prefix(lastSep + 1);
  }
  const size_t dot = p.find_last_of(u'.');
  if (dot != std::u16string_view::npos) {
    parts.fname = p.substr(0, dot);
    parts.ext = p.substr(dot);
  } else {
    parts.fname = p;
  }
  return parts;
}

// A null output means the caller does not want that part. `size` counts the NUL and must be at
// least 1, or size - 1 would wrap around.
void CopyCut(WCHAR* out, std::u16string_view part, size_t size) {
  if (out == nullptr) return;
  const size_t n = std::min(part.size(), size - 1);
  std::copy_n(part.begin(), n, out);
  out[n] = 0;
}

}  // namespace

void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext) {
  if (path == nullptr) {
    for (WCHAR* out : {drive, dir, fname, ext}) {
      if (out) *out = 0;
    }
    return;
  }
  const PathParts parts = SplitParts(std::u16string_view(path, platform::WStrLen(path)));
  CopyCut(drive, parts.drive, _MAX_DRIVE);
  CopyCut(dir, parts.dir, _MAX_DIR);
  CopyCut(fname, parts.fname, _MAX_FNAME);
  CopyCut(ext, parts.ext, _MAX_EXT);
}

errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t driveSize, WCHAR* dir,
                      size_t dirSize, WCHAR* fname, size_t fnameSize, WCHAR* ext,
                      size_t extSize) {
  struct Out {
    WCHAR* buf;
    size_t size;
  };
  const Out outs[] = {{drive, driveSize}, {dir, dirSize}, {fname, fnameSize}, {ext, extSize}};
  // Checks the size as well as the pointer, since it also runs when the two disagree and a buffer
  // of size 0 has no room even for a NUL.
  auto clear = [&] {
    for (const Out& o : outs) {
      if (o.buf && o.size) o.buf[0] = 0;
    }
  };
  bool consistent = path != nullptr;
  for (const Out& o : outs) {
    if ((o.buf == nullptr) != (o.size == 0)) consistent = false;
  }
  if (!consistent) {
    clear();
    return EINVAL;
  }
  const PathParts parts = SplitParts(std::u16string_view(path, platform::WStrLen(path)));
  const std::u16string_view values[] = {parts.drive, parts.dir, parts.fname, parts.ext};
  // All parts are measured before any is written, so the outputs are either complete or all empty,
  // never a mixture.
  for (size_t i = 0; i < 4; ++i) {
    if (outs[i].buf && values[i].size() >= outs[i].size) {
      clear();
      return ERANGE;
    }
  }
  for (size_t i = 0; i < 4; ++i) {
    if (outs[i].buf) {
      std::copy(values[i].begin(), values[i].end(), outs[i].buf);
      outs[i].buf[values[i].size()] = 0;
    }
  }
  return 0;
}

// Supplies the punctuation the parts lack: "C", "\a", "b" and "txt" give "C:\a\b.txt". Just the
// first character of the drive is used, so "C" and "C:" work alike. The result is cut to 259
// characters plus the NUL.
void _wmakepath(WCHAR* path, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname,
                const WCHAR* ext) {
  if (path == nullptr) return;
  std::u16string out;
  if (drive && *drive) {
    out += drive[0];
    out += u':';
  }
  if (dir && *dir) {
    out += dir;
    if (!IsSep(out.back())) out += u'\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (*ext != u'.') out += u'.';
    out += ext;
  }
  const size_t n = std::min<size_t>(out.size(), _MAX_PATH - 1);
  std::copy_n(out.begin(), n, path);
  path[n] = 0;
}

// The result is complete in a local string before lpszDst is written, so both arguments may be the
// same buffer.
BOOL PathCanonicalizeW(LPWSTR lpszDst, LPCWSTR lpszSrc) {
  if (lpszDst == nullptr || lpszSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string out =
      platform::Canonical(std::u16string_view(lpszSrc, platform::WStrLen(lpszSrc)));
  if (out.size() >= MAX_PATH) {
    lpszDst[0] = 0;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  std::copy(out.begin(), out.end(), lpszDst);
  lpszDst[out.size()] = 0;
  return TRUE;
}

BOOL PathFileExistsW(LPCWSTR pszPath) {
  if (pszPath == nullptr || *pszPath == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  struct stat st;
  const std::string path = platform::ToLinuxPath(pszPath);
  // stat follows symbolic links, so a link to a missing target is reported as not existing here.
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(platform::PathError(errno, path));
    return FALSE;
  }
  return TRUE;
}

BOOL PathIsDirectoryW(LPCWSTR pszPath) {
  if (pszPath == nullptr || *pszPath == 0) return FALSE;
  struct stat st;
  if (::stat(platform::ToLinuxPath(pszPath).c_str(), &st) != 0) return FALSE;
  return S_ISDIR(st.st_mode) ? 0x10 : FALSE;
}

BOOL PathAppendW(LPWSTR pszPath, LPCWSTR pszMore) {
  if (pszPath == nullptr || pszMore == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string joined(pszPath);
  std::u16string_view more(pszMore, platform::WStrLen(pszMore));
  while (!more.empty() && IsSep(more[0])) more.remove_prefix(1);
  if (!joined.empty() && !IsSep(joined.back()) && !more.empty()) joined += u'\\';
  joined += more;
  const std::u16string out = platform::Canonical(joined);
  if (out.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  std::copy(out.begin(), out.end(), pszPath);
  pszPath[out.size()] = 0;
  return TRUE;
}

// Shortens the path in place. "C:\a\b" becomes "C:\a", "C:name" becomes "C:" and "name" becomes
// empty. FALSE means nothing was left to remove, as with "C:\" or "C:".
BOOL PathRemoveFileSpecW(LPWSTR pszPath) {
  if (pszPath == nullptr) return FALSE;
  const size_t len = platform::WStrLen(pszPath);
  size_t start = 0;
  if (len >= 2 && pszPath[1] == u':') start = 2;
  size_t lastSep = std::u16string::npos;
  for (size_t i = start; i < len; ++i) {
    if (IsSep(pszPath[i])) lastSep = i;
  }
  if (lastSep == std::u16string::npos) {
    if (len == start) return FALSE;
    pszPath[start] = 0;
    return TRUE;
  }
  // The root separator stays: "\a" becomes "\", "C:\a" becomes "C:\".
  const size_t cut = lastSep == start ? lastSep + 1 : lastSep;
  if (cut >= len) return FALSE;
  pszPath[cut] = 0;
  return TRUE;
}

// A separator starts a new name only if a character other than a separator follows, so "\a\b\"
// returns "b\" and not an empty string. The result points into the caller's string.
LPWSTR PathFindFileNameW(LPCWSTR pszPath) {
  if (pszPath == nullptr) return nullptr;
  const WCHAR* name = pszPath;
  for (const WCHAR* p = pszPath; *p; ++p) {
    if ((IsSep(*p) || *p == u':') && p[1] != 0 && !IsSep(p[1])) name = p + 1;
  }
  return const_cast<LPWSTR>(name);
}

// A separator or a space after a dot cancels it, so "a.b\c" has no extension. In that case the
// result points at the terminating NUL, not null, and can be read as an empty string.
LPWSTR PathFindExtensionW(LPCWSTR pszPath) {
  if (pszPath == nullptr) return nullptr;
  const WCHAR* dot = nullptr;
  const WCHAR* p = pszPath;
  for (; *p; ++p) {
    if (IsSep(*p) || *p == u' ') dot = nullptr;
    else if (*p == u'.') dot = p;
  }
  return const_cast<LPWSTR>(dot ? dot : p);
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  const char* env = std::getenv("TMPDIR");
  std::u16string path = platform::ToWindowsPath(env && *env ? env : "/tmp");
  if (path.empty() || path.back() != u'\\') path += u'\\';
  return platform::CopyOut(path, nBufferLength, lpBuffer);
}

// getcwd fails with ERANGE when its buffer is too small, so the buffer is doubled until the path
// fits. Any other error ends the call.
DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) {
      SetLastError(platform::Win32ErrorFromErrno(errno));
      return 0;
    }
    buf.resize(buf.size() * 2);
  }
  return platform::CopyOut(platform::ToWindowsPath(buf.data()), nBufferLength, lpBuffer);
}

// The current directory belongs to the whole process: changing it changes what relative paths mean
// for all threads.
BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
  if (lpPathName == nullptr || *lpPathName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = platform::ToLinuxPath(lpPathName);
  if (::chdir(path.c_str()) != 0) {
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : platform::PathError(errno, path));
    return FALSE;
  }
  return TRUE;
}

// Works on text and does not check that the file exists. With "/home" as the current directory,
// "a\..\b" gives "\home\b".
DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                       LPWSTR* lpFilePart) {
  if (lpFileName == nullptr || *lpFileName == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string_view name(lpFileName, platform::WStrLen(lpFileName));
  std::u16string full;
  if (platform::HasDrive(name) || IsSep(name[0])) {
    full = platform::Canonical(name);
  } else {
    std::vector<char> buf(4096);
    if (::getcwd(buf.data(), buf.size()) == nullptr) {
      SetLastError(platform::Win32ErrorFromErrno(errno));
      return 0;
    }
    full = platform::Canonical(platform::ToWindowsPath(buf.data()) + u"\\" + std::u16string(name));
  }
  const DWORD n = platform::CopyOut(full, nBufferLength, lpBuffer);
  if (lpFilePart) {
    *lpFilePart = nullptr;
    // CopyOut returns exactly the length when it copied, and one more when the buffer was too
    // small, so this test keeps lpFilePart from pointing into an unfilled buffer. It also stays
    // null when the path ends in "\".
    if (n == full.size()) {
      const size_t slash = full.find_last_of(u'\\');
      if (slash != std::u16string::npos && slash + 1 < full.size()) {
        *lpFilePart = lpBuffer + slash + 1;
      }
    }
  }
  return n;
}
