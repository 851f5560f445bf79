/*
 * Answers version queries from a module's RT_VERSION resource, read as text lines of the form
 * name=value. ReadVersionText copies the text, Parse splits it and Serialise packs the result into
 * one block, which VerQueryValueW later searches without going back to the file. The size call and
 * the data call each run that whole chain, so a caller asks for the size, allocates, fetches the
 * block and then queries it. Results point into the caller's block and last only as long as it
 * does.
 */
#include "platform/base/version_info.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/resource.h"
#include "platform/base/utf.h"
#include "platform/base/wstring.h"

namespace {

// The block: a fixed header, then the strings of each entry (name, zero,
// value, zero) as UTF-16.
constexpr char kMagic[4] = {'V', 'E', 'R', '1'};
// Sixteen bytes, copied as they are to the front of the block. `language` and `codePage` must stay
// adjacent and in this order, because the Translation query returns both as one 4-byte value.
struct BlockHeader {
  char magic[4];
  WORD language;
  WORD codePage;
  DWORD entries;
  // Bytes of the whole block, header included; the search uses it to find the end of the strings.
  DWORD size;
};

// Ignores ASCII case and treats both slashes as the same; characters from 128 up must match
// exactly. EqualNoCase reuses it for names, so the slash rule holds there too.
bool SamePath(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x == u'/') x = u'\\';
    if (y == u'/') y = u'\\';
    if (x < 128 && y < 128 && std::tolower(x) == std::tolower(y)) continue;
    if (x != y) return false;
  }
  return true;
}

// The version text of a file, or false with the last error set.
bool ReadVersionText(LPCWSTR fileName, std::string& text) {
  if (!fileName || !fileName[0]) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  WCHAR self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  // Stays null for the running program itself, which is then searched without being loaded a
  // second time.
  HMODULE module = nullptr;
  bool loaded = false;
  if (!SamePath(self, fileName)) {
    module = ::GetModuleHandleW(fileName);
    if (!module) {
      module = ::LoadLibraryW(fileName);
      if (!module) return false;
      // Only a module loaded here is freed below; one that was already in the process is left
      // alone.
      loaded = true;
    }
  }
  bool found = false;
  if (HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION)) {
    if (HGLOBAL data = ::LoadResource(module, resource)) {
      const char* bytes = static_cast<const char*>(::LockResource(data));
      // Copied by size, before FreeLibrary can take the resource's memory away.
      text.assign(bytes, ::SizeofResource(module, resource));
      found = true;
    }
  }
  if (loaded) ::FreeLibrary(module);
  // Set after FreeLibrary, so that call cannot replace the error the caller sees.
  if (!found) ::SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return found;
}

// Parsed lines, names and values as UTF-16.
struct VersionStrings {
  WORD language = 0x0404;
  WORD codePage = 0x04b0;
  std::vector<std::pair<std::u16string, std::u16string>> entries;
};

VersionStrings Parse(const std::string& text) {
  VersionStrings parsed;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    // Lines without a name or without an equals sign are skipped. The first equals sign splits, so
    // "A=b=c" gives the name "A" and the value "b=c".
    if (eq == std::string::npos || eq == 0) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (name == "Translation") {
      unsigned language = 0, codePage = 0;
      // Two hexadecimal numbers are needed; otherwise the defaults stay. Either way the line does
      // not become a string entry.
      if (std::sscanf(value.c_str(), "%x %x", &language, &codePage) == 2) {
        parsed.language = static_cast<WORD>(language);
        parsed.codePage = static_cast<WORD>(codePage);
      }
      continue;
    }
    parsed.entries.emplace_back(platform::Utf8ToUtf16(name), platform::Utf8ToUtf16(value));
  }
  return parsed;
}

std::vector<char> Serialise(const VersionStrings& parsed) {
  std::u16string strings;
  for (const auto& [name, value] : parsed.entries) {
    strings += name;
    strings += u'\0';
    strings += value;
    strings += u'\0';
  }
  BlockHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.language = parsed.language;
  header.codePage = parsed.codePage;
  header.entries = static_cast<DWORD>(parsed.entries.size());
  // One entry "A" with the value "xy" takes 1+1+2+1 = 5 units, or 10 bytes, so the size is 26.
  header.size = static_cast<DWORD>(sizeof header + strings.size() * sizeof(char16_t));
  std::vector<char> block(header.size);
  std::memcpy(block.data(), &header, sizeof header);
  std::memcpy(block.data() + sizeof header, strings.data(), strings.size() * sizeof(char16_t));
  return block;
}

bool EqualNoCase(const char16_t* a, const std::u16string& b) {
  return SamePath(std::u16string(a), b);
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR lpFileName, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::string text;
  if (!ReadVersionText(lpFileName, text)) return 0;
  // Builds the block just to measure it, which keeps the size equal to what GetFileVersionInfoW
  // will copy.
  return static_cast<DWORD>(Serialise(Parse(text)).size());
}

BOOL GetFileVersionInfoW(LPCWSTR lpFileName, DWORD, DWORD dwLen, LPVOID lpData) {
  std::string text;
  if (!lpData || !ReadVersionText(lpFileName, text)) return FALSE;
  const std::vector<char> block = Serialise(Parse(text));
  if (dwLen < block.size()) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
  BlockHeader header{};
  // Copied out, so reading the fields does not depend on how the caller aligned the block.
  std::memcpy(&header, pBlock, sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) return FALSE;
  auto* base = static_cast<const char*>(pBlock);
  const std::u16string query(lpSubBlock);
  if (EqualNoCase(u"\\VarFileInfo\\Translation", query)) {
    *lplpBuffer = const_cast<char*>(base + offsetof(BlockHeader, language));
    if (puLen) *puLen = 4;
    return TRUE;
  }
  const std::u16string prefix = u"\\StringFileInfo\\";
  // The prefix has 16 characters, followed by 8 table digits, a backslash and at least one
  // character of the name, hence more than 25 in all.
  if (query.size() <= prefix.size() + 9 || !EqualNoCase(prefix.c_str(), query.substr(0, prefix.size())))
    return FALSE;
  char tableText[16];
  // Four digits each with leading zeros: the defaults give "040404b0", the only table this block
  // answers for.
  std::snprintf(tableText, sizeof tableText, "%04x%04x", header.language, header.codePage);
  const std::u16string table = platform::Utf8ToUtf16(tableText);
  if (!EqualNoCase(table.c_str(), query.substr(prefix.size(), 8)) || query[prefix.size() + 8] != u'\\') return FALSE;
  const std::u16string name = query.substr(prefix.size() + 9);
  auto* strings = reinterpret_cast<const char16_t*>(base + sizeof header);
  const char16_t* end = reinterpret_cast<const char16_t*>(base + header.size);
  for (DWORD i = 0; i < header.entries && strings < end; ++i) {
    const char16_t* entryName = strings;
    const char16_t* value = entryName + std::char_traits<char16_t>::length(entryName) + 1;
    const std::size_t valueLength = std::char_traits<char16_t>::length(value);
    // The first match wins when a name occurs twice.
    if (EqualNoCase(entryName, name)) {
      *lplpBuffer = const_cast<char16_t*>(value);
      // Counted in characters with the closing zero, so "1.0" gives 4, whereas Translation above
      // reports bytes.
      if (puLen) *puLen = static_cast<UINT>(valueLength + 1);
      return TRUE;
    }
    strings = value + valueLength + 1;
  }
  return FALSE;
}
