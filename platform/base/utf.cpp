#include "platform/base/utf.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bodies of requests and replies are mostly ASCII JSON of tens of
// kilobytes: blocks of sixteen ASCII units are converted at once (SSE2,
// which every x86-64 processor has), and everything is written through a
// pointer into a string sized up front, not grown a character at a time.
constexpr std::size_t kBlock = 16;

// Sixteen UTF-16 units at `in`: when all are ASCII, writes them as bytes to
// `out` and gives true.
inline bool NarrowAsciiBlock(const char16_t* in, char* out) {
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
  return true;
#else
  for (std::size_t k = 0; k < kBlock; ++k)
    if (in[k] >= 0x80) return false;
  for (std::size_t k = 0; k < kBlock; ++k) out[k] = static_cast<char>(in[k]);
  return true;
#endif
}

// Sixteen bytes at `in`: when all are ASCII, writes them as UTF-16 units to
// `out` and gives true.
inline bool WidenAsciiBlock(const char* in, char16_t* out) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  if (_mm_movemask_epi8(v) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
  return true;
#else
  for (std::size_t k = 0; k < kBlock; ++k)
    if (static_cast<unsigned char>(in[k]) >= 0x80) return false;
  for (std::size_t k = 0; k < kBlock; ++k) out[k] = static_cast<char16_t>(in[k]);
  return true;
#endif
}

bool IsLeadUnit(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrailUnit(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

char* PutUtf8(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

char16_t* PutUtf16(char16_t* out, char32_t cp) {
  if (cp < 0x10000) {
    *out++ = static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
  return out;
}

// Decodes one code point at `i`; returns false on a malformed sequence and
// advances past the first byte only, so decoding resynchronises.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  int extra;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return false;
  }
  if (i + extra >= s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += extra + 1;
  return true;
}

// Decodes `text` into `out` (one unit per byte at most, so sized once up
// front and cut to what was written). Malformed sequences become U+FFFD
// or, when `strict`, end the decoding with false.
bool DecodeInto(std::string_view text, std::u16string& out, bool strict) {
  const std::size_t n = text.size();
  out.resize(n);
  char16_t* const begin = out.data();
  char16_t* o = begin;
  std::size_t i = 0;
  while (i < n) {
    if (i + kBlock <= n && WidenAsciiBlock(text.data() + i, o)) {
      i += kBlock;
      o += kBlock;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      *o++ = b;
      ++i;
      continue;
    }
    char32_t cp;
    if (!DecodeUtf8(text, i, cp)) {
      if (strict) return false;
      cp = kReplacement;
    }
    o = PutUtf16(o, cp);
  }
  out.resize(static_cast<std::size_t>(o - begin));
  return true;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  const std::size_t n = text.size();
  // Room for all-ASCII text; a character beyond ASCII makes room for the
  // worst case of the rest (3 bytes a unit) the first time it does not fit.
  std::string out(n, '\0');
  char* o = out.data();
  char* end = o + out.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kBlock <= n && end - o >= static_cast<std::ptrdiff_t>(kBlock) && NarrowAsciiBlock(text.data() + i, o)) {
      o += kBlock;
      i += kBlock - 1;
      continue;
    }
    char32_t cp = text[i];
    if (IsLeadUnit(cp) && i + 1 < n && IsTrailUnit(text[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    const std::ptrdiff_t need = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (end - o < need) {
      const std::size_t used = static_cast<std::size_t>(o - out.data());
      out.resize(used + 3 * (n - i) + 4);
      o = out.data() + used;
      end = out.data() + out.size();
    }
    o = PutUtf8(o, cp);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  DecodeInto(text, out, false);
  return out;
}

bool TryUtf8ToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  return DecodeInto(text, out, true);
}

}  // namespace platform
