// Device contexts: creation, state, save/restore, coordinates, clipping, and
// the preparation of the cairo context for each drawing call.
#include <cairo.h>

#include <algorithm>
#include <climits>

#include "platform/base/lasterror.h"
#include "platform/gdi/draw_internal.h"
#include "platform/user/screens.h"
#include "platform/user/window.h"
#include "platform/user/window_surface.h"

namespace platform::gdi {
namespace {

// Counts this DC state as a holder of each object it names, which keeps an object deleted while
// selected alive until the last deselect. Every call needs one matching ReleaseState. The bitmap
// can still be null here, as it is when NewDC calls this.
void RetainState(DcState& st, DeviceContext* dc) {
  RetainSelected(st.pen, dc);
  RetainSelected(st.brush, dc);
  RetainSelected(st.font, dc);
  RetainSelected(st.bitmap, dc);
}

// Undoes one RetainState and frees the clip, which each state owns by itself. The state is left
// without objects, so it has to be overwritten or thrown away afterwards, as RestoreDC and the
// destructor do.
void ReleaseState(DcState& st, DeviceContext* dc) {
  ReleaseSelected(st.pen, dc);
  ReleaseSelected(st.brush, dc);
  ReleaseSelected(st.font, dc);
  ReleaseSelected(st.bitmap, dc);
  st.pen = nullptr;
  st.brush = nullptr;
  st.font = nullptr;
  st.bitmap = nullptr;
  if (st.clip) cairo_region_destroy(st.clip);
  st.clip = nullptr;
}

// The struct copy alone would leave two states owning one clip region, and both would destroy it,
// so the clip is duplicated. The pen, brush, font and bitmap pointers are copied without being
// counted; the caller follows up with RetainState, as SaveDC does.
DcState CopyState(const DcState& st) {
  DcState copy = st;
  copy.clip = st.clip ? cairo_region_copy(st.clip) : nullptr;
  return copy;
}

// A DC without a clip region counts as clipped to one plain rectangle, its whole area.
int ClipResult(const DeviceContext* dc) {
  if (!dc->state.clip) return SIMPLEREGION;
  return RegionComplexity(dc->state.clip);
}

// Combines the DC's clip with a device-space region.
int CombineClip(DeviceContext* dc, cairo_region_t* with, int mode) {
  DcState& st = dc->state;
  // Copying replaces the clip instead of combining with it, and a null region is how a caller
  // removes the clip altogether.
  if (mode == RGN_COPY) {
    if (st.clip) cairo_region_destroy(st.clip);
    st.clip = with ? cairo_region_copy(with) : nullptr;
    return ClipResult(dc);
  }
  // The other modes need a second operand, so null is an error for them.
  if (!with) return ERROR;
  if (!st.clip) {
    // No clip yet: start from the whole device area.
    SIZE size = DeviceSize(dc);
    // A null clip means "no limit", which cairo cannot subtract from or intersect with, so the
    // limit is made explicit first. On a 100 x 50 memory DC, excluding (0,0)-(10,50) then leaves
    // (10,0)-(100,50).
    st.clip = NewRectRegion(0, 0, size.cx, size.cy);
  }
  switch (mode) {
    case RGN_AND: cairo_region_intersect(st.clip, with); break;
    case RGN_OR: cairo_region_union(st.clip, with); break;
    case RGN_XOR: cairo_region_xor(st.clip, with); break;
    case RGN_DIFF: cairo_region_subtract(st.clip, with); break;
    default: return ERROR;
  }
  return ClipResult(dc);
}

}  // namespace

DeviceContext::~DeviceContext() {
  // A DC released between BeginDcDrawing and EndDcDrawing (by the thread
  // that began) must not leave the surfaces locked for good.
  for (; drawingLocks > 0; --drawingLocks) platform::UnlockWindowSurfaces();
  // Saved states hold their own selection counts and clip copies, so a DC destroyed with
  // unrestored SaveDC calls has to give those back as well as the current ones.
  for (auto& s : saved) ReleaseState(s, this);
  saved.clear();
  ReleaseState(state, this);
  if (cr) cairo_destroy(cr);
  // A memory DC only borrows its surface from the selected bitmap, which frees it; the other kinds
  // hold a reference of their own.
  if (kind != Kind::Memory && surface) cairo_surface_destroy(surface);
}

// DeviceContext has no single type to match, so the generic Lookup would accept any kind of
// object; the two DC types are checked here before the cast. The last error stays untouched, which
// EndDcDrawing relies on to end quietly.
DeviceContext* LookupDC(HDC hdc) {
  GdiObject* o = LookupObject(hdc);
  if (!o || (o->type != OBJ_DC && o->type != OBJ_MEMDC)) return nullptr;
  return static_cast<DeviceContext*>(o);
}

DeviceContext* DCOrFail(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// Device = logical + this offset. With a window origin of (10,0) and a viewport origin of (30,5)
// the offset is (20,5), so logical (10,0) lands on device (30,5). There is no scaling, since
// MM_TEXT is the only map mode.
POINT LogicalToDeviceOffset(const DeviceContext* dc) {
  return POINT{dc->state.viewportOrg.x - dc->state.windowOrg.x, dc->state.viewportOrg.y - dc->state.windowOrg.y};
}

SIZE DeviceSize(const DeviceContext* dc) {
  if (dc->kind == DeviceContext::Kind::Memory) return SIZE{dc->surfaceWidth, dc->surfaceHeight};
  // The zero rectangle stands for display DCs and for window DCs without a window, which therefore
  // report a size of 0 x 0.
  RECT r{0, 0, 0, 0};
  if (dc->kind == DeviceContext::Kind::Window && dc->hwnd) {
    if (dc->clientArea) {
      GetClientRect(dc->hwnd, &r);
    } else if (GetWindowRect(dc->hwnd, &r)) {
      // GetWindowRect answers in screen coordinates, while this DC's device origin is the window's
      // own corner: (100,50)-(300,150) becomes (0,0)-(200,100).
      r = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    }
  }
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Points the DC at another surface. A cairo context is bound to one surface for life, so the old
// one is destroyed and a new one made. The previous surface is not freed here; for kinds that own
// theirs, that is up to the caller. A null surface leaves cr null, which TargetReady reports as
// not drawable.
void AttachSurface(DeviceContext* dc, cairo_surface_t* surface, int width, int height) {
  if (dc->cr) cairo_destroy(dc->cr);
  dc->cr = nullptr;
  dc->surface = surface;
  dc->surfaceWidth = width;
  dc->surfaceHeight = height;
  // A memory DC may draw on its whole bitmap. For the other kinds the visible area is left as it
  // was.
  if (dc->kind == DeviceContext::Kind::Memory) dc->visible = RECT{0, 0, width, height};
  if (surface) dc->cr = cairo_create(surface);
}

DeviceContext* NewDC(DeviceContext::Kind kind);

// Gives every new DC a pen, brush and font from the stock objects, so drawing code finds them set.
// No bitmap or surface is attached yet, and the DC has no handle until the caller registers it.
DeviceContext* NewDC(DeviceContext::Kind kind) {
  auto* dc = new DeviceContext(kind);
  dc->state.pen = StockPen(BLACK_PEN);
  dc->state.brush = StockBrush(WHITE_BRUSH);
  dc->state.font = StockFont(SYSTEM_FONT);
  RetainState(dc->state, dc);
  return dc;
}

// Builds the area that may really be drawn, in surface pixels: the visible rectangle, less the
// excluded windows, cut to the DC's clip. The caller owns the returned region and must destroy it.
cairo_region_t* EffectiveClipSurface(DeviceContext* dc) {
  RECT v = dc->visible;
  // The visible rectangle can reach beyond the surface, so it is cut to the surface's bounds
  // before anything else.
  v.left = std::max<LONG>(v.left, 0);
  v.top = std::max<LONG>(v.top, 0);
  v.right = std::min<LONG>(v.right, dc->surfaceWidth);
  v.bottom = std::min<LONG>(v.bottom, dc->surfaceHeight);
  cairo_region_t* r = NewRectRegion(v.left, v.top, v.right, v.bottom);
  for (const RECT& e : dc->excluded) {
    const cairo_rectangle_int_t cut{e.left, e.top, e.right - e.left, e.bottom - e.top};
    cairo_region_subtract_rectangle(r, &cut);
  }
  if (dc->state.clip) {
    // Translation works in place, so it is done on a copy; the DC's own clip has to stay in device
    // coordinates. With a surface origin of (8,30), a clip of (0,0)-(100,50) becomes
    // (8,30)-(108,80).
    cairo_region_t* c = cairo_region_copy(dc->state.clip);
    cairo_region_translate(c, dc->surfaceOrigin.x, dc->surfaceOrigin.y);
    cairo_region_intersect(r, c);
    cairo_region_destroy(c);
  }
  return r;
}

void RefreshWindowSurface(DeviceContext* dc);  // window_dc.cpp

DrawingLock::~DrawingLock() {
  if (held_) platform::UnlockWindowSurfaces();
}

// Takes the window surfaces' lock at most once, however many DCs are passed, and the destructor
// gives it back once. Memory and display DCs do not need it.
void DrawingLock::Cover(const DeviceContext* dc) {
  if (held_ || dc->kind != DeviceContext::Kind::Window) return;
  platform::LockWindowSurfaces();
  held_ = true;
}

// The lock is taken before the refresh, which may replace the surface and its context, and it
// lasts as long as the caller's lock object. Pointers read from the DC before this call may be
// stale after it.
bool TargetReady(DeviceContext* dc, DrawingLock& lock) {
  lock.Cover(dc);
  if (dc->kind == DeviceContext::Kind::Window) RefreshWindowSurface(dc);
  return dc->surface && dc->cr;
}

// Returns the DC's own context, borrowed, or null if there is nothing to draw on. The context is
// reused from call to call, so whatever an earlier drawing set is put back to defaults here. The
// lock object must outlive the drawing done with the result.
cairo_t* PrepareDC(DeviceContext* dc, DrawingLock& lock) {
  if (!TargetReady(dc, lock)) return nullptr;
  cairo_t* cr = dc->cr;
  cairo_new_path(cr);
  // cairo_clip can only narrow the current clip, so without this reset each call would be confined
  // to the areas of all earlier ones.
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_line_width(cr, 1);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // A DC that may draw on its whole surface (a memory DC without a clip
  // region, as most are) needs no clip: the surface bounds every drawing.
  cairo_region_t* clip = EffectiveClipSurface(dc);
  const cairo_rectangle_int_t whole{0, 0, dc->surfaceWidth, dc->surfaceHeight};
  // An empty region is not "in", so it takes this branch too: no rectangles are added, and
  // clipping to the empty path blocks all drawing, as it should.
  if (cairo_region_contains_rectangle(clip, &whole) != CAIRO_REGION_OVERLAP_IN) {
    int n = cairo_region_num_rectangles(clip);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(clip, i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    // This also consumes the path, so the rectangles do not leak into the caller's first fill.
    cairo_clip(cr);
  }
  cairo_region_destroy(clip);
  // The move to logical space has to come after the clip, whose rectangles are in surface pixels
  // and would otherwise be shifted by the origins.
  POINT o = LogicalToSurfaceOffset(dc);
  cairo_translate(cr, o.x, o.y);
  return cr;
}

// Gives direct access to the pixels of an image surface. The flush completes pending cairo drawing
// first, so that memory is up to date. Surfaces of other types have no data pointer and give
// false.
bool AccessSurface(cairo_surface_t* surface, SurfacePixels& out) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(surface);
  out.data = cairo_image_surface_get_data(surface);
  out.stride = cairo_image_surface_get_stride(surface);
  out.width = cairo_image_surface_get_width(surface);
  out.height = cairo_image_surface_get_height(surface);
  return out.data != nullptr;
}

// To be called after writing through AccessSurface, so that cairo drops anything it has cached
// about the old pixels.
void MarkSurfaceDirty(cairo_surface_t* surface) { cairo_surface_mark_dirty(surface); }

bool BeginDcDrawing(HDC hdc, DcDrawing& out) {
  DeviceContext* dc = DCOrFail(hdc);
  if (!dc) return false;
  // Held until EndDcDrawing: the caller draws on the context in between.
  if (dc->kind == DeviceContext::Kind::Window) {
    // This lock is counted in the DC because it must survive the return; the local DrawingLock
    // below is released there. Both are held at once on the same thread, so the lock has to allow
    // nesting.
    platform::LockWindowSurfaces();
    ++dc->drawingLocks;
  }
  DrawingLock lock;
  cairo_t* cr = PrepareDC(dc, lock);
  if (!cr) {
    // Nothing visible: hand out a context on a 1x1 scratch surface so callers
    // need no special case.
    static thread_local cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static thread_local cairo_t* scratchCr = cairo_create(scratch);
    cairo_reset_clip(scratchCr);
    cairo_identity_matrix(scratchCr);
    // Clipping to an empty rectangle makes whatever the caller draws vanish. This is redone on
    // every call because the scratch context is shared by all such calls on the thread and keeps
    // the last caller's settings.
    cairo_rectangle(scratchCr, 0, 0, 0, 0);
    cairo_clip(scratchCr);
    out.cr = scratchCr;
    out.surface = scratch;
    out.deviceWidth = 0;
    out.deviceHeight = 0;
    out.logicalToDevice = LogicalToDeviceOffset(dc);
    // Still a success, so EndDcDrawing must follow here too; for a window DC it gives back the
    // lock taken above.
    return true;
  }
  // PrepareDC turns antialiasing off for GDI's hard-edged drawing; callers from outside get
  // cairo's default.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  out.cr = cr;
  out.surface = dc->surface;
  SIZE size = DeviceSize(dc);
  out.deviceWidth = size.cx;
  out.deviceHeight = size.cy;
  out.logicalToDevice = LogicalToDeviceOffset(dc);
  return true;
}

void EndDcDrawing(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return;
  if (dc->surface) cairo_surface_flush(dc->surface);
  FinishDC(dc);
  // Zero for memory DCs, which never took the lock, and for an End without a Begin, so the lock is
  // not released more often than it was taken.
  if (dc->drawingLocks > 0) {
    --dc->drawingLocks;
    platform::UnlockWindowSurfaces();
  }
}

}  // namespace platform::gdi

namespace gdi = platform::gdi;

// ---------------------------------------------------------------------------
HDC CreateCompatibleDC(HDC hdc) {
  // The source DC is only checked, since every memory DC starts out the same. Null is allowed.
  if (hdc && !gdi::LookupDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  gdi::DeviceContext* dc = gdi::NewDC(gdi::DeviceContext::Kind::Memory);
  gdi::Bitmap* bm = gdi::StockBitmap();
  dc->state.bitmap = bm;
  // NewDC counted the other objects while the bitmap was still null, so only the bitmap is counted
  // here; a second RetainState would count the pen, brush and font twice.
  gdi::RetainSelected(bm, dc);
  gdi::AttachSurface(dc, bm->surface, bm->width, bm->height);
  return static_cast<HDC>(gdi::RegisterObject(dc));
}

BOOL DeleteDC(HDC hdc) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  gdi::DestroyObject(dc);
  return TRUE;
}

// Pushes a copy of the state and returns the new depth, which is also the number RestoreDC takes
// for it: the first save gives 1. 0 means failure.
int SaveDC(HDC hdc) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return 0;
  gdi::DcState copy = gdi::CopyState(dc->state);
  gdi::RetainState(copy, dc);
  // The vector entry takes over the copy's clip and selection counts, so the local is deliberately
  // not released.
  dc->saved.push_back(copy);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  // Negative numbers count back from the latest save. With three saved states, -1 gives 3 and -3
  // gives 1, while -4 gives 0 and is refused below.
  int index = savedDC < 0 ? count + savedDC + 1 : savedDC;  // 1-based
  if (index < 1 || index > count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::Bitmap* oldBitmap = dc->state.bitmap;
  // The chosen entry's clip and counts move into the current state, so it is neither retained
  // again nor released. With three saves and index 2, saved[2] is released, saved[1] becomes
  // current and one entry remains.
  gdi::DcState restored = dc->saved[index - 1];
  // Drop the states above the one restored, and the current one.
  for (int i = count - 1; i >= index; --i) gdi::ReleaseState(dc->saved[i], dc);
  dc->saved.resize(index - 1);
  gdi::ReleaseState(dc->state, dc);
  dc->state = restored;
  // Swapping the state changes only the bitmap pointer. The surface and cairo context still belong
  // to the old bitmap and have to follow it.
  if (dc->kind == gdi::DeviceContext::Kind::Memory && dc->state.bitmap != oldBitmap) {
    gdi::Bitmap* bm = dc->state.bitmap;
    gdi::AttachSurface(dc, bm->surface, bm->width, bm->height);
  }
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return 0;
  // Every DC here is a display DC (memory DCs are compatible with it), so
  // sizes are the screen's, as Windows reports them.
  SIZE size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL:
      // A memory DC reports the depth its bitmap was created with, even though storage is always
      // 32 bits.
      return dc->kind == gdi::DeviceContext::Kind::Memory && dc->state.bitmap ? dc->state.bitmap->bitsPerPixel : 32;
    case PLANES: return 1;
    case HORZRES:
    case DESKTOPHORZRES: return size.cx;
    case VERTRES:
    case DESKTOPVERTRES: return size.cy;
    // Millimetres at 96 dpi: 254/960 is 25.4/96 in whole numbers, so 1920 pixels give 508.
    case HORZSIZE: return MulDiv(size.cx, 254, 960);
    case VERTSIZE: return MulDiv(size.cy, 254, 960);
    case TECHNOLOGY: return DT_RASDISPLAY;
    case NUMCOLORS: return -1;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of a 36 x 36 pixel, 50.9 rounded up.
    case ASPECTXY: return 51;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    case VREFRESH: return 60;
    default: return 0;
  }
}

BOOL GdiFlush() { return TRUE; }

// ---------------------------------------------------------------------------
// Attributes
#define DC_ATTR(Type, Setter, Getter, field, fail) \
  Type Setter(HDC hdc, Type value) {               \
    gdi::DeviceContext* dc = gdi::DCOrFail(hdc);   \
    if (!dc) return fail;                          \
    Type old = static_cast<Type>(dc->state.field); \
    dc->state.field = value;                       \
    return old;                                    \
  }                                                \
  Type Getter(HDC hdc) {                           \
    gdi::DeviceContext* dc = gdi::DCOrFail(hdc);   \
    if (!dc) return fail;                          \
    return static_cast<Type>(dc->state.field);     \
  }

// These setters store any value unchecked and return the previous one. The last argument is what
// both functions return for a bad DC.
DC_ATTR(COLORREF, SetTextColor, GetTextColor, textColor, CLR_INVALID)
DC_ATTR(COLORREF, SetBkColor, GetBkColor, bkColor, CLR_INVALID)
DC_ATTR(COLORREF, SetDCBrushColor, GetDCBrushColor, dcBrushColor, CLR_INVALID)
DC_ATTR(COLORREF, SetDCPenColor, GetDCPenColor, dcPenColor, CLR_INVALID)
DC_ATTR(UINT, SetTextAlign, GetTextAlign, textAlign, 0xFFFFFFFFu)
DC_ATTR(int, SetTextCharacterExtra, GetTextCharacterExtra, charExtra, static_cast<int>(0x80000000u))
#undef DC_ATTR

#define DC_MODE(Setter, Getter, field, lo, hi)   \
  int Setter(HDC hdc, int mode) {                \
    gdi::DeviceContext* dc = gdi::DCOrFail(hdc); \
    if (!dc) return 0;                           \
    if (mode < (lo) || mode > (hi)) {            \
      SetLastError(ERROR_INVALID_PARAMETER);     \
      return 0;                                  \
    }                                            \
    int old = dc->state.field;                   \
    dc->state.field = mode;                      \
    return old;                                  \
  }                                              \
  int Getter(HDC hdc) {                          \
    gdi::DeviceContext* dc = gdi::DCOrFail(hdc); \
    return dc ? dc->state.field : 0;             \
  }

DC_MODE(SetBkMode, GetBkMode, bkMode, TRANSPARENT, OPAQUE)
DC_MODE(SetROP2, GetROP2, rop2, R2_BLACK, R2_WHITE)
DC_MODE(SetStretchBltMode, GetStretchBltMode, stretchMode, BLACKONWHITE, HALFTONE)
DC_MODE(SetPolyFillMode, GetPolyFillMode, polyFillMode, ALTERNATE, WINDING)
DC_MODE(SetGraphicsMode, GetGraphicsMode, graphicsMode, GM_COMPATIBLE, GM_ADVANCED)
#undef DC_MODE

int SetMapMode(HDC hdc, int mode) {
  // Only MM_TEXT: the framework draws in pixels.
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return 0;
  if (mode != MM_TEXT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  // Also the previous mode, as no other can have been set.
  return MM_TEXT;
}

int GetMapMode(HDC hdc) { return gdi::DCOrFail(hdc) ? MM_TEXT : 0; }

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  // The old origin is handed out before it is overwritten.
  if (old) *old = dc->state.brushOrg;
  dc->state.brushOrg = POINT{x, y};
  return TRUE;
}

// ---------------------------------------------------------------------------
// Coordinates
namespace platform::gdi {
namespace {
// Shared by the four origin setters: the member pointer picks the viewport or window origin, and
// offset chooses between adding to it and replacing it. The previous value is stored in old, if
// given, before the change.
BOOL SetOrigin(HDC hdc, POINT gdi::DcState::*field, int x, int y, bool offset, LPPOINT old) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->state.*field;
  if (old) *old = p;
  if (offset) {
    p.x += x;
    p.y += y;
  } else {
    p = POINT{x, y};
  }
  return TRUE;
}
}  // namespace
}  // namespace platform::gdi

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return gdi::SetOrigin(hdc, &gdi::DcState::viewportOrg, x, y, false, old);
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return gdi::SetOrigin(hdc, &gdi::DcState::viewportOrg, dx, dy, true, old);
}
// Moves drawing the opposite way from the viewport origin: with a window origin of (10,0), logical
// x 10 lands on device x 0.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return gdi::SetOrigin(hdc, &gdi::DcState::windowOrg, x, y, false, old);
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return gdi::SetOrigin(hdc, &gdi::DcState::windowOrg, dx, dy, true, old);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  // Only a bad DC sets the last error; a null out fails without touching it.
  if (!dc || !out) return FALSE;
  *out = dc->state.viewportOrg;
  return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.windowOrg;
  return TRUE;
}
// Converts the points in place. A null array is accepted when count is zero.
BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc || (!points && count > 0)) return FALSE;
  POINT o = gdi::LogicalToDeviceOffset(dc);
  for (int i = 0; i < count; ++i) {
    points[i].x += o.x;
    points[i].y += o.y;
  }
  return TRUE;
}
// Exact inverse of LPtoDP, with the same offset subtracted.
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc || (!points && count > 0)) return FALSE;
  POINT o = gdi::LogicalToDeviceOffset(dc);
  for (int i = 0; i < count; ++i) {
    points[i].x -= o.x;
    points[i].y -= o.y;
  }
  return TRUE;
}
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.currentPos;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Clipping. The clip region is kept in device coordinates, as Windows does.
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return ERROR;
  if (!rgn) {
    // A null region means "remove the clip", which makes sense only when replacing it.
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    return gdi::CombineClip(dc, nullptr, RGN_COPY);
  }
  gdi::Region* r = gdi::Lookup<gdi::Region>(rgn);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  // The region is copied or combined into the DC's clip, never kept, so the caller may change or
  // delete it afterwards. Its coordinates are taken as device ones; the DC's origins do not move
  // it.
  return gdi::CombineClip(dc, r->region, mode);
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

