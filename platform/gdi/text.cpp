// GDI text: TextOut, ExtTextOut, DrawText, extents and metrics, through the
// shared Pango layout.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/gdi/draw_internal.h"

namespace platform::gdi {
namespace {

// Turns device-context text state into layout calls and GDI-style results. Drawing calls resolve
// the DC, convert its LOGFONT into a FontSpec, lay the text out, then fill any background before
// painting glyphs between PrepareDC and FinishDC. Measuring calls follow the same font path
// without painting, and plain-line drawing and extents share one set of layout options so that
// measured and drawn widths agree. Layout works in fractional pixels, so each result is rounded to
// the integers GDI callers expect.
std::u16string_view FaceOf(const LOGFONTW& lf) {
  // The bound matters as well as the terminator: a name that fills the whole array has no
  // terminating zero.
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
  return std::u16string_view(lf.lfFaceName, n);
}

// Null text gives an empty view whatever the count; a negative count means the text runs to its
// terminator.
std::u16string_view TextView(LPCWSTR text, int count) {
  if (!text) return {};
  if (count < 0) return std::u16string_view(text);
  return std::u16string_view(text, static_cast<size_t>(count));
}

// A DC with no font selected uses the stock system font, so callers always have a font to measure.
FontSpec DcFontSpec(const DeviceContext* dc) {
  const Font* f = dc->state.font ? dc->state.font : StockFont(SYSTEM_FONT);
  return FontSpecFromLogFont(f->logFont);
}

// Font metrics in whole pixels. The height is the sum of the rounded parts, not the rounded sum:
// 12.3 and 3.2 become 13 + 4 = 17.
struct IntMetrics {
  LONG ascent, descent, height, em, avg, max;
};

IntMetrics MetricsOf(const FontSpec& spec) {
  FontMetricsPx m;
  // If the font cannot be loaded, proportions of the em size stand in: 16 pixels gives ascent 16,
  // descent 4 and average width 8.
  if (!GetFontMetrics(spec, m)) {
    m.ascent = spec.pixelSize;
    m.descent = spec.pixelSize / 4;
    m.averageCharWidth = spec.pixelSize / 2;
    m.maxCharWidth = spec.pixelSize;
  }
  IntMetrics r;
  // The small subtraction keeps floating-point noise from adding a pixel: 12.0000001 stays 12,
  // while 12.3 becomes 13.
  r.ascent = static_cast<LONG>(std::ceil(m.ascent - 1e-6));
  r.descent = static_cast<LONG>(std::ceil(m.descent - 1e-6));
  r.height = r.ascent + r.descent;
  r.em = static_cast<LONG>(std::lround(spec.pixelSize));
  r.avg = static_cast<LONG>(std::lround(m.averageCharWidth));
  r.max = static_cast<LONG>(std::lround(m.maxCharWidth));
  return r;
}

// Options shared by ExtTextOutW and GetTextExtentPoint32W. A change here alters both the drawn
// text and its reported extent, which must stay equal.
TextLayoutOptions PlainLine(const DeviceContext* dc) {
  TextLayoutOptions o;
  o.singleLine = true;
  o.expandTabs = false;
  o.pixelSnap = true;
  o.letterSpacing = dc->state.charExtra;
  return o;
}

void FillOpaque(cairo_t* cr, COLORREF color, double x, double y, double w, double h) {
  if (w <= 0 || h <= 0) return;
  SetSourceColor(cr, color);
  cairo_rectangle(cr, x, y, w, h);
  CountFill(cr, false);
  cairo_fill(cr);
}

}  // namespace

// The sign of lfHeight selects the meaning: negative is the em size itself, so -13 gives 13
// pixels, while positive is a cell height that must be converted through the font's own
// proportions.
FontSpec FontSpecFromLogFont(const LOGFONTW& lf) {
  FontSpec spec;
  spec.face = std::u16string(FaceOf(lf));
  spec.weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  spec.italic = lf.lfItalic != 0;
  spec.underline = lf.lfUnderline != 0;
  spec.strikeout = lf.lfStrikeOut != 0;
  spec.antialias = lf.lfQuality != NONANTIALIASED_QUALITY;
  if (lf.lfHeight < 0) {
    spec.pixelSize = -static_cast<double>(lf.lfHeight);
  } else {
    // A positive height is the cell (ascent + descent); 0 asks for the default.
    double cell = lf.lfHeight == 0 ? 16 : lf.lfHeight;
    // The probe copies the face, weight and style set above, so the ratio belongs to the font
    // actually requested. Measuring at 100 pixels keeps rounding error small.
    FontSpec probe = spec;
    probe.pixelSize = 100;
    FontMetricsPx m;
    // With a measured height of 125 the ratio is 1.25, so a cell of 20 gives a 16-pixel em. The
    // 1.2 covers a font without usable metrics.
    double ratio = GetFontMetrics(probe, m) && m.height > 0 ? m.height / 100 : 1.2;
    spec.pixelSize = std::max(1.0, std::round(cell / ratio));
  }
  return spec;
}

// On failure the output is left untouched.
bool GetDcFont(HDC hdc, FontSpec& out) {
  DeviceContext* dc = DCOrFail(hdc);
  if (!dc) return false;
  out = DcFontSpec(dc);
  return true;
}

}  // namespace platform::gdi

