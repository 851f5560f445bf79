// Text shaping, measuring and drawing shared by GDI (DrawText, TextOut,
// GetTextExtentPoint32) and GDI+ (DrawString, MeasureString, AddString).
// Internal to the platform layer. Faces are resolved through the project's
// fontconfig file (fonts.conf beside the program, or PLATFORM_FONTS_CONF), so
// "微軟正黑體" and "Segoe UI" measure the same on every machine set up by the
// project's setup script. Every function is safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform {

struct FontSpec {
  std::u16string face;     // Windows face name; empty means the default UI face
  double pixelSize = 12;   // em height in device pixels
  int weight = 400;        // 100..900 as LOGFONT/OpenType
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool antialias = true;   // false: monochrome glyphs (NONANTIALIASED_QUALITY)
  bool operator==(const FontSpec&) const = default;
};

struct FontMetricsPx {
  double ascent = 0;       // above the baseline
  double descent = 0;      // below the baseline
  double height = 0;       // ascent + descent: the line (cell) height
  double emSize = 0;       // the em the font was asked for
  double averageCharWidth = 0;
  double maxCharWidth = 0;
  std::u16string resolvedFamily;  // the installed family used
};

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };
enum class TextEllipsis { None, End, Word, Path };
enum class TextPrefix { None, Show, Hide };  // '&' mnemonics (DrawText without DT_NOPREFIX)

struct TextLayoutOptions {
  double width = -1;       // layout box width; < 0: unbounded (no wrapping, no ellipsis)
  double height = -1;      // layout box height; < 0: unbounded. Used for vertical
                           // alignment and, with an ellipsis, to cut the last line
  bool wrap = false;       // break lines at word boundaries to fit the width
  bool wrapLongWords = true;  // with wrap: a word wider than the box is broken
                              // (GDI+); false lets it overflow (DrawText)
  bool singleLine = false; // CR/LF do not break lines
  TextHAlign align = TextHAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  TextEllipsis ellipsis = TextEllipsis::None;
  TextPrefix prefix = TextPrefix::None;
  bool expandTabs = true;
  int tabChars = 8;                    // tab stops every tabChars average characters
  bool measureTrailingSpaces = true;   // false: trailing blanks of a line take no width
  double letterSpacing = 0;            // extra pixels after every character
  bool pixelSnap = false;              // alignment offsets rounded down to whole pixels (GDI)
};

struct TextLayoutResult {
  double width = 0;        // widest line (logical extents)
  double height = 0;       // all lines
  double left = 0;         // where the text starts inside the box (alignment)
  double top = 0;
  int lineCount = 0;
  double baseline = 0;     // first line's baseline, from the top of the text
  bool ellipsized = false;
};

// The metrics of a font; false when no font at all could be loaded.
bool GetFontMetrics(const FontSpec& font, FontMetricsPx& out);
// The same without the character widths (averageCharWidth and maxCharWidth
// are 0): what the height of a line takes, without measuring sample
// characters in the font.
bool GetFontLineMetrics(const FontSpec& font, FontMetricsPx& out);

// Lays the text out without drawing.
TextLayoutResult MeasureTextLayout(const FontSpec& font, std::u16string_view text, const TextLayoutOptions& options);

// Draws with cr's current source, the layout box's top-left corner at (x, y)
// in cr's user space. The caller clips if it wants clipping.
TextLayoutResult DrawTextLayout(cairo_t* cr, double x, double y, const FontSpec& font, std::u16string_view text,
                                const TextLayoutOptions& options);

// Adds the glyph outlines to cr's current path (GraphicsPath::AddString).
TextLayoutResult AppendTextLayoutPath(cairo_t* cr, double x, double y, const FontSpec& font,
                                      std::u16string_view text, const TextLayoutOptions& options);

// Advance from the start of the single-line text to the end of each UTF-16
// unit (both halves of a surrogate pair get the pair's end). For
// GetTextExtentExPoint.
std::vector<double> MeasureCharacterEnds(const FontSpec& font, std::u16string_view text, double letterSpacing = 0);

// The fontconfig file in use (for diagnostics); empty when none was found.
std::string FontsConfPath();

}  // namespace platform
