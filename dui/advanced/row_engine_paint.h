// Row engine, colours and drawing (see row_engine.h): which colour fills a
// row and which colour its texts take, the white ground with the blended
// picture under the control, frames of image strips, the rows' string
// formats, and the picture forms of the rows' attributes.
//
// A colour counts as set when its ARGB word is not 0. So the default hover
// and current fills (0x00808080: alpha 0, grey) are set and paint
// invisibly, and a colour attribute left empty (0) is unset.
#pragma once

#include <memory>

#include "platform/base/wintypes.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

// ---- colours ----------------------------------------------------------------------------------

// The fill of a row: `hoverColor` on the hover row when set; else
// `currentColor` on the current row when set; else the row's own colour;
// 0 when none applies (nothing is filled).
Gdiplus::ARGB PickRowBackColor(bool hoverRow, bool currentRow, Gdiplus::ARGB hoverColor, Gdiplus::ARGB currentColor,
                               Gdiplus::ARGB ownColor);

// The colour of a row's text: `hoverColor` ("crhover") on the hover row when
// set; else `pushColor` ("crpush") on the current row when set; else the
// cell's colour when set; else the row's colour when set; else `baseColor`
// ("crtext", or "crtitle" for titles).
Gdiplus::ARGB PickRowTextColor(bool hoverRow, bool currentRow, Gdiplus::ARGB baseColor, Gdiplus::ARGB hoverColor,
                               Gdiplus::ARGB pushColor, Gdiplus::ARGB cellColor, Gdiplus::ARGB rowColor);

// ---- ground and pictures ------------------------------------------------------------------------

// The ground of a row band: `band` of the memory DC is filled white, then
// the target's pixels from `source` (the control's place on the target) are
// blended over it row by row with the constant alpha of "bk-transparent"
// `percent`: 255 - percent x 255 / 100 (0 copies the picture under the
// control as it is, 100 leaves white).
void BlendRowBackground(HDC memory, HDC target, const CRect& band, POINT source, int percent);

// Frame `frame` of a strip of equal `frameWidth` x `frameHeight` frames
// side by side, drawn at (x, y) in frame size. Nothing for a null image, a
// frame below 0, an empty frame size or a frame beyond the image's width
// (the grid's sort mark "none" is frame 8 of an 8-frame strip).
void DrawStripFrame(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int frame, int frameWidth, int frameHeight,
                    int x, int y);

// ---- text formats -------------------------------------------------------------------------------

// No wrap, trailing spaces measured: every string on one line.
inline constexpr INT kRowNoWrapFlags =
    Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces;

// An alignment flag word to a GDI+ alignment: 0x4000 (centre) and 0x1000
// (middle) give centre, 0x8000 (right) and 0x2000 (bottom) far, anything
// else near.
Gdiplus::StringAlignment RowStringAlignment(UINT flags);

// The rows' string format: horizontal `align` and vertical `valign` flags,
// `trimming`, and the no-wrap flags unless `wrap`.
void SetRowTextFormat(Gdiplus::StringFormat& format, UINT align, UINT valign, bool wrap,
                      Gdiplus::StringTrimming trimming);

// ---- picture attributes -------------------------------------------------------------------------

// A control's picture attribute ("img-check", "img-sep", "img-header", ...):
// "skin:" and a skin name (its skin text), a text with "." (a skin file), or
// a program resource number ("PNG", then "BMP"). An empty value, or a
// "skin:" name the skin table does not know, is rejected (E_FAIL) and
// changes nothing. Otherwise the previous picture is released first, so a
// value that loads nothing leaves none (E_FAIL); S_OK when it loaded.
HRESULT LoadRowStripImage(const CString& value, BOOL ecm, std::unique_ptr<Gdiplus::Image>& image);

// A row's or a cell's "image" / "right-img": a "skin:" value is replaced by
// its skin text first; a result with "." is an image file; any other
// non-empty result is a frame index of the control's own image strip
// ("image" of the control); empty means none (index -1, no file).
struct RowImageRef {
  CString file;
  int index = -1;
};
RowImageRef ParseRowImageRef(const CString& value);

// Loads a row picture file (DuiSystem::LoadImageFile) with its size; false,
// with a null picture and size 0, when the name is empty or does not load.
bool LoadRowImageFile(const CString& file, std::unique_ptr<Gdiplus::Image>& image, int& width, int& height);
