/*
 * Formats printf-style text for UTF-16 and narrow output through one shared template,
 * AppendFormatted, which the four public functions at the end instantiate. It walks the format
 * once, fills a Spec from each % sequence and hands the next FormatArg to a helper for that kind
 * of conversion. Numbers are always formatted as narrow text by snprintf and then widened if
 * needed, while strings and characters are converted to the output's type and padded here.
 * Arguments carry their own kind, so a conversion that doesn't match one goes through the As*
 * functions or StringOf instead of misreading memory.
 */
#include "platform/base/wformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/codepage.h"

namespace platform {

std::int64_t FormatArg::AsSigned() const {
  switch (kind_) {
    case Kind::kSigned:
      return i_;
    case Kind::kUnsigned:
      return static_cast<std::int64_t>(u_);
    case Kind::kDouble:
      // Out-of-range doubles would be undefined behaviour in a cast.
      if (!(d_ > -9.2e18 && d_ < 9.2e18)) return 0;
      return static_cast<std::int64_t>(d_);
    case Kind::kWide:
      return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(w_));
    case Kind::kNarrow:
      return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(n_));
    case Kind::kPointer:
      return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p_));
  }
  return 0;
}

// Everything but a double goes through AsSigned; the trip to signed and back keeps all 64 bits, so
// a large unsigned value survives. Negative doubles take that path too, because casting them
// straight to an unsigned type is undefined: -1.0 becomes 0xFFFFFFFFFFFFFFFF. NaN falls to the
// second test and gives 0.
std::uint64_t FormatArg::AsUnsigned() const {
  if (kind_ == Kind::kDouble) {
    if (d_ < 0) return static_cast<std::uint64_t>(AsSigned());
    if (!(d_ < 1.8e19)) return 0;
    return static_cast<std::uint64_t>(d_);
  }
  return static_cast<std::uint64_t>(AsSigned());
}

// Strings and pointers have no floating-point reading here and count as 0.0.
double FormatArg::AsDouble() const {
  switch (kind_) {
    case Kind::kDouble:
      return d_;
    case Kind::kSigned:
      return static_cast<double>(i_);
    case Kind::kUnsigned:
      return static_cast<double>(u_);
    default:
      return 0.0;
  }
}

namespace {

enum class Size { kDefault, kHH, kH, kL, kLL, kPtr, k32, k64, kLongDouble, kWideMod };

// One parsed % sequence. A width or precision of -1 means not given, which must stay distinct from
// 0: "%.0f" prints no decimals, "%f" the default six.
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = -1;
  int precision = -1;
  Size size = Size::kDefault;
  char conv = 0;
};

// The step through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
// 0x00E9 in UTF-16 output, not 0xFFE9.
template <typename CharT>
void AppendAscii(std::basic_string<CharT>& out, std::string_view s) {
  for (char c : s) out.push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
}

template <typename CharT>
void Pad(std::basic_string<CharT>& out, int count, CharT ch) {
  if (count > 0) out.append(static_cast<size_t>(count), ch);
}

// The value's type must match the conversion in fmt, since snprintf can't check it. Callers keep
// to long long or unsigned long long with "ll", and double with no length modifier.
std::string RunSnprintf(const std::string& fmt, auto value) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
  if (n < 0) return {};
  // snprintf returns the full length without the NUL, so up to 127 characters fit in the small
  // buffer. Longer results, such as a huge width, are formatted a second time into a buffer of the
  // exact size.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), fmt.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// Rebuilds a narrow format for the C library, which then does the sign, prefix, zero fill and
// padding. For example "%#010x" with lengthMod "ll" comes back as "%#010llx".
std::string NumericFormat(const Spec& spec, const char* lengthMod, char conv) {
  std::string f = "%";
  if (spec.left) f += '-';
  if (spec.plus) f += '+';
  if (spec.space) f += ' ';
  if (spec.alt) f += '#';
  if (spec.zero) f += '0';
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += '.' + std::to_string(spec.precision);
  f += lengthMod;
  f += conv;
  return f;
}

