// Stateless drawing helpers shared by controls, dialogs and panels:
// nine-grid image frames, alpha fades, 32-bit DIB sections, alignment
// offsets, text measuring through GDI+ paths, colour scaling and GDI+ shape
// fills. Failures of GDI+ calls stay in the graphics object's last status;
// nothing here throws.
#pragma once

#include <string_view>

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

// Nine pieces of the source rectangle into `dest`: corners unscaled, edges
// stretched along their length, centre stretched both ways. The status of
// the centre piece.
Gdiplus::Status DrawImageFrame(Gdiplus::Graphics& graphics, Gdiplus::Image* image, const CRect& dest, int srcX,
                               int srcY, int srcWidth, int srcHeight, int corner);
Gdiplus::Status DrawImageFrameEx(Gdiplus::Graphics& graphics, Gdiplus::Image* image, const CRect& dest, int srcX,
                                 int srcY, int srcWidth, int srcHeight, int left, int top, int right, int bottom);

// Blends `source` onto `dest` over `rect` column by column (row by row),
// the constant alpha moving linearly from transparency percent `from` to
// `to`. Returns the last alpha used (255 when nothing was blended).
int AlphaBlendFadeHorz(HDC dest, HDC source, const CRect& rect, POINT sourcePoint, int from, int to);
int AlphaBlendFadeVert(HDC dest, HDC source, const CRect& rect, POINT sourcePoint, int from, int to);
// A quarter-circle fade of the n x n square whose top-left pixel is
// (x - dx - n, y - dy - n).
void AlphaBlendCornerFade(HDC dest, HDC source, int dx, int dy, int x, int y, int n);
// The alphas of a fade over `count` columns (rows): alpha of column `index`.
int FadeAlphaAt(int from, int to, int count, int index);

// A bottom-up 32-bit DIB section of the rectangle's size.
HBITMAP CreateDIB32(const CRect& rect);
// The average colour of the bitmap's width x height pixels (black for an
// empty size); FALSE when the pixels cannot be read.
BOOL AverageBitmapColor(HDC hdc, HBITMAP bitmap, SIZE size, COLORREF& color);
// Codes: horizontal 1 centre, 2 right; vertical 4 middle, 8 bottom.
CPoint GetAlignOffset(int outerWidth, int outerHeight, int innerWidth, int innerHeight, int horizontal,
                      int vertical);

CSize MeasureTextBoundsNoWrap(const Gdiplus::Font& font, const CString& text);
CSize MeasureTextBounds(const Gdiplus::Font& font, const Gdiplus::StringFormat* format, const CString& text);
Gdiplus::SizeF MeasureTextBoundsF(const Gdiplus::Font& font, const Gdiplus::StringFormat* format,
                                  const CString& text);

// Red, green and blue times `factor`, each kept within 0..255; alpha
// unchanged.
DWORD ScaleColor(DWORD argb, double factor);

// The dotted rectangle that marks the control with the keyboard's focus:
// a one-pixel dotted outline of `argb` whose top-left pixel is (x, y) and
// whose bottom-right pixel is (x + width, y + height). Nothing for a
// negative width or height.
void DrawFocusMark(Gdiplus::Graphics& graphics, int x, int y, int width, int height, Gdiplus::ARGB argb);

// Corner flags: 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right.
int GetAllCornersMask();
void FillRoundRectPath(Gdiplus::Graphics& graphics, const Gdiplus::RectF& rect, Gdiplus::REAL radius,
                       const Gdiplus::Brush* brush, const Gdiplus::Pen* pen, const int* corners = nullptr);
void FillCapsulePath(Gdiplus::Graphics& graphics, const Gdiplus::RectF& rect, const Gdiplus::Brush* brush,
                     const Gdiplus::Pen* pen);
void FillCircle(Gdiplus::Graphics& graphics, const Gdiplus::PointF& centre, Gdiplus::REAL radius,
                const Gdiplus::Brush* brush);
void DrawStringCentered(Gdiplus::Graphics& graphics, const CString& text, const Gdiplus::PointF& centre,
                        const Gdiplus::Font& font, const Gdiplus::Brush* brush);
Gdiplus::RectF MeasureStringCentered(Gdiplus::Graphics& graphics, const CString& text,
                                     const Gdiplus::PointF& centre, const Gdiplus::Font& font);

// `text` in one colour within `rect`. An empty text or an empty rectangle
// draws nothing (GDI+ would take a zero width or height as no bound).
void DrawTextInRect(Gdiplus::Graphics& graphics, std::u16string_view text, const Gdiplus::Font& font,
                    const Gdiplus::RectF& rect, const Gdiplus::StringFormat& format, Gdiplus::ARGB color);
inline void DrawTextInRect(Gdiplus::Graphics& graphics, const CString& text, const Gdiplus::Font& font,
                           const Gdiplus::RectF& rect, const Gdiplus::StringFormat& format, Gdiplus::ARGB color) {
  DrawTextInRect(graphics, text.View(), font, rect, format, color);
}

// A control's alignment code as a GDI+ string alignment: `centre` and `far`
// are the codes that mean centred and right (bottom); any other is near.
Gdiplus::StringAlignment StringAlignmentOf(UINT flags, UINT centre, UINT far);

// Integer geometry in GDI+'s single-precision units.
inline Gdiplus::REAL RealOf(int value) { return static_cast<Gdiplus::REAL>(value); }
inline Gdiplus::RectF RectFOf(int x, int y, int width, int height) {
  return Gdiplus::RectF(RealOf(x), RealOf(y), RealOf(width), RealOf(height));
}
