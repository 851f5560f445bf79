// CString (UTF-16) and CStringA (narrow) with MFC's interface, and the ATL
// conversion helpers (CW2A, CA2W, ...).
//
// Value semantics over std::basic_string. Behaviour follows MFC where MFC
// is defined and sound:
//  * Indexes and counts are clamped (Mid(-1, 99) is the whole string, Left
//    of a negative count is empty); GetAt/SetAt/operator[] outside the
//    string return/write nothing instead of touching memory (GetAt gives 0).
//  * Find/ReverseFind/FindOneOf return -1 when absent or when the start is
//    out of range; Find of an empty string at a valid start returns start.
//  * Tokenize with an empty token set returns the rest and then ends, rather
//    than returning the rest forever; a negative start ends at once.
//  * Compare/operator< are ordinal by code unit (so CString is a sound
//    std::map key); CompareNoCase folds case with Unicode simple case
//    mapping (narrow: ASCII only) and then compares ordinally. Collate is
//    Compare and CollateNoCase is CompareNoCase (MFC's behaviour in the C
//    locale).
//  * Trim without targets removes white space: for CString the ASCII white
//    space plus the Unicode spaces (U+3000 ideographic space included), for
//    CStringA ASCII only. CStringA operations are byte-wise (its content is
//    usually UTF-8 or ASCII), and its case mapping touches ASCII only.
//  * Text that crosses widths (CString from char*, CStringA from char16_t*)
//    is converted through the ANSI code page 950, as MFC does.
//  * Format/AppendFormat take any arguments platform::FormatArg accepts
//    (integers, floating point, strings of both widths, CString, CStringA,
//    pointers) and follow the rules in platform/base/wformat.h. Forward your
//    own argument packs with FormatV(fmt, std::span<const FormatArg>).
//  * GetBuffer(n) returns a buffer of at least n + 1 characters (the old
//    content kept, the rest zeroed); ReleaseBuffer(-1) takes the length up
//    to the first NUL, ReleaseBuffer(n) clamps n to the buffer.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/codepage.h"
#include "platform/base/wformat.h"
#include "platform/base/wintypes.h"

template <typename CharT>
class CStringT {
 public:
  using XCHAR = CharT;
  using YCHAR = std::conditional_t<std::is_same_v<CharT, char16_t>, char, char16_t>;
  using PXSTR = CharT*;
  using PCXSTR = const CharT*;
  using PCYSTR = const YCHAR*;
  using StringType = std::basic_string<CharT>;
  using ViewType = std::basic_string_view<CharT>;

