/*
 * Measures text with a GDI font and divides it into lines, each a range of positions that leaves
 * out its line break. Rebuild lays out the whole text, while Update redoes only the paragraphs an
 * edit touched and shifts the later lines. Both go through LayOut, which asks TextMeasure for
 * widths and wraps at blanks. The lines stay sorted by start, which the binary search in LineOf
 * needs, and a font must be set before the widths mean anything.
 */
#include "platform/user/edit_layout.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/user/edit_text.h"

namespace platform::user::edit {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

TextMeasure::TextMeasure() { dc_ = CreateCompatibleDC(nullptr); }

TextMeasure::~TextMeasure() {
  if (!dc_) return;
  // The original font goes back first, so the caller's font is no longer selected in a device
  // context when that is deleted.
  if (oldFont_) SelectObject(dc_, oldFont_);
  DeleteDC(dc_);
}

void TextMeasure::SetFont(HFONT font) {
  if (!dc_) return;
  font_ = font;
  cachedText_.clear();
  cachedOffsets_.clear();
  // No real font has this handle, so the emptied cache cannot match until Offsets fills it again.
  cachedFont_ = reinterpret_cast<HFONT>(~std::uintptr_t{0});
  HGDIOBJ previous = SelectObject(dc_, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  // Only the first call sees the context's original font. Later ones get back a font set here,
  // which must not replace it.
  if (!oldFont_) oldFont_ = previous;
  TEXTMETRICW tm{};
  if (GetTextMetricsW(dc_, &tm)) lineHeight_ = std::max<int>(1, tm.tmHeight);
}

int TextMeasure::Width(std::u16string_view text) const {
  if (text.size() > kPieceLength) {
    std::vector<int> offsets;
    Offsets(text, offsets);
    return offsets.back();
  }
  SIZE size{0, 0};
  if (!text.empty() && dc_) GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// Fills out with one entry more than there are units: out[i] is the x where unit i begins, and the
// last entry is the full width. The latest result is cached.
void TextMeasure::Offsets(std::u16string_view text, std::vector<int>& out) const {
  out.assign(text.size() + 1, 0);
  if (text.empty() || !dc_) return;
  if (cachedFont_ == font_ && text == cachedText_) {
    out = cachedOffsets_;
    return;
  }
  // Measuring every character's end costs in proportion to the square of
  // the run's length, so a long line is measured in pieces laid end to end.
  size_t from = 0;
  while (from < text.size()) {
    size_t to = std::min(text.size(), from + kPieceLength);
    // A piece is made one unit longer if it would otherwise split a surrogate pair.
    if (to < text.size() && IsLowSurrogate(text[to]) && IsHighSurrogate(text[to - 1])) ++to;
    SIZE size{0, 0};
    GetTextExtentExPointW(dc_, text.data() + from, static_cast<int>(to - from), 0, nullptr, out.data() + from + 1,
                          &size);
    // Each piece is measured from zero, so the end of the previous piece is added to its offsets.
    for (size_t i = from + 1; i <= to; ++i) out[i] += out[from];
    from = to;
  }
  // Both halves of a pair end where the pair ends.
  for (size_t i = 1; i + 1 < out.size(); ++i)
    if (IsHighSurrogate(text[i - 1]) && IsLowSurrogate(text[i])) out[i] = out[i - 1];
  cachedFont_ = font_;
  cachedText_.assign(text);
  cachedOffsets_ = out;
}

void Layout::LayOut(const std::u16string& text, size_t from, size_t to, const TextMeasure& measure, int wrapWidth,
                    std::vector<Line>& out) const {
  size_t p = from;
  std::vector<int> offsets;
  for (;;) {
    size_t q = p;
    while (q < to && !IsLineBreak(text[q])) ++q;
    // One paragraph [p, q): wrapped at blanks when it is too wide.
    bool first = true;
    size_t s = p;
    if (wrapWidth > 0 && q > p && measure.Width(std::u16string_view(text).substr(p, q - p)) > wrapWidth) {
      measure.Offsets(std::u16string_view(text).substr(p, q - p), offsets);
      while (s < q) {
        size_t e = s;
        while (e < q && offsets[e + 1 - p] - offsets[s - p] <= wrapWidth) ++e;
        if (e == q) break;
        size_t cut = e;
        while (cut > s && text[cut - 1] != u' ' && text[cut - 1] != u'\t') --cut;
        // Reached when the stretch has no blank to break at. It is cut where the width runs out,
        // but takes at least one unit, so the loop advances even if the width is smaller than a
        // character. With units 10 wide and width 50, "aaa bbb" has a blank and splits after it,
        // into [0, 4) and [4, 7).
        if (cut == s) cut = std::max(e, s + 1);
        if (cut < q && IsHighSurrogate(text[cut - 1]) && IsLowSurrogate(text[cut])) ++cut;
        out.push_back(Line{s, cut, first});
        first = false;
        s = cut;
      }
    }
    // Also runs for an empty paragraph, so empty text has one line and text ending in a break has
    // an empty last one.
    out.push_back(Line{s, q, first});
    if (q >= to) break;
    p = q + ((text[q] == u'\r' && q + 1 < text.size() && text[q + 1] == u'\n') ? 2 : 1);
    if (p > to) break;
  }
}

void Layout::Rebuild(const std::u16string& text, const TextMeasure& measure, int wrapWidth) {
  lines_.clear();
  LayOut(text, 0, text.size(), measure, wrapWidth, lines_);
}

void Layout::Update(const std::u16string& text, size_t start, size_t removed, size_t inserted,
                    const TextMeasure& measure, int wrapWidth) {
  const long long delta = static_cast<long long>(inserted) - static_cast<long long>(removed);
  // The paragraphs the change touched, from the start of the first.
  size_t i0 = LineOf(start);
  while (i0 > 0 && !lines_[i0].paragraphStart) --i0;
  const size_t from = lines_[i0].start;
  size_t to = std::min(start + inserted, text.size());
  while (to < text.size() && !IsLineBreak(text[to])) ++to;
  // The same paragraph end in old positions. Inserting one unit into "ab" before a CR LF gives to
  // = 3 and oldTo = 2, so the next line, at 4, is kept and shifted to 5.
  const size_t oldTo = static_cast<size_t>(static_cast<long long>(to) - delta);
  size_t i1 = i0;
  while (i1 + 1 < lines_.size() && lines_[i1 + 1].start <= oldTo) ++i1;
  std::vector<Line> fresh;
  LayOut(text, from, to, measure, wrapWidth, fresh);
  for (size_t i = i1 + 1; i < lines_.size(); ++i) {
    lines_[i].start = static_cast<size_t>(static_cast<long long>(lines_[i].start) + delta);
    lines_[i].end = static_cast<size_t>(static_cast<long long>(lines_[i].end) + delta);
  }
  lines_.erase(lines_.begin() + static_cast<long>(i0), lines_.begin() + static_cast<long>(i1) + 1);
  lines_.insert(lines_.begin() + static_cast<long>(i0), fresh.begin(), fresh.end());
}

// Finds the last line starting at or before pos. A position inside a line break belongs to the
// line before it, one at a wrap belongs to the later line, and one past the end gives the last
// line.
size_t Layout::LineOf(size_t pos) const {
  auto it = std::upper_bound(lines_.begin(), lines_.end(), pos, [](size_t p, const Line& l) { return p < l.start; });
  return it == lines_.begin() ? 0 : static_cast<size_t>(it - lines_.begin()) - 1;
}

}  // namespace platform::user::edit
