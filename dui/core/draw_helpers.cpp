/*
 * Offers stateless drawing routines over GDI and GDI+: framed images, alpha fades, 32-bit bitmaps,
 * text measuring and simple shapes. Frame calls cut the target into pieces that DrawPiece paints,
 * while the fades work out an opacity per column, row or pixel and pass it to BlendOne. The text
 * measurers build a glyph path and combine its bounds with the font's line height. Callers own the
 * contexts, fonts and brushes they pass in. FillRoundRectPath and FillCapsulePath leave the
 * compositing and smoothing modes changed on the caller's Graphics.
 */
#include "dui/core/draw_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace Gdiplus;

namespace {

// One piece; empty pieces (borders wider than the picture) are skipped.
Status DrawPiece(Graphics& graphics, Image* image, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return Ok;
  return graphics.DrawImage(image, Rect(x, y, w, h), sx, sy, sw, sh, UnitPixel);
}

// NaN and both infinities give 0, and are tested first because casting them to int is undefined.
// Fractions are cut off, so 127.9 becomes 127.
BYTE ClampAlpha(double alpha) {
  if (!std::isfinite(alpha)) return 0;
  return static_cast<BYTE>(std::clamp(static_cast<int>(alpha), 0, 255));
}

BOOL BlendOne(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, BYTE alpha) {
  // The last field is 0, so any alpha stored in the source pixels is ignored and this one opacity
  // applies to the whole block.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
  return ::AlphaBlend(dest, x, y, w, h, source, sx, sy, w, h, blend);
}

}  // namespace

// Corners are copied at their own size, edges stretch along one axis and the centre along both.
// With a 20 pixel wide source, a 100 pixel wide target and left and right of 3, the 14 middle
// source pixels are spread over 94. The returned Status is that of the centre piece, which is Ok
// when the centre is empty.
Status DrawImageFrameEx(Graphics& graphics, Image* image, const CRect& dest, int srcX, int srcY, int srcWidth,
                        int srcHeight, int left, int top, int right, int bottom) {
  if (!image) return InvalidParameter;
  const int l = dest.left, t = dest.top, r = dest.right, b = dest.bottom;
  const int midW = dest.Width() - left - right, midH = dest.Height() - top - bottom;
  const int srcMidW = srcWidth - left - right, srcMidH = srcHeight - top - bottom;
  const int sx = srcX, sy = srcY, sr = srcX + srcWidth, sb = srcY + srcHeight;
  DrawPiece(graphics, image, l, t, left, top, sx, sy, left, top);
  DrawPiece(graphics, image, l, t + top, left, midH, sx, sy + top, left, srcMidH);
  DrawPiece(graphics, image, l, b - bottom, left, bottom, sx, sb - bottom, left, bottom);
  DrawPiece(graphics, image, l + left, t, midW, top, sx + left, sy, srcMidW, top);
  DrawPiece(graphics, image, r - right, t, right, top, sr - right, sy, right, top);
  DrawPiece(graphics, image, r - right, t + top, right, midH, sr - right, sy + top, right, srcMidH);
  DrawPiece(graphics, image, r - right, b - bottom, right, bottom, sr - right, sb - bottom, right, bottom);
  DrawPiece(graphics, image, l + left, b - bottom, midW, bottom, sx + left, sb - bottom, srcMidW, bottom);
  return DrawPiece(graphics, image, l + left, t + top, midW, midH, sx + left, sy + top, srcMidW, srcMidH);
}

Status DrawImageFrame(Graphics& graphics, Image* image, const CRect& dest, int srcX, int srcY, int srcWidth,
                      int srcHeight, int corner) {
  return DrawImageFrameEx(graphics, image, dest, srcX, srcY, srcWidth, srcHeight, corner, corner, corner, corner);
}

// Here from and to are percentages of transparency: 0 gives 255 and 100 gives 0. From 0 to 100
// over a count of 4, the step is 63.75 and indexes 0 to 3 give 255, 191, 127 and 63; swapped, they
// give 0, 63, 127 and 191. The end value itself would only come at index == count, which the fade
// loops do not reach.
int FadeAlphaAt(int from, int to, int count, int index) {
  if (count <= 0) return 255;
  const int lo = std::clamp(std::min(from, to), 0, 100);
  const int hi = std::clamp(std::max(from, to), 0, 100);
  const int e = static_cast<int>(255.0 - lo * 255.0 / 100.0);
  const int f = static_cast<int>((100 - hi) * 255.0 / 100.0);
  const double step = static_cast<double>(e - f) / count;
  return ClampAlpha(from < to ? e - index * step : f + index * step);
}