  CStringT() = default;
  CStringT(const CStringT&) = default;
  CStringT(CStringT&&) noexcept = default;
  CStringT(PCXSTR text) { SetString(text); }
  CStringT(PCYSTR text);
  CStringT(PCXSTR text, int length) { SetString(text, length); }
  CStringT(XCHAR ch, int repeat = 1) : str_(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
  explicit CStringT(ViewType text) : str_(text) {}
  explicit CStringT(const StringType& text) : str_(text) {}
  explicit CStringT(StringType&& text) : str_(std::move(text)) {}
  // The other width, converted through the ANSI code page.
  template <typename Other>
    requires std::same_as<Other, CStringT<YCHAR>>
  CStringT(const Other& other) : CStringT(other.GetString()) {}

  CStringT& operator=(const CStringT&) = default;
  CStringT& operator=(CStringT&&) noexcept = default;
  CStringT& operator=(PCXSTR text) {
    SetString(text);
    return *this;
  }
  CStringT& operator=(PCYSTR text) { return *this = CStringT(text); }
  CStringT& operator=(XCHAR ch) {
    str_.assign(1, ch);
    return *this;
  }
  template <typename Other>
    requires std::same_as<Other, CStringT<YCHAR>>
  CStringT& operator=(const Other& other) {
    return *this = CStringT(other.GetString());
  }

  int GetLength() const { return static_cast<int>(str_.size()); }
  bool IsEmpty() const { return str_.empty(); }
  void Empty() { str_.clear(); }
  PCXSTR GetString() const { return str_.c_str(); }
  operator PCXSTR() const { return str_.c_str(); }

  XCHAR GetAt(int index) const { return InRange(index) ? str_[static_cast<size_t>(index)] : XCHAR(); }
  void SetAt(int index, XCHAR ch) {
    if (InRange(index)) str_[static_cast<size_t>(index)] = ch;
  }
  template <typename I>
    requires std::integral<I>
  XCHAR operator[](I index) const {
    if (index < 0 || static_cast<std::make_unsigned_t<I>>(index) >= str_.size()) return XCHAR();
    return str_[static_cast<size_t>(index)];
  }

  void SetString(PCXSTR text);
  void SetString(PCXSTR text, int length);
  void Append(PCXSTR text);
  void Append(PCXSTR text, int length);
  void Append(const CStringT& other) { str_ += other.str_; }
  void AppendChar(XCHAR ch) { str_.push_back(ch); }
  void Truncate(int length);

  CStringT& operator+=(const CStringT& other) {
    str_ += other.str_;
    return *this;
  }
  CStringT& operator+=(PCXSTR text) {
    Append(text);
    return *this;
  }
  CStringT& operator+=(PCYSTR text) { return *this += CStringT(text); }
  CStringT& operator+=(XCHAR ch) {
    str_.push_back(ch);
    return *this;
  }

  int Compare(PCXSTR text) const;
  int CompareNoCase(PCXSTR text) const;
  int Collate(PCXSTR text) const { return Compare(text); }
  int CollateNoCase(PCXSTR text) const { return CompareNoCase(text); }

  CStringT Mid(int first) const { return Mid(first, GetLength()); }
  CStringT Mid(int first, int count) const;
  CStringT Left(int count) const;
  CStringT Right(int count) const;
  CStringT SpanIncluding(PCXSTR charSet) const;
  CStringT SpanExcluding(PCXSTR charSet) const;

  int Find(XCHAR ch, int start = 0) const;
  int Find(PCXSTR sub, int start = 0) const;
  int ReverseFind(XCHAR ch) const;
  int FindOneOf(PCXSTR charSet) const;

  int Replace(XCHAR oldCh, XCHAR newCh);
  int Replace(PCXSTR oldText, PCXSTR newText);
  int Remove(XCHAR ch);
  int Insert(int index, XCHAR ch);
  int Insert(int index, PCXSTR text);
  int Delete(int index, int count = 1);

  CStringT& Trim();
  CStringT& Trim(XCHAR target);
  CStringT& Trim(PCXSTR targets);
  CStringT& TrimLeft();
  CStringT& TrimLeft(XCHAR target);
  CStringT& TrimLeft(PCXSTR targets);
  CStringT& TrimRight();
  CStringT& TrimRight(XCHAR target);
  CStringT& TrimRight(PCXSTR targets);

  CStringT& MakeLower();
  CStringT& MakeUpper();
  CStringT& MakeReverse();

  CStringT Tokenize(PCXSTR tokens, int& start) const;

  PXSTR GetBuffer();
  PXSTR GetBuffer(int minLength);
  PXSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
  void Preallocate(int length) {
    if (length > 0) str_.reserve(static_cast<size_t>(length));
  }
  int GetAllocLength() const { return static_cast<int>(str_.capacity()); }

  template <typename... Args>
  void Format(PCXSTR format, const Args&... args) {
    const auto packed = platform::MakeFormatArgs(args...);
    FormatV(format, packed);
  }
  template <typename... Args>
  void AppendFormat(PCXSTR format, const Args&... args) {
    const auto packed = platform::MakeFormatArgs(args...);
    AppendFormatV(format, packed);
  }
  void FormatV(PCXSTR format, std::span<const platform::FormatArg> args);
  void AppendFormatV(PCXSTR format, std::span<const platform::FormatArg> args);

  // Interop with the standard library (not part of MFC).
  ViewType View() const { return str_; }
  const StringType& Str() const { return str_; }

  friend bool operator==(const CStringT& a, const CStringT& b) { return a.str_ == b.str_; }
  friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
  friend bool operator==(PCXSTR a, const CStringT& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CStringT& a, const CStringT& b) { return a.str_ != b.str_; }
  friend bool operator!=(const CStringT& a, PCXSTR b) { return a.Compare(b) != 0; }
  friend bool operator!=(PCXSTR a, const CStringT& b) { return b.Compare(a) != 0; }
  friend bool operator<(const CStringT& a, const CStringT& b) { return a.str_ < b.str_; }
  friend bool operator<(const CStringT& a, PCXSTR b) { return a.Compare(b) < 0; }
  friend bool operator<(PCXSTR a, const CStringT& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CStringT& a, const CStringT& b) { return a.str_ > b.str_; }
  friend bool operator>(const CStringT& a, PCXSTR b) { return a.Compare(b) > 0; }
  friend bool operator>(PCXSTR a, const CStringT& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CStringT& a, const CStringT& b) { return a.str_ <= b.str_; }
  friend bool operator<=(const CStringT& a, PCXSTR b) { return a.Compare(b) <= 0; }
  friend bool operator<=(PCXSTR a, const CStringT& b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CStringT& a, const CStringT& b) { return a.str_ >= b.str_; }
  friend bool operator>=(const CStringT& a, PCXSTR b) { return a.Compare(b) >= 0; }
  friend bool operator>=(PCXSTR a, const CStringT& b) { return b.Compare(a) <= 0; }

  friend CStringT operator+(const CStringT& a, const CStringT& b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(const CStringT& a, PCXSTR b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(PCXSTR a, const CStringT& b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(const CStringT& a, XCHAR b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(XCHAR a, const CStringT& b) {
    CStringT r(a, 1);
    r += b;
    return r;
  }

 private:
  bool InRange(int index) const { return index >= 0 && static_cast<size_t>(index) < str_.size(); }
  StringType str_;
};

extern template class CStringT<char16_t>;
extern template class CStringT<char>;

using CStringW = CStringT<char16_t>;
using CStringA = CStringT<char>;
using CString = CStringW;

template <typename CharT>
struct std::hash<CStringT<CharT>> {
  size_t operator()(const CStringT<CharT>& s) const noexcept {
    return std::hash<std::basic_string_view<CharT>>()(s.View());
  }
};

// ATL conversion helpers: temporaries that own the converted text and yield
// a pointer to it. A null input gives a null pointer. The pointer lives as
// long as the helper object, so keep the object when the text is needed
// beyond the full expression.
class CW2A {
 public:
  explicit CW2A(LPCWSTR text, UINT codePage = CP_ACP);
  CW2A(const CW2A&) = delete;
  CW2A& operator=(const CW2A&) = delete;
  operator LPSTR() const { return null_ ? nullptr : const_cast<LPSTR>(text_.c_str()); }
  LPSTR m_psz() const { return *this; }

 private:
  std::string text_;
  bool null_;
};

class CA2W {
 public:
  explicit CA2W(LPCSTR text, UINT codePage = CP_ACP);
  CA2W(const CA2W&) = delete;
  CA2W& operator=(const CA2W&) = delete;
  operator LPWSTR() const { return null_ ? nullptr : const_cast<LPWSTR>(text_.c_str()); }

 private:
  std::u16string text_;
  bool null_;
};

// TCHAR is WCHAR, so the wide-to-TCHAR helpers only pass the pointer on.
class CW2W {
 public:
  explicit CW2W(LPCWSTR text, UINT = CP_ACP) : text_(const_cast<LPWSTR>(text)) {}
  operator LPWSTR() const { return text_; }

 private:
  LPWSTR text_;
};

using CT2A = CW2A;
using CT2CA = CW2A;
using CA2T = CA2W;
using CA2CT = CA2W;
using CW2T = CW2W;
using CW2CT = CW2W;
using CT2W = CW2W;
using CT2CW = CW2W;
