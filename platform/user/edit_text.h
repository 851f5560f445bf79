// The text of an edit control with its selection and its one level of undo.
// Positions are UTF-16 indices; none ever falls between the two halves of a
// surrogate pair.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace platform::user::edit {

class EditText {
 public:
  const std::u16string& Text() const { return text_; }
  size_t Size() const { return text_.size(); }
  size_t Anchor() const { return anchor_; }
  size_t Caret() const { return caret_; }
  size_t SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  size_t SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool HasSelection() const { return anchor_ != caret_; }

  // Clamped to the text and moved off the inside of a surrogate pair.
  void Select(size_t anchor, size_t caret);
  void SetText(std::u16string text);
  // Replaces the selection; the caret ends after the new text. Typing that
  // continues the previous insertion joins its undo step; a change that
  // cannot be undone empties the undo step.
  void ReplaceSelection(std::u16string_view text, bool undoable, bool typing = false);

  bool CanUndo() const { return undo_.valid; }
  // Undoes the last change; undoing again redoes it (one level, as Windows).
  // The changed range: start, old length, new length.
  bool Undo(size_t& start, size_t& removed, size_t& inserted);
  void EmptyUndo() { undo_ = UndoStep{}; }

  size_t Snap(size_t pos) const;
  size_t PrevChar(size_t pos) const;
  size_t NextChar(size_t pos) const;
  // Word moves as Ctrl+Left / Ctrl+Right: to the start of the word before,
  // to the start of the next word.
  size_t PrevWord(size_t pos) const;
  size_t NextWord(size_t pos) const;
  // The word (or the run of blanks) around a position.
  std::pair<size_t, size_t> WordAt(size_t pos) const;

 private:
  struct UndoStep {
    bool valid = false;
    size_t pos = 0;
    std::u16string removed;
    size_t insertedLength = 0;
    bool typing = false;
  };
  std::u16string text_;
  size_t anchor_ = 0;
  size_t caret_ = 0;
  UndoStep undo_;
};

bool IsHighSurrogate(char16_t c);
bool IsLowSurrogate(char16_t c);

}  // namespace platform::user::edit
