/*
 * Presents a small read-only registry whose contents are computed from the running system. Opening
 * a key normalises its path, checks it against a fixed table and records it under a new handle.
 * Queries turn the handle back into a root and path, build that key's values afresh, then copy one
 * out in the caller's character width. The handle table is the only changing state here, and its
 * mutex guards it.
 */
#include "platform/base/registry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/paths.h"
#include "platform/base/sysinfo.h"
#include "platform/base/utf.h"

namespace {

// `data` holds the exact bytes a wide caller receives. For REG_SZ that is UTF-16 with the low byte
// first, terminator included.
struct Value {
  std::u16string name;
  DWORD type;
  std::vector<BYTE> data;
};

// Paths are compared unit by unit with the output of Normalise, so an entry in lower case or with
// a trailing "\" would never match.
struct KnownKey {
  HKEY root;
  const char16_t* path;  // upper case, "\" separated
};

const KnownKey kCpuKey{HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\SYSTEM\\CENTRALPROCESSOR\\0"};
const KnownKey kCryptoKey{HKEY_LOCAL_MACHINE, u"SOFTWARE\\MICROSOFT\\CRYPTOGRAPHY"};
// Parent keys need no entry, as KeyExists derives them. A new key needs an entry here for opening
// and a branch in ValuesOf for its values.
const KnownKey* const kKnownKeys[] = {&kCpuKey, &kCryptoKey};

// What a handle stands for. The path is normalised and relative to the root; it is empty for the
// root itself.
struct OpenKey {
  HKEY root;
  std::u16string path;
};

// Numbers are handed out upwards and are not reused after a close, so a stale handle is found to
// be unknown instead of reaching another key.
struct Handles {
  std::mutex lock;
  std::map<HKEY, OpenKey> open;
  ULONG_PTR next = 0x1000;
};

Handles& TheHandles() {
  // Never deleted, so registry calls made by static destructors at exit still find a live table.
  static Handles* handles = new Handles;
  return *handles;
}

bool IsPredefined(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
         key == HKEY_USERS;
}

// Returns a copy, so the caller can go on without the lock even if another thread closes the key
// meanwhile. Predefined roots are not in the table and need no lock.
std::optional<OpenKey> Resolve(HKEY key) {
  if (IsPredefined(key)) return OpenKey{key, {}};
  Handles& h = TheHandles();
  std::lock_guard guard(h.lock);
  auto it = h.open.find(key);
  if (it == h.open.end()) return std::nullopt;
  return it->second;
}

// Upper-cased components joined with "\"; empty components dropped.
std::u16string Normalise(std::u16string_view path) {
  // "Software\\Microsoft\" with a doubled and a trailing separator becomes "SOFTWARE\MICROSOFT".
  // Unlike in file paths, "/" is an ordinary character here.
  std::u16string out;
  std::u16string part;
  auto flush = [&] {
    if (part.empty()) return;
    if (!out.empty()) out += u'\\';
    out += part;
    part.clear();
  };
  for (char16_t c : path) {
    if (c == u'\\')
      flush();
    else
      part += platform::UpcaseChar(c);
  }
  flush();
  return out;
}

bool KeyExists(HKEY root, const std::u16string& path) {
  if (path.empty()) return true;
  for (const KnownKey* k : kKnownKeys) {
    if (k->root != root) continue;
    std::u16string_view known(k->path);
    if (known == path) return true;
    // A parent of a known key exists too, but the match must end at a separator: "HARDWARE" is
    // found, while "HARD" is not, because the next character is "W".
    if (known.size() > path.size() && known.compare(0, path.size(), path) == 0 &&
        known[path.size()] == u'\\')
      return true;
  }
  return false;
}

// The terminator counts towards the size: "A" gives the four bytes 41 00 00 00.
Value TextValue(std::u16string name, std::u16string_view text) {
  Value v{std::move(name), REG_SZ, {}};
  for (char16_t c : text) {
    v.data.push_back(static_cast<BYTE>(c & 0xFF));
    v.data.push_back(static_cast<BYTE>(c >> 8));
  }
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

// Low byte first: 3000 is 0x0BB8 and is stored as B8 0B 00 00.
Value DwordValue(std::u16string name, DWORD number) {
  Value v{std::move(name), REG_DWORD, {}};
  for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<BYTE>(number >> (8 * i)));
  return v;
}

// Turns 32 hexadecimal digits into the lower-case 8-4-4-4-12 form, 36 characters long. Any other
// content gives no result, and the value is then absent from its key.
std::optional<std::u16string> MachineGuid() {
  std::string text;
  if (!platform::ReadSystemFile("/etc/machine-id", &text)) return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.size() != 32) return std::nullopt;
  std::string guid;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    if (i == 8 || i == 12 || i == 16 || i == 20) guid += '-';
    guid += c;
  }
  return platform::Utf8ToUtf16(guid);
}

