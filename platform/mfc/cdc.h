// MFC's GDI wrappers: CGdiObject and its pens, brushes, fonts, bitmaps and
// regions; CDC with the drawing members the framework calls; CPaintDC,
// CClientDC and CWindowDC.
//
// FromHandle and the SelectObject overloads hand out C++ objects for raw
// handles as MFC does: the object that owns the handle when there is one
// (created or attached through these classes), otherwise a temporary wrapper
// kept per thread until DeleteTempMap. Windows are taken by HWND, or by any
// window class with GetSafeHwnd() (CWnd).
#pragma once

#include <memory>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

// Holds one raw handle and the operations that do not depend on its kind. The derived classes add
// creation calls, typed conversions and typed FromHandle versions, but no fields of their own, so
// m_hObject is the whole data link to GDI.
class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  // Copying is deleted because two objects would otherwise hold one handle, with nothing to tell
  // which of them owns it.
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // Null while no GDI object is attached. The member is public, but writing it directly bypasses
  // Attach and Detach.
  HGDIOBJ m_hObject = nullptr;

  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int size, LPVOID buffer) const;
  // The leading :: is needed here and in similar members, because the member name hides the Win32
  // function inside the class.
  UINT GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }
  BOOL CreateStockObject(int index);

  // Do not store the result: if it is a temporary wrapper, the pointer dangles after DeleteTempMap
  // runs on this thread.
  static CGdiObject* FromHandle(HGDIOBJ object);
  // Frees this thread's temporary wrappers (MFC does it when idle).
  static void DeleteTempMap();

 protected:
  bool temporary_ = false;  // a FromHandle wrapper: borrows the handle
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // A constructor has no return value, so the BOOL from CreatePen is dropped; a caller that must
  // know whether it worked has to look at the handle afterwards.
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  BOOL CreatePen(int style, int width, COLORREF color);
  BOOL CreatePenIndirect(const LOGPEN* pen);
  int GetLogPen(LOGPEN* out) const { return GetObject(sizeof(LOGPEN), out); }
  // The downcast is unchecked. The HPEN parameter is what ties the handle to this class, so a
  // handle cast from another kind would come back as a wrongly typed wrapper.
  static CPen* FromHandle(HPEN pen) { return static_cast<CPen*>(CGdiObject::FromHandle(pen)); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // Explicit, since COLORREF is a plain integer and any number could otherwise turn silently into
  // a brush.
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  BOOL CreateBrushIndirect(const LOGBRUSH* brush);
  // Writing `class CBitmap` in the parameter also declares the name, which is needed because
  // CBitmap is defined further down.
  BOOL CreatePatternBrush(class CBitmap* bitmap);
  int GetLogBrush(LOGBRUSH* out) const { return GetObject(sizeof(LOGBRUSH), out); }
  static CBrush* FromHandle(HBRUSH brush) { return static_cast<CBrush*>(CGdiObject::FromHandle(brush)); }
};

class CFont : public CGdiObject {
 public:
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  BOOL CreateFontIndirect(const LOGFONTW* font);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCWSTR face);
  // Tenths of a point at 96 dpi.
  BOOL CreatePointFont(int pointSize, LPCWSTR face, class CDC* dc = nullptr);
  int GetLogFont(LOGFONTW* out) const { return GetObject(sizeof(LOGFONTW), out); }
  static CFont* FromHandle(HFONT font) { return static_cast<CFont*>(CGdiObject::FromHandle(font)); }
};

class CBitmap : public CGdiObject {
 public:
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  BOOL CreateBitmapIndirect(const BITMAP* bm);
  int GetBitmap(BITMAP* out) const { return GetObject(sizeof(BITMAP), out); }
  CSize GetBitmapDimension() const;
  // `count` is in bytes and is narrowed to a signed LONG for the Win32 call, so it must stay below
  // 2^31.
  DWORD GetBitmapBits(DWORD count, LPVOID bits) const {
    return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(count), bits));
  }
  DWORD SetBitmapBits(DWORD count, const void* bits) {
    return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), count, bits));
  }
  static CBitmap* FromHandle(HBITMAP bitmap) { return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap)); }
};