// AlphaBlend takes one opacity per call, so the fade is made of strips one pixel wide. The result
// is the opacity of the last strip, or 255 if the rectangle is empty and nothing was drawn.
int AlphaBlendFadeHorz(HDC dest, HDC source, const CRect& rect, POINT sourcePoint, int from, int to) {
  const int count = rect.Width();
  int alpha = 255;
  for (int i = 0; i < count && rect.Height() > 0; ++i) {
    alpha = FadeAlphaAt(from, to, count, i);
    BlendOne(dest, rect.left + i, rect.top, 1, rect.Height(), source, sourcePoint.x + i, sourcePoint.y,
             static_cast<BYTE>(alpha));
  }
  return alpha;
}

// Works as AlphaBlendFadeHorz does, but in strips one pixel high running from top to bottom.
int AlphaBlendFadeVert(HDC dest, HDC source, const CRect& rect, POINT sourcePoint, int from, int to) {
  const int count = rect.Height();
  int alpha = 255;
  for (int i = 0; i < count && rect.Width() > 0; ++i) {
    alpha = FadeAlphaAt(from, to, count, i);
    BlendOne(dest, rect.left, rect.top + i, rect.Width(), 1, source, sourcePoint.x, sourcePoint.y + i,
             static_cast<BYTE>(alpha));
  }
  return alpha;
}

// Fades an n by n square whose right and bottom edges lie at x - dx and y - dy, reading the source
// at the same coordinates it writes to. Opacity falls with distance from the top-left pixel: with
// n of 4, offset (0, 0) gets 255, (2, 0) gets 127, and (3, 3), about 4.24 away, is capped at 4 and
// gets 0. Each pixel costs one AlphaBlend call, so the work grows with the square of n.
void AlphaBlendCornerFade(HDC dest, HDC source, int dx, int dy, int x, int y, int n) {
  if (n <= 0) return;
  const int left = x - dx - n;
  const int top = y - dy - n;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double d = std::sqrt(static_cast<double>(i) * i + static_cast<double>(j) * j);
      const double alpha = 255.0 - std::min(static_cast<double>(n), d) * 255.0 / n;
      BlendOne(dest, left + i, top + j, 1, 1, source, left + i, top + j, ClampAlpha(alpha));
    }
  }
}

// The caller owns the returned bitmap and must free it with DeleteObject; NULL means creation
// failed. A positive height makes the rows run bottom-up in memory.
HBITMAP CreateDIB32(const CRect& rect) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = rect.Width();
  info.bmiHeader.biHeight = rect.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// An empty size counts as success and yields black, which also keeps the division below from
