// The stand-in quote module's own log (TQDlg_WriteLog): one daily file
// "Log\RIDuzaz_YYYYMMDD.log" below the program folder, one line per call in
// the application log's form "YYYY/MM/DD hh:mm:ss mmm = L = text", UTF-8.
// Any thread: lines are appended whole under one lock.
#pragma once

#include "platform/mfc/cstring.h"

namespace quote_module {

void WriteLogLine(const CString& text, char16_t level);
// The file today's lines go to (Windows form).
CString LogFilePath();

}  // namespace quote_module
