/*
 * Tags update messages and passes them to the application log.
 */
#include "api/patch_log.h"

#include "foundation/app_log.h"

void WritePatchLog(const CString& text, WCHAR letter) {
  if (!Log_isInitialised()) return;
  const CString line = CString(u"[Patch]") + text;
  Log_writeChar(line.GetString(), letter);
}
