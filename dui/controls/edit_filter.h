// The typing filters of the framework's edit ("filter" and "editauction"):
// which characters a field takes, judged against the text as it stands and
// the caret. They test whole characters: a UTF-16 unit, or a surrogate pair
// as one character, so a Chinese character is never taken for the digit or
// letter its low byte happens to be.
//
// Pasted text and input-method results pass the same tests unit by unit, as
// if typed at an advancing caret (FilterInsertion).
#pragma once

#include "platform/mfc/cstring.h"

enum DuiEditFilter : int {
  kEditFilterNone = 0,
  kEditFilterFloatD = 1,      // "floatD": a price with up to 2 decimals
  kEditFilterNumber = 2,      // "number": digits
  kEditFilterSpecialChar = 3, // "specialchar": ASCII letters and digits
  kEditFilterTradePrice = 4,  // "trade_price": a price with up to 4 decimals
};

// The filter named by the attribute text; -1 for an unknown name.
int EditFilterFromName(const CString& name);

// True when the filter takes `ch` typed into `text` at `caret` (the caret
// index when nothing is selected, -1 while a selection exists). `ctrlHeld`
// is the Ctrl key's state ("specialchar" takes anything then). Backspace is
// never filtered.
bool EditFilterAccepts(int filter, const CString& text, int caret, char32_t ch, bool ctrlHeld);

// The auction edit's step before the filter ("editauction"): "float" takes
// digits, Backspace, the character 16 and one "." (while `text` has none);
// "uint" digits, Backspace and 16; any other kind takes everything.
bool AuctionKindAccepts(const CString& kind, const CString& text, char32_t ch);

// What an insertion of `insert` over the selection [selStart, selEnd) of
// `text` keeps: each character is offered in order, against the text as it
// stands after the characters before, and kept only when the auction step
// (when `auctionKind` is not empty) and the filter take it.
CString FilterInsertion(const CString& text, int selStart, int selEnd, const CString& insert, int filter,
                        const CString& auctionKind, bool ctrlHeld);

// The Backspace and Delete guard of "floatD": true when the key would
// remove the "." of a text longer than 6 characters (Backspace just after
// it, Delete just before it, with nothing selected).
bool FloatDKeyRemovesDot(UINT key, const CString& text, int selStart, int selEnd);
