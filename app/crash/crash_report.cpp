/*
 * Reads the crash reason out of a dump and sends the report to the crash server in two independent
 * requests: a form post with the texts, and an upload of the dump file itself. Both take the
 * server from GetCrashPaths and refuse an address that is not https. What is sent and answered
 * passes through Trace into the log. The only state kept here is the path of the module that
 * supplies message texts.
 */
#include "app/crash/crash_report.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include <rapidjson/document.h>

#include "app/crash/crash_paths.h"
#include "app/crash/crash_text.h"
#include "foundation/app_log.h"
#include "foundation/json_text.h"
#include "foundation/md5.h"
#include "foundation/text_convert.h"
#include "net/my_curl.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/debug_output.h"
#include "platform/crash/format_message.h"
#include "platform/crash/minidump.h"
#include "platform/user/file_mapping.h"

namespace {

std::mutex g_moduleMutex;
CString g_messageModulePath;

// The report's exchange goes to the log; the terminal shows it only when the
// debug switch asks for it.
void Trace(const char* format, const std::string& text) {
  if (platform::DebugOutputOnTerminal()) {
    std::printf(format, text.c_str());
    std::fflush(stdout);
  }
  if (!Log_isInitialised()) return;
  CString line;
  line.Format(CrashWide(format).GetString(), CrashWide(text).GetString());
  // Removes the line breaks meant for the terminal; a text that is blank after that is not logged.
  line.Trim();
  if (!line.IsEmpty()) Log_writeChar((CString(u"[Crash]") + line).GetString(), u'W');
}

CString SystemText(DWORD code) {
  CString path;
  {
    // The path is copied under the lock so that loading the module happens outside it.
    std::lock_guard lock(g_moduleMutex);
    path = g_messageModulePath;
  }
  HMODULE module = path.IsEmpty() ? nullptr : LoadLibraryW(path.GetString());
  WCHAR buffer[1024] = {};
  // Without a module, or when it cannot be loaded, the lookup still runs with a null handle.
  // Inserts are ignored because no arguments are passed, so a placeholder such as %1 stays in the
  // text as it is.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      module, code, 1033, buffer, 1024, nullptr);
  if (module) FreeLibrary(module);
  return length ? CString(buffer) : CString();
}

}  // namespace

void SetCrashMessageModulePath(const CString& path) {
  std::lock_guard lock(g_moduleMutex);
  g_messageModulePath = path;
}