// having a zero count. On FALSE, color is left untouched. GDI requires that the bitmap not be
// selected into a device context during GetDIBits.
BOOL AverageBitmapColor(HDC hdc, HBITMAP bitmap, SIZE size, COLORREF& color) {
  if (size.cx <= 0 || size.cy <= 0) {
    color = RGB(0, 0, 0);
    return TRUE;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows of 32-bit pixels need no padding, so width times height elements hold exactly what
  // GetDIBits writes.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
  if (::GetDIBits(hdc, bitmap, 0, static_cast<UINT>(size.cy), pixels.data(), &info, DIB_RGB_COLORS) == 0)
    return FALSE;
  // 64-bit sums: a large picture overflows 32 bits.
  std::uint64_t blue = 0, green = 0, red = 0;
  // Blue sits in the low byte here, whereas a COLORREF keeps red there, so channels are summed
  // apart and reordered by RGB. The top byte is ignored.
  for (std::uint32_t p : pixels) {
    blue += p & 0xFF;
    green += (p >> 8) & 0xFF;
    red += (p >> 16) & 0xFF;
  }
  const std::uint64_t count = pixels.size();
  color = RGB(static_cast<BYTE>(red / count), static_cast<BYTE>(green / count), static_cast<BYTE>(blue / count));
  return TRUE;
}

// Each alignment is compared as a whole value, so the two axes must be passed separately, not as
// combined flags. An inner width of 40 in an outer 100 gives 30 for horizontal 1 and 60 for 2. An
// inner size larger than the outer gives a negative offset.
CPoint GetAlignOffset(int outerWidth, int outerHeight, int innerWidth, int innerHeight, int horizontal,
                      int vertical) {
  CPoint offset;
  if (horizontal == 1) offset.x = (outerWidth - innerWidth) / 2;
  else if (horizontal == 2) offset.x = outerWidth - innerWidth;
  if (vertical == 4) offset.y = (outerHeight - innerHeight) / 2;
  else if (vertical == 8) offset.y = outerHeight - innerHeight;
  return offset;
}

namespace {

// The path bounds of the text at (0, 0) and the font's line height.
void TextPathBounds(const Font& font, const StringFormat* format, const CString& text, RectF& bounds, REAL& lineHeight) {
  FontFamily family;
  font.GetFamily(&family);
  GraphicsPath path;
  // The font size goes in as stored, with no unit conversion, so the bounds come out in the font's
  // own unit.
  path.AddString(text.GetString(), text.GetLength(), &family, font.GetStyle(), font.GetSize(), PointF(0, 0), format);
  path.GetBounds(&bounds);
  // A fixed 96 dpi keeps the line height independent of the display's resolution.
  lineHeight = font.GetHeight(96.0f);
}

bool HasFraction(REAL value) { return value != std::floor(value); }

}  // namespace

// Width comes from the glyph outlines, but height comes from the font alone, so text with line
// breaks still gets one line's height. A line height of 18.4 gives 22, and exactly 18 gives 19.
CSize MeasureTextBoundsNoWrap(const Font& font, const CString& text) {
  StringFormat format;
  format.SetAlignment(StringAlignmentNear);
  format.SetFormatFlags(0x1800);
  RectF bounds;
  REAL h = 0;
  TextPathBounds(font, &format, text, bounds, h);
  const int height = HasFraction(h) ? static_cast<int>(h + 4) : static_cast<int>(h) + 1;
  return CSize(static_cast<int>(std::ceil(bounds.Width)), height);
}

// Differs from the no-wrap variant in its padding: the width gains 4, and a fractional line height
// gains 2 before truncation, so 18.4 gives 20.
CSize MeasureTextBounds(const Font& font, const StringFormat* format, const CString& text) {
  FontFamily family;
  font.GetFamily(&family);
  GraphicsPath path;
  path.AddString(text.GetString(), text.GetLength(), &family, font.GetStyle(), font.GetSize(), PointF(0, 0), format);
  Rect bounds;
  path.GetBounds(&bounds);
  const REAL h = font.GetHeight(96.0f);
  const int height = HasFraction(h) ? static_cast<int>(h + 2) : static_cast<int>(h) + 1;
  return CSize(bounds.Width + 4, height);
}

// Takes the taller of line height and glyph bounds. With a line height of 18.4, p is 20; bounds
// 30.2 high make q 32 and the result 37, while bounds 14.5 high make q 16 and the result 21.
SizeF MeasureTextBoundsF(const Font& font, const StringFormat* format, const CString& text) {
  RectF bounds;
  REAL h = 0;
  TextPathBounds(font, format, text, bounds, h);
  const REAL p = HasFraction(h) ? std::trunc(h + 2) : h + 1;
  const REAL q = HasFraction(bounds.Height) ? std::trunc(bounds.Height + 2) : std::trunc(bounds.Height + 1);
  return SizeF(std::ceil(bounds.Width), p < q ? q + 5 : p + 1);
}

// Scales red, green and blue and keeps alpha as it is: 0xFF804020 with factor 1.5 gives
// 0xFFC06030. A negative or NaN factor turns the colour channels to 0.
DWORD ScaleColor(DWORD argb, double factor) {
  auto scale = [factor](DWORD channel) -> DWORD {
    const double value = channel * factor;
    if (std::isnan(value) || value <= 0) return 0;
    // Past 255 the channel stays full: a brightened grey must not wrap dark.
    return static_cast<DWORD>(std::min(value, 255.0));
  };
  return (argb & 0xFF000000u) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) |
         scale(argb & 0xFF);
}

// GDI+ draws the right and bottom lines at x + width and y + height, so the mark covers one pixel
// more than the given size each way.
void DrawFocusMark(Gdiplus::Graphics& graphics, int x, int y, int width, int height, Gdiplus::ARGB argb) {
  if (width < 0 || height < 0) return;
  Gdiplus::Pen pen(Gdiplus::Color(argb), 1.0f);
  pen.SetDashStyle(Gdiplus::DashStyleDot);
  graphics.DrawRectangle(&pen, x, y, width, height);
}

int GetAllCornersMask() { return 15; }

