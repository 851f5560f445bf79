/*
 * Strips the seven-character scheme and puts the program folder before paths without a colon;
 * other addresses leave `path` untouched.
 */
#include "dui/advanced/file_url.h"

#include "dui/core/dui_system.h"

bool LocalFileOfUrl(const CString& url, CString& path) {
  constexpr const char16_t* kFileScheme = u"file://";
  constexpr int kFileSchemeLength = 7;
  if (url.Left(kFileSchemeLength) != kFileScheme) return false;
  path = url.Mid(kFileSchemeLength);
  if (path.Find(u':') < 0) path = DuiSystem::GetExePath() + path;
  return true;
}
