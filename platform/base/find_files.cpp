/*
 * Runs Windows directory searches over Linux folders. The first call splits the path into folder
 * and pattern, collects the matching names and turns them into find records, all before it
 * returns. Those records sit in a kernel object behind the returned handle, and later calls only
 * step through them, so files created or deleted in between do not change a running search. The
 * pattern is first translated into tokens, which a recursive matcher then compares with each name.
 */
#include "platform/base/find_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/filetime.h"
#include "platform/base/kernel_object.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace platform {
namespace {

// Pattern tokens after the translation Windows applies to a search
// pattern: "*" before a "." only reaches the last dot of the name, "?"
// matches nothing at a dot or at the end, "." before a wildcard or at the
// end also matches the end of the name.
enum class Tok { kLiteral, kStar, kDosStar, kDosQm, kDosDot };
struct Token {
  Tok kind;
  char16_t c;
};

// Each token depends on the character after it, so the pattern is translated once and then matched
// against many names. "name.*" becomes four literals, kDosDot and kStar, and so matches "name":
// the dot accepts the end of the name and the star takes nothing. In "*.txt" the dot stays a
// literal, because a "t" follows it.
std::vector<Token> Translate(std::u16string_view p) {
  std::vector<Token> out;
  if (p == u"*.*") p = u"*";
  for (size_t i = 0; i < p.size(); ++i) {
    const char16_t c = p[i];
    const char16_t next = i + 1 < p.size() ? p[i + 1] : 0;
    if (c == u'*') out.push_back({next == u'.' ? Tok::kDosStar : Tok::kStar, c});
    else if (c == u'?') out.push_back({Tok::kDosQm, c});
    else if (c == u'.' && (next == 0 || next == u'?' || next == u'*')) out.push_back({Tok::kDosDot, c});
    else out.push_back({Tok::kLiteral, c});
  }
  return out;
}

// Compares the tokens from pi on with the name from ni on; both must run out together for a match.
// The star cases try the shortest run first and recurse for the rest, going on to a longer run
// when that fails.
bool Match(const std::vector<Token>& p, size_t pi, std::u16string_view n, size_t ni) {
  if (pi == p.size()) return ni == n.size();
  const Token& t = p[pi];
  switch (t.kind) {
    case Tok::kStar:
      for (size_t k = ni; k <= n.size(); ++k) {
        if (Match(p, pi + 1, n, k)) return true;
      }
      return false;
    case Tok::kDosStar: {
      const size_t lastDot = n.find_last_of(u'.');
      // The star may stop at the last dot but not pass it. For "*.txt" and "a.b.txt" the limit is
      // 3, where the literal dot matches. With no dot left from ni on, it may run to the end,
      // which lets "*." match "name" but not "a.b".
      const size_t limit = (lastDot != std::u16string_view::npos && lastDot >= ni) ? lastDot : n.size();
      for (size_t k = ni; k <= limit; ++k) {
        if (Match(p, pi + 1, n, k)) return true;
      }
      return false;
    }
    case Tok::kDosQm:
      if (ni == n.size() || n[ni] == u'.') return Match(p, pi + 1, n, ni);
      return Match(p, pi + 1, n, ni + 1);
    case Tok::kDosDot:
      if (ni == n.size()) return Match(p, pi + 1, n, ni);
      return n[ni] == u'.' && Match(p, pi + 1, n, ni + 1);
    case Tok::kLiteral:
      return ni < n.size() && (n[ni] == t.c || UpcaseChar(n[ni]) == UpcaseChar(t.c)) &&
             Match(p, pi + 1, n, ni + 1);
  }
  return false;
}

// The snapshot and read position of one search. The mutex makes reading and advancing next_ one
// step, so threads sharing a handle do not get the same record twice.
class FindObject : public KernelObject {
 public:
  explicit FindObject(std::vector<WIN32_FIND_DATAW> entries) : entries_(std::move(entries)) {}
  bool Next(WIN32_FIND_DATAW* out) {
    std::lock_guard lock(mutex_);
    if (next_ >= entries_.size()) return false;
    *out = entries_[next_++];
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<WIN32_FIND_DATAW> entries_;
  size_t next_ = 0;
};

bool FillEntry(const std::string& linuxPath, std::u16string_view name, WIN32_FIND_DATAW& data) {
  // cFileName also needs room for the terminating zero. A longer name is left out of the results
  // instead of being cut short.
  if (name.size() >= MAX_PATH) return false;
  data = WIN32_FIND_DATAW{};
  StatAttributes st;
  int err = 0;
  if (!StatWindows(linuxPath, st, err)) {
    // A dangling link still shows up, as a file of no size.
    struct stat lst;
    // Failure here means that the entry itself cannot be examined, for instance because it was
    // deleted after its name was collected.
    if (::lstat(linuxPath.c_str(), &lst) != 0) return false;
    st.attributes = FILE_ATTRIBUTE_ARCHIVE;
    st.size = 0;
    st.creation = st.lastAccess = st.lastWrite = TimespecToFileTime(lst.st_mtim);
  }
  data.dwFileAttributes = st.attributes;
  data.ftCreationTime = st.creation;
  data.ftLastAccessTime = st.lastAccess;
  data.ftLastWriteTime = st.lastWrite;
  // A size of 5 GiB, 0x140000000, is split into high 1 and low 0x40000000.
  data.nFileSizeHigh = static_cast<DWORD>(st.size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(st.size & 0xFFFFFFFFu);
  std::copy(name.begin(), name.end(), data.cFileName);
  data.cFileName[name.size()] = 0;
  return true;
}

bool HasWildcard(std::u16string_view s) {
  return s.find_first_of(u"*?") != std::u16string_view::npos;
}

std::u16string Upcased(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = UpcaseChar(c);
  return out;
}

}  // namespace

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name) {
  return Match(Translate(pattern), 0, name, 0);
}

}  // namespace platform

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view full(lpFileName);
  const size_t sep = full.find_last_of(u"\\/");
  // The separator stays with the folder, so "\*" searches "\"; an empty dir would mean the current
  // folder.
  std::u16string_view dir = sep == std::u16string_view::npos ? std::u16string_view() : full.substr(0, sep + 1);
  std::u16string_view pattern = sep == std::u16string_view::npos ? full : full.substr(sep + 1);
  // A drive without a separator, as in "C:*.txt", splits into "C:" and "*.txt".
  if (sep == std::u16string_view::npos && full.size() >= 2 && full[1] == u':') {
    dir = full.substr(0, 2);
    pattern = full.substr(2);
  }
  // A path ending in a separator names no entry to look for and fails here, before the folder is
  // examined.
  if (pattern.empty()) {
    SetLastError(full.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  const std::string resolvedDir = dir.empty() ? std::string() : platform::ToLinuxPath(dir);
  const std::string linuxDir = resolvedDir.empty() ? std::string(".") : resolvedDir;
  struct stat dst;
  if (::stat(linuxDir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string prefix = linuxDir == "/" ? "/" : linuxDir + "/";

  std::vector<std::pair<std::u16string, std::string>> names;  // shown name, on-disk name
  if (!platform::HasWildcard(pattern)) {
    const std::string resolved = platform::ToLinuxPath(full);
    struct stat st;
    // lstat does not follow links, so a dangling link is found here too, as it is in a wildcard
    // search.
    if (::lstat(resolved.c_str(), &st) == 0) {
      const size_t slash = resolved.find_last_of('/');
      const std::string onDisk = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
      names.emplace_back(platform::Utf8ToUtf16(onDisk), onDisk);
    }
  } else {
    DIR* d = ::opendir(linuxDir.c_str());
    if (!d) {
      SetLastError(platform::Win32ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    const auto tokens = platform::Translate(pattern);
    while (dirent* e = ::readdir(d)) {
      std::u16string name;
      // Names that are not valid UTF-8 cannot be shown to the program.
      if (!platform::TryUtf8ToUtf16(e->d_name, name)) continue;
      if (platform::Match(tokens, 0, name, 0)) names.emplace_back(std::move(name), e->d_name);
    }
    ::closedir(d);
    auto rank = [](const std::u16string& n) { return n == u"." ? 0 : n == u".." ? 1 : 2; };
    std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
      if (rank(a.first) != rank(b.first)) return rank(a.first) < rank(b.first);
      const auto ua = platform::Upcased(a.first), ub = platform::Upcased(b.first);
      // Names differing only in case can coexist on Linux. Comparing their exact spelling gives
      // them a fixed order, "A" before "a".
      return ua != ub ? ua < ub : a.first < b.first;
    });
  }

  std::vector<WIN32_FIND_DATAW> entries;
  entries.reserve(names.size());
  for (const auto& [shown, onDisk] : names) {
    WIN32_FIND_DATAW data;
    const std::string path = (shown == u"." || shown == u"..") ? linuxDir + "/" + onDisk : prefix + onDisk;
    if (platform::FillEntry(path, shown, data)) entries.push_back(data);
  }
  // This can happen even when names matched, since FillEntry may have rejected them all.
  if (entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<platform::FindObject>(std::move(entries));
  // Hands out the first record, so FindNextFileW starts with the second. It cannot fail, as
  // entries was not empty.
  search->Next(lpFindFileData);
  HANDLE h = platform::RegisterHandle(search);
  if (h == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto search = platform::LookupHandleAs<platform::FindObject>(hFindFile);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // At the end the caller's record is left untouched, and further calls give the same error.
  if (!search->Next(lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  // The type is checked first, so a handle to another kind of object is refused and not
  // unregistered.
  if (!platform::LookupHandleAs<platform::FindObject>(hFindFile) ||
      !platform::UnregisterHandle(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
