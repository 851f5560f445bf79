/*
 * Checks the rectangle, point and size types and the free rectangle functions, largely from tables
 * of inputs and expected results. Rectangles are half open: the left and top edges belong to them,
 * the right and bottom edges do not, and one without positive width and height is empty. Where an
 * operation comes in more than one form, such as PtInRect as member and free function or
 * intersection as method and operator, both run on the same data and must agree.
 */
#include "platform/mfc/geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

// Stands at global scope beside RECT, so that argument-dependent lookup finds it when a failed
// check prints a rectangle. A CRect prints through it as well.
static std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

TEST(Geometry, PtInRectExcludesRightAndBottomEdges) {
  const CRect rc(10, 20, 30, 40);
  struct Case {
    POINT pt;
    bool inside;
  };
  // Takes the first and last points inside, then points one step beyond each side. The rectangle
  // spans x 10 to 29 and y 20 to 39, so (29, 39) is in while (30, 20) and (10, 40) are out.
  const Case cases[] = {
      {{10, 20}, true},  {{29, 39}, true},  {{30, 20}, false}, {{10, 40}, false},
      {{9, 20}, false},  {{10, 19}, false}, {{30, 40}, false}, {{20, 30}, true},
  };
  for (const auto& c : cases) {
    // A BOOL may be any non-zero value, so it is turned into a bool before the comparison.
    EXPECT_EQ(rc.PtInRect(c.pt) != FALSE, c.inside) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(::PtInRect(&rc, c.pt) != FALSE, c.inside);
  }
  // A reversed rectangle contains nothing.
  EXPECT_FALSE(CRect(30, 40, 10, 20).PtInRect(CPoint(20, 30)));
}

