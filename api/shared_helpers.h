// Small helpers that several files of this library share. Not part of the
// library's interface: only its own .cpp files include this.
#pragma once

#include <string>
#include <string_view>

#include "foundation/app_log.h"
#include "platform/base/paths.h"
#include "platform/mfc/cstring.h"

namespace api {

// An error line ("E") in the process log; nothing before the log starts.
inline void LogError(const CString& text) {
  if (Log_isInitialised()) Log_writeChar(text.GetString(), u'E');
}

// The Linux path the file functions would open for a Windows-form path.
inline std::string LinuxPath(const CString& path) {
  return platform::ToLinuxPath(std::u16string_view(path.GetString(), path.GetLength()));
}

}  // namespace api
