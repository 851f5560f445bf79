// CPoint, CSize and CRect with MFC's operations, and the Win32 rectangle
// functions they are built on.
//
// Rectangles are half-open as on Windows: right and bottom are outside, so
// PtInRect excludes them and an empty rectangle has Width() <= 0 or
// Height() <= 0. Coordinate arithmetic wraps at 32 bits as Windows' does.
// The default constructors zero the members (MFC leaves them undefined).
#pragma once

#include "platform/base/wintypes.h"

// Declares the rectangle functions and wraps SIZE, POINT and RECT in classes that add operators
// but no data, so the objects can be passed wherever the plain structures are expected. CRect
// forwards most of its work to the global functions; offsets, sizes and side adjustments go
// through WrapAdd and WrapSub, so that overflow has a defined result. In the operators the operand
// type picks the meaning: a point or size moves a rectangle, while a RECT pointer changes its
// sides. Rectangles are not kept normalized, so callers with possibly reversed corners call
// NormalizeRect first.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dst, const RECT* src);
// A null pointer counts as empty and gives TRUE, unlike the other functions here, which answer
// null with FALSE.
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// An empty result (no overlap, or an empty source) is stored as all zeros and
// gives FALSE.
BOOL IntersectRect(LPRECT dst, const RECT* src1, const RECT* src2);
// Empty sources are ignored; both empty gives all zeros and FALSE.
BOOL UnionRect(LPRECT dst, const RECT* src1, const RECT* src2);
// Compares coordinates, not areas: two empty rectangles at different places are unequal.
BOOL EqualRect(const RECT* a, const RECT* b);
// src1 shrinks only where src2 covers it across its full width or height and
// reaches past one of its edges; FALSE when the result is empty.
BOOL SubtractRect(LPRECT dst, const RECT* src1, const RECT* src2);

