// The handle table, stock objects, pens, brushes, fonts, SelectObject,
// DeleteObject, GetObject, and small integer and rectangle helpers.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/base/lasterror.h"
#include "platform/gdi/draw_internal.h"

namespace platform::gdi {
namespace {

// Keeps the set of live GDI objects and the rules for how long they live. A handle is the object's
// own address: creators fill an object and register it, and lookups test the address against the
// set, under this mutex, before they read through it. SelectObject counts the device contexts'
// uses of an object, so DeleteObject can put off destroying a pen, brush or font until the last
// one lets go. Stock objects are built together on first use and are never destroyed. The drawing
// helpers turn pens and brushes into cairo sources, and MulDiv stands apart from all this.
std::mutex& TableMutex() {
  static std::mutex m;
  return m;
}
std::unordered_set<const void*>& Table() {
  // The set is allocated once and never freed, so it still exists while static destructors run at
  // exit.
  static auto* table = new std::unordered_set<const void*>;
  return *table;
}

// The arrays follow the Windows stock indexes: brushes directly from WHITE_BRUSH (0), pens less
// WHITE_PEN, fonts less OEM_FIXED_FONT. DEFAULT_GUI_FONT, 17, thus lands at 17 - 10 = 7.
struct StockObjects {
  Brush* brushes[6];
  Pen* pens[3];
  Brush* dcBrush;
  Pen* dcPen;
  Font* fonts[8];  // index - OEM_FIXED_FONT, DEFAULT_GUI_FONT at 7
  Bitmap* bitmap;
};

// In a LOGFONT a positive height is that of the character cell and a negative one that of the
// characters alone. The name is copied without a length check or its closing zero, so it must be
// shorter than LF_FACESIZE.
Font* MakeStockFont(const char16_t* face, LONG height, LONG weight, BYTE pitch) {
  auto* f = new Font;
  f->stock = true;
  f->logFont.lfHeight = height;
  f->logFont.lfWeight = weight;
  f->logFont.lfCharSet = DEFAULT_CHARSET;
  f->logFont.lfPitchAndFamily = pitch;
  std::u16string_view name(face);
  std::copy(name.begin(), name.end(), f->logFont.lfFaceName);
  RegisterObject(f);
  return f;
}

const StockObjects& Stock() {
  // The language runs this initialiser once, and other threads wait for it. It calls
  // RegisterObject, which takes the table mutex, so the first call of Stock must not come from
  // code that already holds that mutex.
  static const StockObjects* stock = [] {
    auto* s = new StockObjects;
    const COLORREF brushColors[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                     RGB(0, 0, 0)};
    for (int i = 0; i < 6; ++i) {
      auto* b = new Brush;
      b->stock = true;
      // NULL_BRUSH is the sixth index, and taking it here keeps brushColors, which has five
      // entries, from being read past its end. The pens below do the same with their third.
      if (i == NULL_BRUSH) {
        b->style = BS_NULL;
      } else {
        b->color = brushColors[i];
      }
      s->brushes[i] = b;
      RegisterObject(b);
    }
    const COLORREF penColors[2] = {RGB(255, 255, 255), RGB(0, 0, 0)};
    for (int i = 0; i < 3; ++i) {
      auto* p = new Pen;
      p->stock = true;
      if (i == 2) {
        p->style = PS_NULL;
      } else {
        p->color = penColors[i];
      }
      s->pens[i] = p;
      RegisterObject(p);
    }
    s->dcBrush = new Brush;
    s->dcBrush->stock = true;
    // This flag makes SetBrushSource take the colour from the device context at drawing time, so
    // one shared object can show a different colour in each context. The DC pen works alike
    // through PenColor.
    s->dcBrush->dcBrush = true;
    RegisterObject(s->dcBrush);
    s->dcPen = new Pen;
    s->dcPen->stock = true;
    s->dcPen->dcPen = true;
    RegisterObject(s->dcPen);
    s->fonts[0] = MakeStockFont(u"Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);   // OEM_FIXED_FONT
    s->fonts[1] = MakeStockFont(u"Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);   // ANSI_FIXED_FONT
    s->fonts[2] = MakeStockFont(u"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);  // ANSI_VAR_FONT
    s->fonts[3] = MakeStockFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);        // SYSTEM_FONT
    s->fonts[4] = MakeStockFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);        // DEVICE_DEFAULT_FONT
    // The palette has no object here, but its slot must stay, or the two fonts after it would move
    // off their indexes.
    s->fonts[5] = nullptr;                                                                 // DEFAULT_PALETTE
    s->fonts[6] = MakeStockFont(u"Courier New", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);   // SYSTEM_FIXED_FONT
    s->fonts[7] = MakeStockFont(u"MS Shell Dlg", -12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);  // DEFAULT_GUI_FONT
    s->bitmap = NewBitmap(1, 1, 1, false);
    s->bitmap->stock = true;
    RegisterObject(s->bitmap);
    return s;
  }();
  return *stock;
}

}  // namespace

// Returns the address of the GdiObject base as the handle. LookupObject casts it back to that same
// base, so a handle has to come from this return value.
void* RegisterObject(GdiObject* object) {
  std::lock_guard<std::mutex> lock(TableMutex());
  Table().insert(object);
  return object;
}

// Membership is tested before the object is read, so a stale or made-up handle gives null without
// touching the memory it points to. A type of 0 accepts every kind. The lock ends on return, so
// callers must keep the object from being destroyed while they use it.
GdiObject* LookupObject(const void* handle, DWORD type) {
  if (handle == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(TableMutex());
  if (Table().count(handle) == 0) return nullptr;
  auto* object = static_cast<GdiObject*>(const_cast<void*>(handle));
  if (type != 0 && object->type != type) return nullptr;
  return object;
}

// Does not look at selectCount: callers must make sure that no device context still holds the
// object. It leaves the table first, so no new lookup can find it half destroyed, and the delete
// runs outside the lock, so a destructor may use the table.
void DestroyObject(GdiObject* object) {
  if (object == nullptr || object->stock) return;
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    Table().erase(object);
  }
  delete object;
}

// These accessors do not check the index, which must lie in the range of its kind; GetStockObject
// is the one that checks.
Pen* StockPen(int index) { return Stock().pens[index - WHITE_PEN]; }
Brush* StockBrush(int index) { return Stock().brushes[index]; }
Font* StockFont(int index) { return Stock().fonts[index - OEM_FIXED_FONT]; }
Bitmap* StockBitmap() { return Stock().bitmap; }

Brush::~Brush() {
  if (pattern) cairo_surface_destroy(pattern);
}

// The count covers all device contexts, as one pen may be selected into several. A bitmap also
// remembers its context, which SelectObject uses to refuse it to a second one.
void RetainSelected(GdiObject* object, DeviceContext* dc) {
  if (object == nullptr) return;
  ++object->selectCount;
  if (object->type == OBJ_BITMAP) static_cast<Bitmap*>(object)->selectedInto = dc;
}

void ReleaseSelected(GdiObject* object, DeviceContext*) {
  if (object == nullptr) return;
  if (--object->selectCount > 0) return;
  // Releasing an object that was never retained would leave the count at -1; it goes back to zero
  // so that later selections count correctly.
  object->selectCount = 0;
  if (object->type == OBJ_BITMAP) static_cast<Bitmap*>(object)->selectedInto = nullptr;
  // Completes a DeleteObject that came while the object was selected. This must stay last, as the
  // object may be gone afterwards.
  if (object->deletePending) DestroyObject(object);
}

void SetSourceColor(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

COLORREF PenColor(const DeviceContext* dc, const Pen* pen) {
  return pen->dcPen ? dc->state.dcPenColor : pen->color;
}

// The style word can also carry end cap, join and pen type bits, so only the masked part is
// compared.
bool PenIsNull(const Pen* pen) { return pen == nullptr || (pen->style & PS_STYLE_MASK) == PS_NULL; }

// Returns false when there is nothing to paint, in which case the source of cr is unchanged and
// the caller should skip the fill.
bool SetBrushSource(cairo_t* cr, DeviceContext* dc, Brush* brush) {
  if (brush == nullptr || brush->style == BS_NULL) return false;
  if (brush->dcBrush) {
    SetSourceColor(cr, dc->state.dcBrushColor);
    return true;
  }
  if (brush->pattern != nullptr) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(brush->pattern);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Patterns are anchored at the brush origin in device space; the user space
    // of cr is logical space, so undo the logical offset.
    POINT offset = LogicalToDeviceOffset(dc);
    cairo_matrix_t m;
    // A cairo pattern matrix maps user space to the pattern, hence the minus signs. With a brush
    // origin of 3 and an offset of 10 the shift is +7: user x = -7 reaches tile column 0, and that
    // is device x = -7 + 10 = 3, the origin.
    cairo_matrix_init_translate(&m, -(dc->state.brushOrg.x - offset.x), -(dc->state.brushOrg.y - offset.y));
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern by now, so this drops only ours.
    cairo_pattern_destroy(pattern);
    return true;
  }
  SetSourceColor(cr, brush->color);
  return true;
}

}  // namespace platform::gdi

namespace gdi = platform::gdi;

// The product is formed in 64 bits, where two ints cannot overflow, and rounding is done on
// absolute values: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3. A zero denominator and a
// result out of range both return -1, which can also be a true result.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = static_cast<long long>(number) * numerator;
  // Round half away from zero, as Windows does.
  long long half = (denominator < 0 ? -static_cast<long long>(denominator) : denominator) / 2;
  bool negative = (product < 0) != (denominator < 0);
  long long absProduct = product < 0 ? -product : product;
  long long absDen = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
  long long q = (absProduct + half) / absDen;
  // Tested before the sign is put back, so -2147483648 counts as out of range although an int
  // could hold it.
  if (q > 0x7FFFFFFFLL) return -1;
  return static_cast<int>(negative ? -q : q);
}

