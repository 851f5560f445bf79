// FontFamily, Font, StringFormat, and text layout for DrawString,
// MeasureString and GraphicsPath::AddString.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/dc_internal.h"
#include "platform/gdiplus/gdiplus_internal.h"
#include "platform/gdiplus/text_internal.h"

namespace platform {

// The result is a view into the caller's buffer, not a copy, so that buffer has to outlive it.
// Null gives an empty view, and a negative length reads up to the terminator.
std::u16string_view TextOf(const WCHAR* string, INT length) {
  if (string == nullptr) return {};
  if (length < 0) return std::u16string_view(string);
  // A length past an embedded terminator stops there, as GDI+ does.
  size_t n = 0;
  while (n < static_cast<size_t>(length) && string[n] != 0) ++n;
  // With length 5 and the units a, b, 0, c, d the loop stops at n = 2 and the view holds just
  // "ab".
  return std::u16string_view(string, n);
}

// Turns a GDI+ font into the shared layout's description. The size is already in pixels here, so
// the font's unit plays no part after this point.
FontSpec FontSpecOf(const Gdiplus::Font& font, Gdiplus::TextRenderingHint hint) {
  FontSpec spec;
  spec.face = font.FaceName();
  spec.pixelSize = font.PixelSize();
  const INT style = font.GetStyle();
  spec.weight = (style & Gdiplus::FontStyleBold) ? 700 : 400;
  spec.italic = (style & Gdiplus::FontStyleItalic) != 0;
  spec.underline = (style & Gdiplus::FontStyleUnderline) != 0;
  spec.strikeout = (style & Gdiplus::FontStyleStrikeout) != 0;
  // Only the two single-bit hints turn smoothing off; any other hint, the system default included,
  // gives antialiased text.
  spec.antialias =
      hint != Gdiplus::TextRenderingHintSingleBitPerPixel && hint != Gdiplus::TextRenderingHintSingleBitPerPixelGridFit;
  return spec;
}

namespace {

// Translates a GDI+ format and rectangle into layout options. A width or height that is not above
// zero means unbounded in that direction and is passed on as -1, which BoxOrigin later tests for.
TextRun PrepareRun(const FontSpec& spec, const Gdiplus::StringFormat* format, const RectF& layout) {
  const Gdiplus::StringFormat* f = format != nullptr ? format : Gdiplus::StringFormat::GenericDefault();
  TextRun run;
  run.font = spec;
  run.layout = layout;
  // A 24 pixel font gets 4 pixels on either side of the line; a typographic format gets none.
  run.pad = f->Typographic() ? 0.0 : spec.pixelSize / 6.0;
  run.align = f->GetAlignment();
  run.lineAlign = f->GetLineAlignment();
  const INT flags = f->GetFormatFlags();
  TextLayoutOptions& o = run.options;
  const bool boundedWidth = layout.Width > 0;
  const bool boundedHeight = layout.Height > 0;
  // The text may use the rectangle less the padding on both sides: 100 wide with a pad of 4 leaves
  // 92. The floor of 1 matters for narrow rectangles: 5 wide would give -3, and a negative width
  // reads as unbounded.
  o.width = boundedWidth ? std::max(1.0, layout.Width - 2 * run.pad) : -1;
  o.height = boundedHeight ? layout.Height : -1;
  // Without a width there is nothing to wrap at, so the text then breaks only where it has line
  // breaks of its own.
  o.wrap = boundedWidth && (flags & Gdiplus::StringFormatFlagsNoWrap) == 0;
  o.singleLine = false;
  o.align = run.align == Gdiplus::StringAlignmentCenter ? TextHAlign::Center
            : run.align == Gdiplus::StringAlignmentFar  ? TextHAlign::Right
                                                        : TextHAlign::Left;
  o.valign = run.lineAlign == Gdiplus::StringAlignmentCenter ? TextVAlign::Center
             : run.lineAlign == Gdiplus::StringAlignmentFar  ? TextVAlign::Bottom
                                                             : TextVAlign::Top;
  // Trimming needs an edge to trim against, so an unbounded width leaves the ellipsis option at
  // its default whatever the format asks for.
  if (boundedWidth) {
    switch (f->GetTrimming()) {
      case Gdiplus::StringTrimmingEllipsisCharacter:
        o.ellipsis = TextEllipsis::End;
        break;
      case Gdiplus::StringTrimmingEllipsisWord:
        o.ellipsis = TextEllipsis::Word;
        break;
      case Gdiplus::StringTrimmingEllipsisPath:
        o.ellipsis = TextEllipsis::Path;
        break;
      default:
        o.ellipsis = TextEllipsis::None;
        break;
    }
  }
  switch (f->GetHotkeyPrefix()) {
    case Gdiplus::HotkeyPrefixShow:
      o.prefix = TextPrefix::Show;
      break;
    case Gdiplus::HotkeyPrefixHide:
      o.prefix = TextPrefix::Hide;
      break;
    default:
      o.prefix = TextPrefix::None;
      break;
  }
  o.measureTrailingSpaces = (flags & Gdiplus::StringFormatFlagsMeasureTrailingSpaces) != 0;
  // Clipping needs a complete rectangle. If either side is unbounded, as for text placed at a
  // point, the run is not clipped.
  run.clip = boundedWidth && boundedHeight && (flags & Gdiplus::StringFormatFlagsNoClip) == 0;
  return run;
}

// Where the layout box starts: inside the rectangle after the padding, or
// around the point by the alignments when there is no rectangle.
void BoxOrigin(const TextRun& run, std::u16string_view text, double* x, double* y) {
  *x = run.layout.X + run.pad;
  *y = run.layout.Y;
  // Near alignment starts at the given point and a bounded side is aligned by the layout itself,
  // so only an unbounded side with Center or Far alignment needs the text's size. Returning early
  // saves a second layout pass in the common case.
  const bool needWidth = run.options.width < 0 && run.align != Gdiplus::StringAlignmentNear;
  const bool needHeight = run.options.height < 0 && run.lineAlign != Gdiplus::StringAlignmentNear;
  if (!needWidth && !needHeight) return;
  const TextLayoutResult m = MeasureTextLayout(run.font, text, run.options);
  if (needWidth) {
    // x already includes the pad, so the padded width is what gets subtracted. With X = 100, pad 4
    // and a text width of 60, full is 68: Center gives 104 - 34 = 70, so the text spans 70 to 130
    // around the point; Far gives 36, so the text ends at 96, one pad short of the point.
    const double full = m.width + 2 * run.pad;
    *x -= run.align == Gdiplus::StringAlignmentCenter ? full / 2 : full;
  }
  // The vertical direction has no padding: at Y = 50 a text 20 high starts at 40 for Center and at
  // 30 for Far.
  if (needHeight) *y -= run.lineAlign == Gdiplus::StringAlignmentCenter ? m.height / 2 : m.height;
}

}  // namespace

TextRun PrepareText(const Gdiplus::Font& font, const Gdiplus::StringFormat* format, const RectF& layout,
                    Gdiplus::TextRenderingHint hint) {
  return PrepareRun(FontSpecOf(font, hint), format, layout);
}

// Takes its origin from BoxOrigin, as measuring and outlining do, so the three agree on where the
// text stands. run.clip is not read here; a caller that honours it has to clip cr beforehand.
void DrawTextRun(cairo_t* cr, const TextRun& run, std::u16string_view text) {
  double x = 0, y = 0;
  BoxOrigin(run, text, &x, &y);
  DrawTextLayout(cr, x, y, run.font, text, run.options);
}

void AppendTextRunPath(cairo_t* cr, const TextRun& run, std::u16string_view text) {
  double x = 0, y = 0;
  BoxOrigin(run, text, &x, &y);
  AppendTextLayoutPath(cr, x, y, run.font, text, run.options);
}

// Reports the padded box, limited to the rectangle's size on each bounded side. lines may be null.
RectF MeasureTextRun(const TextRun& run, std::u16string_view text, int* lines) {
  const TextLayoutResult m = MeasureTextLayout(run.font, text, run.options);
  if (lines != nullptr) *lines = m.lineCount;
  double x = 0, y = 0;
  BoxOrigin(run, text, &x, &y);
  // Empty text has no width, not even the padding, but keeps the height the layout measured for
  // it.
  double width = text.empty() ? 0 : m.width + 2 * run.pad;
  double height = m.height;
  if (run.layout.Width > 0) width = std::min<double>(width, run.layout.Width);
  if (run.layout.Height > 0) height = std::min<double>(height, run.layout.Height);
  // BoxOrigin's x lies inside the padding, so the pad is taken off again to reach the box's left
  // edge. In the Far case above, 36 - 4 = 32 with a width of 68 ends exactly at the point, 100,
  // when m.left is 0.
  return RectF(static_cast<REAL>(x - run.pad + m.left), static_cast<REAL>(y + m.top), static_cast<REAL>(width),
               static_cast<REAL>(height));
}

}  // namespace platform

