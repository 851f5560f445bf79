#pragma once

#include <string>
#include <string_view>

namespace platform::testing {

// A parameterised case is named after its row, so that a failing row can be
// found and rerun by name: letters and digits are kept, anything else
// becomes '_' (the only other character a test name may hold).
inline std::string TestNameOf(std::string_view text) {
  std::string name;
  for (char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    name += alnum ? c : '_';
  }
  return name.empty() ? std::string("empty") : name;
}

inline std::string TestNameOf(std::u16string_view text) {
  std::string narrow;
  for (char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '_';
  return TestNameOf(std::string_view(narrow));
}

}  // namespace platform::testing