// ---------------------------------------------------------------------------
// Stock objects and object information
HGDIOBJ GetStockObject(int index) {
  const gdi::StockObjects& s = gdi::Stock();
  if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return s.brushes[index];
  if (index >= WHITE_PEN && index <= NULL_PEN) return s.pens[index - WHITE_PEN];
  if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE)
    return s.fonts[index - OEM_FIXED_FONT];
  if (index == DC_BRUSH) return s.dcBrush;
  if (index == DC_PEN) return s.dcPen;
  // DEFAULT_PALETTE ends here too, since the font range above leaves it out.
  return nullptr;
}

DWORD GetObjectType(HGDIOBJ obj) {
  gdi::GdiObject* o = gdi::LookupObject(obj);
  // The table can hold objects whose type number lies above the range answered here; they are
  // treated like unknown handles.
  if (!o || o->type > OBJ_ENHMETAFILE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return o->type;
}

int GetObjectW(HGDIOBJ obj, int size, LPVOID out) {
  gdi::GdiObject* o = gdi::LookupObject(obj);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Without a buffer the answer is the size needed. Otherwise at most `size` bytes are copied, so
  // a short buffer receives the start of the structure and the count says how much.
  auto copyOut = [&](const void* data, int needed) -> int {
    if (!out) return needed;
    int n = std::min(size, needed);
    if (n <= 0) return 0;
    std::memcpy(out, data, static_cast<size_t>(n));
    return n;
  };
  switch (o->type) {
    case OBJ_PEN: {
      auto* p = static_cast<gdi::Pen*>(o);
      LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
      return copyOut(&lp, sizeof lp);
    }
    case OBJ_BRUSH: {
      auto* b = static_cast<gdi::Brush*>(o);
      LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
      return copyOut(&lb, sizeof lb);
    }
    case OBJ_FONT: {
      auto* f = static_cast<gdi::Font*>(o);
      return copyOut(&f->logFont, sizeof f->logFont);
    }
    case OBJ_BITMAP: {
      auto* b = static_cast<gdi::Bitmap*>(o);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b->bitsPerPixel);
      // Rows of an ordinary bitmap are reported as padded to 16 bits: 17 pixels at 1 bit give (17
      // + 15) / 16 * 2 = 4 bytes. A DIB section reports its real stride, because the caller can
      // reach its memory through bmBits.
      bm.bmWidthBytes = b->dibSection ? b->stride : ((b->width * b->bitsPerPixel + 15) / 16) * 2;
      bm.bmBits = b->dibSection ? b->memory : nullptr;
      // Only a buffer with room for a whole DIBSECTION gets one. A smaller buffer, or a size query
      // without a buffer, is answered with BITMAP.
      if (b->dibSection && out && size >= static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = b->dibHeader;
        return copyOut(&ds, sizeof ds);
      }
      return copyOut(&bm, sizeof bm);
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Pens and brushes
HPEN CreatePen(int style, int width, COLORREF color) {
  if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new gdi::Pen;
  p->style = static_cast<UINT>(style);
  // Zero is kept as it is; only a negative width becomes 1.
  p->width = width < 0 ? 1 : width;
  // Styled (dashed) pens wider than one pixel are drawn solid on Windows.
  if (p->width > 1 && (style & PS_STYLE_MASK) >= PS_DASH && (style & PS_STYLE_MASK) <= PS_DASHDOTDOT)
    p->style = (p->style & ~static_cast<UINT>(PS_STYLE_MASK)) | PS_SOLID;
  // The top byte of a COLORREF is no part of the colour, so it is dropped to keep stored colours
  // plain RGB.
  p->color = color & 0x00FFFFFFu;
  return static_cast<HPEN>(gdi::RegisterObject(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

// The dash array is ignored. Unlike CreatePen this keeps a dashed style at any width, and it
// checks no style range.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new gdi::Pen;
  p->style = style;
  p->width = static_cast<int>(width);
  p->color = brush->lbStyle == BS_NULL ? 0 : (brush->lbColor & 0x00FFFFFFu);
  // A null brush means that the pen draws nothing. Swapping only the masked style bits makes
  // PenIsNull report that and keeps the cap and join bits.
  if (brush->lbStyle == BS_NULL) p->style = (style & ~static_cast<DWORD>(PS_STYLE_MASK)) | PS_NULL;
  return static_cast<HPEN>(gdi::RegisterObject(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new gdi::Brush;
  b->color = color & 0x00FFFFFFu;
  return static_cast<HBRUSH>(gdi::RegisterObject(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* b = new gdi::Brush;
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color & 0x00FFFFFFu;
  // An 8x8 tile: the lines in the brush colour, the rest transparent.
  b->pattern = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_surface_flush(b->pattern);
  auto* data = cairo_image_surface_get_data(b->pattern);
  int stride = cairo_image_surface_get_stride(b->pattern);
  // SetBrushSource repeats the tile, so a line on the last row or column recurs every 8 pixels,
  // and the diagonals join up from tile to tile.
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      switch (hatch) {
        case HS_HORIZONTAL: on = y == 7; break;
        case HS_VERTICAL: on = x == 7; break;
        case HS_FDIAGONAL: on = x == y; break;
        case HS_BDIAGONAL: on = x == 7 - y; break;
        case HS_CROSS: on = x == 7 || y == 7; break;
        case HS_DIAGCROSS: on = x == y || x == 7 - y; break;
      }
      row[x] = on ? gdi::OpaquePixel(b->color) : 0;
    }
  }
  // The pixels were written behind cairo's back; this makes it drop anything it cached for the
  // surface.
  cairo_surface_mark_dirty(b->pattern);
  return static_cast<HBRUSH>(gdi::RegisterObject(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  gdi::Bitmap* bm = gdi::Lookup<gdi::Bitmap>(bitmap);
  if (!bm || !bm->surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* b = new gdi::Brush;
  b->style = BS_PATTERN;
  // Windows copies the bitmap: later changes to it do not change the brush.
  b->pattern = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bm->width, bm->height);
  cairo_t* cr = cairo_create(b->pattern);
  // SOURCE copies the alpha along with the colour instead of blending, so the tile matches the
  // bitmap exactly.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, bm->surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return static_cast<HBRUSH>(gdi::RegisterObject(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The meaning of lbHatch depends on the style: a hatch number for BS_HATCHED, a bitmap handle
  // for BS_PATTERN.
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: {
      auto* b = new gdi::Brush;
      b->style = BS_NULL;
      return static_cast<HBRUSH>(gdi::RegisterObject(b));
    }
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Fonts
HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* f = new gdi::Font;
  f->logFont = *font;
  // The caller's name may fill the whole array, so the last unit is forced to zero and later
  // readers always find an end.
  f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(gdi::RegisterObject(f));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Tested rather than cast, because a cast to BYTE would turn a flag value such as 256 into 0.
  lf.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
  lf.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut ? 1 : 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) {
    // Copies at most LF_FACESIZE - 1 units; the zeroed structure supplies the terminator. A null
    // face leaves the name empty.
    for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) lf.lfFaceName[i] = face[i];
  }
  return CreateFontIndirectW(&lf);
}

// ---------------------------------------------------------------------------
// Selection and deletion
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return nullptr;
  gdi::GdiObject* o = gdi::LookupObject(obj);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  gdi::DcState& st = dc->state;
  // Selecting the object already in the slot must change nothing, or its count would rise without
  // a matching release. Otherwise the new object is retained and stored before the old one is
  // released, since that release may destroy the old one.
  auto swap = [&](auto*& slot, auto* value) -> HGDIOBJ {
    auto* old = slot;
    if (old == value) return old;
    RetainSelected(value, dc);
    slot = value;
    HGDIOBJ result = old;
    ReleaseSelected(old, dc);
    return result;
  };
  switch (o->type) {
    case OBJ_PEN: return swap(st.pen, static_cast<gdi::Pen*>(o));
    case OBJ_BRUSH: return swap(st.brush, static_cast<gdi::Brush*>(o));
    case OBJ_FONT: return swap(st.font, static_cast<gdi::Font*>(o));
    // A region does not stay selected: it becomes the clip, and the return value is the result
    // code of SelectClipRgn in the shape of a handle, not a previous object.
    case OBJ_REGION: {
      int result = SelectClipRgn(hdc, static_cast<HRGN>(obj));
      return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(result));
    }
    case OBJ_BITMAP: {
      auto* bm = static_cast<gdi::Bitmap*>(o);
      // Bitmaps go only into memory contexts, and into one at a time; the shared stock bitmap is
      // exempt from the second rule.
      if (dc->kind != gdi::DeviceContext::Kind::Memory) return nullptr;
      if (bm->selectedInto != nullptr && bm->selectedInto != dc && !bm->stock) return nullptr;
      if (st.bitmap == bm) return bm;
      HGDIOBJ old = swap(st.bitmap, bm);
      // Drawing goes to the context's surface, so the surface must follow the bitmap, along with
      // its size.
      gdi::AttachSurface(dc, bm->surface, bm->width, bm->height);
      return old;
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ obj) {
  gdi::GdiObject* o = gdi::LookupObject(obj);
  // Device contexts are refused here, and so are types above OBJ_ENHMETAFILE.
  if (!o || o->type == OBJ_DC || o->type == OBJ_MEMDC || o->type > OBJ_ENHMETAFILE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  if (o->selectCount > 0) {
    // A bitmap in a DC cannot go; a pen, brush or font goes when deselected.
    if (o->type == OBJ_BITMAP) return FALSE;
    // A pen selected into two contexts has a count of 2: the call succeeds at once, the handle
    // keeps working, and the second ReleaseSelected destroys the pen.
    o->deletePending = true;
    return TRUE;
  }
  gdi::DestroyObject(o);
  return TRUE;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    // A context without a bitmap of its own reports the stock one, so callers get a valid handle.
    case OBJ_BITMAP: return dc->state.bitmap ? static_cast<HGDIOBJ>(dc->state.bitmap) : gdi::StockBitmap();
    default: return nullptr;
  }
}