// The rectangle is logical and is converted with the origins in force now: an offset of (20,5)
// turns (0,0)-(10,10) into (20,5)-(30,15). Later origin changes do not move the clip.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return ERROR;
  POINT o = gdi::LogicalToDeviceOffset(dc);
  cairo_region_t* r = gdi::NewRectRegion(left + o.x, top + o.y, right + o.x, bottom + o.y);
  int result = gdi::CombineClip(dc, r, RGN_AND);
  // CombineClip does not take ownership of the region passed to it.
  cairo_region_destroy(r);
  return result;
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return ERROR;
  POINT o = gdi::LogicalToDeviceOffset(dc);
  cairo_region_t* r = gdi::NewRectRegion(left + o.x, top + o.y, right + o.x, bottom + o.y);
  int result = gdi::CombineClip(dc, r, RGN_DIFF);
  cairo_region_destroy(r);
  return result;
}

// The distances are added to the device-space clip as they are; origins do not matter for a shift.
// A DC without a clip stays without one.
int OffsetClipRgn(HDC hdc, int dx, int dy) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return ERROR;
  if (dc->state.clip) cairo_region_translate(dc->state.clip, dx, dy);
  return gdi::ClipResult(dc);
}

// Measures the whole drawable area, not just the selected clip, so window visibility and excluded
// windows count. A window DC is refreshed first because those may have changed since the last
// drawing call.
int GetClipBox(HDC hdc, LPRECT rect) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc || !rect) return ERROR;
  if (dc->kind == gdi::DeviceContext::Kind::Window) gdi::RefreshWindowSurface(dc);
  cairo_region_t* clip = gdi::EffectiveClipSurface(dc);
  cairo_rectangle_int_t ext;
  cairo_region_get_extents(clip, &ext);
  int result = gdi::RegionComplexity(clip);
  cairo_region_destroy(clip);
  // Takes surface pixels back to logical units: with an offset of (28,35), extents starting at
  // (28,35) are reported from (0,0).
  POINT o = gdi::LogicalToSurfaceOffset(dc);
  if (result == NULLREGION) {
    *rect = RECT{0, 0, 0, 0};
  } else {
    *rect = RECT{ext.x - o.x, ext.y - o.y, ext.x + ext.width - o.x, ext.y + ext.height - o.y};
  }
  return result;
}

