#include "foundation/text_helpers.h"

#include <filesystem>

#include "platform/base/paths.h"

CString FormatInt(LPCWSTR format, int value) {
  CString text;
  text.Format(format ? format : u"", value);
  return text;
}

bool PathExists(const CString& path) {
  if (path.IsEmpty()) return false;
  std::error_code error;
  const auto status = std::filesystem::status(platform::ToLinuxPath(path.View()), error);
  return !error && std::filesystem::exists(status);
}
