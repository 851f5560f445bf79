// printf-style formatting with the Windows CRT's rules, for wide (UTF-16)
// and narrow formats. C varargs cannot carry class types, so callers turn
// each argument into a FormatArg; the variadic helpers below do that.
//
// Forwarding your own variadic arguments (a logger, for example):
//
//   template <typename... Args>
//   void Log(LPCWSTR fmt, const Args&... args) {
//     const auto packed = platform::MakeFormatArgs(args...);
//     Write(platform::FormatWide(fmt, packed));
//   }
//
// Rules (wide format; the narrow twin swaps the meaning of s/S and c/C):
//  * %s and %ls are wide strings, %S and %hs narrow ones (code page 950).
//    The argument's type always wins, though: a narrow string given to %s is
//    converted rather than read as wide text, so a mismatch never prints
//    garbage. A null string prints "(null)".
//  * %c/%lc a wide character, %C/%hc a narrow one.
//  * Integer size comes from the length modifier, as on 64-bit Windows:
//    none and l are 32 bits (long is 32 bits there), h 16, hh 8, ll, I64, j
//    64, I, z, t pointer-sized (64), I32 32. The argument's value is cut to
//    that size (as Windows reads it) but arguments never shift.
//  * d i u x X o, e E f F g G a A, p (16 upper-case hex digits), n (ignored,
//    the argument is consumed and nothing is written), %%.
//  * Flags - + 0 space #, width and precision, both also as '*'.
//  * An unknown conversion is copied to the output as written and takes no
//    argument. A missing argument prints nothing. Widths and precisions are
//    capped at kMaxFormatWidth.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/wintypes.h"

namespace platform {

inline constexpr int kMaxFormatWidth = 1 << 20;

class FormatArg {
 public:
  enum class Kind : std::uint8_t { kSigned, kUnsigned, kDouble, kWide, kNarrow, kPointer };

  template <typename T>
    requires std::integral<T>
  FormatArg(T value) {  // NOLINT: implicit by design
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::kSigned;
      i_ = static_cast<std::int64_t>(value);
    } else {
      kind_ = Kind::kUnsigned;
      u_ = static_cast<std::uint64_t>(value);
    }
  }
  template <typename T>
    requires std::is_enum_v<T>
  FormatArg(T value) : FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}
  FormatArg(double value) : kind_(Kind::kDouble), d_(value) {}
  FormatArg(long double value) : kind_(Kind::kDouble), d_(static_cast<double>(value)) {}
  FormatArg(float value) : kind_(Kind::kDouble), d_(value) {}
  FormatArg(const char16_t* text) : kind_(Kind::kWide), w_(text) {}
  FormatArg(const char* text) : kind_(Kind::kNarrow), n_(text) {}
  FormatArg(std::u16string_view text)
      : kind_(Kind::kWide), w_(text.data()), length_(text.size()) {}
  FormatArg(const std::u16string& text) : FormatArg(std::u16string_view(text)) {}
  FormatArg(std::string_view text) : kind_(Kind::kNarrow), n_(text.data()), length_(text.size()) {}
  FormatArg(const std::string& text) : FormatArg(std::string_view(text)) {}
  FormatArg(const void* pointer) : kind_(Kind::kPointer), p_(pointer) {}
  FormatArg(std::nullptr_t) : kind_(Kind::kPointer), p_(nullptr) {}
  // String classes (CString, CStringA): anything with GetString().
  template <typename T>
    requires requires(const T& s) {
      { s.GetString() } -> std::convertible_to<const char16_t*>;
    }
  FormatArg(const T& s) : FormatArg(static_cast<const char16_t*>(s.GetString())) {}
  template <typename T>
    requires requires(const T& s) {
      { s.GetString() } -> std::convertible_to<const char*>;
    }
  FormatArg(const T& s) : FormatArg(static_cast<const char*>(s.GetString())) {}

  Kind kind() const { return kind_; }
  std::int64_t AsSigned() const;
  std::uint64_t AsUnsigned() const;
  double AsDouble() const;
  const char16_t* wide() const { return kind_ == Kind::kWide ? w_ : nullptr; }
  const char* narrow() const { return kind_ == Kind::kNarrow ? n_ : nullptr; }
  // SIZE_MAX: NUL-terminated.
  std::size_t length() const { return length_; }

 private:
  Kind kind_;
  union {
    std::int64_t i_;
    std::uint64_t u_;
    double d_;
    const char16_t* w_;
    const char* n_;
    const void* p_;
  };
  std::size_t length_ = SIZE_MAX;
};

template <typename... Args>
std::array<FormatArg, sizeof...(Args)> MakeFormatArgs(const Args&... args) {
  return {FormatArg(args)...};
}

// The engines. Append* add to `out`; a null format appends nothing.
void AppendFormatWide(std::u16string& out, const char16_t* format,
                      std::span<const FormatArg> args);
void AppendFormatNarrow(std::string& out, const char* format, std::span<const FormatArg> args);
std::u16string FormatWide(const char16_t* format, std::span<const FormatArg> args);
std::string FormatNarrow(const char* format, std::span<const FormatArg> args);

template <typename... Args>
std::u16string FormatW(const char16_t* format, const Args&... args) {
  const auto packed = MakeFormatArgs(args...);
  return FormatWide(format, packed);
}

template <typename... Args>
std::string FormatA(const char* format, const Args&... args) {
  const auto packed = MakeFormatArgs(args...);
  return FormatNarrow(format, packed);
}

}  // namespace platform