// Bits of the mask round the corners: 1 top left, 2 top right, 4 bottom left, 8 bottom right; a
// null pointer rounds all four. A mask of 3 rounds just the top.
void FillRoundRectPath(Graphics& graphics, const RectF& rect, REAL radius, const Brush* brush, const Pen* pen,
                       const int* corners) {
  const int flags = corners ? *corners : GetAllCornersMask();
  const REAL d = radius * 2;
  const REAL l = rect.X, t = rect.Y, r = rect.X + rect.Width, b = rect.Y + rect.Height;
  GraphicsPath path;
  if (flags & 1) path.AddArc(l, t, d, d, 180, 90);
  else path.AddLine(l, t, l, t);
  if (flags & 2) path.AddArc(r - d, t, d, d, 270, 90);
  else path.AddLine(r, t, r, t);
  // Bit 8 is handled before bit 4 because the outline runs clockwise and GDI+ joins each new
  // segment to the end of the last. A square corner is a zero-length line that gives those joins a
  // point to meet.
  if (flags & 8) path.AddArc(r - d, b - d, d, d, 0, 90);
  else path.AddLine(r, b, r, b);
  if (flags & 4) path.AddArc(l, b - d, d, d, 90, 90);
  else path.AddLine(l, b, l, b);
  path.CloseFigure();
  graphics.SetCompositingMode(CompositingModeSourceOver);
  graphics.SetSmoothingMode(SmoothingModeHighQuality);
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  if (brush) graphics.FillPath(brush, &path);
  if (pen) graphics.DrawPath(pen, &path);
}

// The ends are half circles as wide as the rectangle is high, so the width should be at least the
// height. A 100 by 20 rectangle at x 0 has straight edges from 10 to 90.
void FillCapsulePath(Graphics& graphics, const RectF& rect, const Brush* brush, const Pen* pen) {
  const REAL d = rect.Height;
  const REAL l = rect.X, t = rect.Y, r = rect.X + rect.Width, b = rect.Y + rect.Height;
  GraphicsPath path;
  path.AddArc(l, t, d, d, 90, 180);
  path.AddLine(l + d / 2, t, r - d / 2, t);
  path.AddArc(r - d, t, d, d, 270, 180);
  path.AddLine(r - d / 2, b, l + d / 2, b);
  path.CloseFigure();
  graphics.SetCompositingMode(CompositingModeSourceOver);
  graphics.SetSmoothingMode(SmoothingModeHighQuality);
  if (brush) graphics.FillPath(brush, &path);
  if (pen) graphics.DrawPath(pen, &path);
}

void FillCircle(Graphics& graphics, const PointF& centre, REAL radius, const Brush* brush) {
  if (!brush) return;
  graphics.FillEllipse(brush, centre.X - radius, centre.Y - radius, radius * 2, radius * 2);
}

// The box is MeasureString's, which includes the margin GDI+ adds around text, so it is wider than
// the path-based measurers would report.
RectF MeasureStringCentered(Graphics& graphics, const CString& text, const PointF& centre, const Font& font) {
  StringFormat format;
  RectF box;
  graphics.MeasureString(text.GetString(), text.GetLength(), &font, PointF(0, 0), &format, &box);
  return RectF(centre.X - box.Width / 2, centre.Y - box.Height / 2, box.Width, box.Height);
}

void DrawStringCentered(Graphics& graphics, const CString& text, const PointF& centre, const Font& font,
                        const Brush* brush) {
  if (!brush) return;
  const RectF box = MeasureStringCentered(graphics, text, centre, font);
  // Must stay the same default format that MeasureStringCentered uses, or the text may no longer
  // fit the measured box.
  StringFormat format;
  graphics.DrawString(text.GetString(), text.GetLength(), &font, box, &format, brush);
}

void DrawTextInRect(Graphics& graphics, std::u16string_view text, const Font& font, const RectF& rect,
                    const StringFormat& format, ARGB color) {
  // GDI+ takes a zero width or height in a layout rectangle as no limit, so without this test text
  // would spill out of an empty rectangle.
  if (text.empty() || rect.Width <= 0 || rect.Height <= 0) return;
  SolidBrush brush{Color(color)};
  graphics.DrawString(text.data(), static_cast<INT>(text.size()), &font, rect, &format, &brush);
}

// Compares the whole value, so the caller must first mask flags down to the bits of one axis.
// Whatever matches neither value falls back to near.
StringAlignment StringAlignmentOf(UINT flags, UINT centre, UINT far) {
  if (flags == centre) return StringAlignmentCenter;
  if (flags == far) return StringAlignmentFar;
  return StringAlignmentNear;
}
