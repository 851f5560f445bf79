#include "foundation/text_helpers.h"

#include <boost/filesystem/operations.hpp>

#include "platform/base/paths.h"

CString FormatInt(LPCWSTR format, int value) {
  CString text;
  text.Format(format ? format : u"", value);
  return text;
}

bool PathExists(const CString& path) {
  if (path.IsEmpty()) return false;
  boost::system::error_code error;
  const auto status = boost::filesystem::status(platform::ToLinuxPath(path.View()), error);
  if (error) return false;
  return status.type() != boost::filesystem::file_not_found &&
         status.type() != boost::filesystem::status_error;
}
