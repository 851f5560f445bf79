/*
 * Converts text between UTF-16 and four code pages (950, 936, 1252 and UTF-8). Each entry point
 * finds the page's table row through Resolve and hands the text to Decode or Encode, which use
 * iconv, or the UTF helpers for UTF-8. The std::string functions replace what cannot be converted
 * and answer an empty string on failure. The Windows-style functions check their arguments first,
 * convert the whole text into a temporary string, and only then report its length or copy it out,
 * so a buffer that is too small is left untouched.
 */
#include "platform/base/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/utf.h"

namespace platform {
namespace {

// What CP_ACP and the other pseudo code pages resolve to, and what GetACP and GetOEMCP report; the
// two must agree, so both take it from here.
constexpr UINT kAnsiCodePage = 950;

// One supported code page. The lead byte range is inclusive and counts only when doubleByte is
// set; isTrail serves to decide how many bytes a bad character takes up.
struct CodePageInfo {
  UINT number;
  const char* iconvName;  // nullptr: UTF-8, handled without iconv
  bool doubleByte;
  unsigned char leadMin, leadMax;
  bool (*isTrail)(unsigned char);
};

// Trail bytes overlap ASCII in this page and in 936: 0x5C, the backslash, can be the second half
// of a character, so such text cannot be searched byte by byte.
bool Trail950(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }
bool Trail936(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
bool NoTrail(unsigned char) { return false; }

constexpr CodePageInfo kCodePages[] = {
    {950, "CP950", true, 0x81, 0xFE, Trail950},
    {936, "CP936", true, 0x81, 0xFE, Trail936},
    {1252, "CP1252", false, 0, 0, NoTrail},
    {CP_UTF8, nullptr, false, 0, 0, NoTrail},
};

// Null for a code page not in the table; callers turn that into an error or an empty result.
const CodePageInfo* Resolve(UINT codePage) {
  if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP ||
      codePage == CP_THREAD_ACP) {
    codePage = kAnsiCodePage;
  }
  for (const auto& info : kCodePages) {
    if (info.number == codePage) return &info;
  }
  return nullptr;
}

bool IsLead(const CodePageInfo& info, unsigned char b) {
  return info.doubleByte && b >= info.leadMin && b <= info.leadMax;
}

// iconv descriptors carry conversion state and may not be shared between
// threads; each thread keeps its own, closed when the thread ends.
class IconvCache {
 public:
  ~IconvCache() {
    for (auto& entry : entries_) iconv_close(entry.cd);
  }

  iconv_t Get(const char* to, const char* from) {
    for (auto& entry : entries_) {
      // Compares the pointers, not the text. This finds an entry again because the names passed in
      // are the constants of kCodePages and kUtf16; a name built at run time would add a new
      // descriptor at each call.
      if (entry.to == to && entry.from == from) {
        // Returns the descriptor to its initial state, as an earlier conversion may have stopped
        // in the middle of its input.
        iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
        return entry.cd;
      }
    }
    iconv_t cd = iconv_open(to, from);
    // A failed open is not kept, so the destructor closes only valid descriptors and the next call
    // tries again.
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    entries_.push_back({to, from, cd});
    return cd;
  }

 private:
  struct Entry {
    const char* to;
    const char* from;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

iconv_t Descriptor(const char* to, const char* from) {
  thread_local IconvCache cache;
  return cache.Get(to, from);
}

// The byte order is named so that iconv neither writes a byte order mark nor expects one; it is
// the order of char16_t in memory on a little-endian machine.
constexpr const char* kUtf16 = "UTF-16LE";

// A high surrogate counts as paired only when a low one follows directly: D83D DE00 is fine, while
// D83D alone, DE00 alone or the two in reverse order are not.
bool HasLoneSurrogate(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
  }
  return false;
}

// kInvalid arises only in strict conversions; kUnsupported means that iconv has no converter for
// the page.
enum class Result { kOk, kInvalid, kUnsupported };

// Converts all of `src`. A bad sequence ends a strict conversion with kInvalid and otherwise
// becomes one question mark: the bytes 41 81 in page 950 give "A?", as the lead byte at the end
// has no trail byte.
Result Decode(const CodePageInfo& info, std::string_view src, bool strict, std::u16string& out) {
  out.clear();
  if (!info.iconvName) {
    if (strict) return TryUtf8ToUtf16(src, out) ? Result::kOk : Result::kInvalid;
    out = Utf8ToUtf16(src);
    return Result::kOk;
  }
  iconv_t cd = Descriptor(kUtf16, info.iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1)) return Result::kUnsupported;