TEST(Geometry, IntersectAndUnionTreatEmptyRectangles) {
  struct Case {
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    RECT unionRect;
  };
  // In the last row b runs from -50 to -60 across, so it counts as empty although its height is
  // positive.
  const Case cases[] = {
      // Overlap.
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
      // Touching edges do not intersect: the result is zeroed, not (10,0,10,10).
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},
      // Disjoint.
      {{0, 0, 5, 5}, {50, 50, 60, 60}, FALSE, {0, 0, 0, 0}, {0, 0, 60, 60}},
      // An empty rectangle is ignored by the union even when it lies far away.
      {{100, 100, 100, 200}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
      {{0, 0, 10, 10}, {-50, -50, -60, -40}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
  };
  for (const auto& c : cases) {
    // Starts with unrelated values, so a call that returns FALSE without zeroing its output is
    // noticed.
    CRect out(1, 2, 3, 4);
    EXPECT_EQ(out.IntersectRect(&c.a, &c.b), c.intersects) << c.a << c.b;
    EXPECT_EQ(out, c.intersection) << c.a << c.b;
    EXPECT_EQ(CRect(c.a) & c.b, c.intersection);
    // TRUE for each row, because at least one of the two rectangles is not empty. The case of two
    // empty ones follows the loop.
    EXPECT_TRUE(out.UnionRect(&c.a, &c.b));
    EXPECT_EQ(out, c.unionRect) << c.a << c.b;
    EXPECT_EQ(CRect(c.a) | c.b, c.unionRect);
  }
  CRect out(1, 2, 3, 4);
  // Empty but not at the origin: the union must be all zeros, not a copy of (5, 5, 5, 5).
  const RECT empty{5, 5, 5, 5};
  EXPECT_FALSE(out.UnionRect(&empty, &empty));
  EXPECT_TRUE(out.IsRectNull());
}

TEST(Geometry, OperatorsMayAliasTheirOperands) {
  CRect rc(0, 0, 10, 10);
  // The left side is both operand and result. The larger left and top and the smaller right and
  // bottom win: (max(0, 5), max(0, -5), min(10, 20), min(10, 5)) = (5, 0, 10, 5).
  rc &= CRect(5, -5, 20, 5);
  EXPECT_EQ(rc, CRect(5, 0, 10, 5));
  rc |= CRect(0, 0, 1, 1);
  EXPECT_EQ(rc, CRect(0, 0, 10, 5));
  // Here the output is also both inputs, so storing a zeroed result before reading them would lose
  // the rectangle.
  EXPECT_TRUE(::IntersectRect(&rc, &rc, &rc));
  EXPECT_EQ(rc, CRect(0, 0, 10, 5));
}

// The result has to be a single rectangle, so a side moves only when the second rectangle spans
// the other dimension completely and reaches past that edge. Anything else would leave a hole, two
// pieces or an L shape, and the source is returned whole.
TEST(Geometry, SubtractRectOnlyCutsAcrossAFullSide) {
  struct Case {
    RECT a, b;
    BOOL nonEmpty;
    RECT result;
  };
  const RECT base{0, 0, 100, 50};
  // In the left band row, y from -5 to 60 spans the full height 0 to 50 and x covers the left
  // edge, so left moves to 40. The last two rows both return FALSE but differ in output: a covered
  // source gives zeros, an empty source is copied as it is.
  const Case cases[] = {
      {base, {0, 0, 100, 20}, TRUE, {0, 20, 100, 50}},       // top band
      {base, {-10, 30, 200, 80}, TRUE, {0, 0, 100, 30}},     // bottom band
      {base, {-5, -5, 40, 60}, TRUE, {40, 0, 100, 50}},      // left band
      {base, {60, -1, 100, 50}, TRUE, {0, 0, 60, 50}},       // right band
      {base, {10, 10, 20, 20}, TRUE, base},                  // hole: unchanged
      {base, {0, 10, 100, 20}, TRUE, base},                  // middle band: unchanged
      {base, {200, 200, 300, 300}, TRUE, base},              // disjoint
      {base, {-1, -1, 101, 51}, FALSE, {0, 0, 0, 0}},        // covered
      {{5, 5, 5, 9}, {0, 0, 1, 1}, FALSE, {5, 5, 5, 9}},     // empty source
  };
  for (const auto& c : cases) {
    CRect out;
    EXPECT_EQ(out.SubtractRect(&c.a, &c.b), c.nonEmpty) << c.a << c.b;
    EXPECT_EQ(out, c.result) << c.a << c.b;
  }
}

TEST(Geometry, InflateAndDeflateOverloads) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to a plain function pointer.
    void (*apply)(CRect&);
    RECT expected;
  };
  // Each row starts from (10, 20, 30, 40). Inflating by (2, 3) gives 10 - 2, 20 - 3, 30 + 2, 40 +
  // 3; with four values each one moves its own side.
  const Case cases[] = {
      {"inflate xy", [](CRect& r) { r.InflateRect(2, 3); }, {8, 17, 32, 43}},
      {"inflate size", [](CRect& r) { r.InflateRect(CSize(2, 3)); }, {8, 17, 32, 43}},
      {"inflate ltrb", [](CRect& r) { r.InflateRect(1, 2, 3, 4); }, {9, 18, 33, 44}},
      {"inflate rect", [](CRect& r) {
         const RECT by{1, 2, 3, 4};
         r.InflateRect(&by);
       }, {9, 18, 33, 44}},
      {"deflate xy", [](CRect& r) { r.DeflateRect(2, 3); }, {12, 23, 28, 37}},
      {"deflate size", [](CRect& r) { r.DeflateRect(CSize(2, 3)); }, {12, 23, 28, 37}},
      {"deflate ltrb", [](CRect& r) { r.DeflateRect(1, 2, 3, 4); }, {11, 22, 27, 36}},
      // Each member of the rectangle moves its own side inward.
      {"deflate rect", [](CRect& r) {
         const RECT by{1, 2, 3, 4};
         r.DeflateRect(&by);
       }, {11, 22, 27, 36}},
      {"operator- rect", [](CRect& r) {
         const CRect by(1, 2, 3, 4);
         r = r - by;
       }, {11, 22, 27, 36}},
      {"operator+= rect", [](CRect& r) { r += CRect(1, 2, 3, 4); }, {9, 18, 33, 44}},
      {"operator+ point", [](CRect& r) { r = r + CPoint(5, -5); }, {15, 15, 35, 35}},
      {"operator-= size", [](CRect& r) { r -= CSize(5, 5); }, {5, 15, 25, 35}},
      {"move to xy", [](CRect& r) { r.MoveToXY(-4, 7); }, {-4, 7, 16, 27}},
      {"normalize", [](CRect& r) {
         r.SetRect(30, 40, 10, 20);
         r.NormalizeRect();
       }, {10, 20, 30, 40}},
      {"normalize one axis", [](CRect& r) {
         // Only left and right are reversed, so top and bottom must stay put: each axis is put in
         // order by itself.
         r.SetRect(30, 20, 10, 40);
         r.NormalizeRect();
       }, {10, 20, 30, 40}},
  };
  for (const auto& c : cases) {
    CRect rc(10, 20, 30, 40);
    c.apply(rc);
    EXPECT_EQ(rc, c.expected) << c.what << " gave " << rc;
  }
}

