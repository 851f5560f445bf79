/*
 * Keeps one process-wide table of embedded byte blocks and answers the Windows resource calls from
 * it. Registration turns manifest words into keys and appends an entry; a find call builds keys
 * from its arguments by slightly different rules, scans the table and returns the entry's serial
 * as the handle. Loading and sizing look that serial up again. Table access holds the mutex, and
 * the bytes are neither copied nor freed here.
 */
#include "platform/base/resource.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"

namespace {

// An integer id, or a string kept upper-cased for case-insensitive lookup.
struct Key {
  // The field not in use keeps its default, so comparing all three is exact: id 10 and the text
  // "10" are different keys.
  bool isId = false;
  WORD id = 0;
  std::u16string text;
  bool operator==(const Key& o) const { return isId == o.isId && id == o.id && text == o.text; }
};

struct Entry {
  HMODULE module;
  Key type;
  Key name;
  const void* data;
  std::size_t size;
  ULONG_PTR serial = 0;  // the HRSRC; never reused, so a stale one finds nothing
};

struct ResourceTable {
  std::mutex lock;
  std::vector<std::unique_ptr<Entry>> entries;
  // Starts above the 16-bit range, so no handle can be taken for null or an integer id.
  ULONG_PTR nextSerial = 0x10000;
};

ResourceTable& Resources() {
  // Never destroyed: modules unregister from their own static destructors.
  static ResourceTable* table = new ResourceTable;
  return *table;
}

// Accepts one to five digits worth 1 to 65535: "00010" gives 10, while "0", "65536" and "12a" give
// nothing. The length limit also rules out overflow.
std::optional<WORD> ParseId(std::u16string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - u'0');
  }
  if (value == 0 || value > 0xFFFF) return std::nullopt;
  return static_cast<WORD>(value);
}

std::u16string Upper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = platform::UpcaseChar(c);
  return out;
}

// A string key from the program: "#123" means the id 123.
Key KeyFromText(std::u16string_view text) {
  // If no valid id follows the '#', the whole text stays a string key, as with "#70000".
  if (!text.empty() && text[0] == u'#')
    if (auto id = ParseId(text.substr(1))) return Key{true, *id, {}};
  return Key{false, 0, Upper(text)};
}

std::optional<Key> KeyFromArgument(LPCWSTR value) {
  if (value == nullptr) return std::nullopt;
  // An integer id is a pointer value below 0x10000 and must be caught before anything reads it as
  // text.
  if (IS_INTRESOURCE(value))
    return Key{true, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(value)), {}};
  return KeyFromText(value);
}

// A manifest token: a number is an id; for types, the .rc keywords too.
Key KeyFromManifest(std::u16string_view text, bool isType) {
  // Bare digits are an id only in the manifest: "101" here is found through MAKEINTRESOURCEW(101)
  // or "#101", not through the text "101".
  if (auto id = ParseId(text)) return Key{true, *id, {}};
  if (isType) {
    static const struct {
      const char16_t* word;
      WORD id;
    } kTypes[] = {{u"RCDATA", 10}, {u"CURSOR", 1}, {u"ICON", 3}, {u"BITMAP", 2}, {u"HTML", 23}, {u"MANIFEST", 24}};
    for (const auto& t : kTypes)
      if (platform::EqualNoCase(text, t.word)) return Key{true, t.id, {}};
  }
  return KeyFromText(text);
}

// Registration and lookup both pass through here, so null and the executable's own handle reach
// the same entries.
HMODULE Normalise(HMODULE module) { return module ? module : GetModuleHandleW(nullptr); }

// Caller holds the table lock.
Entry* LiveEntry(ResourceTable& table, const void* handle) {
  // The handle is compared, not dereferenced. The result is valid only under the lock, since
  // another thread may erase the entry.
  for (const auto& e : table.entries)
    if (reinterpret_cast<const void*>(e->serial) == handle) return e.get();
  return nullptr;
}

}  // namespace

namespace platform {

void RegisterEmbeddedResource(HMODULE module, std::u16string_view type, std::u16string_view name,
                              const void* data, std::size_t size) {
  if (data == nullptr || type.empty() || name.empty()) return;
  auto entry = std::make_unique<Entry>(Entry{Normalise(module), KeyFromManifest(type, true),
                                             KeyFromManifest(name, false), data, size});
  ResourceTable& table = Resources();
  std::lock_guard guard(table.lock);
  // A later registration of the same type and name in a module wins.
  std::erase_if(table.entries, [&](const std::unique_ptr<Entry>& e) {
    return e->module == entry->module && e->type == entry->type && e->name == entry->name;
  });
  entry->serial = table.nextSerial;
  table.nextSerial += 16;
  table.entries.push_back(std::move(entry));
}

void UnregisterEmbeddedResource(const void* data) {
  ResourceTable& table = Resources();
  std::lock_guard guard(table.lock);
  std::erase_if(table.entries, [&](const std::unique_ptr<Entry>& e) { return e->data == data; });
}

}  // namespace platform

HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD /*wLanguage*/) {
  const HMODULE module = Normalise(hModule);
  const auto type = KeyFromArgument(lpType);
  const auto name = KeyFromArgument(lpName);
  ResourceTable& table = Resources();
  std::lock_guard guard(table.lock);
  bool anyInModule = false;
  bool typeFound = false;
  for (const auto& e : table.entries) {
    if (e->module != module) continue;
    anyInModule = true;
    // A null type or name matches nothing, and the flags still choose the error.
    if (!type || !(e->type == *type)) continue;
    typeFound = true;
    if (name && e->name == *name) return reinterpret_cast<HRSRC>(e->serial);
  }
  SetLastError(!anyInModule ? ERROR_RESOURCE_DATA_NOT_FOUND
               : !typeFound ? ERROR_RESOURCE_TYPE_NOT_FOUND
                            : ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return FindResourceExW(hModule, lpType, lpName, 0);
}

HGLOBAL LoadResource(HMODULE /*hModule*/, HRSRC hResInfo) {
  ResourceTable& table = Resources();
  std::lock_guard guard(table.lock);
  Entry* e = LiveEntry(table, hResInfo);
  if (e == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The handle is the data pointer itself, which is why LockResource needs no table.
  return const_cast<void*>(e->data);
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }

DWORD SizeofResource(HMODULE /*hModule*/, HRSRC hResInfo) {
  ResourceTable& table = Resources();
  std::lock_guard guard(table.lock);
  Entry* e = LiveEntry(table, hResInfo);
  if (e == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  // Clamped, because a plain cast would keep just the low 32 bits of a larger size.
  return static_cast<DWORD>(std::min<std::size_t>(e->size, 0xFFFFFFFFu));
}

BOOL FreeResource(HGLOBAL /*hResData*/) { return FALSE; }
