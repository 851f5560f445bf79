// A file below the program folder, in the Windows form the file and ini
// functions take ("<program folder>\USER\SET\x.ini").
#pragma once

#include "platform/base/paths.h"
#include "platform/mfc/cstring.h"

namespace net {

inline CString ProgramFile(const char16_t* relative) {
  return CString(platform::ProgramFolder().c_str()) + u"\\" + relative;
}

}  // namespace net
