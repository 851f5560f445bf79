/*
 * Edits a UTF-16 string together with an anchor, a caret and a single undo step. Positions handed
 * in go through Snap first, so the moves and the selection start from a whole character.
 * ReplaceSelection takes its range from the selection, records what it removes and how much it
 * inserts, and only then rewrites the string. Undo swaps that record for its own reverse, which is
 * why a second call redoes the change.
 */
#include "platform/user/edit_text.h"

#include <algorithm>

namespace platform::user::edit {

namespace {
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }
}  // namespace

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

size_t EditText::Snap(size_t pos) const {
  pos = std::min(pos, text_.size());
  // With "a" followed by a surrogate pair, position 2 lies between the halves and becomes 1; a low
  // half without a high one before it is left alone.
  if (pos > 0 && pos < text_.size() && IsLowSurrogate(text_[pos]) && IsHighSurrogate(text_[pos - 1])) --pos;
  return pos;
}

void EditText::Select(size_t anchor, size_t caret) {
  anchor_ = Snap(anchor);
  caret_ = Snap(caret);
}

void EditText::SetText(std::u16string text) {
  text_ = std::move(text);
  anchor_ = caret_ = 0;
  undo_ = UndoStep{};
}

void EditText::ReplaceSelection(std::u16string_view text, bool undoable, bool typing) {
  const size_t start = SelStart(), end = SelEnd();
  if (!undoable) {
    // What cannot be undone leaves nothing older to undo either: its
    // positions would no longer match the text.
    undo_ = UndoStep{};
  } else {
    // Typing "a" at 5 records position 5, length 1; "b" then arrives at 6 = 5 + 1 and joins, so
    // one Undo removes both. A selection or a moved caret starts a new step.
    const bool joins = typing && undo_.valid && undo_.typing && start == end &&
                       undo_.pos + undo_.insertedLength == start;
    if (joins) {
      undo_.insertedLength += text.size();
    } else {
      undo_ = UndoStep{true, start, text_.substr(start, end - start), text.size(), typing};
    }
  }
  text_.replace(start, end - start, text);
  anchor_ = caret_ = start + text.size();
}

bool EditText::Undo(size_t& start, size_t& removed, size_t& inserted) {
  if (!undo_.valid) return false;
  UndoStep step = undo_;
  step.pos = std::min(step.pos, text_.size());
  const size_t end = std::min(step.pos + step.insertedLength, text_.size());
  std::u16string redo = text_.substr(step.pos, end - step.pos);
  text_.replace(step.pos, end - step.pos, step.removed);
  start = step.pos;
  removed = redo.size();
  inserted = step.removed.size();
  // The reverse step is not marked as typing, so text typed after an undo gets a step of its own.
  undo_ = UndoStep{true, step.pos, std::move(redo), step.removed.size(), false};
  anchor_ = step.pos;
  caret_ = step.pos + inserted;
  return true;
}

size_t EditText::PrevChar(size_t pos) const {
  pos = Snap(pos);
  if (pos == 0) return 0;
  --pos;
  if (pos > 0 && IsLowSurrogate(text_[pos]) && IsHighSurrogate(text_[pos - 1])) --pos;
  // A line break counts as one step.
  if (pos > 0 && text_[pos] == u'\n' && text_[pos - 1] == u'\r') --pos;
  return pos;
}

size_t EditText::NextChar(size_t pos) const {
  pos = Snap(pos);
  if (pos >= text_.size()) return text_.size();
  if (text_[pos] == u'\r' && pos + 1 < text_.size() && text_[pos + 1] == u'\n') return pos + 2;
  if (IsHighSurrogate(text_[pos]) && pos + 1 < text_.size() && IsLowSurrogate(text_[pos + 1])) return pos + 2;
  return pos + 1;
}

size_t EditText::PrevWord(size_t pos) const {
  pos = Snap(pos);
  while (pos > 0 && IsBlank(text_[pos - 1])) --pos;
  while (pos > 0 && !IsBlank(text_[pos - 1])) --pos;
  return Snap(pos);
}

size_t EditText::NextWord(size_t pos) const {
  pos = Snap(pos);
  while (pos < text_.size() && !IsBlank(text_[pos])) ++pos;
  while (pos < text_.size() && IsBlank(text_[pos])) ++pos;
  return Snap(pos);
}

std::pair<size_t, size_t> EditText::WordAt(size_t pos) const {
  pos = Snap(pos);
  if (text_.empty()) return {0, 0};
  // The end has no character to classify, so the last one decides between word and blanks.
  if (pos == text_.size()) pos = PrevChar(pos);
  const bool blank = IsBlank(text_[pos]);
  size_t a = pos, b = pos;
  while (a > 0 && IsBlank(text_[a - 1]) == blank) --a;
  while (b < text_.size() && IsBlank(text_[b]) == blank) ++b;
  return {Snap(a), Snap(b)};
}

}  // namespace platform::user::edit