// The values of a key, read from their sources now.
std::vector<Value> ValuesOf(const OpenKey& key) {
  std::vector<Value> values;
  // Parents of the known keys and the bare roots match neither branch, so they can be opened but
  // hold no values.
  if (key.root == kCpuKey.root && key.path == kCpuKey.path) {
    std::string text;
    if (platform::CpuInfoValue("model name", &text) && !text.empty())
      values.push_back(TextValue(u"ProcessorNameString", platform::Utf8ToUtf16(text)));
    if (platform::CpuInfoValue("cpu MHz", &text)) {
      double mhz = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mhz);
      // The upper limit keeps the rounded number within a DWORD, which ends at 4294967295.
      // "2999.998" is reported as 3000.
      if (ec == std::errc() && mhz > 0 && mhz < 4.0e9)
        values.push_back(DwordValue(u"~MHz", static_cast<DWORD>(std::lround(mhz))));
    }
  } else if (key.root == kCryptoKey.root && key.path == kCryptoKey.path) {
    if (auto guid = MachineGuid()) values.push_back(TextValue(u"MachineGuid", *guid));
  }
  return values;
}

// A bad handle and a missing name give different errors. An empty name, which stands for a key's
// default value, finds nothing, since each value built here has a name.
LSTATUS FindValue(HKEY hKey, std::u16string_view name, Value* out) {
  auto key = Resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  for (auto& v : ValuesOf(*key)) {
    if (platform::EqualNoCase(v.name, name)) {
      *out = std::move(v);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

// Supports the usual two calls: with null data it reports the size, with a buffer it copies. Too
// small a buffer is left untouched and the needed size is stored. The type is set in all of these
// cases.
LSTATUS CopyOut(const Value& v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpType) *lpType = v.type;
  if (lpcbData == nullptr) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(v.data.size());
  if (lpData == nullptr) {
    *lpcbData = needed;
    return ERROR_SUCCESS;
  }
  if (*lpcbData < needed) {
    *lpcbData = needed;
    return ERROR_MORE_DATA;
  }
  std::copy(v.data.begin(), v.data.end(), lpData);
  *lpcbData = needed;
  return ERROR_SUCCESS;
}

// The narrow form of a value: text in the ANSI code page.
Value Narrow(Value v) {
  if (v.type != REG_SZ) return v;
  std::u16string text;
  for (size_t i = 0; i + 1 < v.data.size(); i += 2)
    text += static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8));
  // The terminator is taken off before the conversion and put back as a single byte after it, so
  // the narrow text ends in exactly one NUL.
  if (!text.empty() && text.back() == 0) text.pop_back();
  const std::string ansi = platform::WideToAnsi(text);
  v.data.assign(ansi.begin(), ansi.end());
  v.data.push_back(0);
  return v;
}

}  // namespace

// A null or empty subkey opens the same key again under a new handle. Existence is checked before
// access, so asking to write to an unknown key gives ERROR_FILE_NOT_FOUND, not
// ERROR_ACCESS_DENIED.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                      PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  auto parent = Resolve(hKey);
  if (!parent) return ERROR_INVALID_HANDLE;
  std::u16string path = parent->path;
  const std::u16string sub = Normalise(lpSubKey ? std::u16string_view(lpSubKey) : u"");
  // A root has an empty path, so the separator is added only below a deeper key. Otherwise the
  // path would start with "\" and match nothing.
  if (!sub.empty()) path = path.empty() ? sub : path + u"\\" + sub;
  if (!KeyExists(parent->root, path)) return ERROR_FILE_NOT_FOUND;
  constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK |
                                  0x00010000u /*DELETE*/ | 0x00040000u /*WRITE_DAC*/ |
                                  0x00080000u /*WRITE_OWNER*/;
  if (samDesired & kWriteAccess) return ERROR_ACCESS_DENIED;
  Handles& h = TheHandles();
  std::lock_guard guard(h.lock);
  HKEY key = reinterpret_cast<HKEY>(h.next);
  h.next += 4;
  h.open[key] = OpenKey{parent->root, path};
  *phkResult = key;
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult) {
  // `sub` owns the converted text and has to outlive the call below, which receives a pointer into
  // it.
  const std::u16string sub = lpSubKey ? platform::AnsiToWide(lpSubKey) : std::u16string();
  return RegOpenKeyExW(hKey, lpSubKey ? sub.c_str() : nullptr, ulOptions, samDesired, phkResult);
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  Value v;
  const LSTATUS status = FindValue(hKey, lpValueName ? lpValueName : u"", &v);
  if (status != ERROR_SUCCESS) return status;
  return CopyOut(v, lpType, lpData, lpcbData);
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  Value v;
  const LSTATUS status =
      FindValue(hKey, lpValueName ? platform::AnsiToWide(lpValueName) : std::u16string(), &v);
  if (status != ERROR_SUCCESS) return status;
  // Narrowing comes before the copy, so the sizes reported and compared are those of the narrow
  // text.
  return CopyOut(Narrow(std::move(v)), lpType, lpData, lpcbData);
}

// The list is rebuilt on each call, so an index is meaningful only while the sources give the same
// values.
LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  auto key = Resolve(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  std::vector<Value> values = ValuesOf(*key);
  if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = values[dwIndex];
  // The count passed in includes the NUL, the one passed back does not: "~MHz" needs 5 and reports
  // 4. If the data buffer is too small, the name has already been written.
  if (*lpcchValueName < v.name.size() + 1) return ERROR_MORE_DATA;
  std::copy(v.name.begin(), v.name.end(), lpValueName);
  lpValueName[v.name.size()] = 0;
  *lpcchValueName = static_cast<DWORD>(v.name.size());
  return CopyOut(v, lpType, lpData, lpcbData);
}

// Closing a root does nothing and succeeds. Closing another handle twice fails the second time, as
// its entry is gone.
LSTATUS RegCloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  Handles& h = TheHandles();
  std::lock_guard guard(h.lock);
  return h.open.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
