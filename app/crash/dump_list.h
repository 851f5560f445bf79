// The crash dump list "SYS\DMP\dmp.list": one JSON member per dump, keyed
// by the dump file name, whose value is an array holding one object:
//   {"state":false,"date":"YYYYMMDD","code":"<md5>","loginid":"...",
//    "os":"...","mac":"...","tq":"...","quote":"...","koplex":"..."}
// ("state" true once uploaded). On disk: the compact JSON text, one zero
// byte, zero bytes up to a multiple of 16, all encrypted with AES-256-CBC
// under the [DumpList] key and IV of Keys.ini.
//
// The document is program-wide. Its changes (add, mark sent, remove) are
// also kept as a list of steps; SaveDumpList takes the dump folder's lock
// file ("dmp.list.lock", flock), reads the file again, replays the steps
// on what it found and replaces the file whole, owner-only. So the sender
// thread and a crash-report process that save at the same time each keep
// the other's entries. Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"

struct CrashUploadRecord;

// Zero-pads `length` bytes to whole blocks (none added when the length is
// already a multiple of 16) and encrypts them; returns the padded length,
// 0 (and `out` empty) when the key is missing.
std::size_t EncryptDumpList(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out);
// 0 when the length is not a multiple of 16 (or the key is missing), else
// decrypts into `out` and returns 1.
int DecryptDumpList(const std::uint8_t* data, std::vector<std::uint8_t>& out, std::size_t length);

// Replaces the document with the file's contents; a missing, empty, badly
// sized, undecryptable or unparsable file gives an empty list (with a log
// line for the last three). Forgets unsaved steps.
void LoadDumpList();
// Forgets the document and its unsaved steps.
void ClearDumpList();
// Writes as described above; true when the file was replaced.
bool SaveDumpList();

void AddDumpRecord(const CString& date, const CrashUploadRecord& record, const CString& dumpName);
void MarkDumpSent(const CString& dumpName);
// Removes the member, then deletes the file from the dump folder (a name
// with a folder part deletes nothing).
void DeleteDump(const CString& dumpName);
void RemoveDumpRecord(const CString& dumpName);

// A copy of one member as the sender reads it.
struct DumpListEntry {
  CString name;
  bool isArray = false;  // the value is an array with an object first
  bool hasState = false;
  bool hasDate = false;
  bool state = false;
  bool complete = false;  // code, loginid, os, mac, tq, quote, koplex all present
  std::string date, code, loginid, os, mac, tq, quote, koplex;  // UTF-8
};
std::vector<DumpListEntry> DumpListEntries();