TEST(Geometry, AccessorsAndCornerReferences) {
  // An odd width and height test the rounding of the centre: (-10 + 11) / 2 gives 0 and (4 + 9) /
  // 2 gives 6.
  CRect rc(-10, 4, 11, 9);
  EXPECT_EQ(rc.Width(), 21);
  EXPECT_EQ(rc.Height(), 5);
  EXPECT_EQ(rc.Size(), CSize(21, 5));
  EXPECT_EQ(rc.CenterPoint(), CPoint(0, 6));
  // TopLeft and BottomRight return references into the rectangle, so changing them changes rc
  // itself.
  rc.TopLeft() += CSize(1, 1);
  rc.BottomRight() = CPoint(50, 60);
  EXPECT_EQ(rc, CRect(-9, 5, 50, 60));
  EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6));
  EXPECT_EQ(CPoint(5, 7) - CPoint(1, 2), CSize(4, 5));
  // Mouse-message packing is signed.
  EXPECT_EQ(CPoint(static_cast<DWORD>(MAKELONG(-3, 70))), CPoint(-3, 70));
  // The centre of a huge rectangle does not overflow.
  EXPECT_EQ(CRect(INT_MAX - 2, 0, INT_MAX, 2).CenterPoint(), CPoint(INT_MAX - 1, 1));
  // Coordinates wrap as on Windows instead of overflowing.
  CRect wide(INT_MIN, 0, INT_MAX, 1);
  // INT_MAX - INT_MIN is 2^32 - 1, which is -1 in 32 bits.
  EXPECT_EQ(wide.Width(), -1);
  wide.OffsetRect(1, 0);
  EXPECT_EQ(wide.right, INT_MIN);
}

TEST(Geometry, NullPointersFailQuietly) {
  const RECT r{0, 0, 1, 1};
  RECT out{};
  EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
  EXPECT_FALSE(SetRectEmpty(nullptr));
  EXPECT_FALSE(CopyRect(&out, nullptr));
  EXPECT_FALSE(CopyRect(nullptr, &r));
  // The one call here that answers TRUE for null: no rectangle counts as an empty one.
  EXPECT_TRUE(IsRectEmpty(nullptr));
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
  EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
  EXPECT_FALSE(InflateRect(nullptr, 1, 1));
  EXPECT_FALSE(IntersectRect(&out, &r, nullptr));
  EXPECT_FALSE(UnionRect(nullptr, &r, &r));
  EXPECT_FALSE(EqualRect(&r, nullptr));
  EXPECT_FALSE(SubtractRect(&out, nullptr, &r));
  // The cast selects the constructor that takes a RECT pointer. Null gives a zeroed rectangle, and
  // deflating by null then leaves it unchanged.
  CRect rc(static_cast<const RECT*>(nullptr));
  EXPECT_TRUE(rc.IsRectNull());
  rc.DeflateRect(static_cast<const RECT*>(nullptr));
  EXPECT_TRUE(rc.IsRectNull());
}

}  // namespace
