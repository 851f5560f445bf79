// Helpers shared by the GDI source files (not for use outside platform/gdi).
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi/dc_internal.h"

namespace platform::gdi {

// Looks the DC up; on failure sets ERROR_INVALID_HANDLE.
DeviceContext* DCOrFail(HDC hdc);

// The window surfaces' lock (platform/user/window_surface.h) for one GDI
// call: declared at the top of the call and handed to PrepareDC, which takes
// the lock through it when the DC draws on a window; it is let go when the
// call returns, after the call has marked the window drawn. A back end's
// thread composing the surfaces meanwhile waits for the whole call.
class DrawingLock {
 public:
  DrawingLock() = default;
  ~DrawingLock();
  DrawingLock(const DrawingLock&) = delete;
  DrawingLock& operator=(const DrawingLock&) = delete;
  // Takes the lock (once) when `dc` is a window DC.
  void Cover(const DeviceContext* dc);

 private:
  bool held_ = false;
};

// The DC's surface ready for one GDI call that writes its pixels itself:
// `lock` covers the DC from here on, a window DC's target is fetched again.
// False when nothing can be drawn (no surface, window gone).
bool TargetReady(DeviceContext* dc, DrawingLock& lock);
// The DC's cairo context ready for one GDI call: device clip applied, user
// space = logical space, operator OVER, no antialiasing. Null when nothing
// can be drawn (no surface, window gone). `lock` covers the DC from here on.
cairo_t* PrepareDC(DeviceContext* dc, DrawingLock& lock);
// Marks a window DC's window as drawn.
void FinishDC(DeviceContext* dc);
// Marks a window DC's window as drawn where `changed` says (surface pixels,
// inside what the call could draw): a call that found every pixel as it
// was still counts as drawing, with nothing to show again.
void FinishWindowDC(DeviceContext* dc, std::span<const RECT> changed);

// Everything a DC may touch, in surface pixels (visible area ∩ clip region).
// Caller destroys the result.
cairo_region_t* EffectiveClipSurface(DeviceContext* dc);

// Logical -> device offset (device = logical + offset) and device -> surface.
POINT LogicalToDeviceOffset(const DeviceContext* dc);
inline POINT LogicalToSurfaceOffset(const DeviceContext* dc) {
  POINT o = LogicalToDeviceOffset(dc);
  return POINT{o.x + dc->surfaceOrigin.x, o.y + dc->surfaceOrigin.y};
}

// Device size: bitmap size for memory DCs, area size for window DCs.
SIZE DeviceSize(const DeviceContext* dc);

// Reference counting of selected objects (current and saved states).
void RetainSelected(GdiObject* object, DeviceContext* dc);
void ReleaseSelected(GdiObject* object, DeviceContext* dc);

// Rebuilds the cairo context after the memory DC's bitmap changed.
void AttachSurface(DeviceContext* dc, cairo_surface_t* surface, int width, int height);

// Colour helpers.
void SetSourceColor(cairo_t* cr, COLORREF color);
inline std::uint32_t OpaquePixel(COLORREF c) {
  return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF PixelToColorRef(std::uint32_t p) {
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Sets cr's source for filling with the brush; false for a null brush.
bool SetBrushSource(cairo_t* cr, DeviceContext* dc, Brush* brush);
// The pen's effective colour (DC_PEN resolved).
COLORREF PenColor(const DeviceContext* dc, const Pen* pen);
bool PenIsNull(const Pen* pen);

// Stock objects (created once, live forever).
Pen* StockPen(int index);
Brush* StockBrush(int index);
Font* StockFont(int index);
Bitmap* StockBitmap();  // the 1x1 bitmap every memory DC starts with

// Bitmap creation (32 bpp storage). memory null: allocate zeroed.
Bitmap* NewBitmap(int width, int height, int bitsPerPixel, bool bottomUp);

// Regions
cairo_region_t* NewRectRegion(int left, int top, int right, int bottom);
int RegionComplexity(const cairo_region_t* region);

// Raw pixel access to a DC's surface for per-pixel operations. The caller has
// flushed; call MarkSurfaceDirty after writing.
struct SurfacePixels {
  std::uint8_t* data = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride); }
};
// Copies (or stretches) part of a source surface onto the DC, in the DC's
// logical coordinates; source coordinates are source surface pixels. The
// source may be the DC's own surface.
BOOL BlitSurface(DeviceContext* dst, int x, int y, int width, int height, cairo_surface_t* src, int xSrc, int ySrc,
                 int srcWidth, int srcHeight, DWORD rop);
// Fills a logical rectangle of the DC with the brush (background colour under
// hatches in OPAQUE mode). The rectangle is normalised; nothing for a null brush.
void FillLogicalRect(DeviceContext* dc, cairo_t* cr, RECT rect, Brush* brush);

// A new surface holding a packed DIB (32 or 24 bpp, BI_RGB/BI_BITFIELDS),
// top-down; null when the format is not supported. Only lines [start,
// start+lines) counted from the DIB's bottom are taken when lines > 0.
cairo_surface_t* SurfaceFromDib(const BITMAPINFO* info, const void* bits, UINT startScan, UINT lines);

bool AccessSurface(cairo_surface_t* surface, SurfacePixels& out);
void MarkSurfaceDirty(cairo_surface_t* surface);

}  // namespace platform::gdi