// Returns 1 if the clip was copied into rgn, 0 if the DC has none and -1 on error; rgn changes
// only in the first case.
int GetClipRgn(HDC hdc, HRGN rgn) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return -1;
  gdi::Region* r = gdi::Lookup<gdi::Region>(rgn);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (!dc->state.clip) return 0;
  // The handle stays the same and only its contents are replaced, with a copy, so later clip
  // changes in the DC do not reach the caller's region.
  cairo_region_destroy(r->region);
  r->region = cairo_region_copy(dc->state.clip);
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  // -1 is non-zero, so a bad DC must be told apart from TRUE by its value.
  if (!dc) return -1;
  cairo_region_t* clip = gdi::EffectiveClipSurface(dc);
  POINT o = gdi::LogicalToSurfaceOffset(dc);
  BOOL in = cairo_region_contains_point(clip, x + o.x, y + o.y) ? TRUE : FALSE;
  cairo_region_destroy(clip);
  return in;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc || !rect) return FALSE;
  cairo_region_t* clip = gdi::EffectiveClipSurface(dc);
  POINT o = gdi::LogicalToSurfaceOffset(dc);
  cairo_rectangle_int_t r{rect->left + o.x, rect->top + o.y, rect->right - rect->left, rect->bottom - rect->top};
  // Any overlap is enough, even a partial one. Empty or inverted rectangles, such as
  // (10,10)-(10,20) with width 0, are never visible.
  BOOL in = r.width > 0 && r.height > 0 && cairo_region_contains_rectangle(clip, &r) != CAIRO_REGION_OVERLAP_OUT;
  cairo_region_destroy(clip);
  return in;
}
