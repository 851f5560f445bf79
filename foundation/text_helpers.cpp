/*
 * Small helpers that format a number, test a path on disk and check a name character by character.
 */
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
  // Passing an error object selects the overload that reports failures here instead of throwing.
  std::error_code error;
  const auto status = std::filesystem::status(platform::ToLinuxPath(path.View()), error);
  return !error && std::filesystem::exists(status);
}

bool IsPlainName(const CString& text) {
  if (text.IsEmpty()) return false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'_' || c == u'-';
    // One other character rejects the whole text: "a.b" fails at the dot.
    if (!plain) return false;
  }
  return true;
}
