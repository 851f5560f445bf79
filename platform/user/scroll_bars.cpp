// A window's own scroll bars: state, layout in the non-client area, drawing
// and the mouse. Tracking runs a modal loop as Windows does: the messages
// WM_HSCROLL / WM_VSCROLL go out while the button is held.
#include "platform/user/scroll_bars.h"

#include <algorithm>

#include "platform/base/lasterror.h"
#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/screens.h"
#include "platform/user/sys_colors.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {

// In pixels. Layout still cuts the thumb down to the track when the track is shorter than this.
constexpr int kMinThumb = 8;
constexpr COLORREF kTrackColor = 0xF0F0F0;
constexpr COLORREF kThumbColor = 0xCDCDCD;
constexpr COLORREF kArrowColor = 0x606060;

// The thickness of a bar; Layout also uses it as the length of each arrow button.
int BarSize(int bar) { return GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL); }

// The highest position a page allows.
int MaxPos(const ScrollBarState& s) {
  // With a range of 0 to 99 and a page of 10 this is 99 - 9 = 90, where the last page is in full
  // view. The outer max keeps the result from falling below s.min, which std::clamp in Clamp
  // relies on.
  return std::max(s.min, s.max - std::max(static_cast<int>(s.page) - 1, 0));
}

// The bar's rectangle in window coordinates; empty when the bar is hidden.
RECT BarRectLocked(const Window& w, int bar) {
  const DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if (!(w.style & flag) || (w.style & WS_MINIMIZE)) return RECT{0, 0, 0, 0};
  RECT frame;
  FrameInsets(w.style, w.exStyle, frame);
  const LONG cx = w.rect.right - w.rect.left, cy = w.rect.bottom - w.rect.top;
  // Each bar stops short of the other, leaving a corner that belongs to neither. In a 300 by 200
  // window with insets of 4 and both bars 17 thick, the vertical one covers x 279 to 296 and y 4
  // to 179.
  const int v = (w.style & WS_VSCROLL) ? BarSize(SB_VERT) : 0;
  const int h = (w.style & WS_HSCROLL) ? BarSize(SB_HORZ) : 0;
  if (bar == SB_VERT) return RECT{cx - frame.right - v, frame.top, cx - frame.right, cy - frame.bottom - h};
  return RECT{frame.left, cy - frame.bottom - h, cx - frame.right - v, cy - frame.bottom};
}

// Distances in pixels along the bar, so one set of sums serves both directions. A thumbLength of 0
// means there is no thumb.
struct Parts {
  int length = 0;   // along the bar
  int arrow = 0;    // each arrow button
  int thumbStart = 0;  // from the bar's start
  int thumbLength = 0;
};

// Example: length 200, range 0 to 99, page 10, position 45. The arrows take 17 each and leave a
// track of 166; the thumb is 166 * 10 / 100 = 16 long and has 150 pixels of room for 90 positions,
// so it starts at 17 + 150 * 45 / 90 = 92.
Parts Layout(const RECT& r, int bar, const ScrollBarState& s) {
  Parts p;
  p.length = bar == SB_VERT ? r.bottom - r.top : r.right - r.left;
  // On a very short bar the arrows share the length between them, and the thumb is dropped below
  // for want of a track.
  p.arrow = std::min(BarSize(bar), p.length / 2);
  const int track = p.length - 2 * p.arrow;
  const int range = s.max - s.min + 1;
  if (track <= 0 || range <= 0) return p;
  // Without a page size the thumb is as long as an arrow button. The product is taken in 64 bits,
  // as a large page times the track can exceed an int.
  p.thumbLength = s.page ? std::max(kMinThumb, static_cast<int>(static_cast<long long>(track) * s.page / range))
                         : std::max(kMinThumb, p.arrow);
  p.thumbLength = std::min(p.thumbLength, track);
  const int travel = MaxPos(s) - s.min;
  const int room = track - p.thumbLength;
  // Nowhere to scroll means no division: the thumb rests against the first arrow.
  p.thumbStart = p.arrow + (travel > 0 ? static_cast<int>(static_cast<long long>(room) * (s.pos - s.min) / travel) : 0);
  return p;
}

