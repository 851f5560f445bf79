#include "platform/base/debug_output.h"

#include <cstdio>
#include <string>

#include "platform/base/utf.h"

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  const std::string utf8 = platform::Utf16ToUtf8(std::u16string_view(text));
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}