namespace Gdiplus {

// FontFamily -------------------------------------------------------------------------

FontFamily::FontFamily() : lastResult(FontFamilyNotFound) {}

FontFamily::FontFamily(const WCHAR* name, const FontCollection*) {
  // A null or empty name is the only thing refused here; the face is not looked up.
  if (name == nullptr || *name == 0) {
    lastResult = InvalidParameter;
    return;
  }
  // Every face resolves through the font configuration (the mapped Windows
  // faces, else a fallback), so text still draws with an unknown face.
  name_ = name;
}

// The generic families are made on first use and shared by all callers, who must not delete them.
const FontFamily* FontFamily::GenericSansSerif() {
  static const FontFamily family(u"Microsoft Sans Serif");
  return &family;
}

const FontFamily* FontFamily::GenericSerif() {
  static const FontFamily family(u"Times New Roman");
  return &family;
}

const FontFamily* FontFamily::GenericMonospace() {
  static const FontFamily family(u"Courier New");
  return &family;
}

Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE], LANGID) const {
  if (name == nullptr) return InvalidParameter;
  // One place is kept for the terminator, so a name longer than LF_FACESIZE - 1 units is cut
  // rather than overrunning the caller's array.
  const size_t n = std::min<size_t>(name_.size(), LF_FACESIZE - 1);
  std::memcpy(name, name_.data(), n * sizeof(WCHAR));
  name[n] = 0;
  return Ok;
}

