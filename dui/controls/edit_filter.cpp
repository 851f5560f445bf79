/*
 * Decides, character by character, what a text field takes. FilterInsertion walks the inserted
 * text and offers each character to AuctionKindAccepts and then to EditFilterAccepts, whose two
 * price filters share PriceAccepts with different PriceRule values. The functions keep no state
 * between calls: the caller passes the text, the caret and the selection each time.
 */
#include "dui/controls/edit_filter.h"

#include <algorithm>
#include <utility>

#include "platform/user/edit_text.h"
#include "platform/user/user.h"

namespace {

constexpr char32_t kBackspace = 8;
// Kept as the auction edit always had it (not Ctrl+V, which is 22).
constexpr char32_t kAuctionPassThrough = 16;

bool IsDigit(char32_t ch) { return ch >= U'0' && ch <= U'9'; }
bool IsAsciiLetterOrDigit(char32_t ch) {
  return IsDigit(ch) || (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z');
}

// The two price filters differ in how many decimals they take and in the
// rule about a lone "0".
struct PriceRule {
  int decimals;
  bool refuseAfterZero;
};

bool PriceAccepts(const PriceRule& rule, const CString& text, int caret, char32_t ch) {
  if (!IsDigit(ch) && ch != U'.') return false;
  if (caret < 0) return false;
  if (rule.refuseAfterZero && text == u"0") return false;
  const int length = text.GetLength();
  const int dot = text.Find(u'.');
  // The dot may leave at most `decimals` characters behind it: with 2 decimals, "1234" takes one
  // at caret 2 (12.34) but not at caret 1.
  if (ch == U'.') return dot < 0 && length - caret <= rule.decimals;
  if (dot < 0) return length != 5;
  // With 2 decimals, "12.34" has length 5 and its dot at 2; 5 - 2 = 3 means both decimals are
  // filled, so a further digit is refused.
  if (caret > dot) return caret - dot <= rule.decimals && length - dot != rule.decimals + 1;
  // The dot's index is the number of characters before it: "1234.5" (4) takes one more digit
  // there, "12345.6" (5) does not.
  return dot < 5;
}

}  // namespace

int EditFilterFromName(const CString& name) {
  if (name == u"floatD") return kEditFilterFloatD;
  if (name == u"number") return kEditFilterNumber;
  if (name == u"specialchar") return kEditFilterSpecialChar;
  if (name == u"trade_price") return kEditFilterTradePrice;
  return -1;
}

bool EditFilterAccepts(int filter, const CString& text, int caret, char32_t ch, bool ctrlHeld) {
  if (ch == kBackspace) return true;
  switch (filter) {
    case kEditFilterFloatD: return PriceAccepts(PriceRule{2, true}, text, caret, ch);
    case kEditFilterNumber: return IsDigit(ch);
    case kEditFilterSpecialChar: return ctrlHeld || IsAsciiLetterOrDigit(ch);
    case kEditFilterTradePrice: return PriceAccepts(PriceRule{4, false}, text, caret, ch);
    default: return true;
  }
}

bool AuctionKindAccepts(const CString& kind, const CString& text, char32_t ch) {
  const bool common = IsDigit(ch) || ch == kBackspace || ch == kAuctionPassThrough;
  if (kind == u"float") return common || (ch == U'.' && text.Find(u'.') < 0);
  if (kind == u"uint") return common;
  return true;
}

CString FilterInsertion(const CString& text, int selStart, int selEnd, const CString& insert, int filter,
                        const CString& auctionKind, bool ctrlHeld) {
  const int length = text.GetLength();
  if (selStart > selEnd) std::swap(selStart, selEnd);
  // Offsets outside the text are pulled to its ends, so Left and Mid below get valid positions.
  selStart = std::clamp(selStart, 0, length);
  selEnd = std::clamp(selEnd, 0, length);
  const CString before = text.Left(selStart);
  const CString after = text.Mid(selEnd);
  CString kept;
  const int units = insert.GetLength();
  for (int i = 0; i < units; ++i) {
    const char16_t unit = insert[i];
    CString piece(unit);
    char32_t ch = unit;
    if (platform::user::edit::IsHighSurrogate(unit) && i + 1 < units &&
        platform::user::edit::IsLowSurrogate(insert[i + 1])) {
      // Joins the pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The caret still counts units, so a kept pair advances it by two.
      ch = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (insert[i + 1] - 0xDC00);
      piece += insert[i + 1];
      ++i;
    }
    // Nothing kept yet: the selection still stands and the caret is -1.
    const bool selection = kept.IsEmpty() && selStart != selEnd;
    const CString current = selection ? text : before + kept + after;
    const int caret = selection ? -1 : selStart + kept.GetLength();
    // A refused character is dropped and the walk goes on: "3.456" put at the end of "12" under
    // "floatD" keeps "3.45", since the 6 would be a third decimal.
    if (!auctionKind.IsEmpty() && !AuctionKindAccepts(auctionKind, current, ch)) continue;
    if (filter != kEditFilterNone && !EditFilterAccepts(filter, current, caret, ch, ctrlHeld)) continue;
    kept += piece;
  }
  return kept;
}

bool FloatDKeyRemovesDot(UINT key, const CString& text, int selStart, int selEnd) {
  const int length = text.GetLength();
  // Without its dot, a text of 7 characters such as "1234.56" would become six digits, one more
  // than PriceAccepts lets a number without a dot grow to; "123.45" would become five and is not
  // guarded.
  if (length <= 6 || selStart != selEnd || selStart <= 0 || selStart > length) return false;
  if (key == VK_BACK) return text[selStart - 1] == u'.';
  if (key == VK_DELETE) return selStart < length && text[selStart] == u'.';
  return false;
}
