/*
 * Spells pointers and texts, with null as a bare word, so a null text differs from the quoted text
 * "null".
 */
#include "modules/common/call_text.h"

#include <cstdio>

#include "platform/base/utf.h"

namespace module_calls {

std::string PointerText(const void* pointer) {
  if (!pointer) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

std::string QuotedText(const char16_t* text) {
  if (!text) return "null";
  return "\"" + platform::Utf16ToUtf8(text) + "\"";
}

}  // namespace module_calls