// The style is ignored: a usable family is taken to have them all.
BOOL FontFamily::IsStyleAvailable(INT) const { return IsAvailable(); }

namespace {

// Measures the face at 2048 pixels per em, so one pixel equals one design unit. This size must
// stay equal to what GetEmHeight returns, or the ratios callers form from the two come out wrong.
platform::FontMetricsPx DesignMetrics(const std::u16string& face, INT style) {
  platform::FontSpec spec;
  spec.face = face;
  spec.pixelSize = 2048;
  spec.weight = (style & FontStyleBold) ? 700 : 400;
  spec.italic = (style & FontStyleItalic) != 0;
  platform::FontMetricsPx m;
  platform::GetFontLineMetrics(spec, m);
  return m;
}

// Rounds to the nearest unit and limits the result to what 16 bits hold: 1843.2 gives 1843, and
// 70000 gives 65535 where a bare cast would wrap to 4464.
UINT16 DesignUnits(double v) { return static_cast<UINT16>(std::clamp(std::lround(v), 0L, 65535L)); }

}  // namespace

UINT16 FontFamily::GetEmHeight(INT) const { return 2048; }
UINT16 FontFamily::GetCellAscent(INT style) const { return DesignUnits(DesignMetrics(name_, style).ascent); }
UINT16 FontFamily::GetCellDescent(INT style) const { return DesignUnits(DesignMetrics(name_, style).descent); }
UINT16 FontFamily::GetLineSpacing(INT style) const { return DesignUnits(DesignMetrics(name_, style).height); }

// Font -----------------------------------------------------------------------------------

// A size must be a positive number that stays finite in pixels: a size
// that is no number or infinite cannot be laid out, and text drawn or
// measured with a font made of one is refused, as with any font that
// could not be made.
Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit)
    : family_(family != nullptr ? *family : FontFamily()), size_(emSize), style_(style), unit_(unit) {
  // A null family was replaced by an empty one in the initialiser list, so family_ is valid even
  // when the font is refused. UsableSize reads size_ and unit_, which are set by now.
  if (family == nullptr || !family->IsAvailable() || unit == UnitDisplay || !UsableSize()) lastResult = InvalidParameter;
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const FontCollection*)
    : family_(familyName), size_(emSize), style_(style), unit_(unit) {
  if (!family_.IsAvailable() || unit == UnitDisplay || !UsableSize()) lastResult = InvalidParameter;
}

// The comparison with zero also refuses NaN, as any comparison with it is false. The pixel size is
// checked separately because conversion can overflow: 3e38 inches times 96 is infinite.
bool Font::UsableSize() const {
  const REAL pixels = PixelSize();
  return size_ > 0 && pixels > 0 && std::isfinite(pixels);
}