class CRgn : public CGdiObject {
 public:
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(LPCRECT rect);
  BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
  BOOL CreateEllipticRgnIndirect(LPCRECT rect);
  BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
  BOOL CreatePolygonRgn(const POINT* points, int count, int mode);
  // This object receives the result. Win32 wants the destination region to exist already, so
  // create one first, for example an empty one with CreateRectRgn(0, 0, 0, 0).
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  int CopyRgn(const CRgn* src);
  BOOL EqualRgn(const CRgn* other) const;
  // Returns a region kind, not a BOOL: ERROR is 0, but an empty region gives NULLREGION, which is
  // 1. A nonzero result therefore does not mean the region has any area.
  int OffsetRgn(int dx, int dy) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), dx, dy); }
  int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
  // Right and bottom edges lie outside a rectangular region: after SetRectRgn(0, 0, 10, 10), the
  // point (9, 9) is inside and (10, 10) is not.
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  BOOL RectInRegion(LPCRECT rect) const { return ::RectInRegion(static_cast<HRGN>(m_hObject), rect); }
  int GetRgnBox(LPRECT rect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), rect); }
  // Reshapes the region already held, so the handle stays the same and must exist beforehand. The
  // Win32 success flag is dropped.
  void SetRectRgn(int left, int top, int right, int bottom) {
    ::SetRectRgn(static_cast<HRGN>(m_hObject), left, top, right, bottom);
  }
  void SetRectRgn(LPCRECT r) { SetRectRgn(r->left, r->top, r->right, r->bottom); }
  static CRgn* FromHandle(HRGN rgn) { return static_cast<CRgn*>(CGdiObject::FromHandle(rgn)); }
};

// Wraps one HDC. The inline members pass m_hDC straight to Win32 and return its result unchanged,
// so failures show up as the Win32 failure values. Overloads taking a POINT, RECT or CString
// unpack it, without a null check on the RECT, and call the basic overload.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  // The inline members use m_hDC for queries as well as output, so changing this handle alone does
  // not alter what they return.
  HDC m_hAttribDC = nullptr;

  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL Attach(HDC hdc);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  static CDC* FromHandle(HDC hdc);
  HWND GetWindowHandle() const { return ::WindowFromDC(m_hDC); }

  // Objects
  CGdiObject* SelectObject(CGdiObject* object);
  // The cast to CGdiObject* picks the general overload; without it this function would call itself
  // forever. GDI returns the previous object of the same kind, which is why casting back to CPen
  // fits. Keep the result and select it again before the new pen is destroyed.
  CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
  CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush))); }
  CFont* SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }
  CBitmap* SelectObject(CBitmap* bm) { return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bm))); }
  // Returns a region kind instead of the previous object, because GDI copies the region into the
  // clip and has no old region to hand back.
  int SelectObject(CRgn* rgn);
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  CGdiObject* SelectStockObject(int index);
  // The OBJ_ constant must match the class in this getter and the ones below, since FromHandle
  // casts down without checking.
  CPen* GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
  CBrush* GetCurrentBrush() const {
    return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
  }
  CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
  CBitmap* GetCurrentBitmap() const {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
  }

  // State
  int SaveDC() { return ::SaveDC(m_hDC); }
  // Takes an id from SaveDC, or a negative count back from the latest save (-1 is the latest).
  // Restoring also discards later saves: after saves 1 and 2, RestoreDC(1) drops both.
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
  int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
  int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
  UINT SetTextAlign(UINT flags) { return ::SetTextAlign(m_hDC, flags); }
  int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
  CPoint SetBrushOrg(int x, int y);
  CPoint SetBrushOrg(POINT p) { return SetBrushOrg(p.x, p.y); }

  // Coordinates
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CPoint OffsetViewportOrg(int dx, int dy);
  CPoint GetViewportOrg() const;
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CPoint OffsetWindowOrg(int dx, int dy);
  CPoint GetWindowOrg() const;
  void LPtoDP(LPPOINT points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
  // Treats the RECT as two POINTs, left/top and right/bottom, which works because it is four LONGs
  // in that order. With MM_TEXT and a viewport origin of (10, 20), the rectangle (0, 0, 5, 5)
  // becomes (10, 20, 15, 25). The corners are not reordered if the mapping flips an axis.
  void LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
  void DPtoLP(LPPOINT points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
  void DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }

  // Clipping
  int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr); }
  // A null region is accepted only with RGN_COPY, where it removes the clip region. Region
  // coordinates are device units, unlike those of IntersectClipRect.
  int SelectClipRgn(CRgn* rgn, int mode) {
    return ::ExtSelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr, mode);
  }
  // Takes logical units and can only narrow the clip. To widen it again, restore a saved state or
  // select a new clip region.
  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
  int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
  int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
  BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
  BOOL RectVisible(LPCRECT rect) const { return ::RectVisible(m_hDC, rect); }

  // Drawing
  void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  void FrameRect(LPCRECT rect, CBrush* brush) {
    ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
  }
  // Inverting the same rectangle twice brings the original pixels back.
  void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
  // Like MFC, leaves the background colour set to `color`.
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  // The arguments are edges, not sizes, and in the default graphics mode the right and bottom
  // edges are left out: Rectangle(0, 0, 10, 10) reaches pixel 9.
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  // `w` and `h` are the full size of the corner ellipse, so w = 10 rounds the corner over 5 units.
  BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
  BOOL RoundRect(LPCRECT r, POINT corner) { return RoundRect(r->left, r->top, r->right, r->bottom, corner.x, corner.y); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  // Draws from the current position, leaves out the end point and moves the position there. With a
  // thin pen, MoveTo(0, 0) then LineTo(5, 0) paints x = 0 to 4, and the next line starts at 5.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  // Both pointers are dereferenced to reach their handle conversions, so neither may be null,
  // unlike the brush in FillRect and FrameRect.
  BOOL FillRgn(CRgn* rgn, CBrush* brush) { return ::FillRgn(m_hDC, *rgn, *brush); }
  BOOL FrameRgn(CRgn* rgn, CBrush* brush, int w, int h) { return ::FrameRgn(m_hDC, *rgn, *brush, w, h); }
  BOOL PaintRgn(CRgn* rgn) { return ::PaintRgn(m_hDC, *rgn); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
  BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }

  // Blits
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
    // A null source becomes a null HDC, which suits only raster operations that read no source,
    // such as BLACKNESS or PATCOPY.
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
  }
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
  }
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  // With AC_SRC_ALPHA the source colours must already be multiplied by their alpha: pure red at
  // alpha 128 is stored as red 128, not 255.
  BOOL AlphaBlend(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, BLENDFUNCTION blend) {
    return ::AlphaBlend(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, blend);
  }
  BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, UINT key) {
    return ::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, key);
  }
  // `mode` decides whether `mesh` points to GRADIENT_RECT or GRADIENT_TRIANGLE entries.
  // `meshCount` counts those entries, and the indices in them must be below `count`.
  BOOL GradientFill(TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount, DWORD mode) {
    return ::GradientFill(m_hDC, vertices, count, mesh, meshCount, mode);
  }

  // Text
  BOOL TextOut(int x, int y, LPCWSTR text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
  BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count, const INT* dx) {
    return ::ExtTextOutW(m_hDC, x, y, options, rect, text, count, dx);
  }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const INT* dx) {
    return ExtTextOut(x, y, options, rect, text.GetString(), static_cast<UINT>(text.GetLength()), dx);
  }
  // With DT_CALCRECT nothing is drawn and `rect` is overwritten with the measured size. A count of
  // -1 means the text is null-terminated.
  int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) { return ::DrawTextW(m_hDC, text, count, rect, format); }
  int DrawText(const CString& text, LPRECT rect, UINT format) {
    return DrawText(text.GetString(), text.GetLength(), rect, format);
  }
  CSize GetTextExtent(LPCWSTR text, int count) const;
  CSize GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
  BOOL GetTextMetrics(LPTEXTMETRICW tm) const { return ::GetTextMetricsW(m_hDC, tm); }
  int GetTextFace(int count, LPWSTR face) const { return ::GetTextFaceW(m_hDC, count, face); }
  int SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }

 protected:
  bool owned_ = false;      // m_hDC came from CreateCompatibleDC and is deleted with us
  bool temporary_ = false;  // a FromHandle wrapper: borrows the handle
};

