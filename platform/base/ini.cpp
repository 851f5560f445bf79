/*
 * Reads and edits settings files line by line. A call that needs the file loads it whole into a
 * list of decoded lines and scans that list; no parsed contents are kept between calls. Readers
 * take no lock: a new version appears in one rename, so they see the old text or the new. Writers
 * go through Modify, which holds a per-file lock from loading to storing, lets a callback edit the
 * lines and writes only when it reports a change.
 */
#include "platform/base/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/files.h"
#include "platform/base/folder_listing.h"
#include "platform/base/ini_temporary.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "platform/base/wstring.h"

namespace platform {
namespace {

// Decode picks the value from the file's first bytes and Encode writes the file back in the same
// form; a file that does not exist yet stays kAnsi.
enum class Encoding { kAnsi, kUtf16Le, kUtf8Bom };

// Lines are held without their line ends, and their order is the only structure. When exists is
// false the list is empty, so lookups simply find nothing.
struct IniFile {
  bool exists = false;
  Encoding encoding = Encoding::kAnsi;
  mode_t mode = 0;
  std::vector<std::u16string> lines;
};

std::atomic<IniReplaceHook> g_replaceHook{nullptr};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Accepts a header without a closing bracket, as substr then takes the rest: "[ Main ] x" and
// "[Main" both name Main. The name is a view into the line and must not outlive it.
bool SectionName(std::u16string_view line, std::u16string_view& name) {
  line = TrimBlanks(line);
  if (line.empty() || line[0] != u'[') return false;
  line.remove_prefix(1);
  const size_t close = line.find(u']');
  name = TrimBlanks(line.substr(0, close));
  return true;
}

// A key line: anything in a section that is not blank, a comment or a
// header. A line without "=" is a key with an empty value.
bool KeyLine(std::u16string_view line, std::u16string_view& key, std::u16string_view& value,
             bool& hasEquals) {
  const std::u16string_view t = TrimBlanks(line);
  if (t.empty() || t[0] == u';' || t[0] == u'[') return false;
  const size_t eq = t.find(u'=');
  hasEquals = eq != std::u16string_view::npos;
  key = TrimBlanks(t.substr(0, eq));
  value = hasEquals ? TrimBlanks(t.substr(eq + 1)) : std::u16string_view();
  return true;
}

// Canonical identity of a settings file: the same file however the
// program spells it.
std::string CanonicalPath(const std::string& path) {
  // realpath also resolves symbolic links, so Modify renames over the link's target and the link
  // itself survives.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string out(real);
    std::free(real);
    return out;
  }
  // A file not yet created has no real path, so its folder is resolved and the name appended:
  // "./a.ini" in /tmp gives "/tmp/a.ini". If the folder is missing too, the spelling stays as
  // given.
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (char* real = ::realpath(dir.c_str(), nullptr)) {
    std::string out(real);
    std::free(real);
    return (out == "/" ? out : out + "/") + name;
  }
  return path;
}

// Lock for one canonical path, created on first use and kept in the map. mapLock covers just the
// lookup, so work on one file does not hold up writers of another.
std::shared_ptr<std::mutex> FileLock(const std::string& canonical) {
  static std::mutex mapLock;
  static std::map<std::string, std::shared_ptr<std::mutex>> locks;
  std::lock_guard guard(mapLock);
  auto& slot = locks[canonical];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

std::u16string Decode(const std::string& bytes, Encoding& encoding) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    encoding = Encoding::kUtf16Le;
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // Starts past the two mark bytes and joins low byte first; an odd byte at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return out;
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    encoding = Encoding::kUtf8Bom;
    return Utf8ToUtf16(std::string_view(bytes).substr(3));
  }
  encoding = Encoding::kAnsi;
  return AnsiToWide(bytes, CP_ACP);
}

std::string Encode(const std::u16string& text, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf16Le: {
      std::string out("\xFF\xFE", 2);
      out.reserve(2 + text.size() * 2);
      for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
      }
      return out;
    }
    case Encoding::kUtf8Bom: return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case Encoding::kAnsi: break;
  }
  return WideToAnsi(text, CP_ACP);
}

