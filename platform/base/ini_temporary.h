// The temporary files of settings writes: each write puts the whole new
// file beside the old one as "<file name>.tmp-" and eight lower-case hex
// digits, then renames it over the old one. A write killed before the
// rename leaves its temporary file behind.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

inline constexpr std::string_view kIniTemporaryMark = ".tmp-";
inline constexpr std::size_t kIniTemporaryDigits = 8;

// Whether `fileName` (no folder) is such a temporary file's name.
bool IsIniTemporaryName(std::string_view fileName);

}  // namespace platform
