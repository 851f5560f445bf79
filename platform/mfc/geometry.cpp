/*
 * Implements the Win32 rectangle functions on plain RECTs, the layer CRect forwards to. Null
 * pointers are checked first and leave every rectangle untouched. The combining functions build
 * their result in a local before storing it, so a destination may also be a source, and their
 * return value tells whether the result has any area. SubtractRect is built from IntersectRect and
 * EqualRect.
 */
#include "platform/mfc/geometry.h"

#include <algorithm>

using platform::WrapAdd;
using platform::WrapSub;

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) {
  if (!rect) return TRUE;
  // A reversed rectangle counts as empty too: left 10 and right 5 has no area.
  return rect->left >= rect->right || rect->top >= rect->bottom;
}

BOOL PtInRect(const RECT* rect, POINT pt) {
  if (!rect) return FALSE;
  // {0, 0, 10, 10} contains (9, 9) but not (10, 9), so adjoining rectangles never share a point.
  return pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left = WrapAdd(rect->left, dx);
  rect->right = WrapAdd(rect->right, dx);
  rect->top = WrapAdd(rect->top, dy);
  rect->bottom = WrapAdd(rect->bottom, dy);
  return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  // Negative amounts shrink, with no clamping: {0, 0, 10, 10} inflated by (-6, 0) ends with left 6
  // and right 4, which is empty.
  rect->left = WrapSub(rect->left, dx);
  rect->right = WrapAdd(rect->right, dx);
  rect->top = WrapSub(rect->top, dy);
  rect->bottom = WrapAdd(rect->bottom, dy);
  return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* src1, const RECT* src2) {
  if (!dst || !src1 || !src2) return FALSE;
  // Sources may alias the destination: compute before storing.
  RECT r{std::max(src1->left, src2->left), std::max(src1->top, src2->top),
         std::min(src1->right, src2->right), std::min(src1->bottom, src2->bottom)};
  // Rectangles that merely touch do not overlap: right edge 10 against left edge 10 gives a width
  // of zero.
  if (IsRectEmpty(src1) || IsRectEmpty(src2) || IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* src1, const RECT* src2) {
  if (!dst || !src1 || !src2) return FALSE;
  const bool empty1 = IsRectEmpty(src1);
  const bool empty2 = IsRectEmpty(src2);
  RECT r{};
  if (empty1 && empty2) {
    SetRectEmpty(dst);
    return FALSE;
  }
  // An empty source must not stretch the result: {0, 0, 0, 0} with {50, 50, 60, 60} gives the
  // second unchanged, not {0, 0, 60, 60}.
  if (empty1) {
    r = *src2;
  } else if (empty2) {
    r = *src1;
  } else {
    r = RECT{std::min(src1->left, src2->left), std::min(src1->top, src2->top),
             std::max(src1->right, src2->right), std::max(src1->bottom, src2->bottom)};
  }
  *dst = r;
  return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL SubtractRect(LPRECT dst, const RECT* src1, const RECT* src2) {
  if (!dst || !src1 || !src2) return FALSE;
  RECT r = *src1;
  RECT cut{};
  if (IntersectRect(&cut, src1, src2)) {
    if (EqualRect(&cut, &r)) {
      SetRectEmpty(dst);
      return FALSE;
    }
    // {0, 0, 10, 10} less {0, 0, 10, 4} leaves {0, 4, 10, 10}. A band from 3 to 6 touches neither
    // edge and would leave two pieces, so the rectangle stays whole.
    if (cut.left == r.left && cut.right == r.right) {
      if (cut.top == r.top)
        r.top = cut.bottom;
      else if (cut.bottom == r.bottom)
        r.bottom = cut.top;
    } else if (cut.top == r.top && cut.bottom == r.bottom) {
      if (cut.left == r.left)
        r.left = cut.right;
      else if (cut.right == r.right)
        r.right = cut.left;
    }
  }
  *dst = r;
  // Without any overlap the result is src1 as it was, so FALSE then means that src1 itself was
  // empty.
  return !IsRectEmpty(&r);
}