Font::Font(HDC hdc, HFONT hfont) : size_(0), style_(FontStyleRegular), unit_(UnitPixel) {
  platform::FontSpec spec;
  bool ok = false;
  // A font handle takes precedence; the device context's current font is used only when the handle
  // is null.
  if (hfont != nullptr) {
    LOGFONTW lf{};
    // Anything short of a full LOGFONTW counts as failure, so a partly filled structure is never
    // used.
    ok = GetObjectW(hfont, sizeof(lf), &lf) == sizeof(lf);
    if (ok) spec = platform::gdi::FontSpecFromLogFont(lf);
  } else {
    ok = platform::gdi::GetDcFont(hdc, spec);
  }
  if (!ok) {
    lastResult = InvalidParameter;
    return;
  }
  family_ = FontFamily(spec.face.empty() ? u"Microsoft Sans Serif" : spec.face.c_str());
  // The size goes with UnitPixel from the initialiser list, so PixelSize returns it unconverted.
  size_ = static_cast<REAL>(spec.pixelSize);
  // GDI+ styles know only bold or not, so weights are split at 600: a 600 font becomes bold and is
  // drawn at 700 by FontSpecOf, while a 500 font falls back to 400.
  style_ = (spec.weight >= 600 ? FontStyleBold : 0) | (spec.italic ? FontStyleItalic : 0) |
           (spec.underline ? FontStyleUnderline : 0) | (spec.strikeout ? FontStyleStrikeout : 0);
}

Status Font::GetFamily(FontFamily* family) const {
  if (family == nullptr) return InvalidParameter;
  *family = family_;
  return Ok;
}

// Converts at a fixed 96 pixels per inch: 12 points give 16, 25.4 millimetres give 96, 300
// document units give 96. Pixel and world sizes pass through unchanged.
REAL Font::PixelSize() const {
  switch (unit_) {
    case UnitPoint:
      return size_ * 96.0f / 72.0f;
    case UnitInch:
      return size_ * 96.0f;
    case UnitDocument:
      return size_ * 96.0f / 300.0f;
    case UnitMillimeter:
      return size_ * 96.0f / 25.4f;
    default:
      return size_;
  }
}

// The line height is measured at 96 dpi and then scaled, so a height of 18.4 becomes 36.8 at 192
// dpi. A font that could not be made reports 0.
REAL Font::GetHeight(REAL dpi) const {
  if (lastResult != Ok) return 0;
  platform::FontMetricsPx m;
  platform::GetFontLineMetrics(platform::FontSpecOf(*this, TextRenderingHintSystemDefault), m);
  return static_cast<REAL>(m.height * dpi / 96.0);
}

REAL Font::GetHeight(const Graphics*) const { return GetHeight(96.0f); }

// StringFormat ----------------------------------------------------------------------------

StringFormat::StringFormat(INT formatFlags, LANGID) : flags_(formatFlags) {}

// A null source leaves the member defaults in place and marks the object as invalid.
StringFormat::StringFormat(const StringFormat* format) {
  if (format != nullptr) {
    *this = *format;
  } else {
    lastResult = InvalidParameter;
  }
}

// PrepareRun falls back to this shared object when a caller passes no format, so drawing without
// one equals drawing with it.
const StringFormat* StringFormat::GenericDefault() {
  static const StringFormat format(0);
  return &format;
}

const StringFormat* StringFormat::GenericTypographic() {
  // The settings are made on a local object because the shared one is const. The typographic mark
  // is what removes the padding in PrepareRun, and the no-clip flag keeps run.clip false.
  static const StringFormat format = [] {
    StringFormat f(StringFormatFlagsLineLimit | StringFormatFlagsNoClip | StringFormatFlagsNoFitBlackBox);
    f.trimming_ = StringTrimmingNone;
    f.typographic_ = true;
    return f;
  }();
  return &format;
}

Status StringFormat::SetFormatFlags(INT flags) {
  flags_ = flags;
  return Ok;
}