namespace platform {
// 32-bit wrap-around arithmetic, as the coordinates behave on Windows.
inline LONG WrapAdd(LONG a, LONG b) {
  // Signed overflow is undefined in C++, so the sum is formed unsigned and converted back:
  // 2147483647 + 1 gives -2147483648.
  return static_cast<LONG>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline LONG WrapSub(LONG a, LONG b) {
  // Also used with 0 as the first operand to negate; -2147483648 has no positive counterpart and
  // comes back unchanged.
  return static_cast<LONG>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
}  // namespace platform

// CSize's operators return these types before they are complete, so those operators are only
// declared in the class and are defined after CRect.
class CPoint;
class CRect;

// A SIZE with wrapping arithmetic. Conversion from SIZE is implicit, but from a POINT or a packed
// DWORD it must be spelled out, so that neither is taken for a size by accident.
class CSize : public SIZE {
 public:
  CSize() noexcept : SIZE{0, 0} {}
  CSize(int x, int y) noexcept : SIZE{x, y} {}
  CSize(SIZE s) noexcept : SIZE(s) {}
  explicit CSize(POINT p) noexcept : SIZE{p.x, p.y} {}
  // Low word cx, high word cy, both signed.
  explicit CSize(DWORD packed) noexcept
      : SIZE{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

  void SetSize(int x, int y) noexcept { cx = x, cy = y; }

  bool operator==(const SIZE& s) const noexcept { return cx == s.cx && cy == s.cy; }
  bool operator!=(const SIZE& s) const noexcept { return !(*this == s); }
  // An exact match for two CSize operands, beside the overload for a plain SIZE.
  bool operator==(const CSize& s) const noexcept { return cx == s.cx && cy == s.cy; }
  bool operator!=(const CSize& s) const noexcept { return !(*this == s); }
  void operator+=(SIZE s) noexcept {
    cx = platform::WrapAdd(cx, s.cx);
    cy = platform::WrapAdd(cy, s.cy);
  }
  void operator-=(SIZE s) noexcept {
    cx = platform::WrapSub(cx, s.cx);
    cy = platform::WrapSub(cy, s.cy);
  }
  CSize operator+(SIZE s) const noexcept {
    CSize r(*this);
    r += s;
    return r;
  }
  CSize operator-(SIZE s) const noexcept {
    CSize r(*this);
    r -= s;
    return r;
  }
  CSize operator-() const noexcept { return CSize(platform::WrapSub(0, cx), platform::WrapSub(0, cy)); }
  CPoint operator+(POINT p) const noexcept;
  CPoint operator-(POINT p) const noexcept;
  CRect operator+(const RECT* r) const noexcept;
  CRect operator-(const RECT* r) const noexcept;
};

// A POINT with wrapping arithmetic. It must stay free of extra fields and virtual functions,
// because CRect's TopLeft and BottomRight view pairs of RECT members as a CPoint.
class CPoint : public POINT {
 public:
  CPoint() noexcept : POINT{0, 0} {}
  CPoint(int px, int py) noexcept : POINT{px, py} {}
  CPoint(POINT p) noexcept : POINT(p) {}
  explicit CPoint(SIZE s) noexcept : POINT{s.cx, s.cy} {}
  // Low word x, high word y, both signed (the packing of mouse messages).
  explicit CPoint(DWORD packed) noexcept
      : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

  void Offset(int dx, int dy) noexcept {
    x = platform::WrapAdd(x, dx);
    y = platform::WrapAdd(y, dy);
  }
  void Offset(POINT p) noexcept { Offset(p.x, p.y); }
  void Offset(SIZE s) noexcept { Offset(s.cx, s.cy); }
  void SetPoint(int px, int py) noexcept { x = px, y = py; }

  bool operator==(const POINT& p) const noexcept { return x == p.x && y == p.y; }
  bool operator!=(const POINT& p) const noexcept { return !(*this == p); }
  bool operator==(const CPoint& p) const noexcept { return x == p.x && y == p.y; }
  bool operator!=(const CPoint& p) const noexcept { return !(*this == p); }
  void operator+=(SIZE s) noexcept { Offset(s); }
  // Moves by the negated amount. Under wrap-around this equals a direct subtraction even for
  // -2147483648, whose negation is itself.
  void operator-=(SIZE s) noexcept { Offset(platform::WrapSub(0, s.cx), platform::WrapSub(0, s.cy)); }
  void operator+=(POINT p) noexcept { Offset(p); }
  void operator-=(POINT p) noexcept { Offset(platform::WrapSub(0, p.x), platform::WrapSub(0, p.y)); }
  CPoint operator+(SIZE s) const noexcept {
    CPoint r(*this);
    r += s;
    return r;
  }
  // Taking away a size gives another point; taking away a point gives the size between the two.
  CPoint operator-(SIZE s) const noexcept {
    CPoint r(*this);
    r -= s;
    return r;
  }
  CPoint operator+(POINT p) const noexcept {
    CPoint r(*this);
    r += p;
    return r;
  }
  // The distance between two points.
  CSize operator-(POINT p) const noexcept {
    return CSize(platform::WrapSub(x, p.x), platform::WrapSub(y, p.y));
  }
  CPoint operator-() const noexcept { return CPoint(platform::WrapSub(0, x), platform::WrapSub(0, y)); }
  CRect operator+(const RECT* r) const noexcept;
  CRect operator-(const RECT* r) const noexcept;
};

// A RECT with methods and operators. Nothing forces left <= right or top <= bottom: constructors
// and setters store what they are given, and a reversed rectangle is treated as empty.
class CRect : public RECT {
 public:
  CRect() noexcept : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) noexcept : RECT{l, t, r, b} {}
  CRect(const RECT& r) noexcept : RECT(r) {}
  // The members are zeroed first because CopyRect leaves the destination alone for a null pointer;
  // a null source thus gives an all-zero rectangle.
  CRect(const RECT* r) noexcept : RECT{0, 0, 0, 0} { ::CopyRect(this, r); }
  // The far corner is the near one plus the size: (10, 20) with size (30, 40) gives {10, 20, 40,
  // 60}.
  CRect(POINT topLeft, SIZE size) noexcept
      : RECT{topLeft.x, topLeft.y, platform::WrapAdd(topLeft.x, size.cx),
             platform::WrapAdd(topLeft.y, size.cy)} {}
  CRect(POINT topLeft, POINT bottomRight) noexcept
      : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Negative for a reversed rectangle: left 30 and right 10 gives -20.
  int Width() const noexcept { return platform::WrapSub(right, left); }
  int Height() const noexcept { return platform::WrapSub(bottom, top); }
  CSize Size() const noexcept { return CSize(Width(), Height()); }
  // References into the rectangle, so that "ClientToScreen(&rc.TopLeft())"
  // converts the corner in place as with MFC.
  CPoint& TopLeft() noexcept { return *reinterpret_cast<CPoint*>(&left); }
  // Relies on right and bottom lying next to each other in RECT, in the order of x and y in POINT.
  // The corner itself is outside the rectangle.
  CPoint& BottomRight() noexcept { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const noexcept { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const noexcept { return *reinterpret_cast<const CPoint*>(&right); }
  CPoint CenterPoint() const noexcept {
    // The sum is taken in 64 bits: 2000000000 + 2100000000 would overflow 32, while the midpoint
    // 2050000000 fits. Division rounds toward zero, so edges -3 and 0 give -1.
    return CPoint(static_cast<LONG>((static_cast<LONGLONG>(left) + right) / 2),
                  static_cast<LONG>((static_cast<LONGLONG>(top) + bottom) / 2));
  }

  // Lets a CRect be passed without & to functions that take a RECT pointer; the callee then works
  // on this object directly.
  operator LPRECT() noexcept { return this; }
  operator LPCRECT() const noexcept { return this; }

  BOOL IsRectEmpty() const noexcept { return ::IsRectEmpty(this); }
  // Stricter than IsRectEmpty: {5, 5, 5, 5} is empty but not null.
  BOOL IsRectNull() const noexcept { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  BOOL PtInRect(POINT pt) const noexcept { return ::PtInRect(this, pt); }
  BOOL EqualRect(const RECT* r) const noexcept { return ::EqualRect(this, r); }

  void SetRect(int l, int t, int r, int b) noexcept { ::SetRect(this, l, t, r, b); }
  void SetRect(POINT topLeft, POINT bottomRight) noexcept {
    ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  }
  void SetRectEmpty() noexcept { ::SetRectEmpty(this); }
  void CopyRect(const RECT* r) noexcept { ::CopyRect(this, r); }

  void OffsetRect(int dx, int dy) noexcept { ::OffsetRect(this, dx, dy); }
  void OffsetRect(POINT p) noexcept { ::OffsetRect(this, p.x, p.y); }
  void OffsetRect(SIZE s) noexcept { ::OffsetRect(this, s.cx, s.cy); }
  void MoveToX(int x) noexcept {
    // The right edge goes first because Width() still needs the old left. Moving edges 10 and 30
    // to x = 100 gives right 120, then left 100; setting left first would make the width -70.
    right = platform::WrapAdd(x, Width());
    left = x;
  }
  void MoveToY(int y) noexcept {
    // Same order as in MoveToX: Height() has to be read before top changes.
    bottom = platform::WrapAdd(y, Height());
    top = y;
  }
  void MoveToXY(int x, int y) noexcept {
    MoveToX(x);
    MoveToY(y);
  }
  void MoveToXY(POINT p) noexcept { MoveToXY(p.x, p.y); }

  // Inflate grows every side outward, Deflate moves every side inward; the
  // RECT forms use each member as the amount for that side.
  void InflateRect(int dx, int dy) noexcept { ::InflateRect(this, dx, dy); }
  void InflateRect(SIZE s) noexcept { ::InflateRect(this, s.cx, s.cy); }
  void InflateRect(const RECT* r) noexcept {
    // A null pointer leaves the rectangle unchanged.
    if (r) InflateRect(r->left, r->top, r->right, r->bottom);
  }
  void InflateRect(int l, int t, int r, int b) noexcept {
    left = platform::WrapSub(left, l);
    top = platform::WrapSub(top, t);
    right = platform::WrapAdd(right, r);
    bottom = platform::WrapAdd(bottom, b);
  }
  // Inflates by the negated amounts. Nothing stops the edges from crossing: a width of 10 deflated
  // by 6 on each side becomes -2.
  void DeflateRect(int dx, int dy) noexcept {
    ::InflateRect(this, platform::WrapSub(0, dx), platform::WrapSub(0, dy));
  }
  void DeflateRect(SIZE s) noexcept { DeflateRect(s.cx, s.cy); }
  void DeflateRect(const RECT* r) noexcept {
    if (r) DeflateRect(r->left, r->top, r->right, r->bottom);
  }
  void DeflateRect(int l, int t, int r, int b) noexcept {
    // {0, 0, 100, 50} deflated by (1, 2, 3, 4) becomes {1, 2, 97, 46}.
    left = platform::WrapAdd(left, l);
    top = platform::WrapAdd(top, t);
    right = platform::WrapSub(right, r);
    bottom = platform::WrapSub(bottom, b);
  }

  // Swaps left/right and top/bottom where they are reversed.
  void NormalizeRect() noexcept {
    // Each axis is handled separately, so {30, 5, 10, 20} becomes {10, 5, 30, 20}. A rectangle
    // dragged out from right to left needs this before PtInRect or IntersectRect, which would see
    // it as empty.
    if (left > right) {
      LONG t = left;
      left = right;
      right = t;
    }
    if (top > bottom) {
      LONG t = top;
      top = bottom;
      bottom = t;
    }
  }

  // Either operand may be this rectangle. The result replaces the current contents, and without
  // overlap that means zeros.
  BOOL IntersectRect(const RECT* a, const RECT* b) noexcept { return ::IntersectRect(this, a, b); }
  BOOL UnionRect(const RECT* a, const RECT* b) noexcept { return ::UnionRect(this, a, b); }
  BOOL SubtractRect(const RECT* a, const RECT* b) noexcept { return ::SubtractRect(this, a, b); }

  bool operator==(const RECT& r) const noexcept { return ::EqualRect(this, &r) != FALSE; }
  bool operator!=(const RECT& r) const noexcept { return !(*this == r); }
  bool operator==(const CRect& r) const noexcept { return ::EqualRect(this, &r) != FALSE; }
  bool operator!=(const CRect& r) const noexcept { return !(*this == r); }

  void operator+=(POINT p) noexcept { OffsetRect(p); }
  void operator+=(SIZE s) noexcept { OffsetRect(s); }
  // Unlike the point and size forms this does not move the rectangle: each member of r is the
  // amount by which that side grows outward.
  void operator+=(const RECT* r) noexcept { InflateRect(r); }
  void operator-=(POINT p) noexcept { OffsetRect(platform::WrapSub(0, p.x), platform::WrapSub(0, p.y)); }
  void operator-=(SIZE s) noexcept { OffsetRect(platform::WrapSub(0, s.cx), platform::WrapSub(0, s.cy)); }
  void operator-=(const RECT* r) noexcept { DeflateRect(r); }
  // This object is both source and destination, which works because IntersectRect computes the
  // result before storing it.
  void operator&=(const RECT& r) noexcept { ::IntersectRect(this, this, &r); }
  void operator|=(const RECT& r) noexcept { ::UnionRect(this, this, &r); }

  CRect operator+(POINT p) const noexcept {
    CRect r(*this);
    r += p;
    return r;
  }
  CRect operator+(SIZE s) const noexcept {
    CRect r(*this);
    r += s;
    return r;
  }
  // Copies first and applies the compound operator to the copy, as the other binary forms do, so
  // the operand stays unchanged.
  CRect operator+(const RECT* amount) const noexcept {
    CRect r(*this);
    r += amount;
    return r;
  }
  CRect operator-(POINT p) const noexcept {
    CRect r(*this);
    r -= p;
    return r;
  }
  CRect operator-(SIZE s) const noexcept {
    CRect r(*this);
    r -= s;
    return r;
  }
  CRect operator-(const RECT* amount) const noexcept {
    CRect r(*this);
    r -= amount;
    return r;
  }
  // Rectangles that do not overlap give an all-zero result, which IsRectEmpty can test.
  CRect operator&(const RECT& other) const noexcept {
    CRect r;
    ::IntersectRect(&r, this, &other);
    return r;
  }
  // The smallest rectangle around both, which may include area belonging to neither; an empty
  // operand is ignored.
  CRect operator|(const RECT& other) const noexcept {
    CRect r;
    ::UnionRect(&r, this, &other);
    return r;
  }
};

inline CPoint CSize::operator+(POINT p) const noexcept { return CPoint(p) + *this; }
// Keeps the operand order, size less point: (10, 10) - (3, 4) gives the point (7, 6).
inline CPoint CSize::operator-(POINT p) const noexcept {
  return CPoint(platform::WrapSub(cx, p.x), platform::WrapSub(cy, p.y));
}
inline CRect CSize::operator+(const RECT* r) const noexcept { return CRect(r) + *this; }
// The rectangle is what moves, whatever the written order: CSize(5, 5) less {10, 10, 20, 20} gives
// {5, 5, 15, 15}. A null pointer counts as a zero rectangle.
inline CRect CSize::operator-(const RECT* r) const noexcept { return CRect(r) - *this; }
inline CRect CPoint::operator+(const RECT* r) const noexcept { return CRect(r) + *this; }
inline CRect CPoint::operator-(const RECT* r) const noexcept { return CRect(r) - *this; }