// Points into the window itself, so it may be used only while the lock is held. Null for anything
// but the two bars of a window.
ScrollBarState* StateLocked(Window& w, int bar) { return (bar == SB_HORZ || bar == SB_VERT) ? &w.scroll[bar] : nullptr; }

enum class Part { None, LineBack, PageBack, Thumb, PageForward, LineForward };

// In Layout's example, 0 to 16 is LineBack, 17 to 91 PageBack, 92 to 107 Thumb, 108 to 182
// PageForward and 183 to 199 LineForward.
Part PartAt(const Parts& p, int along) {
  if (along < 0 || along >= p.length) return Part::None;
  if (along < p.arrow) return Part::LineBack;
  if (along >= p.length - p.arrow) return Part::LineForward;
  if (p.thumbLength <= 0) return Part::None;
  if (along < p.thumbStart) return Part::PageBack;
  if (along < p.thumbStart + p.thumbLength) return Part::Thumb;
  return Part::PageForward;
}

void Arrow(HDC dc, const RECT& box, int bar, bool forward) {
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  POINT pts[3];
  if (bar == SB_VERT) {
    // The sign turns the triangle round: its base lies at -d and its tip at +d from the centre.
    const int d = forward ? 2 : -2;
    pts[0] = POINT{cx - 4, cy - d};
    pts[1] = POINT{cx + 4, cy - d};
    pts[2] = POINT{cx, cy + d};
  } else {
    const int d = forward ? 2 : -2;
    pts[0] = POINT{cx - d, cy - 4};
    pts[1] = POINT{cx - d, cy + 4};
    pts[2] = POINT{cx + d, cy};
  }
  HBRUSH brush = CreateSolidBrush(kArrowColor);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, pts, 3);
  // The old objects go back in before the brush is deleted, because a brush must not be deleted
  // while selected into a DC.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

void DrawBar(HDC dc, const RECT& r, int bar, const ScrollBarState& s) {
  if (RectEmpty(r)) return;
  HBRUSH track = CreateSolidBrush(kTrackColor);
  FillRect(dc, &r, track);
  DeleteObject(track);
  const Parts p = Layout(r, bar, s);
  auto span = [&](int from, int to) {
    return bar == SB_VERT ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
  };
  Arrow(dc, span(0, p.arrow), bar, false);
  Arrow(dc, span(p.length - p.arrow, p.length), bar, true);
  // When the page covers the whole range there is nothing to drag, so only the track and the
  // arrows are drawn.
  if (p.thumbLength > 0 && MaxPos(s) > s.min) {
    RECT thumb = span(p.thumbStart, p.thumbStart + p.thumbLength);
    if (bar == SB_VERT) {
      thumb.left += 2;
      thumb.right -= 2;
    } else {
      thumb.top += 2;
      thumb.bottom -= 2;
    }
    HBRUSH brush = CreateSolidBrush(kThumbColor);
    FillRect(dc, &thumb, brush);
    DeleteObject(brush);
  }
}

int Clamp(const ScrollBarState& s, int pos) { return std::clamp(pos, s.min, MaxPos(s)); }

// Position of the thumb whose start lies at `thumbStart` along the bar.
int PosForThumb(const Parts& p, const ScrollBarState& s, int thumbStart) {
  const int room = p.length - 2 * p.arrow - p.thumbLength;
  const int travel = MaxPos(s) - s.min;
  if (room <= 0 || travel <= 0) return s.min;
  const int off = std::clamp(thumbStart - p.arrow, 0, room);
  return s.min + static_cast<int>((static_cast<long long>(off) * travel + room / 2) / room);
}

