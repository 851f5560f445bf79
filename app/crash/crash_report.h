// One crash report: the reason read from the dump, the dump's digest, the
// exception report posted to "<server>/exception" and the dump uploaded to
// "<server>/upload". Traces go to standard output, as the report's
// operators expect; nothing else reads them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

// The twelve texts of an upload (UTF-8), in the order of the record.
struct CrashUploadRecord {
  std::string md5;             // "MD5" and "pm"
  std::string dumpPath;        // the file part "uploadfile" (Linux path)
  std::string id = "VRK";      // "id"
  std::string hid;             // "im"
  std::string report;          // "LoginID: %s\n\n%s", sent as "st"
  std::string os;              // "os"
  std::string processor;       // not sent
  std::string memory;          // not sent
  std::string screen;          // not sent
  std::string programVersion;  // "pn"
  std::string quoteVersion;    // "vc"
  std::string tradingVersion;  // "vn"
  std::string loginId;         // listed as "loginid" (inside `report` on the wire)
};

// The module whose message texts explain exception codes (the framework
// configuration's "ntdll" entry); empty: the system texts alone.
void SetCrashMessageModulePath(const CString& path);

// Reads the exception stream of an open dump file: "ErrorCode: 0x%x",
// followed by "\n" and the system's text for the code when there is one.
// FALSE when the file cannot be mapped or holds no exception stream.
BOOL ReadCrashReason(HANDLE dumpFile, CString& reason);
// Opens the dump and reads its reason.
BOOL ReadCrashReasonOfFile(const CString& dumpPath, CString& reason);

// MD5 of the bytes as 32 lower-case hexadecimal digits.
void GetBufferMD5(const void* data, std::size_t length, CString& text);

// "LoginID: %s\n\n%s".
CString CrashReportText(const CString& loginId, const CString& reason);

// Everything the crash report sends is personal: the login and hardware
// ids and the crash text of the exception report, what the user typed into
// the feedback, the process's memory in the dump. It travels only over
// https, whatever address the platform record names. True for an https
// `address`; otherwise false, with a log line that names the refused
// `exchange` ("exception", "upload", "feedback").
bool CrashReportAddressIsSecure(const CString& address, const char* exchange);

// Posts the exception report form
// "id=%s&pl=PC&pn=%s&vc=%s&vn=%s&pm=%s&os=%s&st=%s&im=%s&dev=PC" (every
// value URL-encoded) and gives the form back in `formBody`; the answer is
// only traced. A report server that is not https gets nothing (the form is
// still given back).
void SendCrashException(const CrashUploadRecord& record, CString& formBody);

// Uploads the dump: 0 when the server accepted it (a JSON object whose
// "code" is the text "0000"), else 1. A report server that is not https is
// refused without a connection (1).
int UploadDump(const CrashUploadRecord& record);

// Application-form encoding of a value: UTF-8 bytes, unreserved
// characters kept, everything else "%XX".
std::string FormEncode(const std::string& utf8);
