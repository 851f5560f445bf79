// The arguments of a module call as one line of text, for the call notes:
// numbers in decimal, pointers in hexadecimal ("0x..." or "null"), texts in
// UTF-8 within double quotes, joined by ", ".
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

namespace module_calls {

std::string PointerText(const void* pointer);
std::string QuotedText(const char16_t* text);

inline std::string ArgText(const CString& text) { return QuotedText(text.GetString()); }
inline std::string ArgText(const char16_t* text) { return QuotedText(text); }
inline std::string ArgText(const std::string& text) { return "\"" + text + "\""; }
inline std::string ArgText(bool value) { return value ? "true" : "false"; }
inline std::string ArgText(char16_t value) { return std::to_string(static_cast<unsigned>(value)); }
template <typename T>
std::string ArgText(T value) {
  if constexpr (std::is_pointer_v<T>)
    return PointerText(reinterpret_cast<const void*>(value));
  else
    return std::to_string(value);
}

inline std::string CallText() { return std::string(); }
template <typename First, typename... Rest>
std::string CallText(const First& first, const Rest&... rest) {
  std::string text = ArgText(first);
  ((text += ", ", text += ArgText(rest)), ...);
  return text;
}

}  // namespace module_calls
