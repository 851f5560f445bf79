/*
 * Gives UTF-16 strings the Windows behaviour for copying, comparing, number conversion and bounded
 * printing. The integer readers share ParseInteger, which collects sign, magnitude and stopping
 * point; the caller then picks the width and whether overflow saturates or wraps. The number
 * writers run the other way, through WriteNumber and ToText. The print functions let FormatWide
 * build the whole text first and differ in what they do when it does not fit. Comparisons fold
 * case through ToLowerChar, whose tables come from a locale created on first use and kept.
 */
#include "platform/base/wstring.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

locale_t Utf8Locale() {
  // Case tables of the C.UTF-8 locale, independent of the process locale.
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Where C.UTF-8 is not available the plain C locale takes its place, and characters above 0x7F
    // may then stay unfolded.
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return loc;
}

locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Windows word sort for ASCII: punctuation, then digits, then letters.
// Returns a primary weight (case folded) and a case weight.
struct Weight {
  unsigned primary;
  int caseRank;  // lower case before upper case
};

Weight WeightOf(char16_t c) {
  if (c < 0x80) {
    // The bases lie 0x100 apart while ASCII codes stay below 0x80, so the classes cannot overlap:
    // '_' gets 0x15F, '9' 0x239, and both 'a' and 'A' 0x361.
    if (c >= 'a' && c <= 'z') return {0x300u + c, 0};
    if (c >= 'A' && c <= 'Z') return {0x300u + (c - 'A' + 'a'), 1};
    if (c >= '0' && c <= '9') return {0x200u + c, 0};
    return {0x100u + c, 0};
  }
  const char16_t lower = platform::ToLowerChar(c);
  return {0x10000u + lower, lower == c ? 0 : 1};
}

// The first difference in primary weight or length decides at once. A case difference is only
// remembered and counts if nothing else differs: "A" against "a" gives 1 by case, but "A" against
// "ab" gives -1 by length.
int LinguisticCompare(LPCWSTR a, LPCWSTR b, bool ignoreCase) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int caseResult = 0;
  size_t i = 0;
  for (;; ++i) {
    if (a[i] == 0 || b[i] == 0) {
      if (a[i] == b[i]) break;
      return a[i] == 0 ? -1 : 1;
    }
    const Weight wa = WeightOf(a[i]);
    const Weight wb = WeightOf(b[i]);
    if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
    if (caseResult == 0 && wa.caseRank != wb.caseRank) caseResult = wa.caseRank < wb.caseRank ? -1 : 1;
  }
  return ignoreCase ? 0 : caseResult;
}

int FoldedCompare(LPCWSTR a, LPCWSTR b, size_t count) {
  if (!a || !b) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  for (size_t i = 0; i < count; ++i) {
    const int ca = platform::ToLowerChar(a[i]);
    const int cb = platform::ToLowerChar(b[i]);
    // Both values fit in 16 bits, so the subtraction cannot overflow; callers should rely on the
    // sign only.
    if (ca != cb) return ca - cb;
    // Both units are equal here, so a zero ends both strings. Without this stop a large count,
    // such as the SIZE_MAX of _wcsicmp, would read past them.
    if (ca == 0) break;
  }
  return 0;
}

const WCHAR* SkipSpace(const WCHAR* p) {
  while (platform::IsSpaceChar(*p)) ++p;
  return p;
}

int DigitValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than the highest base, 36, so the digit loop ends at any other character, the
  // terminator included.
  return 99;
}

// The C strtoull/strtoll rules on UTF-16: magnitude in `value`, returns
// false when no digits were read (end = text).
struct Parsed {
  bool negative = false;
  bool overflow = false;
  bool any = false;
  unsigned long long magnitude = 0;
  const WCHAR* end = nullptr;
};

Parsed ParseInteger(LPCWSTR text, int base) {
  Parsed r;
  r.end = text;
  if (!text || base < 0 || base == 1 || base > 36) return r;
  const WCHAR* p = SkipSpace(text);
  if (*p == '+' || *p == '-') {
    r.negative = *p == '-';
    ++p;
  }
  // The prefix is skipped only when a hex digit follows: "0x1F" yields 31, while "0xg" yields 0
  // with the end at the 'x'. A terminator fails its test and stops the chain, so nothing behind it
  // is read.
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  const WCHAR* digits = p;
  for (; DigitValue(*p) < base; ++p) {
    const unsigned d = static_cast<unsigned>(DigitValue(*p));
    // Tests before multiplying, since the product itself could wrap. In base 10 a magnitude of
    // 1844674407370955161 still takes a 5 but not a 6. Digits after an overflow are still
    // consumed, so the end pointer lands behind the whole number.
    if (r.magnitude > (ULLONG_MAX - d) / static_cast<unsigned>(base)) {
      r.overflow = true;
    } else {
      r.magnitude = r.magnitude * static_cast<unsigned>(base) + d;
    }
  }
  if (p == digits) return r;  // no digits: nothing consumed
  r.any = true;
  r.end = p;
  return r;
}

