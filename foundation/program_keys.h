// The keys the program decrypts its own files with are not in the code: they
// ship in the program folder's SYS\SET\Keys.ini (hex values):
//
//   [SettingsTable]  Key=<16 bytes>  IV=<16 bytes>   AES-128-CBC, SYS\UPDATE tables
//   [StringCipher]   Key=<32 bytes>                  AES-256, EncryptString
//   [DumpList]       Key=<32 bytes>  IV=<16 bytes>   AES-256-CBC, SYS\DMP\dmp.list
//
// The file is read on first use and again whenever the program folder
// changes. A missing file or a malformed value leaves that key unavailable;
// the callers then fail closed (empty tables, empty texts) with a log line.
// Key bytes are never logged.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace foundation {

using TableKey = std::array<std::uint8_t, 16>;
using StringCipherKey = std::array<std::uint8_t, 32>;

// "<program folder>\SYS\SET\Keys.ini"
std::u16string ProgramKeysPath();

bool GetSettingsTableKey(TableKey& key, TableKey& iv);
bool GetStringCipherKey(StringCipherKey& key);
bool GetDumpListKey(StringCipherKey& key, TableKey& iv);

// Forgets what was read, so the next request reads the file again.
void ReloadProgramKeys();

}  // namespace foundation
