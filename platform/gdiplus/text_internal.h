// GDI+ text layout on top of the shared text layout: padding, alignment
// around a point, trimming and clipping as GDI+ applies them. Internal.
#pragma once

#include <cairo.h>

#include <string_view>

#include "platform/gdi/text_layout.h"
#include "platform/gdiplus/gdiplus.h"

namespace platform {

// The text of a (string, length) pair; length -1 means up to the terminator.
std::u16string_view TextOf(const WCHAR* string, INT length);

struct TextRun {
  FontSpec font;
  TextLayoutOptions options;
  Gdiplus::RectF layout;          // as given
  double pad = 0;                 // space GDI+ keeps on either side of a line
  Gdiplus::StringAlignment align = Gdiplus::StringAlignmentNear;
  Gdiplus::StringAlignment lineAlign = Gdiplus::StringAlignmentNear;
  bool clip = false;              // clip drawing to the layout rectangle
};

TextRun PrepareText(const Gdiplus::Font& font, const Gdiplus::StringFormat* format, const Gdiplus::RectF& layout,
                    Gdiplus::TextRenderingHint hint);
// Draws with cr's current source, in cr's user space.
void DrawTextRun(cairo_t* cr, const TextRun& run, std::u16string_view text);
// The box GDI+ reports for the text (padding included).
Gdiplus::RectF MeasureTextRun(const TextRun& run, std::u16string_view text, int* lines);
// Adds the glyph outlines to cr's path.
void AppendTextRunPath(cairo_t* cr, const TextRun& run, std::u16string_view text);

}  // namespace platform
