// How an edit control shows its text: lines, positions, scrolling, the caret
// and painting.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/user/caret.h"
#include "platform/user/edit.h"
#include "platform/user/edit_state.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/sys_colors.h"
#include "platform/user/window.h"

namespace platform::user::edit {

namespace {

// A single-line control scrolls sideways whether or not it has ES_AUTOHSCROLL; a multiline one
// wraps unless it has that style.
bool HorizontalScrolling(const EditState& e) { return !Multiline(e) || (e.style & ES_AUTOHSCROLL); }

int Available(const EditState& e) { return std::max(0, ClientWidth(e) - e.leftMargin - e.rightMargin); }

// Left edge of a line's text for its width (alignment), before scrolling.
int AlignOffset(const EditState& e, int lineWidth) {
  // With 100 pixels of room, a 60 pixel line starts at 20 when centred and at 40 when
  // right-aligned. A line wider than the room starts at 0, so that xOffset alone decides which
  // part shows.
  const int room = Available(e) - lineWidth;
  if (room <= 0 || (e.style & (ES_CENTER | ES_RIGHT)) == 0) return 0;
  return (e.style & ES_CENTER) ? room / 2 : room;
}

// One line ready for drawing or hit testing. A text position goes through map to an index in
// display, and that index through offsets to a width; adding left gives the client x. The two
// indices differ where a mask or a composition changes the text shown.
struct LineView {
  std::u16string display;
  std::vector<size_t> map;
  std::vector<int> offsets;
  size_t compStart = std::u16string::npos;
  int left = 0;  // client x of the line's first character
};

// Offsets holds one entry more than display, so back() is the width of the whole line and exists
// for an empty line too.
LineView View(const EditState& e, size_t line) {
  LineView v;
  v.display = LineDisplay(e, line, &v.map, &v.compStart);
  e.measure.Offsets(v.display, v.offsets);
  v.left = e.leftMargin + AlignOffset(e, v.offsets.back()) - e.xOffset;
  return v;
}

// Draws display[from, to) where it lies, leaving out what falls outside the
// client area (a long line is not shaped whole on every paint).
void DrawRun(HDC dc, const LineView& v, size_t from, size_t to, int clientRight, int y) {
  while (from < to && v.left + v.offsets[from + 1] < 0) ++from;
  // The cut points may fall inside a surrogate pair; both ends are widened below so that TextOutW
  // gets whole characters.
  size_t end = from;
  while (end < to && v.left + v.offsets[end] < clientRight) ++end;
  while (from > 0 && IsLowSurrogate(v.display[from])) --from;
  if (end < v.display.size() && IsLowSurrogate(v.display[end])) ++end;
  if (end <= from) return;
  TextOutW(dc, v.left + v.offsets[from], y, v.display.data() + from, static_cast<int>(end - from));
}

}  // namespace

int ClientWidth(const EditState& e) {
  RECT rc{};
  GetClientRect(e.hwnd, &rc);
  return rc.right - rc.left;
}

int ClientHeight(const EditState& e) {
  RECT rc{};
  GetClientRect(e.hwnd, &rc);
  return rc.bottom - rc.top;
}

// Zero tells the layout not to wrap, so a window with no room left asks for width 1 instead.
int WrapWidth(const EditState& e) { return HorizontalScrolling(e) ? 0 : std::max(1, Available(e)); }

// Counts whole lines: a height of 50 with 16 pixel lines gives 3. The result is at least 1, which
// the scrolling sums rely on.
size_t VisibleLines(const EditState& e) {
  return static_cast<size_t>(std::max(1, ClientHeight(e) / std::max(1, e.measure.LineHeight())));
}

// Leaves firstLine and xOffset as they were; ScrollToCaret and ScrollLines bring them into the
// range of the new layout.
void Relayout(EditState& e) { e.layout.Rebuild(e.text.Text(), e.measure, WrapWidth(e)); }

std::u16string LineDisplay(const EditState& e, size_t line, std::vector<size_t>* map, size_t* compStart) {
  const Line& l = e.layout.At(std::min(line, e.layout.Count() - 1));
  const std::u16string& t = e.text.Text();
  const bool masked = e.passwordChar && !Multiline(e);
  const bool composing = !e.composition.empty() && e.layout.LineOf(e.text.Caret()) == line;
  std::u16string out;
  // One entry for each position on the line plus one for its end, where the caret can also stand.
  if (map) map->assign(l.end - l.start + 1, 0);
  for (size_t i = l.start; i <= l.end; ++i) {
    if (composing && i == e.text.Caret()) {
      if (compStart) *compStart = out.size();
      out += e.composition;
    }
    // Recorded after the composition is added, so the caret's position maps to the place behind
    // it. With text "ab", the caret at 1 and composition "xy", the display is "axyb" and the map
    // is 0, 3, 4.
    if (map) (*map)[i - l.start] = out.size();
    if (i == l.end) break;
    if (masked) {
      // One mask for each character, however many units it takes.
      if (!(IsLowSurrogate(t[i]) && i > l.start && IsHighSurrogate(t[i - 1]))) out += e.passwordChar;
    } else {
      out += t[i];
    }
  }
  return out;
}

POINT PosFromChar(const EditState& e, size_t pos) {
  pos = std::min(pos, e.text.Size());
  const size_t line = e.layout.LineOf(pos);
  const LineView v = View(e, line);
  const size_t offset = std::min(pos - e.layout.At(line).start, v.map.size() - 1);
  // Signed arithmetic, because a line above the first one shown has a negative y.
  const int y = static_cast<int>((static_cast<long long>(line) - static_cast<long long>(e.firstLine)) *
                                 e.measure.LineHeight());
  return POINT{v.left + v.offsets[v.map[offset]], y};
}

size_t CharFromPos(const EditState& e, POINT p) {
  const long long lh = std::max(1, e.measure.LineHeight());
  // Division rounds toward zero, so points above the window are rounded away from it by hand: with
  // 16 pixel lines, y = -1 gives one line up and y = -17 gives two. A drag above the top edge thus
  // reaches earlier lines.
  long long line = static_cast<long long>(e.firstLine) + (p.y >= 0 ? p.y / lh : -((-p.y + lh - 1) / lh));
  line = std::clamp<long long>(line, 0, static_cast<long long>(e.layout.Count()) - 1);
  const Line& l = e.layout.At(static_cast<size_t>(line));
  const LineView v = View(e, static_cast<size_t>(line));
  size_t best = l.start;
  for (size_t i = l.start; i <= l.end; i = (i == l.end) ? i + 1 : e.text.NextChar(i)) {
    const int x = v.left + v.offsets[v.map[i - l.start]];
    if (i > l.start) {
      const int prev = v.left + v.offsets[v.map[best - l.start]];
      // The nearer edge of a character wins: between edges at 10 and 18 the limit is 14, so x = 13
      // yields the position before the character and x = 14 the one after.
      if (p.x < (prev + x + 1) / 2) break;
    }
    best = i;
    if (i == l.end) break;
  }
  return best;
}

bool ScrollToCaret(EditState& e) {
  bool scrolled = false;
  const size_t caret = e.text.Caret();
  if (Multiline(e)) {
    const size_t line = e.layout.LineOf(caret);
    const size_t visible = VisibleLines(e);
    size_t first = e.firstLine;
    if (line < first) first = line;
    if (line >= first + visible) first = line - visible + 1;
    first = std::min(first, e.layout.Count() > visible ? e.layout.Count() - visible : 0);
    if (line < first) first = line;
    scrolled |= first != e.firstLine;
    e.firstLine = first;
  }
  if (HorizontalScrolling(e)) {
    const size_t line = e.layout.LineOf(caret);
    std::vector<size_t> map;
    size_t comp = std::u16string::npos;
    const std::u16string display = LineDisplay(e, line, &map, &comp);
    std::vector<int> offsets;
    e.measure.Offsets(display, offsets);
    size_t index = map[caret - e.layout.At(line).start];
    // While composing, the caret stands inside the composition, not at the text position the map
    // gives.
    if (comp != std::u16string::npos) index = comp + static_cast<size_t>(e.compositionCursor);
    const int x = offsets[std::min(index, offsets.size() - 1)];
    const int room = Available(e);
    int offset = e.xOffset;
    // Jumps a quarter of the room further than needed, so that the next few characters do not
    // scroll again. With room 100, a caret at x = 150 moves the offset from 0 to 75, before the
    // limit set by the line's width.
    if (x < offset) offset = std::max(0, x - room / 4);
    if (x > offset + room) offset = x - room + room / 4;
    // Nothing scrolled past the end of a line that fits.
    offset = std::clamp(offset, 0, std::max(0, offsets.back() - room + 1));
    if (x > offset + room) offset = x - room;
    scrolled |= offset != e.xOffset;
    e.xOffset = std::max(0, offset);
  }
  return scrolled;
}

void UpdateCaret(EditState& e) {
  if (!e.focused) return;
  POINT p = PosFromChar(e, e.text.Caret());
  // PosFromChar gives the place behind the composition; the input method's cursor may be anywhere
  // within it, so x is worked out again from compStart.
  if (!e.composition.empty()) {
    const size_t line = e.layout.LineOf(e.text.Caret());
    const LineView v = View(e, line);
    if (v.compStart != std::u16string::npos)
      p.x = v.left + v.offsets[std::min(v.compStart + static_cast<size_t>(e.compositionCursor), v.offsets.size() - 1)];
  }
  SetCaretPos(p.x, p.y);
}

void UpdateScrollBars(EditState& e) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(e.hwnd, GWL_STYLE));
  if (!(style & WS_VSCROLL)) return;
  // With a page size set, a scroll bar stops at maximum - page + 1. For 10 lines with 4 visible
  // that is 9 - 4 + 1 = 6, the same last position ScrollLines allows.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(e.layout.Count()) - 1,
                static_cast<UINT>(VisibleLines(e)), static_cast<int>(e.firstLine), 0};
  SetScrollInfo(e.hwnd, SB_VERT, &si, TRUE);
}

