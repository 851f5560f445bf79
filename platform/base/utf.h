// UTF-16 <-> UTF-8 for the Linux libraries (file names, pugixml, RapidJSON,
// Pango). Invalid sequences become U+FFFD; these never fail.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Strict decoding: false on any malformed sequence, leaving `out` unspecified.
bool TryUtf8ToUtf16(std::string_view text, std::u16string& out);

}  // namespace platform
