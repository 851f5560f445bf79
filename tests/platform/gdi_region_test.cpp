// Regions: construction, hit tests, combination and bounds.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/lasterror.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/geometry.h"

namespace {

// Checks the GDI region calls against coordinates worked out by hand: rectangles, combine modes,
// ellipses, rounded corners, polygons, offsets and the round trip through region data. Regions
// that must stay alive are held by a small owner that deletes the handle at scope end, and their
// shape is read back through PtInRegion, the bounding box or EqualRgn. Rectangles are half open
// throughout, so the right and bottom edges lie outside. The last test passes deleted, null and
// wrong-kind handles and expects the error returns.
struct Rgn {
  explicit Rgn(HRGN h) : handle(h) {}
  ~Rgn() { DeleteObject(handle); }
  // Owned: a copied Rgn would delete the same handle a second time, so keep one Rgn per handle.
  HRGN handle;
};

RECT Box(HRGN rgn) {
  // No test expects a box of -1 corners, so a failed GetRgnBox that writes nothing shows up as a
  // mismatch.
  RECT r{-1, -1, -1, -1};
  GetRgnBox(rgn, &r);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(GdiRegion, RectangleRegionContainsItsPixelsOnly) {
  Rgn r(CreateRectRgn(2, 3, 6, 8));
  EXPECT_TRUE(PtInRegion(r.handle, 2, 3));
  EXPECT_TRUE(PtInRegion(r.handle, 5, 7));
  EXPECT_FALSE(PtInRegion(r.handle, 6, 7));  // right edge excluded
  EXPECT_FALSE(PtInRegion(r.handle, 5, 8));  // bottom edge excluded
  EXPECT_TRUE(SameRect(Box(r.handle), RECT{2, 3, 6, 8}));
  // Corners given the other way round describe the same region.
  Rgn swapped(CreateRectRgn(6, 8, 2, 3));
  EXPECT_TRUE(EqualRgn(r.handle, swapped.handle));
  // Left equals right, so the region has no width and is empty despite its height of 5.
  Rgn empty(CreateRectRgn(4, 4, 4, 9));
  RECT box;
  EXPECT_EQ(GetRgnBox(empty.handle, &box), NULLREGION);
  EXPECT_TRUE(IsRectEmpty(&box));
}

TEST(GdiRegion, CombineModesGiveTheExpectedSetsAndComplexity) {
  struct Case {
    int mode;
    int result;
    // RGN_OR and RGN_XOR share this box and COMPLEXREGION; only the point (7,7), inside both
    // squares, tells the XOR case apart.
    RECT box;
    // Points near the edge of the expected set: for RGN_AND (5,5) and (9,9) are the overlap's
    // extreme corners, (4,4) and (10,10) the first pixels beyond them.
    std::vector<POINT> inside, outside;
  };
  // a = (0,0)-(10,10), b = (5,5)-(15,15)
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {{5, 5}, {9, 9}}, {{4, 4}, {10, 10}}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {14, 14}, {9, 12}}, {{12, 2}, {2, 12}}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {14, 14}}, {{7, 7}, {12, 2}}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {{0, 0}, {9, 4}, {4, 9}}, {{5, 5}, {9, 9}}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {{0, 0}, {9, 9}}, {{10, 10}}},
  };
  for (const auto& c : cases) {
    Rgn a(CreateRectRgn(0, 0, 10, 10));
    Rgn b(CreateRectRgn(5, 5, 15, 15));
    // CombineRgn writes into an existing region, so an empty one is made first.
    Rgn dst(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(CombineRgn(dst.handle, a.handle, b.handle, c.mode), c.result) << c.mode;
    EXPECT_TRUE(SameRect(Box(dst.handle), c.box)) << c.mode;
    for (auto p : c.inside) EXPECT_TRUE(PtInRegion(dst.handle, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
    for (auto p : c.outside) EXPECT_FALSE(PtInRegion(dst.handle, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
  }
  // The destination may be one of the sources.
  Rgn a(CreateRectRgn(0, 0, 10, 10));
  Rgn b(CreateRectRgn(0, 0, 10, 5));
  // Taking away the top half leaves (0,5)-(10,10), still a single rectangle.
  EXPECT_EQ(CombineRgn(a.handle, a.handle, b.handle, RGN_DIFF), SIMPLEREGION);
  EXPECT_TRUE(SameRect(Box(a.handle), RECT{0, 5, 10, 10}));
  EXPECT_EQ(CombineRgn(a.handle, a.handle, a.handle, RGN_DIFF), NULLREGION);
}

TEST(GdiRegion, EllipseAndRoundRectCutTheirCorners) {
  Rgn e(CreateEllipticRgn(0, 0, 20, 10));
  EXPECT_TRUE(PtInRegion(e.handle, 10, 5));
  EXPECT_TRUE(PtInRegion(e.handle, 0, 5));
  EXPECT_TRUE(PtInRegion(e.handle, 19, 4));
  EXPECT_FALSE(PtInRegion(e.handle, 0, 0));
  EXPECT_FALSE(PtInRegion(e.handle, 19, 9));
  EXPECT_TRUE(SameRect(Box(e.handle), RECT{0, 0, 20, 10}));
  // Left-right and top-bottom symmetric.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      // Pixels run from 0 to 19, so the mirror of x is 19 - x, not 20 - x.
      EXPECT_EQ(PtInRegion(e.handle, x, y), PtInRegion(e.handle, 19 - x, y)) << x << "," << y;
      EXPECT_EQ(PtInRegion(e.handle, x, y), PtInRegion(e.handle, x, 9 - y)) << x << "," << y;
    }

  // The 8 x 8 corner ellipse has radius 4 about (4,4): pixel (0,0) has its centre about 4.9 away
  // and is cut, (2,2) about 2.1 away and stays.
  Rgn rr(CreateRoundRectRgn(0, 0, 20, 20, 8, 8));
  EXPECT_FALSE(PtInRegion(rr.handle, 0, 0));
  EXPECT_FALSE(PtInRegion(rr.handle, 19, 19));
  EXPECT_TRUE(PtInRegion(rr.handle, 10, 0));
  EXPECT_TRUE(PtInRegion(rr.handle, 0, 10));
  EXPECT_TRUE(PtInRegion(rr.handle, 2, 2));
  EXPECT_TRUE(SameRect(Box(rr.handle), RECT{0, 0, 20, 20}));
}

TEST(GdiRegion, OffsetPolygonAndRegionData) {
  Rgn r(CreateRectRgn(0, 0, 4, 4));
  EXPECT_EQ(OffsetRgn(r.handle, 10, -2), SIMPLEREGION);
  EXPECT_TRUE(SameRect(Box(r.handle), RECT{10, -2, 14, 2}));

  const POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  Rgn t(CreatePolygonRgn(tri, 3, ALTERNATE));
  EXPECT_TRUE(PtInRegion(t.handle, 1, 1));
  // The slanted side is x + y = 10; 8 + 8 lies well past it.
  EXPECT_FALSE(PtInRegion(t.handle, 8, 8));

  Rgn two(CreateRectRgn(0, 0, 2, 2));
  Rgn other(CreateRectRgn(5, 5, 7, 7));
  CombineRgn(two.handle, two.handle, other.handle, RGN_OR);
  // With a null buffer the call only returns the bytes needed, header included; the second call
  // fills them.
  DWORD size = GetRegionData(two.handle, 0, nullptr);
  ASSERT_GT(size, sizeof(RGNDATAHEADER));
  std::vector<char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  ASSERT_EQ(GetRegionData(two.handle, size, data), size);
  EXPECT_EQ(data->rdh.nCount, 2u);
  Rgn copy(ExtCreateRegion(nullptr, size, data));
  EXPECT_TRUE(EqualRgn(copy.handle, two.handle));
}

TEST(GdiRegion, BadHandlesFail) {
  // Kept as a raw handle because an Rgn would delete it again.
  HRGN dead = CreateRectRgn(0, 0, 1, 1);
  DeleteObject(dead);
  RECT box;
  // Cleared so that the error code read below must come from GetRgnBox.
  SetLastError(0);
  EXPECT_EQ(GetRgnBox(dead, &box), ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(PtInRegion(dead, 0, 0));
  Rgn live(CreateRectRgn(0, 0, 1, 1));
  EXPECT_EQ(CombineRgn(live.handle, dead, live.handle, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(live.handle, live.handle, live.handle, 99), ERROR);
  EXPECT_EQ(OffsetRgn(nullptr, 1, 1), ERROR);
  // A brush is not a region.
  HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(GetRgnBox(reinterpret_cast<HRGN>(brush), &box), ERROR);
  DeleteObject(brush);
  EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), nullptr);
}

}  // namespace