  // These code pages never yield more UTF-16 units than input bytes.
  out.resize(src.size() + 4);
  char* in = const_cast<char*>(src.data());
  size_t inLeft = src.size();
  char* outBase = reinterpret_cast<char*>(out.data());
  char* outPtr = outBase;
  size_t outLeft = out.size() * sizeof(char16_t);
  while (inLeft > 0) {
    // iconv moves the pointers and counts past what it converted even when it fails, so the next
    // round goes on from the place where this one stopped.
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      // resize may move the buffer, so the position is kept as an offset and the pointers are made
      // anew.
      const size_t used = static_cast<size_t>(outPtr - outBase);
      out.resize(out.size() * 2);
      outBase = reinterpret_cast<char*>(out.data());
      outPtr = outBase + used;
      outLeft = out.size() * sizeof(char16_t) - used;
      continue;
    }
    // EILSEQ or EINVAL (a lead byte cut off at the end).
    if (strict) return Result::kInvalid;
    const auto b = static_cast<unsigned char>(*in);
    // A lead byte with a possible trail byte is dropped as a pair and gives a single question
    // mark. Otherwise only one byte goes, so that in 81 20 the space after the stray lead byte is
    // still converted.
    const size_t skip =
        (IsLead(info, b) && inLeft >= 2 && info.isTrail(static_cast<unsigned char>(in[1]))) ? 2 : 1;
    in += skip;
    inLeft -= skip;
    // The question mark is written without iconv, so the room for it has to be checked here.
    if (outLeft < sizeof(char16_t)) {
      const size_t used = static_cast<size_t>(outPtr - outBase);
      out.resize(out.size() * 2);
      outBase = reinterpret_cast<char*>(out.data());
      outPtr = outBase + used;
      outLeft = out.size() * sizeof(char16_t) - used;
    }
    const char16_t q = u'?';
    std::memcpy(outPtr, &q, sizeof q);
    outPtr += sizeof q;
    outLeft -= sizeof q;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Cuts off the spare room; until here the size is that of the buffer, not of the text.
  out.resize(static_cast<size_t>(outPtr - outBase) / sizeof(char16_t));
  return Result::kOk;
}

// The counterpart of Decode. `defaultChar` stands in for each character the page lacks, and
// `usedDefault`, when given, is set to true but never to false, so the caller must initialise it.
// `strict` matters for UTF-8 only: WideCharToMultiByte refuses its flag for the other pages and
// WideToAnsi passes false.
Result Encode(const CodePageInfo& info, std::u16string_view src, bool strict,
              std::string_view defaultChar, bool* usedDefault, std::string& out) {
  out.clear();
  if (!info.iconvName) {
    if (strict && HasLoneSurrogate(src)) return Result::kInvalid;
    out = Utf16ToUtf8(src);
    return Result::kOk;
  }
  iconv_t cd = Descriptor(info.iconvName, kUtf16);
  if (cd == reinterpret_cast<iconv_t>(-1)) return Result::kUnsupported;

  // Characters of these pages take at most two bytes, so growing is the exception.
  out.resize(src.size() * 2 + 8);
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(src.data()));
  size_t inLeft = src.size() * sizeof(char16_t);
  char* outPtr = out.data();
  size_t outLeft = out.size();
  // Makes room for at least `need` more bytes and sets outPtr and outLeft again, since the buffer
  // may have moved.
  auto grow = [&](size_t need) {
    const size_t used = static_cast<size_t>(outPtr - out.data());
    out.resize(std::max(out.size() * 2, used + need + 8));
    outPtr = out.data() + used;
    outLeft = out.size() - used;
  };
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      grow(8);
      continue;
    }
    // A character the code page lacks, or a broken surrogate pair.
    char16_t unit;
    std::memcpy(&unit, in, sizeof unit);
    size_t skip = sizeof(char16_t);
    // A whole surrogate pair is one character and gets one default character: U+1F600, which page
    // 950 lacks, skips four bytes and yields one "?". A lone surrogate skips two.
    if (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 2 * sizeof(char16_t)) {
      char16_t next;
      std::memcpy(&next, in + sizeof(char16_t), sizeof next);
      if (next >= 0xDC00 && next <= 0xDFFF) skip = 2 * sizeof(char16_t);
    }
    in += skip;
    inLeft -= skip;
    if (outLeft < defaultChar.size()) grow(defaultChar.size());
    std::memcpy(outPtr, defaultChar.data(), defaultChar.size());
    outPtr += defaultChar.size();
    outLeft -= defaultChar.size();
    if (usedDefault) *usedDefault = true;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(static_cast<size_t>(outPtr - out.data()));
  return Result::kOk;
}

