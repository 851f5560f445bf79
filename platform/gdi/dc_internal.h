// The objects behind GDI handles. Internal to the platform layer: GDI+ draws
// onto a DC through BeginDcDrawing/EndDcDrawing and shares bitmap pixels
// through the bitmap helpers at the end.
//
// Handles are the addresses of live objects; every lookup checks a table of
// live objects first, so a stale or forged handle fails instead of crashing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/text_layout.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;

namespace platform::gdi {

struct GdiObject {
  explicit GdiObject(DWORD objectType) : type(objectType) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  DWORD type;               // OBJ_*
  bool stock = false;       // never deleted
  int selectCount = 0;      // DC states (current and saved) that hold it
  bool deletePending = false;  // DeleteObject while selected: freed at the last deselect
};

// Makes the object live and returns its handle.
void* RegisterObject(GdiObject* object);
// The live object of that handle and type (0: any type), or null.
GdiObject* LookupObject(const void* handle, DWORD type = 0);
template <class T>
T* Lookup(const void* handle) {
  return static_cast<T*>(LookupObject(handle, T::kType));
}
// Unregisters and frees (not for stock objects).
void DestroyObject(GdiObject* object);

struct Pen final : GdiObject {
  static constexpr DWORD kType = OBJ_PEN;
  Pen() : GdiObject(OBJ_PEN) {}
  UINT style = PS_SOLID;    // full style word (PS_* | PS_ENDCAP_* | PS_JOIN_* | PS_GEOMETRIC)
  int width = 1;
  COLORREF color = 0;
  bool dcPen = false;       // DC_PEN: colour from the DC
};

struct Brush final : GdiObject {
  static constexpr DWORD kType = OBJ_BRUSH;
  Brush() : GdiObject(OBJ_BRUSH) {}
  ~Brush() override;
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  bool dcBrush = false;     // DC_BRUSH: colour from the DC
  cairo_surface_t* pattern = nullptr;  // BS_PATTERN / BS_HATCHED tile, owned
};

struct Font final : GdiObject {
  static constexpr DWORD kType = OBJ_FONT;
  Font() : GdiObject(OBJ_FONT) {}
  LOGFONTW logFont{};
};

struct Bitmap final : GdiObject {
  static constexpr DWORD kType = OBJ_BITMAP;
  Bitmap() : GdiObject(OBJ_BITMAP) {}
  ~Bitmap() override;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;    // as reported by GetObject; storage is always ARGB32
  bool dibSection = false;
  bool bottomUp = false;    // DIB section with positive biHeight
  std::uint8_t* memory = nullptr;  // rows as the bitmap's owner sees them (bottom row first when bottomUp)
  bool memoryMapped = false;  // memory is a mapping of its own (see NewBitmap), else the heap's
  int stride = 0;           // bytes per row, positive
  cairo_surface_t* surface = nullptr;  // top-down view of the same memory
  BITMAPINFOHEADER dibHeader{};
  struct DeviceContext* selectedInto = nullptr;
};

struct Region final : GdiObject {
  static constexpr DWORD kType = OBJ_REGION;
  Region();
  ~Region() override;
  cairo_region_t* region;   // owned, never null
};

struct DcState {
  Pen* pen = nullptr;
  Brush* brush = nullptr;
  Font* font = nullptr;
  Bitmap* bitmap = nullptr;  // memory DCs
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  int graphicsMode = GM_COMPATIBLE;
  UINT textAlign = TA_LEFT | TA_TOP;
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  POINT brushOrg{0, 0};
  POINT currentPos{0, 0};
  int charExtra = 0;
  cairo_region_t* clip = nullptr;  // device coordinates, owned; null: no clip
};

struct DeviceContext final : GdiObject {
  enum class Kind { Memory, Window, Display };
  DeviceContext(Kind k) : GdiObject(k == Kind::Memory ? OBJ_MEMDC : OBJ_DC), kind(k) {}
  ~DeviceContext() override;
  static constexpr DWORD kType = 0;  // either OBJ_DC or OBJ_MEMDC: use LookupDC

  Kind kind;
  HWND hwnd = nullptr;
  bool clientArea = true;
  DcState state;
  std::vector<DcState> saved;

