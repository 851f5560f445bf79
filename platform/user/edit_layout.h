// The lines of an edit control: where each starts and ends in the text, laid
// out again only around a change (a long text stays cheap to type into), and
// the text measurements they need.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform::user::edit {

// Measures text in one font on a memory DC of its own.
class TextMeasure {
 public:
  TextMeasure();
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  void SetFont(HFONT font);
  int LineHeight() const { return lineHeight_; }
  int Width(std::u16string_view text) const;
  // out[i] is the width of text[0, i); out.size() == text.size() + 1.
  void Offsets(std::u16string_view text, std::vector<int>& out) const;

 private:
  static constexpr size_t kPieceLength = 256;
  HDC dc_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  HFONT font_ = nullptr;
  int lineHeight_ = 16;
  // The last text measured: views ask for the same line again and again.
  mutable HFONT cachedFont_ = nullptr;
  mutable std::u16string cachedText_;
  mutable std::vector<int> cachedOffsets_;
};

struct Line {
  size_t start = 0;
  size_t end = 0;  // the line break (if any) is not part of the line
  bool paragraphStart = true;
};

class Layout {
 public:
  // `wrapWidth` <= 0: lines end only at line breaks.
  void Rebuild(const std::u16string& text, const TextMeasure& measure, int wrapWidth);
  // After text[start, start + removed) became `inserted` units of new text.
  void Update(const std::u16string& text, size_t start, size_t removed, size_t inserted,
              const TextMeasure& measure, int wrapWidth);
  size_t Count() const { return lines_.size(); }
  const Line& At(size_t i) const { return lines_[i]; }
  // The line a position lies on; a position where a wrapped line ends goes
  // with the line after it.
  size_t LineOf(size_t pos) const;

 private:
  void LayOut(const std::u16string& text, size_t from, size_t to, const TextMeasure& measure, int wrapWidth,
              std::vector<Line>& out) const;
  std::vector<Line> lines_{Line{}};
};

bool IsLineBreak(char16_t c);

}  // namespace platform::user::edit