// Copies everything out under the lock, so the caller can go on without it. The rectangle is
// relative to the window, and `origin` is what turns screen points into that system. False for a
// hidden bar as well as for a bad window or bar.
bool GetBar(HWND hwnd, int bar, RECT& rect, ScrollBarState& state, POINT& origin) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return false;
  rect = BarRectLocked(*w, bar);
  state = w->scroll[bar];
  origin = WindowOriginScreenLocked(*w);
  return !RectEmpty(rect);
}

}  // namespace

// Adds to insets already filled in. It must agree with BarRectLocked on when a bar takes up space,
// or the bars would overlap the client area.
void ScrollBarInsets(DWORD style, RECT& insets) {
  if (style & WS_MINIMIZE) return;
  if (style & WS_VSCROLL) insets.right += BarSize(SB_VERT);
  if (style & WS_HSCROLL) insets.bottom += BarSize(SB_HORZ);
}

LRESULT ScrollBarHitTestLocked(const Window& w, POINT screen) {
  // The bar rectangles are in window coordinates, so the point is moved there first. The corner
  // between two bars is in neither and gives HTNOWHERE.
  const POINT o = WindowOriginScreenLocked(w);
  const POINT p{screen.x - o.x, screen.y - o.y};
  if (Contains(BarRectLocked(w, SB_VERT), p)) return HTVSCROLL;
  if (Contains(BarRectLocked(w, SB_HORZ), p)) return HTHSCROLL;
  return HTNOWHERE;
}

void DrawScrollBars(HWND hwnd) {
  RECT rects[2];
  ScrollBarState states[2];
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w || !(w->style & (WS_HSCROLL | WS_VSCROLL))) return;
    // SB_HORZ and SB_VERT double as array indexes. A bar that is not shown gets an empty
    // rectangle, which DrawBar skips.
    for (int bar : {SB_HORZ, SB_VERT}) {
      rects[bar] = BarRectLocked(*w, bar);
      states[bar] = w->scroll[bar];
    }
  }
  // Drawing happens after the lock is released. A window DC starts at the window's top left
  // corner, so the rectangles fit as they are.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  for (int bar : {SB_HORZ, SB_VERT}) DrawBar(dc, rects[bar], bar, states[bar]);
  if (!RectEmpty(rects[SB_HORZ]) && !RectEmpty(rects[SB_VERT])) {
    // The corner between the two bars.
    const RECT corner{rects[SB_VERT].left, rects[SB_HORZ].top, rects[SB_VERT].right, rects[SB_HORZ].bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(hwnd, dc);
}

// Returns at once after a press on an arrow or the track, but runs its own message loop for the
// thumb until the button comes up or the capture is lost. The handlers it calls may destroy the
// window, hence the IsWindow tests before the later messages.
void TrackScrollBar(HWND hwnd, int bar, POINT screen) {
  RECT rect;
  ScrollBarState state;
  POINT origin;
  if (!GetBar(hwnd, bar, rect, state, origin)) return;
  const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  auto along = [&](POINT s) {
    return bar == SB_VERT ? s.y - origin.y - rect.top : s.x - origin.x - rect.left;
  };
  // Fixed at the press: if a handler changes the range or page during the drag, pixels still map
  // to positions as they did when it began.
  const Parts parts = Layout(rect, bar, state);
  const Part part = PartAt(parts, along(screen));
  auto send = [&](WPARAM code, int pos = 0) {
    // Only the low 16 bits of the position fit in the message: 70000 arrives as 4464. A handler
    // that needs all of it reads trackPos through GetScrollInfo with SIF_TRACKPOS.
    SendMessageW(hwnd, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
  };
  switch (part) {
    case Part::LineBack: send(SB_LINEUP); break;
    case Part::LineForward: send(SB_LINEDOWN); break;
    case Part::PageBack: send(SB_PAGEUP); break;
    case Part::PageForward: send(SB_PAGEDOWN); break;
    case Part::None: return;
    case Part::Thumb: {
      // Follow the pointer until the button comes up, reporting the
      // thumb's position (SB_THUMBTRACK), then where it was let go.
      const int grab = along(screen) - parts.thumbStart;
      int pos = state.pos;
      SetCapture(hwnd);
      MSG m;
      while (GetCapture() == hwnd && GetMessageW(&m, nullptr, 0, 0)) {
        // Moves made before the capture was taken still come as
        // non-client ones, with screen coordinates.
        const bool client = m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP;
        const bool nonClient = m.message == WM_NCMOUSEMOVE || m.message == WM_NCLBUTTONUP;
        if (client || nonClient) {
          POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
          if (client) ClientToScreen(m.hwnd, &p);
          pos = PosForThumb(parts, state, along(p) - grab);
          {
            // Stored before the message goes out, so the handler can read it, and with the lock
            // dropped again by then: GetScrollInfo takes the same non-recursive mutex and would
            // deadlock. The window is looked up anew because an earlier handler may have destroyed
            // it.
            std::lock_guard lock(S().mu);
            if (auto w = FindLocked(hwnd)) w->scroll[bar].trackPos = pos;
          }
          if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) break;
          send(SB_THUMBTRACK, pos);
          continue;
        }
        if (m.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(m.wParam));
          break;
        }
        // Everything else is dispatched as usual, so painting and timers go on during the drag.
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      if (GetCapture() == hwnd) ReleaseCapture();
      if (!IsWindow(hwnd)) return;
      send(SB_THUMBPOSITION, pos);
      break;
    }
  }
  if (IsWindow(hwnd)) send(SB_ENDSCROLL);
}

}  // namespace platform::user

using namespace platform::user;

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  DWORD flags = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) flags |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) flags |= WS_VSCROLL;
  // SB_HORZ, SB_VERT and SB_BOTH are the values that set a flag; any other is refused.
  if (!flags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool changed;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    const DWORD style = show ? (w->style | flags) : (w->style & ~flags);
    changed = style != w->style;
    SetStyleLocked(*w, style);
  }
  // Done after the lock is let go, and only on a real change. SWP_FRAMECHANGED has the client area
  // worked out again with the bar's space added or taken away.
  if (changed)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  // The smaller size is the structure without its last member, nTrackPos, which is not read here.
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) return 0;
  int pos;
  bool visible;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    ScrollBarState* s = w ? StateLocked(*w, bar) : nullptr;
    if (!s) {
      SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Range, then page, then position: each is limited by the ones before it. A range whose end
    // lies below its start shrinks to the single value nMin.
    if (info->fMask & SIF_RANGE) {
      s->min = info->nMin;
      s->max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) s->page = info->nPage;
    // The number of positions, both ends included, which is the largest useful page: for 0 to 99 a
    // page of 150 becomes 100. Widened to 64 bits so that the subtraction cannot overflow.
    const UINT span = static_cast<UINT>(static_cast<long long>(s->max) - s->min + 1);
    s->page = std::min(s->page, span);
    if (info->fMask & SIF_POS) s->pos = info->nPos;
    // Done even when no position was given, since a new range or page can strand the old one: at
    // 90 in 0 to 99, raising the page from 10 to 30 pulls it back to 70.
    s->pos = Clamp(*s, s->pos);
    pos = s->pos;
    visible = (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0 && VisibleLocked(*w);
  }
  // DrawScrollBars takes the lock itself, so it must be called outside the block above.
  if (redraw && visible) DrawScrollBars(hwnd);
  return pos;
}

// Fills in only the members that fMask asks for and leaves the others untouched.
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info) return FALSE;
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  const ScrollBarState* s = w ? StateLocked(*w, bar) : nullptr;
  if (!s) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->min;
    info->nMax = s->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->trackPos;
  return TRUE;
}

// Returns the position before the change; 0 may also mean that there was no such window or bar.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  const int old = GetScrollPos(hwnd, bar);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  // Checked here because SetScrollInfo returns a position, whose 0 cannot be told from failure.
  if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

// Either pointer may be null when the caller wants only one end.
BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return TRUE;
}