// Leaves the file handle open for the caller to close. The reason is changed only when TRUE is
// returned.
BOOL ReadCrashReason(HANDLE dumpFile, CString& reason) {
  HANDLE mapping = CreateFileMappingW(dumpFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return FALSE;
  // Offset 0 and length 0 map the whole file.
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  BOOL found = FALSE;
  if (view) {
    void* stream = nullptr;
    ULONG size = 0;
    // The size check comes before the copy, so a stream shorter than the structure is refused and
    // not read past its end.
    if (MiniDumpReadDumpStream(view, ExceptionStream, nullptr, &stream, &size) &&
        size >= sizeof(MINIDUMP_EXCEPTION_STREAM)) {
      // The stream sits wherever the file's directory says, aligned or not.
      MINIDUMP_EXCEPTION_STREAM exception;
      std::memcpy(&exception, stream, sizeof exception);
      const DWORD code = exception.ExceptionRecord.ExceptionCode;
      // Code 0xC0000005 becomes "ErrorCode: 0xc0000005". The system's text follows on a new line
      // when there is one; without it the code alone still counts as found.
      reason.Format(u"ErrorCode: 0x%x", code);
      const CString text = SystemText(code);
      if (!text.IsEmpty()) reason += CString(u"\n") + text;
      found = TRUE;
    }
    // Only after the copy, because the stream pointer leads into this view.
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return found;
}

BOOL ReadCrashReasonOfFile(const CString& dumpPath, CString& reason) {
  HANDLE file = CreateFileW(dumpPath.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const BOOL found = ReadCrashReason(file, reason);
  CloseHandle(file);
  return found;
}

void GetBufferMD5(const void* data, std::size_t length, CString& text) {
  Md5Context context;
  Md5Update(context, data, length);
  Md5Final(context);
  text = CrashWide(Md5ToHex(context));
}

CString CrashReportText(const CString& loginId, const CString& reason) {
  CString text;
  text.Format(u"LoginID: %s\n\n%s", loginId.GetString(), reason.GetString());
  return text;
}

// Works byte by byte on the UTF-8 text: letters, digits and - _ . ~ stay, the rest becomes % and
// two hex digits. A slash (0x2F) gives %2F, and é, two bytes, gives %C3%A9. The unsigned char
// matters, since a negative value would break the index into kHex.
std::string FormEncode(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

bool CrashReportAddressIsSecure(const CString& address, const char* exchange) {
  if (IsHttpsUrl(address)) return true;
  Trace("crash report %s error: the report address is not https; refused\n", std::string(exchange));
  return false;
}

// Returns no result; a failure shows only in the trace. The form is handed back through formBody
// even when the address is refused, because it is filled before that check.
void SendCrashException(const CrashUploadRecord& record, CString& formBody) {
  const std::string form = "id=" + FormEncode(record.id) + "&pl=PC&pn=" + FormEncode(record.programVersion) +
                           "&vc=" + FormEncode(record.quoteVersion) + "&vn=" + FormEncode(record.tradingVersion) +
                           "&pm=" + FormEncode(record.md5) + "&os=" + FormEncode(record.os) +
                           "&st=" + FormEncode(record.report) + "&im=" + FormEncode(record.hid) + "&dev=PC";
  formBody = CrashWide(form);
  const CString address = GetCrashPaths().reportServer + u"/exception";
  if (!CrashReportAddressIsSecure(address, "exception")) return;
  Trace("crash report post exception: %s\n", form);
  std::string body;
  CString error;
  CMyCurl::PostForm(CStringToUtf8(address), formBody, body, error);
  Trace("\ncrash report exception response: %s\n", body);
}

// Returns 0 when the server accepted the dump and 1 for every failure: a refused address, a failed
// transfer or an answer that does not confirm.
int UploadDump(const CrashUploadRecord& record) {
  const CString address = GetCrashPaths().reportServer + u"/upload";
  if (!CrashReportAddressIsSecure(address, "upload")) return 1;
  const std::string url = CStringToUtf8(address);
  CMyCurl::UploadTexts texts;
  texts.os = CrashWide(record.os);
  texts.unsent1 = CrashWide(record.processor);
  texts.unsent2 = CrashWide(record.memory);
  texts.unsent3 = CrashWide(record.screen);
  texts.pn = CrashWide(record.programVersion);
  texts.vc = CrashWide(record.quoteVersion);
  texts.vn = CrashWide(record.tradingVersion);
  std::string body;
  CString error;
  if (CMyCurl::UploadFile(url, CrashWide(record.md5), record.dumpPath, CrashWide(record.id), CrashWide(record.hid),
                          CrashWide(record.report), texts, body, error) != CMyCurl::kOk) {
    Trace("crash report upload error: %s\n", CStringToUtf8(error));
    return 1;
  }
  Trace("crash report upload Ack: %s\n", body);
  rapidjson::Document reply;
  ParseJsonText(reply, body);
  if (reply.HasParseError()) {
    Trace("%s", std::string("document.Parse() failed!!!\n"));
    return 1;
  }
  // FindMember may be called only on an object, so an answer that is an array or a bare value
  // stops here.
  if (!reply.IsObject()) return 1;
  const auto code = reply.FindMember("code");
  if (code == reply.MemberEnd() || !code->value.IsString()) return 1;
  // The code must be text: "0000" is success, while a numeric 0 was already turned down above.
  // Using the stored length makes the comparison cover the whole string, also past a zero byte
  // inside it.
  return std::string(code->value.GetString(), code->value.GetStringLength()) == "0000" ? 0 : 1;
}
