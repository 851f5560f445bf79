/*
 * Reads the hex keys from the key file into one process-wide cache and hands out copies. Each
 * getter locks the cache, lets it load if needed, and answers false without touching its outputs
 * when a value it needs is absent. The cache remembers the path it was filled from, so a changed
 * program folder triggers a new read.
 */
#include "foundation/program_keys.h"

#include <mutex>
#include <optional>
#include <string_view>

#include "platform/base/ini.h"
#include "platform/base/paths.h"

namespace foundation {
namespace {

struct Cache {
  std::mutex mutex;
  bool loaded = false;
  std::u16string path;
  std::optional<TableKey> tableKey;
  std::optional<TableKey> tableIv;
  std::optional<StringCipherKey> stringKey;
  std::optional<StringCipherKey> dumpListKey;
  std::optional<TableKey> dumpListIv;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Yields N bytes only from exactly 2 * N hex digits; a missing entry, a wrong length or one bad
// character gives nothing. The longest key here, 32 bytes, needs 64 characters, well within the
// buffer.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ReadHex(const std::u16string& path, const char16_t* section,
                                                   const char16_t* name) {
  char16_t buffer[256] = {};
  const DWORD length =
      GetPrivateProfileStringW(section, name, u"", buffer, 256, path.c_str());
  const std::u16string_view text(buffer, length);
  if (text.size() != 2 * N) return std::nullopt;
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const int hi = HexDigit(text[2 * i]);
    const int lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The high digit comes first: "3f" gives 3 * 16 + 15 = 63.
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

// Called with the cache locked.
void LoadIfNeeded(Cache& cache) {
  const std::u16string path = ProgramKeysPath();
  if (cache.loaded && cache.path == path) return;
  cache.path = path;
  // Set whatever the reads below yield, so a missing file is not tried again on every request,
  // only after a reload or a path change.
  cache.loaded = true;
  cache.tableKey = ReadHex<16>(path, u"SettingsTable", u"Key");
  cache.tableIv = ReadHex<16>(path, u"SettingsTable", u"IV");
  cache.stringKey = ReadHex<32>(path, u"StringCipher", u"Key");
  cache.dumpListKey = ReadHex<32>(path, u"DumpList", u"Key");
  cache.dumpListIv = ReadHex<16>(path, u"DumpList", u"IV");
}

}  // namespace

std::u16string ProgramKeysPath() { return platform::ProgramFolder() + u"\\SYS\\SET\\Keys.ini"; }

bool GetSettingsTableKey(TableKey& key, TableKey& iv) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  LoadIfNeeded(cache);
  // Key and IV count as a pair: with one of them missing, neither is handed out.
  if (!cache.tableKey || !cache.tableIv) return false;
  key = *cache.tableKey;
  iv = *cache.tableIv;
  return true;
}

bool GetStringCipherKey(StringCipherKey& key) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  LoadIfNeeded(cache);
  if (!cache.stringKey) return false;
  key = *cache.stringKey;
  return true;
}

bool GetDumpListKey(StringCipherKey& key, TableKey& iv) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  LoadIfNeeded(cache);
  if (!cache.dumpListKey || !cache.dumpListIv) return false;
  key = *cache.dumpListKey;
  iv = *cache.dumpListIv;
  return true;
}

void ReloadProgramKeys() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.loaded = false;
}

}  // namespace foundation