Status StringFormat::SetAlignment(StringAlignment align) {
  // The range test relies on the enumerators running from Near to Far without gaps. A refused
  // value leaves the earlier setting untouched, as in the other checked setters.
  if (align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
  align_ = align;
  return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align) {
  if (align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
  lineAlign_ = align;
  return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming) {
  if (trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath) return InvalidParameter;
  trimming_ = trimming;
  return Ok;
}

Status StringFormat::SetHotkeyPrefix(HotkeyPrefix prefix) {
  if (prefix < HotkeyPrefixNone || prefix > HotkeyPrefixHide) return InvalidParameter;
  hotkey_ = prefix;
  return Ok;
}

Status StringFormat::SetTabStops(REAL first, INT count, const REAL* stops) {
  // A count of 0 is valid even with null stops and clears the list; otherwise the stops are
  // copied, so the caller may free its array.
  if (count < 0 || (count > 0 && stops == nullptr)) return InvalidParameter;
  firstTab_ = first;
  tabs_.assign(stops, stops + count);
  return Ok;
}

Status StringFormat::SetDigitSubstitution(LANGID, StringDigitSubstitute) { return Ok; }

// GraphicsPath::AddString -------------------------------------------------------------------

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const RectF& layout, const StringFormat* format) {
  // Written as a negated comparison so that a NaN size is refused along with zero and negative
  // ones.
  if (string == nullptr || family == nullptr || !(emSize > 0)) return SetStatus(InvalidParameter);
  const std::u16string_view text = platform::TextOf(string, length);
  if (text.empty()) return Ok;
  // The em size is taken as pixels, so it maps one to one onto path units. An infinite size passes
  // the test above and is caught by the font's status below.
  Font font(family, emSize, style, UnitPixel);
  if (font.GetLastStatus() != Ok) return SetStatus(InvalidParameter);
  const platform::TextRun run = platform::PrepareText(font, format, layout, TextRenderingHintAntiAlias);
  // An unbounded target: Pango leaves out glyphs that lie outside the
  // target's clip, so a small image cut the outline after about 120 pixels
  // of a line and 6 lines of text.
  cairo_surface_t* scratch = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
  cairo_t* cr = cairo_create(scratch);
  // The context holds its own reference, so the surface lives until cairo_destroy(cr).
  cairo_surface_destroy(scratch);
  platform::AppendTextRunPath(cr, run, text);
  cairo_path_t* path = cairo_copy_path(cr);
  // Room for every point of the outlines at once (num_data counts the
  // segments' headers too): a text's outlines are thousands of points. The
  // room grows at least twofold, for paths that take string after string.
  const size_t needed = points_.size() + static_cast<size_t>(std::max(path->num_data, 0));
  if (needed > points_.capacity()) {
    // With a capacity of 1000, needing 1200 reserves 2000, while needing 5000 reserves 5000.
    points_.reserve(std::max(needed, 2 * points_.capacity()));
    types_.reserve(std::max(needed, 2 * types_.capacity()));
  }
  // A segment's length counts its header and its points: 2 for a move or line, 4 for a curve, 1
  // for a close. Stepping by it lands on the next header.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    // Element 0 is the header, so points are numbered from 1.
    auto pt = [d](int k) { return PointF(static_cast<REAL>(d[k].point.x), static_cast<REAL>(d[k].point.y)); };
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        AppendPoint(pt(1), PathPointTypeStart);
        newFigure_ = false;
        break;
      case CAIRO_PATH_LINE_TO:
        AppendPoint(pt(1), PathPointTypeLine);
        break;
      case CAIRO_PATH_CURVE_TO:
        // Two control points and the end point; the curve's start is the point appended before it.
        AppendPoint(pt(1), PathPointTypeBezier);
        AppendPoint(pt(2), PathPointTypeBezier);
        AppendPoint(pt(3), PathPointTypeBezier);
        break;
      case CAIRO_PATH_CLOSE_PATH:
        // Closing adds no point: the flag is combined with the type of the last one, which needs a
        // point to exist.
        if (!types_.empty()) types_.back() |= PathPointTypeCloseSubpath;
        newFigure_ = true;
        break;
    }
  }
  cairo_path_destroy(path);
  cairo_destroy(cr);
  // Whatever is added to the path next must not be joined to the last glyph's outline.
  newFigure_ = true;
  return Ok;
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const PointF& origin, const StringFormat* format) {
  // A rectangle of zero size makes both directions unbounded, so the text is aligned around the
  // origin and neither wrapped nor trimmed.
  return AddString(string, length, family, style, emSize, RectF(origin.X, origin.Y, 0, 0), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const Point& origin, const StringFormat* format) {
  return AddString(string, length, family, style, emSize,
                   RectF(static_cast<REAL>(origin.X), static_cast<REAL>(origin.Y), 0, 0), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const Rect& layout, const StringFormat* format) {
  return AddString(string, length, family, style, emSize,
                   RectF(static_cast<REAL>(layout.X), static_cast<REAL>(layout.Y), static_cast<REAL>(layout.Width),
                         static_cast<REAL>(layout.Height)),
                   format);
}

}  // namespace Gdiplus