void ScrollLines(EditState& e, long long lines) {
  const long long visible = static_cast<long long>(VisibleLines(e));
  const long long last = std::max(0LL, static_cast<long long>(e.layout.Count()) - visible);
  const long long first = std::clamp(static_cast<long long>(e.firstLine) + lines, 0LL, last);
  // At either end nothing moves, so no repaint is asked for.
  if (static_cast<size_t>(first) == e.firstLine) return;
  e.firstLine = static_cast<size_t>(first);
  InvalidateRect(e.hwnd, nullptr, TRUE);
  UpdateCaret(e);
  UpdateScrollBars(e);
}

void Paint(EditState& e, HDC dc, const RECT& area) {
  const bool enabled = IsWindowEnabled(e.hwnd) != FALSE;
  const bool fieldColours = enabled && !(e.style & ES_READONLY);
  const UINT ask = fieldColours ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
  HWND parent = GetParent(e.hwnd);
  // The system's colours unless the parent gives its own: a field on the
  // window colour, a read-only or disabled one on the dialog's face.
  auto defaults = [&] {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(fieldColours ? COLOR_WINDOW : COLOR_BTNFACE));
    SetBkMode(dc, OPAQUE);
    return GetSysColorBrush(fieldColours ? COLOR_WINDOW : COLOR_BTNFACE);
  };
  HBRUSH brush = defaults();
  if (parent) {
    // The parent may set colours on the DC while handling the message and still return no brush;
    // the defaults are then applied again to undo that.
    if (auto given = reinterpret_cast<HBRUSH>(
            SendMessageW(parent, ask, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.hwnd))))
      brush = given;
    else
      brush = defaults();
  }
  RECT client{0, 0, ClientWidth(e), ClientHeight(e)};
  FillRect(dc, &client, brush);
  COLORREF textColor = GetTextColor(dc);
  // Grey replaces only the standard text colour, so a colour the parent chose stays on a disabled
  // control.
  if (!enabled && textColor == GetSysColor(COLOR_WINDOWTEXT)) textColor = GetSysColor(COLOR_GRAYTEXT);
  // The mode and colour are read before switching to transparent: the background is filled by hand
  // below, and text drawn over the highlight must not paint its own.
  const bool opaque = GetBkMode(dc) == OPAQUE;
  const COLORREF back = GetBkColor(dc);
  HGDIOBJ oldFont = SelectObject(dc, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const int lh = std::max(1, e.measure.LineHeight());
  const bool showSelection = e.text.HasSelection() && (e.focused || (e.style & ES_NOHIDESEL));
  // One line more than fits whole, for the line cut off at the bottom edge.
  const size_t last = std::min(e.layout.Count(), e.firstLine + VisibleLines(e) + 1);
  for (size_t i = e.firstLine; i < last; ++i) {
    const int y = static_cast<int>(i - e.firstLine) * lh;
    if (y >= area.bottom || y + lh <= area.top) continue;
    const LineView v = View(e, i);
    const Line& l = e.layout.At(i);
    const int width = v.offsets.back();
    if (opaque && width > 0) {
      const RECT run{v.left, y, v.left + width, y + lh};
      HBRUSH b = CreateSolidBrush(back);
      FillRect(dc, &run, b);
      DeleteObject(b);
    }
    SetTextColor(dc, textColor);
    DrawRun(dc, v, 0, v.display.size(), client.right, y);
    if (showSelection) {
      // Clips the selection to this line. On a line outside it a is not below b, and nothing is
      // highlighted.
      const size_t a = std::max(e.text.SelStart(), l.start), b = std::min(e.text.SelEnd(), l.end);
      if (a < b) {
        const size_t da = v.map[a - l.start], db = v.map[b - l.start];
        const RECT sel{v.left + v.offsets[da], y, v.left + v.offsets[db], y + lh};
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        // Draws the selected part a second time, over the highlight that has just covered it.
        DrawRun(dc, v, da, db, client.right, y);
      }
    }
    if (v.compStart != std::u16string::npos) {
      // The composition is underlined: it is not text yet.
      const int x0 = v.left + v.offsets[v.compStart];
      const int x1 = v.left + v.offsets[v.compStart + e.composition.size()];
      const RECT line{x0, y + lh - 2, x1, y + lh - 1};
      HBRUSH b = CreateSolidBrush(textColor);
      FillRect(dc, &line, b);
      DeleteObject(b);
    }
  }
  // Takes the control's font out of the DC again; the brush from the parent or the system is not
  // ours to delete.
  SelectObject(dc, oldFont);
}

}  // namespace platform::user::edit