// The default character is one character of the target code page: one byte,
// or a lead byte with its trail byte.
std::string_view DefaultCharOf(const CodePageInfo& info, LPCCH lpDefaultChar) {
  // The view returned points to a literal or into the caller's own text, so it holds only as long
  // as that does.
  if (!lpDefaultChar || lpDefaultChar[0] == '\0') return "?";
  const auto b = static_cast<unsigned char>(lpDefaultChar[0]);
  if (IsLead(info, b) && lpDefaultChar[1] != '\0') return {lpDefaultChar, 2};
  return {lpDefaultChar, 1};
}

}  // namespace

// Never fails on bad bytes, which become question marks. An unknown code page gives an empty
// string, which looks the same as empty input.
std::u16string AnsiToWide(std::string_view text, UINT codePage) {
  std::u16string out;
  const CodePageInfo* info = Resolve(codePage);
  if (!info || Decode(*info, text, false, out) != Result::kOk) out.clear();
  return out;
}

std::string WideToAnsi(std::u16string_view text, UINT codePage) {
  std::string out;
  const CodePageInfo* info = Resolve(codePage);
  if (!info || Encode(*info, text, false, "?", nullptr, out) != Result::kOk) out.clear();
  return out;
}

}  // namespace platform

using platform::CodePageInfo;

// Returns the count of UTF-16 units, or 0 with the last error set. The output ends in a NUL only
// when the input length included one.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
  const CodePageInfo* info = platform::Resolve(CodePage);
  if (!info || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (!lpWideCharStr && cchWideChar > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // For the iconv pages the composition and glyph flags are accepted but have no effect on the
  // conversion; only MB_ERR_INVALID_CHARS is passed on. UTF-8 takes no other flag at all.
  const DWORD allowed = info->iconvName ? (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS |
                                           MB_ERR_INVALID_CHARS)
                                        : MB_ERR_INVALID_CHARS;
  if ((dwFlags & ~allowed) != 0 || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // -1: NUL-terminated, and the NUL is converted and counted too.
  const size_t length =
      cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string wide;
  const auto result = platform::Decode(*info, {lpMultiByteStr, length},
                                       (dwFlags & MB_ERR_INVALID_CHARS) != 0, wide);
  if (result == platform::Result::kUnsupported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (result == platform::Result::kInvalid) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // The result is returned as an int, so a longer text could not be counted.
  if (wide.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const int needed = static_cast<int>(wide.size());
  // A size of 0 asks for the length needed; the text has been converted in full to find it.
  if (cchWideChar == 0) return needed;
  if (needed > cchWideChar) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(char16_t));
  return needed;
}

// Works in the same steps as MultiByteToWideChar, but the flags and the default character allowed
// depend on whether the page is UTF-8.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
  const CodePageInfo* info = platform::Resolve(CodePage);
  if (!info || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (!lpMultiByteStr && cbMultiByte > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool utf8 = info->iconvName == nullptr;
  if (utf8) {
    // UTF-8 can hold every character, so Windows refuses a default char.
    if ((dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  } else if ((dwFlags & ~static_cast<DWORD>(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS |
                                            WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t length;
  if (cchWideChar == -1) {
    length = 0;
    while (lpWideCharStr[length] != 0) ++length;
    // The terminating NUL is converted and counted as well, as in the other direction.
    ++length;
  } else {
    length = static_cast<size_t>(cchWideChar);
  }
  bool usedDefault = false;
  std::string narrow;
  const auto result = platform::Encode(*info, {lpWideCharStr, length},
                                       (dwFlags & WC_ERR_INVALID_CHARS) != 0,
                                       platform::DefaultCharOf(*info, lpDefaultChar), &usedDefault,
                                       narrow);
  if (result == platform::Result::kUnsupported) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (result == platform::Result::kInvalid) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (narrow.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const int needed = static_cast<int>(narrow.size());
  // Tested before anything is written, so on this error both the buffer and *lpUsedDefaultChar
  // keep their old values.
  if (cbMultiByte != 0 && needed > cbMultiByte) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Also set when only the size is asked for, so a caller can learn without a buffer whether
  // characters would be lost.
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  if (cbMultiByte == 0) return needed;
  std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
  return needed;
}

UINT GetACP() { return platform::kAnsiCodePage; }
UINT GetOEMCP() { return platform::kAnsiCodePage; }

BOOL IsValidCodePage(UINT CodePage) {
  // The pseudo code pages (CP_ACP and friends) are not real code pages.
  if (CodePage <= CP_THREAD_ACP) return FALSE;
  return platform::Resolve(CodePage) ? TRUE : FALSE;
}

// Judges the byte by its value alone: a trail byte in the lead range also answers TRUE, so text
// has to be walked from a character's start. For 1252 and UTF-8 the answer is FALSE for every
// byte.
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  const CodePageInfo* info = platform::Resolve(CodePage);
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return platform::IsLead(*info, TestChar) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }
