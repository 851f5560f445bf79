/*
 * Converts between a scroll position and a thumb rectangle along one axis, and draws the result.
 * Numbers set from outside (attributes, the SetScroll calls, ScrollRow) go through LayoutThumb,
 * which derives the thumb from the position; drags, track clicks and arrow clicks go through
 * MoveThumb, which shifts the thumb first and derives the position from its pixels. Both
 * directions share m_rc, m_nArrowSize and ThumbLength, so a change to one formula must be mirrored
 * in the other. Setting m_bUpdate to FALSE marks the cached picture as stale, and DrawAlong then
 * rebuilds it before copying it out.
 */
#include "dui/controls/dui_scroll.h"

#include <algorithm>
#include <cstdint>

#include "dui/controls/image_text.h"
#include "dui/core/dlg_base.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_weak_ref.h"
#include "dui/core/dui_attributes.h"
#include "platform/base/wstring.h"

namespace {

// Narrows the 64-bit products and sums of the position arithmetic: a result beyond the int range
// sticks at its limit instead of wrapping to the other sign.
int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The range attributes need a value; they lay the thumb out again.
template <int CDuiScroll::*Field>
HRESULT SetRangeField(CDuiScroll& self, const CString& value, BOOL) {
  // An empty value leaves the field and the layout untouched. Text that is not a number becomes 0
  // through _wtoi, which for the page range means that the layout computes it.
  if (value.IsEmpty()) return E_FAIL;
  self.*Field = _wtoi(value);
  self.LayoutThumb(true);
  return S_OK;
}

}  // namespace

// ---- CDuiScroll ---------------------------------------------------------------

CDuiScroll::CDuiScroll(HWND hWnd, CDuiObject* parent, BOOL horizontal)
    : CControlBaseFont(hWnd, parent), m_bHorizontal(horizontal) {
  // m_bHorizontal is already set by the initializer list, and it has to be: CreateArrows picks the
  // button ids from it. The thumb is not laid out here, because a virtual call in this constructor
  // would not reach the derived LayoutThumb.
  CreateArrows();
}

CDuiScroll::CDuiScroll(HWND hWnd, CDuiObject* parent, BOOL horizontal, UINT id, const CRect& rect, BOOL visible)
    : CControlBaseFont(hWnd, parent, id, rect, CString(), visible), m_bHorizontal(horizontal) {
  CreateArrows();
}

// The dialog forgets a registered bar that goes away (the control base
// tells it).
CDuiScroll::~CDuiScroll() = default;

// Adds two buttons with ids 1 and 2 on a vertical bar, 3 and 4 on a horizontal one. They start
// hidden with an empty rectangle, in step with m_bScrollable being FALSE; SetControlRect places
// them and LayoutThumbAlong shows them once the bar becomes scrollable.
void CDuiScroll::CreateArrows() {
  for (UINT id : {FirstArrowId(), FirstArrowId() + 1}) {
    auto* arrow = new CDuiButton(m_hWnd, this, id, CRect(), CString(), FALSE);
    arrow->SetAttribute(u"tabstop", u"0", FALSE);
    arrow->SetAttribute(u"showfocus", u"0", FALSE);
    AddControl(arrow);
  }
}

// Expects 0 or 1, added to the first id: GetArrow(1) looks for id 2 on a vertical bar and id 4 on
// a horizontal one. These are the ids SetControlRect and HandleControlMessage test for.
CDuiButton* CDuiScroll::GetArrow(int which) {
  const UINT id = FirstArrowId() + static_cast<UINT>(which);
  for (CControlBase* child : m_vecControl)
    if (child->GetID() == id) return dynamic_cast<CDuiButton*>(child);
  return nullptr;
}

BOOL CDuiScroll::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"scroll" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiScroll::GetClassName() { return u"scroll"; }
LPCWSTR CDuiScroll::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

LRESULT CDuiScroll::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HandleControlMessage(id, msg, wParam, lParam);
  return 0;
}

// A null rectangle requests nothing here; it is not taken to mean the whole bar.
LRESULT CDuiScroll::InvalidateRect(LPCRECT rect, BOOL update, CControlBase*) {
  if (rect) RedrawRect(*rect, update);
  return 0;
}

HRESULT CDuiScroll::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  static constexpr DuiAttribute<CDuiScroll> kAttributes[] = {
      {u"maxrange", SetRangeField<&CDuiScroll::m_nMaxRange>, DuiResult::Loading},
      {u"curpos", SetRangeField<&CDuiScroll::m_nCurrentPos>, DuiResult::Loading},
      {u"pagerange", SetRangeField<&CDuiScroll::m_nPageRange>, DuiResult::Loading},
      {u"rowrange", SetRangeField<&CDuiScroll::m_nRowRange>, DuiResult::Loading},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// The arrow size changes only after the image was accepted, so a failed image keeps the old
// layout. With an empty bar rectangle the layout is left to the next SetControlRect.
HRESULT CDuiScroll::OnAttributeArrowImage(int which, const CString& value, BOOL loading) {
  CDuiButton* arrow = GetArrow(which);
  if (!arrow || !SetImageTextOn(*arrow, value)) return E_FAIL;
  m_nArrowSize = kArrowSize;
  if (!m_rc.IsRectEmpty()) SetControlRect(m_rc);
  return loading ? 1 : 0;
}

void CDuiScroll::SetControlRect(const CRect& rect) {
  m_rc = rect;
  // Must follow the new m_rc, which the layout measures, and come before the loop, which reads the
  // m_bScrollable that the layout settles.
  LayoutThumb(true);
  const int arrow = m_nArrowSize;
  for (CControlBase* child : m_vecControl) {
    child->SetControlVisible(m_bScrollable);
    switch (child->GetID()) {
      // With a bar from 0 to 200 and arrows of 14, the first arrow takes 0 to 14 and the second
      // 186 to 200. While the arrow size is 0 these rectangles are empty.
      case 1: child->SetRect(CRect(rect.left, rect.top, rect.right, rect.top + arrow)); break;
      case 2: child->SetRect(CRect(rect.left, rect.bottom - arrow, rect.right, rect.bottom)); break;
      case 3: child->SetRect(CRect(rect.left, rect.top, rect.left + arrow, rect.bottom)); break;
      case 4: child->SetRect(CRect(rect.right - arrow, rect.top, rect.right, rect.bottom)); break;
      default: break;
    }
  }
}

LRESULT CDuiScroll::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A bar placed directly in a dialog gets its own reports back from the
  // dialog: they go on to the handlers like any control's.
  if (msg == CTRL_MSG_SCROLL_POS || msg == CTRL_MSG_SCROLL_LIMIT)
    return CControlBaseFont::HandleControlMessage(id, msg, wParam, lParam);
  // Arrows act on release; every other message of the child buttons ends here.
  if (msg != CTRL_MSG_BUTTON_UP) return 0;
  // An arrow click moves the thumb by the row range, taken as pixels.
  if (id == FirstArrowId()) MoveThumb(-m_nRowRange);
  else if (id == FirstArrowId() + 1) MoveThumb(m_nRowRange);
  return 0;
}

// Does nothing in the base: both concrete bars override it with MoveThumbAlong.
int CDuiScroll::MoveThumb(int) { return 0; }

// The base version only reports the position; thumb, page and scrollability are computed in the
// overrides through LayoutThumbAlong.
int CDuiScroll::LayoutThumb(bool notify) {
  if (notify) NotifyParentOffset();
  return 0;
}

// The position goes out on the bar's own axis with 0 on the other. A parent that is not a control,
// such as a dialog, has no scroll offset and is passed over.
void CDuiScroll::NotifyParentOffset() {
  if (auto* parent = dynamic_cast<CControlBase*>(m_pParent))
    parent->UpdateScrollOffset(m_bHorizontal ? m_nCurrentPos : 0, m_bHorizontal ? 0 : m_nCurrentPos);
}

BOOL CDuiScroll::SetScrollMaxRange(int max) {
  m_nMaxRange = max;
  // A page the layout computed depends on the max range, so it is zeroed to be computed again; a
  // page set by SetScrollSize with a nonzero value is kept.
  if (m_bAutoPage) m_nPageRange = 0;
  LayoutThumb(true);
  return TRUE;
}

BOOL CDuiScroll::SetScrollCurrentPos(int pos) {
  m_nCurrentPos = pos;
  LayoutThumb(true);
  return TRUE;
}

// A nonzero page ends automatic paging, while 0 makes the following layout compute one. A row of 0
// leaves the current step as it is.
BOOL CDuiScroll::SetScrollSize(int page, int row) {
  m_nPageRange = page;
  if (page != 0) m_bAutoPage = FALSE;
  if (row != 0) m_nRowRange = row;
  LayoutThumb(true);
  return TRUE;
}

// With position 30, a row range of 40 and n = -1 the sum is -10: the position becomes 0 and limit
// 1 is sent. Landing exactly on 0 or on the max range sends no limit message, since only the
// unclamped sum is tested.
bool CDuiScroll::ScrollRow(int n) {
  const std::int64_t sum = static_cast<std::int64_t>(m_nCurrentPos) + static_cast<std::int64_t>(n) * m_nRowRange;
  const int old = m_nCurrentPos;
  // The inner max keeps the upper bound from dropping below 0, as std::clamp requires the low
  // bound not to exceed the high one.
  m_nCurrentPos = ClampToInt(std::clamp<std::int64_t>(sum, 0, std::max(m_nMaxRange, 0)));
  LayoutThumb(true);
  // The message is the last thing: a handler may delete the bar.
  const bool moved = m_nCurrentPos != old;
  if (sum < 0) SendMessage(CTRL_MSG_SCROLL_LIMIT, 0, 1);
  else if (sum > m_nMaxRange) SendMessage(CTRL_MSG_SCROLL_LIMIT, 0, 2);
  return moved;
}

// t = the larger of half an arrow and the proportional length; anything
// under 100 becomes track - 50 within 15 .. 100.
int CDuiScroll::ThumbLength() const {
  // With a track of 172, a page of 40 and a max range of 400 the proportional length is 17, so the
  // fallback applies: 172 - 50 = 122, cut to 100. With a track of 300 and a page of 200 the
  // proportional 150 stands.
  const int track = Track();
  const double proportional =
      m_nMaxRange > 0 ? static_cast<double>(m_nPageRange) / m_nMaxRange * track : 0.0;
  int length = static_cast<int>(std::max(static_cast<double>(m_nArrowSize / 2), proportional));
  if (length < 100) length = std::min(std::max(track - 50, 15), 100);
  return length;
}

// Takes the start in the same coordinates as m_rc. The inset narrows the thumb across the vertical
// bar only.
void CDuiScroll::PlaceThumb(int start, int length) {
  const CRect old = m_rcThumb;
  if (m_bHorizontal)
    m_rcThumb = CRect(start, m_rc.top, start + length, m_rc.bottom);
  else
    m_rcThumb = CRect(m_rc.left + m_nThumbInset, start, m_rc.right - m_nThumbInset, start + length);
  // The bar's picture shows the thumb: a moved thumb needs a new one.
  if (m_rcThumb != old) m_bUpdate = FALSE;
}

// Leaves m_nCurrentPos alone and fits everything else to it, so the parent can be told before the
// thumb is computed.
int CDuiScroll::LayoutThumbAlong(bool notify) {
  if (notify) NotifyParentOffset();
  const int extent = End() - Start();
  // The page becomes the bar's length, but at least a tenth of the range: a bar of 30 with a max
  // range of 400 gets 40. The nonzero result then stays until SetScrollMaxRange or a caller resets
  // it to 0, so a later layout with a new rectangle does not compute it again.
  if (m_nPageRange == 0) {
    m_nPageRange = extent;
    if (10LL * m_nPageRange < m_nMaxRange) m_nPageRange = m_nMaxRange / 10;
    m_bAutoPage = TRUE;
  }
  const int length = ThumbLength();
  const int track = Track();
  const int half = m_nArrowSize / 2;
  double start = Start() + m_nArrowSize;
  // Without a range there is nothing to divide by: the thumb rests at the
  // start (and is not drawn, the bar is not scrollable).
  if (m_nMaxRange > 0) start += static_cast<double>(m_nCurrentPos) / m_nMaxRange * (track - length);
  // The position may lie outside the range, as SetScrollCurrentPos does not clamp it, so the start
  // is pinned at both ends. The upper bound is applied last and wins on a bar too short for both.
  start = std::max(start, static_cast<double>(Start() + m_nArrowSize));
  start = std::min(start, static_cast<double>(End() - m_nArrowSize - half));
  PlaceThumb(static_cast<int>(start), length);

  const BOOL scrollable = m_nMaxRange > 0 && m_nPageRange < m_nMaxRange;
  // The arrows are switched and the picture is dropped only when scrollability changes.
  if (scrollable != m_bScrollable) {
    m_bScrollable = scrollable;
    m_bUpdate = FALSE;
    for (CControlBase* child : m_vecControl) child->SetVisible(scrollable);
  }
  return m_nCurrentPos;
}

// The inverse of LayoutThumbAlong: pixels in, position out. It reports through CTRL_MSG_SCROLL_POS
// and does not call LayoutThumb, so UpdateScrollOffset is not called on this path.
int CDuiScroll::MoveThumbAlong(int delta) {
  if (delta == 0) return 0;
  const int low = Start() + m_nArrowSize;
  const int high = End() - m_nArrowSize;
  // Cuts the movement so that the thumb stops at the arrows: with the thumb at 20, a low end of 14
  // and a delta of -40, the delta becomes -6.
  if (delta < 0 && ThumbStart() + delta < low) delta = low - ThumbStart();
  if (delta > 0 && ThumbEnd() + delta > high) delta = high - ThumbEnd();
  // A thumb already at the end has nothing left to move, so neither a repaint nor a message
  // follows.
  if (delta == 0) return 0;
  const int length = ThumbLength();
  const int room = Track() - length;
  // A track no longer than the thumb leaves no room to move in.
  if (room <= 0) return 0;
  PlaceThumb(ThumbStart() + delta, ThumbEnd() - ThumbStart());
  // Measured from the thumb as placed. With a max range of 400 and room for 72 pixels, 36
  // travelled gives 400 * 36 / 72 = 200; the division drops any fraction.
  const std::int64_t travelled = ThumbStart() - Start() - m_nArrowSize;
  m_nCurrentPos = ClampToInt(static_cast<std::int64_t>(m_nMaxRange) * travelled / room);
  UpdateControl(TRUE);
  // Sent after the repaint and as the last use of the object, because a handler may delete the
  // bar; the return value is a local.
  SendMessage(CTRL_MSG_SCROLL_POS, static_cast<WPARAM>(m_nCurrentPos), 0);
  return delta;
}

BOOL CDuiScroll::MouseMoveAlong(CPoint point) {
  if (!m_bScrollable || m_bIsDisable) return FALSE;
  if (m_nThumbState == ThumbPressed) {
    // The position message may lead a handler to delete the bar.
    const DuiWeakRef<CDuiScroll> alive(this);
    const int moved = MoveThumb(Along(point) - m_nDragAnchor);
    // The anchor advances by the pixels the thumb moved, not by the pointer's way. If the anchor
    // is 50, the pointer goes to 80 and only 20 pixels are left, the anchor becomes 70: the thumb
    // starts back only once the pointer is below 70 again.
    if (alive) m_nDragAnchor += moved;
    return TRUE;
  }
  // A press that began inside the bar keeps its looks until the release.
  if (m_bMouseDown) return FALSE;
  const BOOL hover = m_rc.PtInRect(point);
  const int state = hover && m_rcThumb.PtInRect(point) ? ThumbHover : ThumbNormal;
  // Skips the repaint when neither hover nor thumb state changed, unless the cached picture is
  // stale anyway.
  if (hover == m_bHover && state == m_nThumbState && m_bUpdate) return FALSE;
  m_bHover = hover;
  m_nThumbState = state;
  SetUpdate(FALSE);
  UpdateControl(TRUE);
  RedrawRect(m_rc, TRUE);
  return TRUE;
}

BOOL CDuiScroll::LButtonDownAlong(CPoint point) {
  if (!m_bScrollable || m_bIsDisable) return FALSE;
  if (!m_rcThumb.PtInRect(point)) {
    // A click beside the thumb moves it by one page in pixels: track 172, page 100 and max range
    // 400 give 43. The divisor is above 0 because a scrollable bar has a positive max range.
    const int step = ClampToInt(static_cast<std::int64_t>(Track()) * m_nPageRange / m_nMaxRange);
    // The pixel count doubles as the result, so a click that could not move the thumb returns
    // FALSE.
    return MoveThumb(Along(point) < ThumbStart() ? -step : step);
  }
  const int old = m_nThumbState;
  m_nThumbState = ThumbPressed;
  m_nDragAnchor = Along(point);
  // The release comes to the bar even when the pointer has left it.
  if (CDlgBase* dialog = GetParentDialog()) dialog->SetCaptureControl(this);
  if (old != m_nThumbState) {
    m_bUpdate = FALSE;
    UpdateControl(TRUE);
  }
  return TRUE;
}

BOOL CDuiScroll::LButtonUpAlong(CPoint point) {
  if (!m_bScrollable || m_bIsDisable) return FALSE;
  if (CDlgBase* dialog = GetParentDialog()) {
    // Gives the capture back only if this bar still holds it, so another control's capture is left
    // alone.
    if (dialog->GetCaptureControl() == this) dialog->SetCaptureControl(nullptr);
  }
  m_nDragAnchor = -1;
  const int old = m_nThumbState;
  m_nThumbState = m_rcThumb.PtInRect(point) ? ThumbHover : ThumbNormal;
  // Ends a release that did not change the thumb state, so the limit messages below are tied to a
  // real change such as the end of a press.
  if (old == m_nThumbState) return FALSE;
  m_bUpdate = FALSE;
  UpdateControl(TRUE);
  if (!m_bHorizontal) {
    // Sent after the state and the picture are settled, with nothing but the return behind it. A
    // position of 0 counts as the start even if the max range were 0 as well.
    if (m_nCurrentPos == 0) SendMessage(CTRL_MSG_SCROLL_LIMIT, 0, 1);
    else if (m_nCurrentPos == m_nMaxRange) SendMessage(CTRL_MSG_SCROLL_LIMIT, 0, 2);
  }
  return TRUE;
}

// Runs after every image change, since DrawAlong cuts the image by these sizes. A vertical image
// of 56 x 42 gives cells of 14 x 14; a size that divides to 0 makes DrawCell draw nothing.
void CDuiScroll::TakeImageCells() {
  const CSize size = GetImageSize();
  m_nCellWidth = m_bHorizontal ? size.cx / 3 : size.cx / 4;
  m_nCellHeight = m_bHorizontal ? size.cy / 4 : size.cy / 3;
  m_bUpdate = FALSE;
}

namespace {

// One cell of the grid drawn over `dest` in three pieces along the bar: the
// first cap one cell long, the middle stretched, the last cap.
void DrawCell(Gdiplus::Graphics& graphics, Gdiplus::Image* image, const CRect& dest, int state, bool horizontal,
              int cellWidth, int cellHeight) {
  if (!image || cellWidth <= 0 || cellHeight <= 0 || dest.IsRectEmpty()) return;
  constexpr int kCorner = 2;
  // Source cell of piece p (0 first cap, 1 middle, 2 last cap).
  auto cellX = [&](int piece) { return (horizontal ? piece : state) * cellWidth; };
  // Piece and state swap axes with the orientation: the pressed thumb's last cap (state 3, piece
  // 2) is column 3, row 2 on a vertical image and column 2, row 3 on a horizontal one.
  auto cellY = [&](int piece) { return (horizontal ? state : piece) * cellHeight; };
  const int cap = horizontal ? cellWidth : cellHeight;
  CRect first = dest, middle = dest, last = dest;
  if (horizontal) {
    // Each cap is cut to the target. For a target 10 long and caps of 14, both caps cover all 10
    // pixels and the middle runs from 10 back to 0; its negative size is why the middle is tested
    // before drawing.
    first.right = std::min(dest.left + cap, dest.right);
    last.left = std::max(dest.right - cap, dest.left);
    middle.left = first.right;
    middle.right = last.left;
  } else {
    first.bottom = std::min(dest.top + cap, dest.bottom);
    last.top = std::max(dest.bottom - cap, dest.top);
    middle.top = first.bottom;
    middle.bottom = last.top;
  }
  DrawImageFrame(graphics, image, first, cellX(0), cellY(0), cellWidth, cellHeight, kCorner);
  if (middle.Width() > 0 && middle.Height() > 0)
    graphics.DrawImage(image, Gdiplus::Rect(middle.left, middle.top, middle.Width(), middle.Height()), cellX(1),
                       cellY(1), cellWidth, cellHeight, Gdiplus::UnitPixel);
  DrawImageFrame(graphics, image, last, cellX(2), cellY(2), cellWidth, cellHeight, kCorner);
}

}  // namespace

// Works in two stages: rebuild the off-screen picture if it is stale, then copy it to the target.
// The rebuild starts from the pixels already in dc, so the background must be painted before the
// bar.
void CDuiScroll::DrawAlong(CDC& dc) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    if (m_bScrollable) {
      Gdiplus::Graphics graphics(m_memDC.m_hDC);
      const int extent = m_bHorizontal ? width : height;
      // The track is drawn only while the pointer is over the bar; otherwise the thumb stands
      // directly on the background.
      if (m_bHover) {
        const CRect track = m_bHorizontal ? CRect(m_nArrowSize, 0, extent - m_nArrowSize, height)
                                          : CRect(0, m_nArrowSize, width, extent - m_nArrowSize);
        DrawCell(graphics, m_pImage.get(), track, 0, m_bHorizontal, m_nCellWidth, m_nCellHeight);
      }
      CRect thumb = m_rcThumb;
      // m_rcThumb shares the coordinates of m_rc, whereas the off-screen picture starts at 0,0.
      thumb.OffsetRect(-m_rc.left, -m_rc.top);
      // Cell 0 is the track, so the thumb states 0 to 2 map to cells 1 to 3.
      DrawCell(graphics, m_pImage.get(), thumb, m_nThumbState + 1, m_bHorizontal, m_nCellWidth, m_nCellHeight);
    }
  }
  // Also covers a picture marked current for which no bitmap exists.
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}

// ---- the two bars -----------------------------------------------------------
// Both follow the rules of CDuiScroll along their own axis; they differ in
// their tag and the names of their arrow images.

CDuiScrollVertical::CDuiScrollVertical(HWND hWnd, CDuiObject* parent) : CDuiScroll(hWnd, parent, FALSE) {
  // The first layout that reaches the derived override; FALSE for notify keeps a bar under
  // construction from calling its parent. With an empty rectangle and the default range of 400 it
  // sets an automatic page of 40.
  LayoutThumb(false);
}
CDuiScrollVertical::CDuiScrollVertical(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible)
    : CDuiScroll(hWnd, parent, FALSE, id, rect, visible) {
  LayoutThumb(false);
}
CDuiScrollVertical::~CDuiScrollVertical() = default;

// Accepts its own tag and then every name the base accepts, so a query for "scroll" matches this
// bar too.
BOOL CDuiScrollVertical::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"scrollv" || CDuiScroll::MatchClassName(name);
}
LPCWSTR CDuiScrollVertical::GetClassName() { return u"scrollv"; }
LPCWSTR CDuiScrollVertical::GetBaseClassName() { return CDuiScroll::GetClassName(); }

HRESULT CDuiScrollVertical::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiScrollVertical;
  // The images go to arrows 0 and 1, which are the buttons with ids 1 and 2 here.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"upimg", [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeUpImage(text, loading); },
       DuiResult::Setter},
      {u"downimg",
       [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeDownImage(text, loading); },
       DuiResult::Setter},
  };
  return DuiSetAttribute<CDuiScroll>(*this, kAttributes, name, value, loading);
}

// Draws the whole bar whatever the update rectangle says.
void CDuiScrollVertical::DrawControl(CDC& dc, CRect) { DrawAlong(dc); }
BOOL CDuiScrollVertical::OnControlMouseMove(UINT, CPoint point) { return MouseMoveAlong(point); }
BOOL CDuiScrollVertical::OnControlLButtonDown(UINT, CPoint point) { return LButtonDownAlong(point); }
BOOL CDuiScrollVertical::OnControlLButtonUp(UINT, CPoint point) { return LButtonUpAlong(point); }

// The cells are measured again even when loading reports failure, so they follow whatever size
// GetImageSize gives afterwards. The loader's result is returned unchanged.
BOOL CDuiScrollVertical::SetImageFromFile(const CString& file) {
  const BOOL done = CDuiScroll::SetImageFromFile(file);
  TakeImageCells();
  return done;
}

BOOL CDuiScrollVertical::SetImageFromResource(UINT id, LPCWSTR type) {
  const BOOL done = CDuiScroll::SetImageFromResource(id, type);
  TakeImageCells();
  return done;
}

// These two overrides connect the base class's virtual calls, such as those in SetControlRect and
// HandleControlMessage, to the shared axis code.
int CDuiScrollVertical::MoveThumb(int delta) { return MoveThumbAlong(delta); }
int CDuiScrollVertical::LayoutThumb(bool notify) { return LayoutThumbAlong(notify); }

CDuiScrollHorizontal::CDuiScrollHorizontal(HWND hWnd, CDuiObject* parent) : CDuiScroll(hWnd, parent, TRUE) {
  // Needed in each concrete constructor, as the base constructor cannot reach this class's
  // LayoutThumb.
  LayoutThumb(false);
}
CDuiScrollHorizontal::CDuiScrollHorizontal(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible)
    : CDuiScroll(hWnd, parent, TRUE, id, rect, visible) {
  LayoutThumb(false);
}
CDuiScrollHorizontal::~CDuiScrollHorizontal() = default;

BOOL CDuiScrollHorizontal::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"scrollh" || CDuiScroll::MatchClassName(name);
}
LPCWSTR CDuiScrollHorizontal::GetClassName() { return u"scrollh"; }
LPCWSTR CDuiScrollHorizontal::GetBaseClassName() { return CDuiScroll::GetClassName(); }

HRESULT CDuiScrollHorizontal::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiScrollHorizontal;
  // Left and right use the same two setters as up and down; FirstArrowId turns arrows 0 and 1 into
  // ids 3 and 4 on this bar.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"leftimg", [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeUpImage(text, loading); },
       DuiResult::Setter},
      {u"rightimg",
       [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeDownImage(text, loading); },
       DuiResult::Setter},
  };
  return DuiSetAttribute<CDuiScroll>(*this, kAttributes, name, value, loading);
}

void CDuiScrollHorizontal::DrawControl(CDC& dc, CRect) { DrawAlong(dc); }
BOOL CDuiScrollHorizontal::OnControlMouseMove(UINT, CPoint point) { return MouseMoveAlong(point); }
BOOL CDuiScrollHorizontal::OnControlLButtonDown(UINT, CPoint point) { return LButtonDownAlong(point); }
BOOL CDuiScrollHorizontal::OnControlLButtonUp(UINT, CPoint point) { return LButtonUpAlong(point); }

// The cells have to be taken after the base call, once the new image is in place; here the image
// is cut into 3 columns and 4 rows.
BOOL CDuiScrollHorizontal::SetImageFromFile(const CString& file) {
  const BOOL done = CDuiScroll::SetImageFromFile(file);
  TakeImageCells();
  return done;
}

BOOL CDuiScrollHorizontal::SetImageFromResource(UINT id, LPCWSTR type) {
  const BOOL done = CDuiScroll::SetImageFromResource(id, type);
  TakeImageCells();
  return done;
}

int CDuiScrollHorizontal::MoveThumb(int delta) { return MoveThumbAlong(delta); }
int CDuiScrollHorizontal::LayoutThumb(bool notify) { return LayoutThumbAlong(notify); }