long long ToSigned(const Parsed& r, long long min, long long max) {
  if (!r.any) return 0;
  // The negative range reaches one further than the positive one, and negating min directly could
  // overflow. For INT_MIN this gives 2147483647 + 1, so "-2147483648" is accepted while
  // "2147483648" saturates.
  const unsigned long long limit =
      r.negative ? static_cast<unsigned long long>(-(min + 1)) + 1 : static_cast<unsigned long long>(max);
  if (r.overflow || r.magnitude > limit) {
    errno = ERANGE;
    return r.negative ? min : max;
  }
  if (r.negative) return r.magnitude == limit ? min : -static_cast<long long>(r.magnitude);
  return static_cast<long long>(r.magnitude);
}

unsigned long long ToUnsigned(const Parsed& r, unsigned long long max) {
  if (!r.any) return 0;
  if (r.overflow || r.magnitude > max) {
    errno = ERANGE;
    return max;
  }
  // A minus sign wraps within the target width: with UINT32_MAX, "-1" gives 4294967295. The mask,
  // which needs max to be all one bits, turns "-0" into 0.
  return r.negative ? (max - r.magnitude + 1) & max : r.magnitude;
}

void SetEnd(WCHAR** end, const Parsed& r) {
  if (end) *end = const_cast<WCHAR*>(r.end);
}

// Digits of `magnitude` in `radix`, with a '-' when asked for.
std::u16string ToText(unsigned long long magnitude, bool negative, int radix) {
  std::u16string digits;
  // Digits come out lowest first, so they are gathered backwards with the sign last and then
  // reversed: -42 starts as "24-". The body runs once even for 0, which gives "0".
  do {
    const unsigned d = static_cast<unsigned>(magnitude % static_cast<unsigned>(radix));
    digits.push_back(static_cast<char16_t>(d < 10 ? '0' + d : 'a' + d - 10));
    magnitude /= static_cast<unsigned>(radix);
  } while (magnitude != 0);
  if (negative) digits.push_back(u'-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

errno_t WriteNumber(unsigned long long magnitude, bool negative, LPWSTR buffer, size_t size,
                    int radix) {
  if (!buffer || size == 0) return EINVAL;
  // Cleared before the later checks, so a bad radix or a short buffer leaves an empty string.
  buffer[0] = 0;
  if (radix < 2 || radix > 36) return EINVAL;
  const std::u16string text = ToText(magnitude, negative, radix);
  if (text.size() + 1 > size) return ERANGE;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return 0;
}

// Enough for 64 binary digits, a sign and the terminator.
constexpr size_t kNumberBuffer = 66;

}  // namespace

namespace platform {

size_t WStrLen(LPCWSTR text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

char16_t ToLowerChar(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
  if (IsSurrogate(c)) return c;
  const wint_t r = towlower_l(static_cast<wint_t>(c), Utf8Locale());
  return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

char16_t ToUpperChar(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
  if (IsSurrogate(c)) return c;
  const wint_t r = towupper_l(static_cast<wint_t>(c), Utf8Locale());
  return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

bool IsSpaceChar(char16_t c) {
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

int SnwprintfV(LPWSTR buffer, size_t count, LPCWSTR format, std::span<const FormatArg> args) {
  if (!format || (!buffer && count > 0)) {
    errno = EINVAL;
    return -1;
  }
  const std::u16string text = FormatWide(format, args);
  // Text of exactly count units is not cut: "abc" with count 3 returns 3 but gets no terminator,
  // which needs a count of at least 4.
  if (text.size() > count) {
    std::copy_n(text.begin(), count, buffer);
    return -1;
  }
  std::copy(text.begin(), text.end(), buffer);
  if (text.size() < count) buffer[text.size()] = 0;
  return static_cast<int>(text.size());
}

int SwprintfSV(LPWSTR buffer, size_t size, LPCWSTR format, std::span<const FormatArg> args) {
  if (!buffer || size == 0) {
    errno = EINVAL;
    return -1;
  }
  if (!format) {
    buffer[0] = 0;
    errno = EINVAL;
    return -1;
  }
  const std::u16string text = FormatWide(format, args);
  if (text.size() + 1 > size) {
    buffer[0] = 0;
    errno = ERANGE;
    return -1;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<int>(text.size());
}

int SnwprintfSV(LPWSTR buffer, size_t size, size_t count, LPCWSTR format,
                std::span<const FormatArg> args) {
  if (!buffer || size == 0) {
    errno = EINVAL;
    return -1;
  }
  if (!format) {
    buffer[0] = 0;
    errno = EINVAL;
    return -1;
  }
  const std::u16string text = FormatWide(format, args);
  // _TRUNCATE is the largest size_t, so it has to be handled before the comparison with size,
  // which would reject a long text instead of cutting it.
  if (count == _TRUNCATE) {
    const size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return n < text.size() ? -1 : static_cast<int>(n);
  }
  if (count >= size && text.size() >= size) {
    // Neither the requested count nor the text fits: Windows' invalid
    // parameter case.
    buffer[0] = 0;
    errno = ERANGE;
    return -1;
  }
  // Either count or the text length is below size here, so the terminator fits. With size 4 and
  // count 3, "abcdef" becomes "abc" and the result is -1.
  const size_t n = std::min(text.size(), count);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  return n < text.size() ? -1 : static_cast<int>(n);
}

// No size is passed, so the caller's buffer must hold the text and its terminator, up to 1024
// units. Longer text is cut silently and returns 1023.
int WsprintfV(LPWSTR buffer, LPCWSTR format, std::span<const FormatArg> args) {
  constexpr size_t kLimit = 1024;
  if (!buffer || !format) return 0;
  const std::u16string text = FormatWide(format, args);
  const size_t n = std::min(text.size(), kLimit - 1);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace platform

int lstrlenW(LPCWSTR text) { return static_cast<int>(platform::WStrLen(text)); }

LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR src) {
  if (!dest || !src) return nullptr;
  // move allows the two buffers to overlap, and the extra unit carries the terminator. dest must
  // have room for both.
  std::char_traits<char16_t>::move(dest, src, platform::WStrLen(src) + 1);
  return dest;
}

// maxLength counts the terminator: 4 turns "abcdef" into "abc". Zero or less leaves dest
// untouched.
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int maxLength) {
  if (!dest || !src) return nullptr;
  if (maxLength <= 0) return dest;
  int i = 0;
  for (; i < maxLength - 1 && src[i] != 0; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

LPWSTR lstrcatW(LPWSTR dest, LPCWSTR src) {
  if (!dest || !src) return nullptr;
  lstrcpyW(dest + platform::WStrLen(dest), src);
  return dest;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return LinguisticCompare(a, b, false); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return LinguisticCompare(a, b, true); }
int _wcsicmp(LPCWSTR a, LPCWSTR b) { return FoldedCompare(a, b, SIZE_MAX); }
int _wcsnicmp(LPCWSTR a, LPCWSTR b, size_t count) {
  // Comes before the null check in FoldedCompare, so a zero count gives 0 even for null strings.
  if (count == 0) return 0;
  return FoldedCompare(a, b, count);
}

int _wtoi(LPCWSTR text) {
  return static_cast<int>(ToSigned(ParseInteger(text, 10), INT_MIN, INT_MAX));
}
LONG _wtol(LPCWSTR text) {
  return static_cast<LONG>(ToSigned(ParseInteger(text, 10), INT32_MIN, INT32_MAX));
}
LONGLONG _wtoi64(LPCWSTR text) { return ToSigned(ParseInteger(text, 10), LLONG_MIN, LLONG_MAX); }

LONG wcstol(LPCWSTR text, WCHAR** end, int base) {
  const Parsed r = ParseInteger(text, base);
  SetEnd(end, r);
  return static_cast<LONG>(ToSigned(r, INT32_MIN, INT32_MAX));
}

ULONG wcstoul(LPCWSTR text, WCHAR** end, int base) {
  const Parsed r = ParseInteger(text, base);
  SetEnd(end, r);
  return static_cast<ULONG>(ToUnsigned(r, UINT32_MAX));
}

LONGLONG _wcstoi64(LPCWSTR text, WCHAR** end, int base) {
  const Parsed r = ParseInteger(text, base);
  SetEnd(end, r);
  return ToSigned(r, LLONG_MIN, LLONG_MAX);
}

ULONGLONG _wcstoui64(LPCWSTR text, WCHAR** end, int base) {
  const Parsed r = ParseInteger(text, base);
  SetEnd(end, r);
  return ToUnsigned(r, ULLONG_MAX);
}

double wcstod(LPCWSTR text, WCHAR** end) {
  // Set first, so that every early return reports nothing consumed, not even leading space.
  if (end) *end = const_cast<WCHAR*>(text);
  if (!text) return 0.0;
  const WCHAR* start = SkipSpace(text);
  // Only ASCII can be part of a number; hand that prefix to strtod.
  std::string ascii;
  for (const WCHAR* p = start; *p != 0 && *p < 0x80; ++p) ascii.push_back(static_cast<char>(*p));
  char* stop = nullptr;
  const double value = strtod_l(ascii.c_str(), &stop, CLocale());
  if (stop == ascii.c_str()) return 0.0;
  // Each code unit became one char, so the offset carries over directly: in "  2.5x" the number
  // starts at index 2, strtod stops after 3 chars, and *end points to index 5.
  if (end) *end = const_cast<WCHAR*>(start + (stop - ascii.c_str()));
  return value;
}

double _wtof(LPCWSTR text) { return wcstod(text, nullptr); }

namespace {

// The ASCII start of a narrow number: a lead byte of a double-byte
// character can be neither space, sign nor digit, so it ends the number.
std::u16string AsciiPrefix(const char* text) {
  std::u16string wide;
  for (const char* p = text; *p != 0 && static_cast<unsigned char>(*p) < 0x80; ++p) {
    wide.push_back(static_cast<char16_t>(*p));
  }
  return wide;
}

}  // namespace

LONGLONG _atoi64(const char* text) { return text ? _wtoi64(AsciiPrefix(text).c_str()) : 0; }

int platform::Atoi(const char* text) { return text ? _wtoi(AsciiPrefix(text).c_str()) : 0; }

int StrToIntW(LPCWSTR text) {
  const Parsed r = ParseInteger(text, 10);
  if (!r.any) return 0;
  // shlwapi does not check overflow; the value wraps in 32 bits.
  const auto low = static_cast<std::uint32_t>(r.magnitude);
  // Negating in unsigned arithmetic keeps the wrap defined: "4294967297" gives 1 and "-1" gives
  // -1.
  return static_cast<int>(r.negative ? 0u - low : low);
}

errno_t _itow_s(int value, LPWSTR buffer, size_t size, int radix) {
  // Outside radix 10 a negative value prints as its 32-bit pattern, so -1 in radix 16 is
  // "ffffffff". Going through uint32_t keeps it from widening to sixteen digits.
  const bool negative = radix == 10 && value < 0;
  const unsigned long long magnitude =
      negative ? 0ull - static_cast<long long>(value) : static_cast<std::uint32_t>(value);
  return WriteNumber(magnitude, negative, buffer, size, radix);
}

errno_t _i64tow_s(LONGLONG value, LPWSTR buffer, size_t size, int radix) {
  // The magnitude is negated as unsigned because the lowest 64-bit value has no positive
  // counterpart in LONGLONG.
  const bool negative = radix == 10 && value < 0;
  const unsigned long long magnitude =
      negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  return WriteNumber(magnitude, negative, buffer, size, radix);
}

errno_t _ui64tow_s(ULONGLONG value, LPWSTR buffer, size_t size, int radix) {
  return WriteNumber(value, false, buffer, size, radix);
}

LPWSTR _itow(int value, LPWSTR buffer, int radix) {
  // The size is assumed, not known: the caller's buffer must hold the result and its terminator.
  // The error code is dropped, so a bad radix shows only as an empty string.
  _itow_s(value, buffer, kNumberBuffer, radix);
  return buffer;
}
LPWSTR _ltow(LONG value, LPWSTR buffer, int radix) { return _itow(value, buffer, radix); }
LPWSTR _ultow(ULONG value, LPWSTR buffer, int radix) {
  _ui64tow_s(value, buffer, kNumberBuffer, radix);
  return buffer;
}
LPWSTR _i64tow(LONGLONG value, LPWSTR buffer, int radix) {
  _i64tow_s(value, buffer, kNumberBuffer, radix);
  return buffer;
}
LPWSTR _ui64tow(ULONGLONG value, LPWSTR buffer, int radix) {
  _ui64tow_s(value, buffer, kNumberBuffer, radix);
  return buffer;
}
