/*
 * Holds the out-of-line members of a string template over std::basic_string, built for char and
 * char16_t, and the constructors of two width-conversion helpers. Pointer arguments mostly pass
 * through ViewOf, which turns null into empty text, and int indexes are checked or clamped before
 * they become size_t. Searches, slices and comparisons read str_ through views, while edits change
 * it in place or build the result aside and move it in. A caller that writes through GetBuffer has
 * to call ReleaseBuffer afterwards so that the length matches the text again.
 */
#include "platform/mfc/cstring.h"

#include <algorithm>
#include <cstring>

#include "platform/base/wstring.h"

namespace {

template <typename CharT>
size_t LengthOf(const CharT* text) {
  return std::char_traits<CharT>::length(text);
}

// The char and char16_t overloads of Lower, Upper and IsSpace have to stay above the templates
// that call them: argument-dependent lookup finds nothing for built-in types, so only overloads
// declared earlier are seen.
char16_t Lower(char16_t c) { return platform::ToLowerChar(c); }
char16_t Upper(char16_t c) { return platform::ToUpperChar(c); }
// Bytes outside A-Z pass unchanged, so the bytes of a multi-byte UTF-8 character are never
// altered, whatever the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The range '\t' to '\r' is 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsSpace(char16_t c) { return platform::IsSpaceChar(c); }

// An empty set contains nothing, so with a null or empty set SpanIncluding gives an empty string,
// SpanExcluding the whole string, and the trims remove nothing.
template <typename CharT>
bool InSet(CharT c, std::basic_string_view<CharT> set) {
  return set.find(c) != std::basic_string_view<CharT>::npos;
}

// A string_view must not be built from a null pointer, hence the test. The view ends at the first
// NUL and owns nothing, so it is valid only while the caller's text is.
template <typename CharT>
std::basic_string_view<CharT> ViewOf(const CharT* text) {
  return text ? std::basic_string_view<CharT>(text) : std::basic_string_view<CharT>();
}

// The standard compare() promises only the sign of its result; this narrows it to exactly -1, 0 or
// 1.
template <typename CharT>
int Sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

template <typename CharT>
CStringT<CharT>::CStringT(PCYSTR text) {
  if (!text) return;
  // Each width compiles only its own branch, because the other conversion returns a string of the
  // wrong type for str_.
  if constexpr (std::is_same_v<CharT, char16_t>) {
    str_ = platform::AnsiToWide(text);
  } else {
    str_ = platform::WideToAnsi(text);
  }
}

template <typename CharT>
void CStringT<CharT>::SetString(PCXSTR text) {
  if (!text) {
    str_.clear();
    return;
  }
  str_.assign(StringType(text));  // a copy first: text may point into str_
}

// Takes exactly length characters without looking for a NUL, so the caller must supply that many;
// embedded NULs are kept.
template <typename CharT>
void CStringT<CharT>::SetString(PCXSTR text, int length) {
  if (!text || length <= 0) {
    str_.clear();
    return;
  }
  str_.assign(StringType(text, static_cast<size_t>(length)));
}

// Null appends nothing, whereas SetString with null empties the string.
template <typename CharT>
void CStringT<CharT>::Append(PCXSTR text) {
  if (text) str_.append(StringType(text));
}

template <typename CharT>
void CStringT<CharT>::Append(PCXSTR text, int length) {
  if (text && length > 0) str_.append(StringType(text, static_cast<size_t>(length)));
}

// Only ever shortens: a negative length, or one not below the current size, changes nothing.
template <typename CharT>
void CStringT<CharT>::Truncate(int length) {
  if (length >= 0 && static_cast<size_t>(length) < str_.size()) str_.resize(static_cast<size_t>(length));
}

// Null compares as an empty string. The whole of str_ takes part, embedded NULs included, but text
// counts only up to its first NUL.
template <typename CharT>
int CStringT<CharT>::Compare(PCXSTR text) const {
  return Sign<CharT>(ViewType(str_).compare(ViewOf(text)));
}

template <typename CharT>
int CStringT<CharT>::CompareNoCase(PCXSTR text) const {
  const ViewType other = ViewOf(text);
  const size_t n = std::min(str_.size(), other.size());
  for (size_t i = 0; i < n; ++i) {
    using U = std::make_unsigned_t<CharT>;
    // Plain char may be signed, which would put byte 0xE4 (-28) before 'a' (97); as unsigned it is
    // 228 and sorts after it, the same order Compare uses.
    const U a = static_cast<U>(Lower(str_[i]));
    const U b = static_cast<U>(Lower(other[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  // The common part is equal, so the shorter string sorts first: "ab" against "ABC" gives -1.
  if (str_.size() == other.size()) return 0;
  return str_.size() < other.size() ? -1 : 1;
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::Mid(int first, int count) const {
  const int length = GetLength();
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  // substr throws when the start lies beyond the end. A start equal to the length is allowed and
  // gives an empty string.
  if (first > length) return {};
  // Subtracting, rather than adding first and count, cannot overflow even for a huge count: with
  // length 5, first 3 and count 99, count becomes 2.
  count = std::min(count, length - first);
  return CStringT(ViewType(str_).substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::Left(int count) const {
  if (count <= 0) return {};
  // No clamp is needed here, since substr itself stops at the end of the text.
  return CStringT(ViewType(str_).substr(0, static_cast<size_t>(count)));
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::Right(int count) const {
  if (count <= 0) return {};
  // Without this limit size() - n would wrap around for a count larger than the string; Right(9)
  // of "abc" uses n = 3 and starts at 0.
  const size_t n = std::min(str_.size(), static_cast<size_t>(count));
  return CStringT(ViewType(str_).substr(str_.size() - n));
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::SpanIncluding(PCXSTR charSet) const {
  const ViewType set = ViewOf(charSet);
  size_t i = 0;
  while (i < str_.size() && InSet(str_[i], set)) ++i;
  return CStringT(ViewType(str_).substr(0, i));
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::SpanExcluding(PCXSTR charSet) const {
  const ViewType set = ViewOf(charSet);
  size_t i = 0;
  while (i < str_.size() && !InSet(str_[i], set)) ++i;
  return CStringT(ViewType(str_).substr(0, i));
}

template <typename CharT>
int CStringT<CharT>::Find(XCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  const size_t pos = str_.find(ch, static_cast<size_t>(start));
  return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

template <typename CharT>
int CStringT<CharT>::Find(PCXSTR sub, int start) const {
  // Unlike the character search, a start equal to the length is accepted, since an empty sub can
  // still be found there.
  if (!sub || start < 0 || start > GetLength()) return -1;
  const size_t pos = str_.find(ViewType(sub), static_cast<size_t>(start));
  return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

template <typename CharT>
int CStringT<CharT>::ReverseFind(XCHAR ch) const {
  const size_t pos = str_.rfind(ch);
  return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

template <typename CharT>
int CStringT<CharT>::FindOneOf(PCXSTR charSet) const {
  const ViewType set = ViewOf(charSet);
  if (set.empty()) return -1;
  const size_t pos = str_.find_first_of(set);
  return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

template <typename CharT>
int CStringT<CharT>::Replace(XCHAR oldCh, XCHAR newCh) {
  int count = 0;
  if (oldCh == newCh) return 0;
  for (auto& c : str_) {
    if (c == oldCh) {
      c = newCh;
      ++count;
    }
  }
  return count;
}

template <typename CharT>
int CStringT<CharT>::Replace(PCXSTR oldText, PCXSTR newText) {
  // Copies first: either text may point into this string.
  const StringType from(ViewOf(oldText));
  const StringType to(ViewOf(newText));
  // An empty search text would match at every position without moving pos, and the loop would not
  // end.
  if (from.empty()) return 0;
  StringType result;
  int count = 0;
  size_t pos = 0;
  for (;;) {
    const size_t hit = str_.find(from, pos);
    if (hit == StringType::npos) break;
    result.append(str_, pos, hit - pos);
    result += to;
    // The search resumes after the match in the old text, so inserted text is not searched again
    // and matches don't overlap: replacing "aa" by "b" in "aaa" gives "ba" and a count of 1.
    pos = hit + from.size();
    ++count;
  }
  if (count == 0) return 0;
  result.append(str_, pos, StringType::npos);
  str_ = std::move(result);
  return count;
}

template <typename CharT>
int CStringT<CharT>::Remove(XCHAR ch) {
  const size_t before = str_.size();
  std::erase(str_, ch);
  return static_cast<int>(before - str_.size());
}

template <typename CharT>
int CStringT<CharT>::Insert(int index, XCHAR ch) {
  index = std::clamp(index, 0, GetLength());
  str_.insert(static_cast<size_t>(index), 1, ch);
  return GetLength();
}

template <typename CharT>
int CStringT<CharT>::Insert(int index, PCXSTR text) {
  index = std::clamp(index, 0, GetLength());
  // Copied because text may point into str_, which the insertion shifts or reallocates. Null
  // inserts nothing, and the current length is still returned.
  const StringType copy(ViewOf(text));
  str_.insert(static_cast<size_t>(index), copy);
  return GetLength();
}

template <typename CharT>
int CStringT<CharT>::Delete(int index, int count) {
  if (index < 0) index = 0;
  const int length = GetLength();
  if (count > 0 && index < length) {
    // Limits the count to what follows index: length 5, index 3 and count 10 remove 2 characters.
    count = std::min(count, length - index);
    str_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  }
  return GetLength();
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimLeft() {
  size_t i = 0;
  while (i < str_.size() && IsSpace(str_[i])) ++i;
  str_.erase(0, i);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimRight() {
  size_t n = str_.size();
  while (n > 0 && IsSpace(str_[n - 1])) --n;
  str_.resize(n);
  return *this;
}

// The set is read only before the erase, so targets may point into this string.
template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimLeft(PCXSTR targets) {
  const ViewType set = ViewOf(targets);
  size_t i = 0;
  while (i < str_.size() && InSet(str_[i], set)) ++i;
  str_.erase(0, i);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimRight(PCXSTR targets) {
  const ViewType set = ViewOf(targets);
  size_t n = str_.size();
  while (n > 0 && InSet(str_[n - 1], set)) --n;
  str_.resize(n);
  return *this;
}

// The character becomes a one-element, NUL-terminated set; a NUL target therefore makes an empty
// set and trims nothing.
template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimLeft(XCHAR target) {
  const XCHAR set[2] = {target, XCHAR()};
  return TrimLeft(static_cast<PCXSTR>(set));
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimRight(XCHAR target) {
  const XCHAR set[2] = {target, XCHAR()};
  return TrimRight(static_cast<PCXSTR>(set));
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::Trim() {
  // Cutting the tail first leaves fewer characters for the erase at the front to move.
  TrimRight();
  return TrimLeft();
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::Trim(XCHAR target) {
  TrimRight(target);
  return TrimLeft(target);
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::Trim(PCXSTR targets) {
  TrimRight(targets);
  return TrimLeft(targets);
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::MakeLower() {
  for (auto& c : str_) c = Lower(c);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::MakeUpper() {
  for (auto& c : str_) c = Upper(c);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::MakeReverse() {
  std::reverse(str_.begin(), str_.end());
  return *this;
}

// The caller starts with start at 0 and repeats until it becomes -1. An empty result alone also
// marks the end, since runs of separators are skipped and yield no empty tokens.
template <typename CharT>
CStringT<CharT> CStringT<CharT>::Tokenize(PCXSTR tokens, int& start) const {
  const int length = GetLength();
  if (start < 0 || start >= length) {
    start = -1;
    return {};
  }
  const ViewType set = ViewOf(tokens);
  if (set.empty()) {
    // MFC returns the rest here without moving on, so a caller's loop
    // would never end; the next call ends instead.
    CStringT rest(ViewType(str_).substr(static_cast<size_t>(start)));
    start = length;
    return rest;
  }
  size_t from = static_cast<size_t>(start);
  while (from < str_.size() && InSet(str_[from], set)) ++from;
  if (from >= str_.size()) {
    start = -1;
    return {};
  }
  size_t until = from;
  while (until < str_.size() && !InSet(str_[until], set)) ++until;
  // Steps past the separator. For "a,b" with "," start goes 0, 2, 4: the last token leaves it at
  // length + 1, and the next call sees it out of range and sets -1.
  start = static_cast<int>(until) + 1;
  return CStringT(ViewType(str_).substr(from, until - from));
}

template <typename CharT>
typename CStringT<CharT>::PXSTR CStringT<CharT>::GetBuffer() {
  return str_.data();
}

// Growing changes the real size, so GetLength counts the zero padding until ReleaseBuffer cuts it
// off. The pointer holds only until a later change to the string.
template <typename CharT>
typename CStringT<CharT>::PXSTR CStringT<CharT>::GetBuffer(int minLength) {
  if (minLength > 0 && static_cast<size_t>(minLength) > str_.size()) {
    str_.resize(static_cast<size_t>(minLength), XCHAR());
  }
  return str_.data();
}

template <typename CharT>
typename CStringT<CharT>::PXSTR CStringT<CharT>::GetBufferSetLength(int length) {
  str_.resize(length > 0 ? static_cast<size_t>(length) : 0, XCHAR());
  return str_.data();
}

// A newLength above the current size is ignored, so the string never grows here. With -1 and no
// NUL written by the caller, the terminator after the last character is found and the full size
// stays.
template <typename CharT>
void CStringT<CharT>::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // The buffer always ends in a NUL, so this stays inside it.
    str_.resize(LengthOf(str_.c_str()));
  } else if (static_cast<size_t>(newLength) < str_.size()) {
    str_.resize(static_cast<size_t>(newLength));
  }
}

template <typename CharT>
void CStringT<CharT>::FormatV(PCXSTR format, std::span<const platform::FormatArg> args) {
  StringType out;  // built aside: an argument may be this string
  if constexpr (std::is_same_v<CharT, char16_t>) {
    platform::AppendFormatWide(out, format, args);
  } else {
    platform::AppendFormatNarrow(out, format, args);
  }
  str_ = std::move(out);
}

template <typename CharT>
void CStringT<CharT>::AppendFormatV(PCXSTR format, std::span<const platform::FormatArg> args) {
  // Arguments may refer to this string, so str_ stays untouched until all output has been
  // produced.
  StringType out;
  if constexpr (std::is_same_v<CharT, char16_t>) {
    platform::AppendFormatWide(out, format, args);
  } else {
    platform::AppendFormatNarrow(out, format, args);
  }
  str_ += out;
}

// The header declares both instantiations extern, so other sources link to these. They must follow
// the member definitions above, as only members already defined are instantiated; another
// character type would need its own line.
template class CStringT<char16_t>;
template class CStringT<char>;

// null_ keeps a null input apart from an empty one: the first converts back to a null pointer, the
// second to a pointer to empty text.
CW2A::CW2A(LPCWSTR text, UINT codePage) : null_(text == nullptr) {
  if (text) text_ = platform::WideToAnsi(text, codePage);
}

CA2W::CA2W(LPCSTR text, UINT codePage) : null_(text == nullptr) {
  if (text) text_ = platform::AnsiToWide(text, codePage);
}