std::string FormatInteger(const Spec& spec, const FormatArg& arg) {
  const bool isSigned = spec.conv == 'd' || spec.conv == 'i';
  Size size = spec.size;
  // l means 32 bits here, as Windows' long does, even where the host's long is wider. L and w have
  // no integer meaning and are treated as the default.
  if (size == Size::kDefault || size == Size::kL || size == Size::kWideMod ||
      size == Size::kLongDouble) {
    size = Size::k32;
  }
  long long sv = 0;
  unsigned long long uv = 0;
  const std::uint64_t raw = arg.AsUnsigned();
  // Cuts the value to the requested size, then widens it again so that one "ll" format serves all
  // sizes. With -1 as the argument, %hhu prints 255 and %x prints ffffffff; 4294967295 given to %d
  // prints -1.
  switch (size) {
    case Size::kHH:
      sv = static_cast<std::int8_t>(raw);
      uv = static_cast<std::uint8_t>(raw);
      break;
    case Size::kH:
      sv = static_cast<std::int16_t>(raw);
      uv = static_cast<std::uint16_t>(raw);
      break;
    case Size::k32:
      sv = static_cast<std::int32_t>(raw);
      uv = static_cast<std::uint32_t>(raw);
      break;
    default:
      sv = static_cast<std::int64_t>(raw);
      uv = raw;
      break;
  }
  const std::string f = NumericFormat(spec, "ll", spec.conv);
  return isSigned ? RunSnprintf(f, sv) : RunSnprintf(f, uv);
}

// The size modifier is dropped because FormatArg has already narrowed long double to double, so
// passing "L" to snprintf would make it read the wrong type.
std::string FormatFloat(const Spec& spec, const FormatArg& arg) {
  return RunSnprintf(NumericFormat(spec, "", spec.conv), arg.AsDouble());
}

std::string FormatPointer(const FormatArg& arg) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(arg.AsUnsigned()));
  return buf;
}

// Text of a string argument in the output's character type, or nothing when
// the argument is not a string.
template <typename CharT>
bool StringOf(const FormatArg& arg, std::basic_string<CharT>& storage,
              std::basic_string_view<CharT>& text) {
  static constexpr char kNull[] = "(null)";
  auto nullText = [&] {
    storage.clear();
    AppendAscii(storage, kNull);
    text = storage;
  };
  // On return, text points either into the caller's string or into storage, so both must stay
  // alive and unchanged while text is used. Conversion happens only when the argument's character
  // type differs from the output's.
  if (arg.kind() == FormatArg::Kind::kWide || arg.kind() == FormatArg::Kind::kNarrow) {
    const bool wide = arg.kind() == FormatArg::Kind::kWide;
    if (wide ? arg.wide() == nullptr : arg.narrow() == nullptr) {
      nullText();
      return true;
    }
    if (wide) {
      std::u16string_view w = arg.length() == SIZE_MAX ? std::u16string_view(arg.wide())
                                                       : std::u16string_view(arg.wide(), arg.length());
      if constexpr (std::is_same_v<CharT, char16_t>) {
        text = w;
      } else {
        storage = WideToAnsi(w);
        text = storage;
      }
    } else {
      std::string_view n = arg.length() == SIZE_MAX ? std::string_view(arg.narrow())
                                                    : std::string_view(arg.narrow(), arg.length());
      if constexpr (std::is_same_v<CharT, char>) {
        text = n;
      } else {
        storage = AnsiToWide(n);
        text = storage;
      }
    }
    return true;
  }
  // A zero where a string was expected (NULL, 0) prints as a null string.
  if (arg.kind() != FormatArg::Kind::kDouble && arg.AsUnsigned() == 0) {
    nullText();
    return true;
  }
  return false;
}

// Pads to the width, counted in units of the output type. For "abc", width 6 gives three spaces
// first, with the zero flag "000abc", and with the left flag "abc" and three spaces; left wins
// over zero.
template <typename CharT>
void AppendField(std::basic_string<CharT>& out, const Spec& spec,
                 std::basic_string_view<CharT> text) {
  const size_t len = text.size();
  const int pad = spec.width > 0 && static_cast<size_t>(spec.width) > len
                      ? spec.width - static_cast<int>(len)
                      : 0;
  // Windows pads strings with '0' when asked to, unlike glibc.
  const CharT fill = (spec.zero && !spec.left) ? CharT('0') : CharT(' ');
  if (!spec.left) Pad(out, pad, fill);
  out.append(text);
  if (spec.left) Pad(out, pad, CharT(' '));
}

template <typename CharT>
bool IsDigit(CharT c) {
  return c >= CharT('0') && c <= CharT('9');
}

// Moves p past the digits. The cap is applied after each digit, so v can't overflow however long
// the number is, and the remaining digits are still consumed. No digits gives 0, which is why
// "%.f" means precision 0.
template <typename CharT>
int ParseNumber(const CharT*& p) {
  long long v = 0;
  while (IsDigit(*p)) {
    v = v * 10 + (*p - CharT('0'));
    if (v > kMaxFormatWidth) v = kMaxFormatWidth;
    ++p;
  }
  return static_cast<int>(v);
}

template <typename CharT>
void AppendFormatted(std::basic_string<CharT>& out, const CharT* format, std::span<const FormatArg> args) {
  if (!format) return;
  constexpr bool kWideOut = std::is_same_v<CharT, char16_t>;
  size_t next = 0;
  // Hands out arguments strictly in order and returns null once they run out; each caller has to
  // handle that.
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

  const CharT* p = format;
  while (*p) {
    if (*p != CharT('%')) {
      const CharT* start = p;
      while (*p && *p != CharT('%')) ++p;
      out.append(start, static_cast<size_t>(p - start));
      continue;
    }
    const CharT* specStart = p;
    ++p;
    // Only a directly doubled percent sign is the escape. "%5%" goes on through the parser and is
    // copied as written by the default case.
    if (*p == CharT('%')) {
      out.push_back(CharT('%'));
      ++p;
      continue;
    }
    Spec spec;
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%05d" becomes the
    // zero flag plus width 5.
    for (;; ++p) {
      if (*p == CharT('-')) spec.left = true;
      else if (*p == CharT('+')) spec.plus = true;
      else if (*p == CharT(' ')) spec.space = true;
      else if (*p == CharT('#')) spec.alt = true;
      else if (*p == CharT('0')) spec.zero = true;
      else break;
    }
    if (*p == CharT('*')) {
      ++p;
      const FormatArg* a = take();
      long long w = a ? a->AsSigned() : 0;
      // The argument is read as a 32-bit int but kept in a long long, so negating the smallest int
      // doesn't overflow. A negative width means left alignment: -8 acts like "%-8".
      w = static_cast<std::int32_t>(w);
      if (w < 0) {
        spec.left = true;
        w = -w;
      }
      spec.width = static_cast<int>(std::min<long long>(w, kMaxFormatWidth));
    } else if (IsDigit(*p)) {
      spec.width = ParseNumber(p);
    }
    if (*p == CharT('.')) {
      ++p;
      if (*p == CharT('*')) {
        ++p;
        const FormatArg* a = take();
        const long long prec = a ? static_cast<std::int32_t>(a->AsSigned()) : 0;
        // A negative precision from '*' counts as not given, unlike a negative width.
        spec.precision = prec < 0 ? -1 : static_cast<int>(std::min<long long>(prec, kMaxFormatWidth));
      } else {
        spec.precision = ParseNumber(p);
      }
    }
    // Length modifiers, including Microsoft's I, I32, I64 and w.
    if (*p == CharT('h')) {
      ++p;
      spec.size = Size::kH;
      if (*p == CharT('h')) {
        ++p;
        spec.size = Size::kHH;
      }
    } else if (*p == CharT('l')) {
      ++p;
      spec.size = Size::kL;
      if (*p == CharT('l')) {
        ++p;
        spec.size = Size::kLL;
      }
    } else if (*p == CharT('L')) {
      ++p;
      spec.size = Size::kLongDouble;
    } else if (*p == CharT('w')) {
      ++p;
      spec.size = Size::kWideMod;
    } else if (*p == CharT('z') || *p == CharT('t') || *p == CharT('j')) {
      spec.size = *p == CharT('j') ? Size::k64 : Size::kPtr;
      ++p;
    } else if (*p == CharT('I')) {
      if (p[1] == CharT('6') && p[2] == CharT('4')) {
        p += 3;
        spec.size = Size::k64;
      } else if (p[1] == CharT('3') && p[2] == CharT('2')) {
        p += 3;
        spec.size = Size::k32;
      } else {
        ++p;
        spec.size = Size::kPtr;
      }
    }
    const CharT conv = *p;
    // The upper bound matters for wide formats: cutting U+0164 to a char would turn it into 'd'
    // and consume an argument. At the end of the format p stays on the NUL, so the outer loop
    // stops.
    if (conv == 0 || conv > 0x7F) {
      // Incomplete or unknown: copy what was written.
      if (conv != 0) ++p;
      out.append(specStart, static_cast<size_t>(p - specStart));
      continue;
    }
    ++p;
    spec.conv = static_cast<char>(conv);
    switch (spec.conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        const FormatArg* a = take();
        if (a) AppendAscii(out, FormatInteger(spec, *a));
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        const FormatArg* a = take();
        if (a) AppendAscii(out, FormatFloat(spec, *a));
        break;
      }
      case 'p': {
        const FormatArg* a = take();
        if (a) {
          Spec s = spec;
          s.precision = -1;
          // The hex digits already have their leading zeros; any further width is filled with
          // spaces, so "%020p" gets four in front.
          s.zero = false;
          std::basic_string<CharT> text;
          AppendAscii(text, FormatPointer(*a));
          AppendField<CharT>(out, s, text);
        }
        break;
      }
      case 'c':
      case 'C': {
        const FormatArg* a = take();
        if (!a) break;
        // Which kind of character the conversion names, in the output's
        // terms: c is the output's own kind unless h/l/w say otherwise.
        bool wideChar = (spec.conv == 'c') == kWideOut;
        if (spec.size == Size::kH) wideChar = false;
        if (spec.size == Size::kL || spec.size == Size::kWideMod) wideChar = true;
        const std::uint64_t v = a->AsUnsigned();
        std::basic_string<CharT> text;
        if (wideChar) {
          const char16_t ch = static_cast<char16_t>(v);
          if constexpr (kWideOut) {
            text.push_back(ch);
          } else {
            text = WideToAnsi(std::u16string_view(&ch, 1));
          }
        } else {
          const char ch = static_cast<char>(v);
          if constexpr (kWideOut) {
            // A lone lead byte of a double-byte character cannot stand for
            // anything and prints as '?'.
            text = ch == '\0' ? std::u16string(1, u'\0') : AnsiToWide(std::string_view(&ch, 1));
          } else {
            text.push_back(ch);
          }
        }
        Spec s = spec;
        s.precision = -1;
        AppendField<CharT>(out, s, text);
        break;
      }
      case 's':
      case 'S': {
        const FormatArg* a = take();
        if (!a) break;
        std::basic_string<CharT> storage;
        std::basic_string_view<CharT> text;
        // A non-zero number or pointer, or any double, has no text. It is consumed, and nothing is
        // written, not even padding.
        if (!StringOf(*a, storage, text)) break;
        // Precision limits the text after conversion, so it counts output units: "%.2s" of "abcd"
        // gives "ab".
        if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < text.size()) {
          text = text.substr(0, static_cast<size_t>(spec.precision));
        }
        AppendField<CharT>(out, spec, text);
        break;
      }
      case 'n':
        // Writing through an argument pointer is never honoured.
        take();
        break;
      default:
        out.append(specStart, static_cast<size_t>(p - specStart));
        break;
    }
  }
}

}  // namespace

// Existing text in out is kept. Neither the format nor a string argument may point into out,
// because its buffer can move as it grows.
void AppendFormatWide(std::u16string& out, const char16_t* format,
                      std::span<const FormatArg> args) {
  AppendFormatted(out, format, args);
}

void AppendFormatNarrow(std::string& out, const char* format, std::span<const FormatArg> args) {
  AppendFormatted(out, format, args);
}

std::u16string FormatWide(const char16_t* format, std::span<const FormatArg> args) {
  std::u16string out;
  AppendFormatted(out, format, args);
  return out;
}

std::string FormatNarrow(const char* format, std::span<const FormatArg> args) {
  std::string out;
  AppendFormatted(out, format, args);
  return out;
}

}  // namespace platform