  // What device (0,0) of this DC draws on.
  cairo_surface_t* surface = nullptr;  // not owned for memory DCs (the bitmap's)
  cairo_t* cr = nullptr;               // owned; rebuilt when the surface changes
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  POINT surfaceOrigin{0, 0};   // device (0,0) in surface pixels
  RECT visible{0, 0, 0, 0};    // what may be drawn, surface pixels
  std::vector<RECT> excluded;  // window DCs: child or sibling windows cut out of `visible`
  const void* windowPixels = nullptr;  // window DCs: the pixels the surface wraps
  // Window DCs: BeginDcDrawing calls that hold the window surfaces' lock
  // until their EndDcDrawing (on the DC's thread).
  int drawingLocks = 0;
};

DeviceContext* LookupDC(HDC hdc);

// ---------------------------------------------------------------------------
// Drawing on a DC from outside GDI (GDI+ Graphics over an HDC).
struct DcDrawing {
  cairo_t* cr = nullptr;             // user space = the DC's logical space, clip applied
  cairo_surface_t* surface = nullptr;
  int deviceWidth = 0;               // size of the device area (bitmap, client area)
  int deviceHeight = 0;
  POINT logicalToDevice{0, 0};       // device = logical + this
};
// Resets the DC's cairo context for one drawing call: identity transform moved
// to the DC's logical space, the DC's whole clip applied, operator OVER,
// antialias default. False (and last error ERROR_INVALID_HANDLE) for a bad
// DC. Pair every success with EndDcDrawing, which marks a window as drawn;
// on a window DC the window surfaces' lock is held from one to the other, so
// nothing between them may send a message or wait for another thread.
bool BeginDcDrawing(HDC hdc, DcDrawing& out);
void EndDcDrawing(HDC hdc);

// While a test counts paints (platform/testing/paint_counts.h): counts the
// pixels a fill of `cr`'s current path writes, or with `wholeClip` a paint
// of its clip, as the path's extents in device space cut to the clip.
void CountFill(cairo_t* cr, bool wholeClip);

// The font selected into the DC as a layout font (GDI+ Font(HDC)).
bool GetDcFont(HDC hdc, FontSpec& out);
// A LOGFONTW as a layout font (LOGFONT heights: < 0 em, > 0 cell height).
FontSpec FontSpecFromLogFont(const LOGFONTW& lf);

// ---------------------------------------------------------------------------
// Bitmap pixels for GDI+ (Bitmap::FromHBITMAP, GetHBITMAP). Pixels are
// premultiplied ARGB32, row 0 at the top; for a bottom-up DIB section the
// stride is negative (row 0 is the last row in memory).
struct BitmapPixels {
  std::uint32_t* row0 = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next one down
};
bool GetBitmapPixels(HBITMAP bitmap, BitmapPixels& out);
// A new 32 bpp top-down bitmap holding a copy of the pixels.
HBITMAP CreateBitmapFromPixels(int width, int height, const std::uint32_t* row0, int stride);
// The bitmap's cairo surface (top-down view), or null. Borrowed.
cairo_surface_t* GetBitmapSurface(HBITMAP bitmap);

// ---------------------------------------------------------------------------
// Icons and cursors (HICON): one premultiplied ARGB32 image each.
struct Icon final : GdiObject {
  static constexpr DWORD kType = 0x1001;  // private: not a GDI object type
  Icon() : GdiObject(kType) {}
  ~Icon() override;
  cairo_surface_t* image = nullptr;  // owned
  int width = 0;
  int height = 0;
  bool isIcon = true;
  DWORD hotspotX = 0;
  DWORD hotspotY = 0;
};
// A new icon holding a copy of the pixels (GDI+ Bitmap::GetHICON).
HICON CreateIconFromPixels(int width, int height, const std::uint32_t* row0, int stride, bool isIcon = true,
                           DWORD hotspotX = 0, DWORD hotspotY = 0);
// Borrowed view of the icon's pixels (Bitmap::FromHICON).
bool GetIconPixels(HICON icon, BitmapPixels& out);
// A copy of the icon's pixels (packed rows) with its hot spot; false, with
// the last error untouched, for a handle that is no icon (a system cursor).
bool CopyIconImage(HICON icon, std::vector<std::uint32_t>& pixels, int& width, int& height, DWORD& hotX,
                   DWORD& hotY);

}  // namespace platform::gdi