// Reads the file; false with the last error set only when it exists and
// cannot be read.
bool Load(const std::string& path, IniFile& file) {
  file = IniFile{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file counts as loaded with exists false, so a writer can go on to create it and a
    // reader falls back to its default.
    if (errno == ENOENT || errno == ENOTDIR) return true;
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  struct stat st;
  // On Linux, open with O_RDONLY succeeds on a folder, so folders have to be refused here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::string bytes;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      SetLastError(Win32ErrorFromErrno(err));
      return false;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  file.exists = true;
  file.mode = st.st_mode & 07777;
  const std::u16string text = Decode(bytes, file.encoding);
  size_t start = 0;
  // Splits at LF and drops one CR before it. A line end at the end of the text yields no extra
  // empty line: "a" CRLF "b" CRLF gives two lines, and Store writes the same text back.
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    file.lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  // write may accept fewer bytes than asked, so the loop carries on from what is done.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the whole file beside the old one and renames it over, so a crash
// at any point leaves the old file or the new one.
bool Store(const std::string& path, const IniFile& file) {
  std::u16string text;
  for (const auto& line : file.lines) {
    text += line;
    text += u"\r\n";
  }
  const std::string bytes = Encode(text, file.encoding);

  // The temporary file has to be in the target's folder, because rename cannot move a file to
  // another file system.
  const std::string dir = ParentFolder(path);
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // Multiplying by an odd constant modulo 2^32 maps different counts to different numbers, so
    // retries do not repeat a name until the counter wraps. The process id helps to set processes
    // apart, and O_EXCL catches any remaining clash.
    const unsigned n = counter.fetch_add(1) * 2654435761u ^ static_cast<unsigned>(::getpid());
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "%08x", n);
    temp = (dir == "/" ? "/" : dir + "/") + base + std::string(kIniTemporaryMark) + suffix;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(err));
    return false;
  }
  // A settings file that holds secrets was made owner-only; keep it so.
  if (file.exists) ::fchmod(fd, file.mode);
  // The data has to reach the disk before the rename below; otherwise a crash could leave the
  // settings file's name on incomplete contents.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const int writeErr = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    NoteEntryChanged(temp);
    SetLastError(Win32ErrorFromErrno(writeErr ? writeErr : EIO));
    return false;
  }
  if (IniReplaceHook hook = g_replaceHook.load()) hook(temp);
  const bool replaced = ::rename(temp.c_str(), path.c_str()) == 0;
  // Kept because unlink and NoteEntryChanged may change errno before it is reported.
  const int renameErr = errno;
  if (!replaced) ::unlink(temp.c_str());
  NoteEntryChanged(path);
  if (!replaced) {
    SetLastError(Win32ErrorFromErrno(renameErr));
    return false;
  }
  // Flushes the folder so that the rename itself survives a power loss. A failure here is ignored,
  // as the new contents are already in place.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Index of the first header naming `section`, or npos.
size_t FindSection(const IniFile& file, std::u16string_view section) {
  // The first match wins, so keys under a second header of the same name are not found.
  for (size_t i = 0; i < file.lines.size(); ++i) {
    std::u16string_view name;
    if (SectionName(file.lines[i], name) && EqualNoCase(name, section)) return i;
  }
  return std::u16string::npos;
}

// One past the last line of the section whose header is at `header`.
size_t SectionEnd(const IniFile& file, size_t header) {
  std::u16string_view name;
  // For the lines "[a]", "x=1", "[b]" the end is 2 for header 0 and 3 for header 2.
  for (size_t i = header + 1; i < file.lines.size(); ++i) {
    if (SectionName(file.lines[i], name)) return i;
  }
  return file.lines.size();
}

// Index of the first line in the section with this key, or npos. Callers rule out a header of npos
// first, since npos + 1 would wrap to 0 and search from the top of the file.
size_t FindKey(const IniFile& file, size_t header, std::u16string_view key) {
  const size_t end = SectionEnd(file, header);
  for (size_t i = header + 1; i < end; ++i) {
    std::u16string_view k, v;
    bool eq;
    if (KeyLine(file.lines[i], k, v, eq) && EqualNoCase(k, key)) return i;
  }
  return std::u16string::npos;
}