// The window-bound DCs: released (or EndPaint-ed) when destroyed.
class CClientDC : public CDC {
 public:
  explicit CClientDC(HWND hwnd);
  // Takes part only when Window has GetSafeHwnd(), so this header needs no window class
  // definition. A raw HWND is itself a pointer, and this condition is what sends it to the
  // constructor above. A null window is passed on as a null HWND.
  template <class Window, class = decltype(std::declval<Window*>()->GetSafeHwnd())>
  explicit CClientDC(Window* wnd) : CClientDC(wnd ? wnd->GetSafeHwnd() : nullptr) {}
  ~CClientDC() override;
  // Kept because Win32 needs the window as well as the HDC to release it.
  HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
 public:
  explicit CWindowDC(HWND hwnd);
  template <class Window, class = decltype(std::declval<Window*>()->GetSafeHwnd())>
  explicit CWindowDC(Window* wnd) : CWindowDC(wnd ? wnd->GetSafeHwnd() : nullptr) {}
  ~CWindowDC() override;
  HWND m_hWnd = nullptr;
};

// Meant for handling WM_PAINT: BeginPaint validates the update region, and each call must be
// matched by one EndPaint.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(HWND hwnd);
  template <class Window, class = decltype(std::declval<Window*>()->GetSafeHwnd())>
  explicit CPaintDC(Window* wnd) : CPaintDC(wnd ? wnd->GetSafeHwnd() : nullptr) {}
  ~CPaintDC() override;
  HWND m_hWnd = nullptr;
  // EndPaint needs the same structure that BeginPaint filled in, so it lives as long as the DC.
  // Its rcPaint gives the area to redraw.
  PAINTSTRUCT m_ps{};
};
