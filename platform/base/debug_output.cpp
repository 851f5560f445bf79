/*
 * Writes UTF-16 debug text to standard error as UTF-8, but only while an environment variable,
 * read afresh on each call, switches it on.
 */
#include "platform/base/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/utf.h"

namespace platform {

bool DebugOutputOnTerminal() {
  const char* value = std::getenv("PLATFORM_DEBUG_OUTPUT");
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace platform

void OutputDebugStringW(LPCWSTR text) {
  if (!text || !platform::DebugOutputOnTerminal()) return;
  const std::string utf8 = platform::Utf16ToUtf8(std::u16string_view(text));
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}