namespace gdi = platform::gdi;

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT*) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  // Null text is accepted with a zero count, which lets a caller fill the rectangle without
  // drawing text.
  if (!text && count > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return TRUE;
  if (rect && (options & ETO_OPAQUE)) {
    // A sorted copy is needed because FillOpaque ignores negative sizes: edges 50 and 10 would
    // otherwise paint nothing.
    RECT r = *rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    gdi::FillOpaque(cr, dc->state.bkColor, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  // This comes after the rectangle fill so that an empty string still paints its background.
  if (count == 0) {
    gdi::FinishDC(dc);
    return TRUE;
  }
  if (rect && (options & ETO_CLIPPED)) {
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_clip(cr);
  }
  std::u16string_view s(text, count);
  platform::FontSpec spec = gdi::DcFontSpec(dc);
  platform::TextLayoutOptions o = gdi::PlainLine(dc);
  platform::TextLayoutResult m = platform::MeasureTextLayout(spec, s, o);
  gdi::IntMetrics im = gdi::MetricsOf(spec);
  UINT align = dc->state.textAlign;
  // In this mode the caller's x and y are ignored and the DC's current position is the reference
  // point.
  if (align & TA_UPDATECP) {
    x = dc->state.currentPos.x;
    y = dc->state.currentPos.y;
  }
  // One rounded width serves alignment, background and position update, so consecutive runs join
  // on whole pixels.
  double width = std::round(m.width);
  double left = x;
  // TA_CENTER contains the TA_RIGHT bit, so it needs a full comparison and must be tested first.
  // At x = 100, a width of 31 starts at 85 when centred and 69 when right-aligned.
  if ((align & TA_CENTER) == TA_CENTER) left = x - std::floor(width / 2);
  else if (align & TA_RIGHT) left = x - width;
  double top = y;
  // TA_BASELINE likewise contains the TA_BOTTOM bit, hence the same order of tests.
  if ((align & TA_BASELINE) == TA_BASELINE) top = y - std::round(m.baseline);
  else if (align & TA_BOTTOM) top = y - im.height;
  if (dc->state.bkMode == OPAQUE && !(options & ETO_OPAQUE))
    gdi::FillOpaque(cr, dc->state.bkColor, left, top, width, std::max<double>(im.height, std::ceil(m.height)));
  gdi::SetSourceColor(cr, dc->state.textColor);
  platform::DrawTextLayout(cr, left, top, spec, s, o);
  // The position moves past the text in its alignment direction: from 100 with width 31, to 131
  // for left-aligned text or 69 for right-aligned. Centred text leaves it in place, and y never
  // changes.
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) != TA_CENTER) dc->state.currentPos.x = (align & TA_RIGHT) ? x - static_cast<LONG>(width) : x + static_cast<LONG>(width);
  }
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  // Checked before the cast, which would turn -1 into a huge unsigned length.
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Translates DT_ flags into layout options, then either resizes the rectangle (DT_CALCRECT) or
// draws. Returns a height in pixels, or 0 for failure and for empty text.
int DrawTextExW(HDC hdc, LPWSTR text, int count, LPRECT rect, UINT format, DRAWTEXTPARAMS* params) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return 0;
  if (!text || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view s = gdi::TextView(text, count);
  if (s.empty()) {
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top;
    }
    return 0;
  }
  // Margins narrow only this layout box; clipping below still uses the caller's full rectangle.
  RECT box = *rect;
  if (params) {
    box.left += params->iLeftMargin;
    box.right -= params->iRightMargin;
  }
  platform::FontSpec spec = gdi::DcFontSpec(dc);
  platform::TextLayoutOptions o;
  o.singleLine = (format & DT_SINGLELINE) != 0;
  // DT_SINGLELINE overrides DT_WORDBREAK.
  o.wrap = (format & DT_WORDBREAK) && !o.singleLine;
  o.wrapLongWords = false;
  // Clamping matters because the layout code reads a negative width as no width at all, which
  // would switch off wrapping, ellipsis and alignment when margins exceed the rectangle.
  o.width = std::max<LONG>(0, box.right - box.left);
  o.height = std::max<LONG>(0, box.bottom - box.top);
  o.align = (format & DT_CENTER)  ? platform::TextHAlign::Center
            : (format & DT_RIGHT) ? platform::TextHAlign::Right
                                  : platform::TextHAlign::Left;
  // Vertical placement applies to single lines only, as on Windows.
  o.valign = !o.singleLine           ? platform::TextVAlign::Top
             : (format & DT_VCENTER) ? platform::TextVAlign::Center
             : (format & DT_BOTTOM)  ? platform::TextVAlign::Bottom
                                     : platform::TextVAlign::Top;
  o.ellipsis = (format & DT_END_ELLIPSIS)    ? platform::TextEllipsis::End
               : (format & DT_PATH_ELLIPSIS) ? platform::TextEllipsis::Path
               : (format & DT_WORD_ELLIPSIS) ? platform::TextEllipsis::Word
                                             : platform::TextEllipsis::None;
  // DT_NOPREFIX wins over the other prefix flags and leaves ampersands as ordinary text.
  o.prefix = (format & DT_NOPREFIX)                       ? platform::TextPrefix::None
             : (format & (DT_HIDEPREFIX | DT_PREFIXONLY)) ? platform::TextPrefix::Hide
                                                          : platform::TextPrefix::Show;
  o.expandTabs = (format & DT_EXPANDTABS) != 0;
  // With DT_TABSTOP, bits 8 to 15 of the format hold the tab length in characters: 0x2C0 gives 2.
  // Otherwise a positive length from params applies, or 8.
  o.tabChars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : (params && params->iTabLength > 0 ? params->iTabLength : 8);
  o.pixelSnap = true;
  o.letterSpacing = dc->state.charExtra;
  if (params) params->uiLengthDrawn = static_cast<UINT>(s.size());

  if (format & DT_CALCRECT) {
    // Ellipsis is turned off so that the reported size is that of the full text.
    o.ellipsis = platform::TextEllipsis::None;
    platform::TextLayoutOptions measure = o;
    // Unwrapped text is measured at its natural width; wrapped text keeps the box width, which
    // decides where its lines break.
    if (!o.wrap) measure.width = -1;
    platform::TextLayoutResult m = platform::MeasureTextLayout(spec, s, measure);
    LONG w = static_cast<LONG>(std::ceil(m.width - 1e-6));
    LONG h = static_cast<LONG>(std::ceil(m.height - 1e-6));
    // Right-aligned text keeps its right edge: with right = 200 and a width of 60, left becomes
    // 140. The other cases keep the left edge.
    if (format & DT_RIGHT && !o.wrap) {
      rect->left = rect->right - w;
    } else if ((format & DT_CENTER) && !o.wrap) {
      rect->right = rect->left + w;
    } else {
      rect->right = rect->left + w;
    }
    rect->bottom = rect->top + h;
    return h;
  }

  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  platform::TextLayoutResult m;
  if (cr) {
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
      cairo_clip(cr);
    }
    if (dc->state.bkMode == OPAQUE) {
      // The cell behind the text needs the layout's size before drawing.
      m = platform::MeasureTextLayout(spec, s, o);
      // The layout's left and top already include alignment inside the box, so the fill lands
      // exactly behind the glyphs.
      gdi::FillOpaque(cr, dc->state.bkColor, box.left + m.left, box.top + m.top, std::ceil(m.width),
                      std::ceil(m.height));
    }
    gdi::SetSourceColor(cr, dc->state.textColor);
    m = platform::DrawTextLayout(cr, box.left, box.top, spec, s, o);
    gdi::FinishDC(dc);
  } else {
    // With no surface to draw on, the text is still measured so the caller gets its height.
    m = platform::MeasureTextLayout(spec, s, o);
  }
  LONG h = static_cast<LONG>(std::ceil(m.height - 1e-6));
  // For centred or bottom text the result runs from the top of the box to the bottom of the text:
  // a 20-pixel line centred in 40 returns 10 + 20 = 30.
  if (o.valign != platform::TextVAlign::Top) return static_cast<int>(std::lround(m.top)) + h;
  return h;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  // Without DT_MODIFYSTRING the text is only read.
  return DrawTextExW(hdc, const_cast<LPWSTR>(text), count, rect, format & ~static_cast<UINT>(DT_MODIFYSTRING),
                     nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  if (!size || count < 0 || (!text && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::FontSpec spec = gdi::DcFontSpec(dc);
  gdi::IntMetrics im = gdi::MetricsOf(spec);
  // Empty text has no width but still reports the font's line height.
  if (count == 0) {
    *size = SIZE{0, im.height};
    return TRUE;
  }
  platform::TextLayoutResult m =
      platform::MeasureTextLayout(spec, std::u16string_view(text, count), gdi::PlainLine(dc));
  *size = SIZE{static_cast<LONG>(std::lround(m.width)), std::max<LONG>(im.height, static_cast<LONG>(std::lround(m.height)))};
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  if (!size || count < 0 || (!text && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!GetTextExtentPoint32W(hdc, text, count, size)) return FALSE;
  // One cumulative right edge per UTF-16 unit, measured from the start of the text and never
  // decreasing.
  std::vector<double> ends = count > 0 ? platform::MeasureCharacterEnds(
                                             gdi::DcFontSpec(dc), std::u16string_view(text, count), dc->state.charExtra)
                                       : std::vector<double>{};
  int fitted = 0;
  for (int i = 0; i < count; ++i) {
    LONG end = static_cast<LONG>(std::lround(ends[i]));
    if (dx) dx[i] = end;
    // The last unit within the limit sets the count: ends of 7, 15 and 22 against 16 give 2. The
    // loop runs on past the limit because dx is filled for the whole string.
    if (end <= maxExtent) fitted = i + 1;
  }
  // A negative limit counts as no limit.
  if (fit) *fit = maxExtent < 0 ? count : fitted;
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  if (!tm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The LOGFONT itself is kept because pitch, family and character set are not carried by
  // FontSpec.
  const LOGFONTW& lf = (dc->state.font ? dc->state.font : gdi::StockFont(SYSTEM_FONT))->logFont;
  platform::FontSpec spec = gdi::FontSpecFromLogFont(lf);
  gdi::IntMetrics im = gdi::MetricsOf(spec);
  *tm = TEXTMETRICW{};
  tm->tmHeight = im.height;
  tm->tmAscent = im.ascent;
  tm->tmDescent = im.descent;
  // The part of the cell beyond the em: height 20 with em 16 gives 4, and never below zero.
  tm->tmInternalLeading = std::max<LONG>(0, im.height - im.em);
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = im.avg;
  tm->tmMaxCharWidth = im.max;
  tm->tmWeight = spec.weight;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFD;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = lf.lfItalic ? 1 : 0;
  tm->tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm->tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  // TMPF_FIXED_PITCH set means variable pitch (Windows' naming).
  BYTE pitch = (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH;
  // The low four bits carry pitch and technology flags; the high four pass on the family from the
  // LOGFONT.
  tm->tmPitchAndFamily = static_cast<BYTE>(pitch | TMPF_VECTOR | TMPF_TRUETYPE | (lf.lfPitchAndFamily & 0xF0));
  // The default character set is reported as a concrete one, Traditional Chinese, matching the
  // layout engine's zh-tw language.
  tm->tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? CHINESEBIG5_CHARSET : lf.lfCharSet;
  return TRUE;
}

// Returns the face name requested in the LOGFONT, not the font it resolved to. A null buffer asks
// for the size needed, terminator included.
int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return 0;
  const LOGFONTW& lf = (dc->state.font ? dc->state.font : gdi::StockFont(SYSTEM_FONT))->logFont;
  std::u16string_view name = gdi::FaceOf(lf);
  if (!face) return static_cast<int>(name.size()) + 1;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // One place is reserved for the terminator: a count of 5 with "Tahoma" stores "Taho" and returns
  // 5.
  int n = std::min<int>(count - 1, static_cast<int>(name.size()));
  std::copy(name.begin(), name.begin() + n, face);
  face[n] = 0;
  return n + 1;
}
