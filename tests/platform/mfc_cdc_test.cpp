// MFC GDI wrappers: ownership of handles, the objects SelectObject hands back,
// and the drawing helpers that add behaviour of their own.
#include <gtest/gtest.h>

#include "platform/mfc/cdc.h"
#include "platform/testing/pixels.h"
#include "platform/user/user.h"

namespace {

TEST(MfcCdc, WrappersOwnTheirHandlesUntilDetached) {
  // Both handles are declared outside the block so that they can be examined after the wrappers
  // are gone.
  HGDIOBJ brushHandle;
  HGDIOBJ detached;
  {
    CBrush brush(RGB(1, 2, 3));
    brushHandle = brush.m_hObject;
    EXPECT_EQ(GetObjectType(brushHandle), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(CGdiObject::FromHandle(brushHandle), &brush);  // the owner, not a copy
    CPen pen(PS_SOLID, 1, 0);
    // After Detach the pen's destructor has nothing to delete, so the test must delete the handle
    // itself.
    detached = pen.Detach();
  }
  EXPECT_EQ(GetObjectType(brushHandle), 0u);  // deleted with its wrapper
  EXPECT_EQ(GetObjectType(detached), static_cast<DWORD>(OBJ_PEN));
  DeleteObject(detached);
}

TEST(MfcCdc, SelectObjectHandsBackThePreviousObject) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 20, 10));
  BITMAP bm{};
  bitmap.GetBitmap(&bm);
  EXPECT_EQ(bm.bmWidth, 20);
  CBitmap* oldBitmap = dc.SelectObject(&bitmap);
  ASSERT_NE(oldBitmap, nullptr);  // the initial 1x1 bitmap, wrapped
  CBrush red(RGB(255, 0, 0));
  CBrush* oldBrush = dc.SelectObject(&red);
  ASSERT_NE(oldBrush, nullptr);
  EXPECT_EQ(oldBrush->m_hObject, GetStockObject(WHITE_BRUSH));
  // The wrapper that comes back is the very object selected before, not a new one around the same
  // handle.
  EXPECT_EQ(dc.SelectObject(oldBrush), &red);
  EXPECT_EQ(dc.GetCurrentBrush()->m_hObject, GetStockObject(WHITE_BRUSH));

  // FillSolidRect paints and, like MFC, leaves the background colour set.
  dc.FillSolidRect(2, 3, 4, 5, RGB(0, 200, 0));
  EXPECT_EQ(dc.GetBkColor(), RGB(0, 200, 0));
  // The arguments are x, y, width and height: the fill covers columns 2 to 5 and rows 3 to 7. So
  // (5, 7) is the last painted pixel and (6, 7) is just outside.
  EXPECT_EQ(dc.GetPixel(2, 3), RGB(0, 200, 0));
  EXPECT_EQ(dc.GetPixel(5, 7), RGB(0, 200, 0));
  EXPECT_NE(dc.GetPixel(6, 7), RGB(0, 200, 0));
  dc.Draw3dRect(0, 0, 20, 10, RGB(255, 255, 255), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 255, 255));
  // The first colour draws the top and left edges, the second the right and bottom ones. The
  // second colour owns both shared corners, (19, 0) and (0, 9), so the left edge ends at row 8.
  EXPECT_EQ(dc.GetPixel(19, 9), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(19, 0), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(0, 8), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(0, 9), RGB(0, 0, 0));  // the bottom row runs the full width

  CSize extent = dc.GetTextExtent(CString(u"abc"));
  EXPECT_GT(extent.cx, 0);
  // Locals die in reverse order, the bitmap before the DC, so the bitmap has to be selected out
  // before the scope ends.
  dc.SelectObject(oldBitmap);
  // Frees the temporary wrappers; oldBitmap must not be used after this.
  CGdiObject::DeleteTempMap();
}

TEST(MfcCdc, FromHandleWrapsForeignDcsWithoutOwningThem) {
  HDC raw = CreateCompatibleDC(nullptr);
  {
    CDC* wrapped = CDC::FromHandle(raw);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->GetSafeHdc(), raw);
    // While the temporary map holds the handle, a second lookup finds the same wrapper.
    EXPECT_EQ(CDC::FromHandle(raw), wrapped);
    CGdiObject::DeleteTempMap();
  }
  EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_MEMDC));  // still alive
  {
    CDC owner;
    owner.Attach(raw);
    EXPECT_EQ(CDC::FromHandle(raw), &owner);
    // Without this the owner's destructor would delete the DC, and DeleteDC below would get a dead
    // handle.
    owner.Detach();
  }
  DeleteDC(raw);
}

TEST(MfcCdc, RegionsCombine) {
  CRgn a, b, c;
  a.CreateRectRgn(0, 0, 10, 10);
  b.CreateRectRgn(5, 0, 15, 10);
  // CombineRgn writes into an existing region, so the target is first created empty.
  c.CreateRectRgn(0, 0, 0, 0);
  // The two overlap in columns 5 to 9 and have the same height, so their union is one rectangle, 0
  // to 15.
  EXPECT_EQ(c.CombineRgn(&a, &b, RGN_OR), SIMPLEREGION);
  CRect box;
  c.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 15, 10));
  // Right and bottom edges are exclusive, which makes (14, 9) the last point inside.
  EXPECT_TRUE(c.PtInRegion(14, 9));
}

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(MfcCdc, ClientDcDrawsOnTheWindowAndReleasesItself) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = u"MfcCdcTestWindow";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, u"MfcCdcTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  UpdateWindow(hwnd);
  {
    // The block releases the DC before the window's pixels are read.
    CClientDC dc(hwnd);
    ASSERT_NE(dc.GetSafeHdc(), nullptr);
    dc.FillSolidRect(0, 0, 40, 30, RGB(9, 8, 7));
  }
  platform::testing::PixelImage img;
  ASSERT_TRUE(platform::testing::ReadWindowPixels(hwnd, true, img));
  EXPECT_EQ(img.ColorAt(39, 29), RGB(9, 8, 7));
  DestroyWindow(hwnd);
}

}  // namespace
