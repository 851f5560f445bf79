/*
 * Appends one UTF-8 line per call to a log file named after the local day. The file is opened and
 * closed for each line under one mutex, so lines from several threads of the process do not mix.
 */
#include "modules/quote/quote_log.h"

#include <fstream>
#include <mutex>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/base/utf.h"

namespace quote_module {

namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

CString LogFolder() { return CString(platform::ProgramFolder()) + u"\\Log"; }

CString PathFor(const SYSTEMTIME& now) {
  CString path;
  path.Format(u"%s\\RIDuzaz_%04d%02d%02d.log", LogFolder().GetString(), now.wYear, now.wMonth, now.wDay);
  return path;
}

}  // namespace

CString LogFilePath() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return PathFor(now);
}

void WriteLogLine(const CString& text, char16_t level) {
  SYSTEMTIME now{};
  // One clock reading serves both the line and the file name, so a line written around midnight
  // lands in its own day's file.
  GetLocalTime(&now);
  CString line;
  line.Format(u"%04d/%02d/%02d %02d:%02d:%02d %03d = %c = %s\r\n", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond, now.wMilliseconds, level ? level : u'M', text.GetString());
  const std::string bytes = platform::Utf16ToUtf8(std::u16string_view(line.GetString(), line.GetLength()));
  std::lock_guard lock(LogMutex());
  // Tried for every line; when the folder exists the call just fails, and the result is ignored.
  CreateDirectoryW(LogFolder(), nullptr);
  std::ofstream file(platform::ToLinuxPath(PathFor(now).GetString()), std::ios::binary | std::ios::app);
  file << bytes;
}

}  // namespace quote_module