// Copies one string, truncating to nSize - 1.
DWORD CopyValue(std::u16string_view value, LPWSTR out, DWORD nSize) {
  if (out == nullptr || nSize == 0) return 0;
  // Relies on the zero test above, as nSize - 1 would wrap. A value of 3 characters with nSize 3
  // is cut to 2 plus the NUL, and 2 is returned.
  const size_t n = std::min<size_t>(value.size(), nSize - 1);
  std::copy_n(value.begin(), n, out);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// Copies a NUL-separated list ending in two NULs; when it does not fit,
// the last string is cut and followed by two NULs and nSize - 2 returned.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR out, DWORD nSize) {
  if (out == nullptr || nSize == 0) return 0;
  std::u16string all;
  for (const auto& item : items) {
    all += item;
    all += u'\0';
  }
  // One character has no room for two NULs, and nSize - 2 below would wrap.
  if (nSize == 1) {
    out[0] = 0;
    return 0;
  }
  // Each item already ends in a NUL, so one more closes the list: "ab" and "c" make 5 characters,
  // need nSize 6 and return 5.
  if (all.size() + 1 <= nSize) {
    std::copy(all.begin(), all.end(), out);
    out[all.size()] = 0;
    if (all.empty()) out[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  // The same list with nSize 4 yields "ab", two NULs and a return of 2.
  std::copy_n(all.begin(), nSize - 2, out);
  out[nSize - 2] = 0;
  out[nSize - 1] = 0;
  return nSize - 2;
}

std::string IniPath(LPCWSTR fileName) {
  return ToLinuxPath(std::u16string_view(fileName, WStrLen(fileName)));
}

bool HasLineBreak(std::u16string_view s) {
  return s.find_first_of(u"\r\n") != std::u16string_view::npos;
}

bool ValidSection(std::u16string_view s) { return !HasLineBreak(s) && s.find(u']') == std::u16string_view::npos; }

// Refuses what KeyLine would read back differently: "=" would end the key early, and a leading "["
// or ";" would turn the line into a header or a comment.
bool ValidKey(std::u16string_view s) {
  const auto t = TrimBlanks(s);
  return !HasLineBreak(s) && s.find(u'=') == std::u16string_view::npos && !t.empty() &&
         t[0] != u'[' && t[0] != u';';
}

// Runs `change` on the file under its lock and stores the result when it
// reports a change.
template <class Change>
BOOL Modify(LPCWSTR fileName, Change change) {
  if (fileName == nullptr || *fileName == 0) {
    SetLastError(fileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = IniPath(fileName);
  const std::string canonical = CanonicalPath(path);
  const auto lock = FileLock(canonical);
  // Loading under the lock keeps two writers in this process from starting at the same contents
  // and losing one of the changes.
  std::lock_guard guard(*lock);
  IniFile file;
  if (!Load(canonical, file)) return FALSE;
  // rename needs write permission on the folder only, so without this test a read-only file would
  // be replaced all the same.
  if (file.exists && !(file.mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // No change means no write; the call succeeds and the last error is left alone.
  if (!change(file)) return TRUE;
  if (!Store(canonical, file)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

void SetIniReplaceHookForTests(IniReplaceHook hook) { g_replaceHook.store(hook); }

}  // namespace platform

using platform::IniFile;

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (lpReturnedString == nullptr || nSize == 0) return 0;
  // Stays empty when the file is missing or cannot be read, so the code below runs unchanged and
  // ends with the default or an empty list.
  IniFile file;
  bool loaded = false;
  if (lpFileName != nullptr && *lpFileName != 0) {
    loaded = platform::Load(platform::IniPath(lpFileName), file);
  } else {
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  if (loaded && !file.exists) SetLastError(ERROR_FILE_NOT_FOUND);

  if (lpAppName == nullptr) {
    std::vector<std::u16string> names;
    for (const auto& line : file.lines) {
      std::u16string_view name;
      if (platform::SectionName(line, name)) names.emplace_back(name);
    }
    return platform::CopyList(names, lpReturnedString, nSize);
  }
  const std::u16string_view app(lpAppName, platform::WStrLen(lpAppName));
  const size_t header = platform::FindSection(file, platform::TrimBlanks(app));
  if (lpKeyName == nullptr) {
    std::vector<std::u16string> keys;
    if (header != std::u16string::npos) {
      const size_t end = platform::SectionEnd(file, header);
      for (size_t i = header + 1; i < end; ++i) {
        std::u16string_view k, v;
        bool eq;
        if (platform::KeyLine(file.lines[i], k, v, eq)) keys.emplace_back(k);
      }
    }
    return platform::CopyList(keys, lpReturnedString, nSize);
  }
  const std::u16string_view key(lpKeyName, platform::WStrLen(lpKeyName));
  const size_t line =
      header == std::u16string::npos ? header : platform::FindKey(file, header, platform::TrimBlanks(key));
  if (line == std::u16string::npos) {
    // The default loses trailing spaces only; unlike a stored value it keeps its leading blanks,
    // tabs and quotes.
    std::u16string_view def = lpDefault ? std::u16string_view(lpDefault, platform::WStrLen(lpDefault))
                                        : std::u16string_view();
    while (!def.empty() && def.back() == u' ') def.remove_suffix(1);
    // For a missing file the error set earlier stays, which tells it apart from a missing key.
    if (file.exists) SetLastError(ERROR_SUCCESS);
    return platform::CopyValue(def, lpReturnedString, nSize);
  }
  std::u16string_view k, value;
  bool eq;
  platform::KeyLine(file.lines[line], k, value, eq);
  // Drops one pair of equal quotes, so blanks inside them survive. The length test stops a lone
  // quote from matching itself as both ends.
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == u'"' || value.front() == u'\'')) {
    value = value.substr(1, value.size() - 2);
  }
  SetLastError(ERROR_SUCCESS);
  return platform::CopyValue(value, lpReturnedString, nSize);
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                           LPCWSTR lpFileName) {
  // A NULL name would turn the string query below into a list, so it is answered here.
  if (lpAppName == nullptr || lpKeyName == nullptr) return static_cast<UINT>(nDefault);
  WCHAR buf[64];
  // With an empty default, a missing key and an empty value both return 0 characters and give
  // nDefault. Text beyond 63 characters is cut.
  const DWORD n = GetPrivateProfileStringW(lpAppName, lpKeyName, u"", buf, 64, lpFileName);
  if (n == 0) return static_cast<UINT>(nDefault);
  std::u16string_view s(buf, n);
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == u'-' || s.front() == u'+')) {
    negative = s.front() == u'-';
    s.remove_prefix(1);
  }
  // The sign comes before the prefix, so "-0x10" is read as minus 16. A leading zero alone does
  // not change the base: "010" is 10.
  unsigned base = 10;
  if (s.size() >= 2 && s[0] == u'0') {
    const char16_t p = s[1];
    if (p == u'x' || p == u'X') base = 16;
    else if (p == u'o' || p == u'O') base = 8;
    else if (p == u'b' || p == u'B') base = 2;
    if (base != 10) s.remove_prefix(2);
  }
  // Wraps modulo 2^32 as the 32-bit conversion Windows uses does.
  UINT value = 0;
  for (char16_t c : s) {
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else break;
    // Also stops at letters in a decimal number: "12ab" gives 12, while "0x1F" gives 1 * 16 + 15 =
    // 31.
    if (digit >= base) break;
    value = value * base + digit;
  }
  // Negation wraps in UINT: "-5" returns 4294967291, which is -5 again as a 32-bit INT.
  return negative ? 0u - value : value;
}

DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                LPCWSTR lpFileName) {
  if (lpReturnedString == nullptr || nSize == 0) return 0;
  if (lpAppName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return platform::CopyList({}, lpReturnedString, nSize);
  }
  IniFile file;
  if (lpFileName != nullptr && *lpFileName != 0) {
    platform::Load(platform::IniPath(lpFileName), file);
  }
  if (!file.exists) SetLastError(ERROR_FILE_NOT_FOUND);
  std::vector<std::u16string> entries;
  const std::u16string_view app(lpAppName, platform::WStrLen(lpAppName));
  const size_t header = platform::FindSection(file, platform::TrimBlanks(app));
  if (header != std::u16string::npos) {
    const size_t end = platform::SectionEnd(file, header);
    for (size_t i = header + 1; i < end; ++i) {
      std::u16string_view k, v;
      bool eq;
      // Entries are rebuilt from the trimmed parts, so "a = 1" is returned as "a=1". Quotes stay,
      // unlike in a read of a single value.
      if (!platform::KeyLine(file.lines[i], k, v, eq)) continue;
      std::u16string entry(k);
      if (eq) {
        entry += u'=';
        entry += v;
      }
      entries.push_back(std::move(entry));
    }
  }
  return platform::CopyList(entries, lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                LPCWSTR lpFileName) {
  if (lpAppName == nullptr) {
    // All NULL only asks to flush the cache; there is none.
    if (lpKeyName == nullptr && lpString == nullptr) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string_view app =
      platform::TrimBlanks(std::u16string_view(lpAppName, platform::WStrLen(lpAppName)));
  const std::u16string_view key =
      lpKeyName ? platform::TrimBlanks(std::u16string_view(lpKeyName, platform::WStrLen(lpKeyName)))
                : std::u16string_view();
  const std::u16string_view value =
      lpString ? std::u16string_view(lpString, platform::WStrLen(lpString)) : std::u16string_view();
  // Checked before the file is loaded, so a refused call leaves it untouched.
  if (!platform::ValidSection(app) || (lpKeyName && !platform::ValidKey(key)) ||
      platform::HasLineBreak(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return platform::Modify(lpFileName, [&](IniFile& file) {
    const size_t header = platform::FindSection(file, app);
    if (lpKeyName == nullptr) {
      // Deleting what is not there reports no change, so the call succeeds and no file is created.
      if (header == std::u16string::npos) return false;
      const size_t end = platform::SectionEnd(file, header);
      // Runs up to the next header, so comments and blank lines in between go as well.
      file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(header),
                       file.lines.begin() + static_cast<std::ptrdiff_t>(end));
      return true;
    }
    if (lpString == nullptr) {
      if (header == std::u16string::npos) return false;
      const size_t line = platform::FindKey(file, header, key);
      if (line == std::u16string::npos) return false;
      file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(line));
      return true;
    }
    if (header == std::u16string::npos) {
      file.lines.push_back(u"[" + std::u16string(app) + u"]");
      file.lines.push_back(std::u16string(key) + u"=" + std::u16string(value));
      return true;
    }
    const size_t line = platform::FindKey(file, header, key);
    if (line != std::u16string::npos) {
      std::u16string_view k, v;
      bool eq;
      platform::KeyLine(file.lines[line], k, v, eq);
      // Keeps the key as the file spells it, while blanks around "=" go. The text is built before
      // the line is replaced, because k points into that line.
      std::u16string replaced = std::u16string(k) + u"=" + std::u16string(value);
      if (replaced == file.lines[line]) return false;
      file.lines[line] = std::move(replaced);
      return true;
    }
    // After the section's last non-blank line, so blank separators stay
    // between sections.
    size_t at = platform::SectionEnd(file, header);
    while (at > header + 1 && platform::TrimBlanks(file.lines[at - 1]).empty()) --at;
    // With "[a]", "x=1", "", "[b]" the end is 3 and at steps back to 2, so the new key follows x=1
    // and the blank line still precedes [b].
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(at),
                      std::u16string(key) + u"=" + std::u16string(value));
    return true;
  });
}

BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (lpAppName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string_view app =
      platform::TrimBlanks(std::u16string_view(lpAppName, platform::WStrLen(lpAppName)));
  std::vector<std::u16string> entries;
  if (lpString) {
    // Steps past each NUL to the next string; an empty string ends the list. An empty lpString
    // thus gives no entries, which clears the section but keeps its header.
    for (const WCHAR* p = lpString; *p; p += platform::WStrLen(p) + 1) {
      entries.emplace_back(p);
      const std::u16string_view e = entries.back();
      const size_t eq = e.find(u'=');
      // Without "=" eq is npos and the whole entry is tested as a key. One blank or comment entry
      // refuses the whole call before the file is loaded.
      if (platform::HasLineBreak(e) || !platform::ValidKey(e.substr(0, eq))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    }
  }
  if (!platform::ValidSection(app)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return platform::Modify(lpFileName, [&](IniFile& file) {
    size_t header = platform::FindSection(file, app);
    if (header == std::u16string::npos) {
      if (lpString == nullptr) return false;
      file.lines.push_back(u"[" + std::u16string(app) + u"]");
      file.lines.insert(file.lines.end(), entries.begin(), entries.end());
      return true;
    }
    const size_t end = platform::SectionEnd(file, header);
    if (lpString == nullptr) {
      file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(header),
                       file.lines.begin() + static_cast<std::ptrdiff_t>(end));
      return true;
    }
    // Old lines go first, comments and blanks included. header stays a valid index because only
    // lines after it are removed, and the header line keeps its spelling.
    file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(header) + 1,
                     file.lines.begin() + static_cast<std::ptrdiff_t>(end));
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(header) + 1, entries.begin(),
                      entries.end());
    return true;
  });
}

namespace platform {

// Recognises the names Store makes: a base name, the mark, then lowercase hex digits as "%08x"
// prints them. The search runs from the end, since the base name may itself contain the mark.
bool IsIniTemporaryName(std::string_view fileName) {
  const std::size_t mark = fileName.rfind(kIniTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view digits = fileName.substr(mark + kIniTemporaryMark.size());
  if (digits.size() != kIniTemporaryDigits) return false;
  for (char c : digits)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace platform
