// Text helpers the crash files share: UTF-8 texts of the dump, the list and
// the report into CString, and the "[Crash]" lines of the process log.
#pragma once

#include <string>

#include "foundation/app_log.h"
#include "platform/base/utf.h"
#include "platform/mfc/cstring.h"

// UTF-8 to CString; invalid sequences become U+FFFD and the text ends at
// its first zero character.
inline CString CrashWide(const std::string& utf8) {
  return CString(platform::Utf8ToUtf16(utf8).c_str());
}

// One "[Crash]" line of the process log with the level letter (u'E',
// u'W'); nothing before the log starts.
inline void LogCrashLine(const CString& text, WCHAR level) {
  if (Log_isInitialised()) Log_writeChar((CString(u"[Crash]") + text).GetString(), level);
}
