// GDI text: font mapping through the project's fontconfig file, DrawText
// placement, clipping and ellipses, extents and metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text_layout.h"
#include "platform/testing/pixels.h"

namespace {

// Checks GDI text by drawing into a memory bitmap and reading the pixels back, beside tests that
// only measure or look up fonts. A canvas owns the DC, bitmap and font, and its Read call reduces
// the picture to a bounding box and pixel counts, so tests can assert where text landed without
// knowing exact glyph shapes. Read sees whatever has been drawn since the last Clear, so a canvas
// used for two drawings must be cleared in between. Position checks allow a few pixels, because
// glyphs do not fill their cells.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 0, 0);

// The box is half open like any RECT. When nothing was drawn, Read leaves it inverted, with left
// at the canvas width and right at -1, so check Any() before relying on its edges.
struct Ink {
  RECT box{0, 0, 0, 0};
  int pixels = 0;      // anything not background
  // Pixels blended with the background at glyph edges count in pixels but not here.
  int solid = 0;       // exactly the text colour
  bool Any() const { return pixels > 0; }
};

class TextCanvas {
 public:
  // A negative height asks for the character height without internal leading, so -32 gives a
  // 32-pixel em; a positive one asks for the whole cell height.
  TextCanvas(int w, int h, const char16_t* face = u"Segoe UI", int height = -32) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    oldBitmap = SelectObject(dc, bitmap);
    font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    oldFont = SelectObject(dc, font);
    // Read counts whatever differs from white, so the new bitmap must be painted white before any
    // text.
    Clear();
    SetTextColor(dc, kInk);
    SetBkMode(dc, TRANSPARENT);
  }
  ~TextCanvas() {
    // The old objects go back first, since a bitmap or font should not be deleted while still
    // selected into a DC.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Clear() {
    // A stock object, so it is not deleted after use.
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT all{0, 0, width, height};
    FillRect(dc, &all, white);
  }
  Ink Read(COLORREF background = kWhite) const {
    platform::testing::PixelImage img;
    platform::testing::ReadDcPixels(dc, img);
    Ink ink;
    // Starts inverted so that the first ink pixel sets all four edges through min and max.
    ink.box = RECT{width, height, -1, -1};
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        COLORREF c = img.ColorAt(x, y);
        if (c == background) continue;
        ++ink.pixels;
        if (c == kInk) ++ink.solid;
        ink.box.left = std::min<LONG>(ink.box.left, x);
        ink.box.top = std::min<LONG>(ink.box.top, y);
        // The edge is exclusive: a single pixel at (5,7) gives the box {5, 7, 6, 8}.
        ink.box.right = std::max<LONG>(ink.box.right, x + 1);
        ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
      }
    return ink;
  }
  void SavePng(const std::string& name) const {
    platform::testing::WriteDcPng(dc, ::testing::TempDir() + name + ".png");
  }

  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HFONT font;
  HGDIOBJ oldBitmap, oldFont;
};

TEST(GdiFonts, WindowsFacesResolveThroughTheProjectFontconfigFile) {
  EXPECT_FALSE(platform::FontsConfPath().empty());
  struct Case {
    const char16_t* face;
    const char16_t* family;
  };
  const Case cases[] = {
      {u"微軟正黑體", u"Noto Sans CJK TC"}, {u"Microsoft JhengHei", u"Noto Sans CJK TC"},
      {u"新細明體", u"Noto Sans CJK TC"},   {u"PMingLiU", u"Noto Sans CJK TC"},
      {u"宋体", u"Noto Sans CJK TC"},       {u"Segoe UI", u"DejaVu Sans"},
      {u"Arial", u"DejaVu Sans"},           {u"Tahoma", u"DejaVu Sans"},
      {u"Verdana", u"DejaVu Sans"},         {u"MS Shell Dlg", u"DejaVu Sans"},
  };
  for (const auto& c : cases) {
    platform::FontSpec spec;
    spec.face = c.face;
    spec.pixelSize = 14;
    platform::FontMetricsPx m;
    ASSERT_TRUE(platform::GetFontMetrics(spec, m));
    EXPECT_EQ(m.resolvedFamily, std::u16string(c.family)) << platform::FontsConfPath();
    // The line height covers ascent and descent, so it exceeds the 14-pixel em.
    EXPECT_GT(m.height, 14);
  }
}

TEST(GdiText, DrawTextPlacesTheTextInsideItsRectangleForEachAlignment) {
  const RECT rect{20, 10, 280, 90};
  struct Case {
    UINT format;
    int h;  // -1 left, 0 centre, 1 right
    int v;  // -1 top, 0 centre, 1 bottom
  };
  const Case cases[] = {
      {DT_LEFT | DT_TOP | DT_SINGLELINE, -1, -1},      {DT_CENTER | DT_TOP | DT_SINGLELINE, 0, -1},
      {DT_RIGHT | DT_TOP | DT_SINGLELINE, 1, -1},      {DT_LEFT | DT_VCENTER | DT_SINGLELINE, -1, 0},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, 0},  {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 1, 1},
      {DT_CENTER | DT_BOTTOM | DT_SINGLELINE, 0, 1},
  };
  for (const auto& c : cases) {
    TextCanvas canvas(300, 100);
    // DrawTextW takes a writable rectangle, so each case works on its own copy.
    RECT r = rect;
    int h = DrawTextW(canvas.dc, u"HIH", -1, &r, c.format);
    EXPECT_GT(h, 0);
    Ink ink = canvas.Read();
    ASSERT_TRUE(ink.Any()) << c.format;
    EXPECT_GT(ink.solid, 0) << "text colour not drawn, format " << c.format;
    EXPECT_GE(ink.box.left, rect.left);
    EXPECT_LE(ink.box.right, rect.right);
    EXPECT_GE(ink.box.top, rect.top);
    EXPECT_LE(ink.box.bottom, rect.bottom);
    // The rectangle's centre is (150, 50): (20 + 280) / 2 and (10 + 90) / 2.
    int cx = (ink.box.left + ink.box.right) / 2, rcx = (rect.left + rect.right) / 2;
    int cy = (ink.box.top + ink.box.bottom) / 2, rcy = (rect.top + rect.bottom) / 2;
    if (c.h < 0) {
      // The slack leaves room for the blank side bearing before the first stem.
      EXPECT_LT(ink.box.left - rect.left, 6) << c.format;
    }
    if (c.h == 0) {
      EXPECT_NEAR(cx, rcx, 3) << c.format;
    }
    if (c.h > 0) {
      EXPECT_LT(rect.right - ink.box.right, 6) << c.format;
    }
    if (c.v < 0) {
      // Vertical slack is larger because the cell, not the ink, is aligned, and capitals leave
      // room above them for accents and below them for descenders.
      EXPECT_LT(ink.box.top - rect.top, 12) << c.format;
    }
    if (c.v == 0) {
      EXPECT_NEAR(cy, rcy, 4) << c.format;
    }
    if (c.v > 0) {
      EXPECT_LT(rect.bottom - ink.box.bottom, 12) << c.format;
    }
    // HasFailure covers the whole test, so after one failed alignment the later ones are saved
    // too; the format number keeps their file names apart.
    if (HasFailure()) canvas.SavePng("gdi_text_align_" + std::to_string(c.format));
  }
}

TEST(GdiText, TextIsClippedToItsRectangleUnlessNoClip) {
  TextCanvas canvas(300, 60);
  RECT r{10, 10, 60, 50};
  DrawTextW(canvas.dc, u"WWWWWWWWWW", -1, &r, DT_SINGLELINE | DT_LEFT);
  Ink clipped = canvas.Read();
  EXPECT_LE(clipped.box.right, 60);
  // Without this the ink of the first drawing would still be counted.
  canvas.Clear();
  DrawTextW(canvas.dc, u"WWWWWWWWWW", -1, &r, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
  EXPECT_GT(canvas.Read().box.right, 100);
}

TEST(GdiText, EndEllipsisShortensTextThatDoesNotFit) {
  TextCanvas canvas(400, 60);
  const char16_t* text = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  RECT wide{0, 0, 1000, 60};
  DrawTextW(canvas.dc, text, -1, &wide, DT_SINGLELINE | DT_CALCRECT);
  // DT_CALCRECT shrinks the right edge from 1000 to the text width. The text must be wider than
  // the 140 pixels given below, or no ellipsis would be needed.
  ASSERT_GT(wide.right, 150);
  RECT r{10, 10, 150, 50};
  // DT_NOCLIP keeps clipping from hiding an overrun, so the right edge proves that the text itself
  // was shortened.
  DrawTextW(canvas.dc, text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  Ink ink = canvas.Read();
  ASSERT_TRUE(ink.Any());
  EXPECT_LE(ink.box.right, 150);
  EXPECT_GT(ink.box.right, 110);  // the space is used, not left empty
  // The same with word breaks and a height for two lines cuts the second one.
  canvas.Clear();
  RECT two{10, 0, 150, 0};
  DrawTextW(canvas.dc, u"x", -1, &two, DT_SINGLELINE | DT_CALCRECT);
  // The height of one line, measured so that the box below holds exactly two at whatever size the
  // font resolves to.
  LONG line = two.bottom - two.top;
  RECT box{10, 0, 150, 2 * line};
  DrawTextW(canvas.dc, u"ABCD EFGH IJKL MNOP QRST UVWX YZ AB CD", -1, &box, DT_WORDBREAK | DT_END_ELLIPSIS);
  Ink wrapped = canvas.Read();
  EXPECT_LE(wrapped.box.bottom, 2 * line);
  EXPECT_LE(wrapped.box.right, 150);
}

TEST(GdiText, CalcRectMeasuresWithoutDrawing) {
  TextCanvas canvas(300, 100, u"Segoe UI", -16);
  RECT one{0, 0, 0, 0};
  int h = DrawTextW(canvas.dc, u"Hello", -1, &one, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_FALSE(canvas.Read().Any());
  // The rectangle starts at 0, so its bottom equals the returned height.
  EXPECT_EQ(h, one.bottom);
  RECT longer{0, 0, 0, 0};
  DrawTextW(canvas.dc, u"Hello, world", -1, &longer, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_GT(longer.right, one.right);
  EXPECT_EQ(longer.bottom, one.bottom);
  // Word breaks inside a narrow rectangle add lines.
  RECT narrow{0, 0, 60, 0};
  DrawTextW(canvas.dc, u"one two three four five", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(narrow.bottom, 3 * one.bottom);
  EXPECT_LE(narrow.right, 60 + 10);
  // Explicit line breaks without DT_SINGLELINE.
  RECT lines{0, 0, 0, 0};
  DrawTextW(canvas.dc, u"a\r\nb\nc", -1, &lines, DT_CALCRECT);
  // "\r\n" counts as one break, so the text has three lines, not four.
  EXPECT_EQ(lines.bottom, 3 * one.bottom);
  // A mnemonic '&' takes no room unless DT_NOPREFIX.
  RECT plain{0, 0, 0, 0}, prefixed{0, 0, 0, 0}, literal{0, 0, 0, 0};
  DrawTextW(canvas.dc, u"File", -1, &plain, DT_SINGLELINE | DT_CALCRECT);
  DrawTextW(canvas.dc, u"&File", -1, &prefixed, DT_SINGLELINE | DT_CALCRECT);
  DrawTextW(canvas.dc, u"&File", -1, &literal, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(prefixed.right, plain.right);
  // With DT_NOPREFIX the '&' is an ordinary character and adds its own width.
  EXPECT_GT(literal.right, plain.right);
}

TEST(GdiText, ExtentsGrowWithTextAndChineseIsWiderThanSpaces) {
  TextCanvas canvas(10, 10, u"微軟正黑體", -16);
  SIZE a{}, b{}, spaces{}, han{}, empty{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"12", 2, &a));
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"1234", 4, &b));
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"   ", 3, &spaces));
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"台積電", 3, &han));
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"", 0, &empty));
  EXPECT_GT(a.cx, 0);
  EXPECT_GT(b.cx, a.cx);
  EXPECT_GT(han.cx, spaces.cx);
  // Three characters at a 16-pixel em make 48, give or take 3 for rounding.
  EXPECT_NEAR(han.cx, 3 * 16, 3);  // full-width characters are one em each
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
  EXPECT_EQ(a.cy, tm.tmHeight);
  EXPECT_EQ(empty.cx, 0);
  // An empty string has no width but still the height of a line.
  EXPECT_EQ(empty.cy, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // Internal leading is what the cell has beyond the 16-pixel em requested with -16.
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16);
  EXPECT_GT(tm.tmAveCharWidth, 0);

  int fit = 0;
  int dx[4] = {};
  SIZE s{};
  // Half the width of four digits leaves room for two. The dx entries are running totals, expected
  // for all four characters and not just those that fit, so dx[3] is the full width.
  ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, u"1234", 4, b.cx / 2, &fit, dx, &s));
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[3], b.cx);
  EXPECT_LT(dx[0], dx[1]);
}

TEST(GdiText, PositiveHeightAsksForTheCellHeight) {
  TextCanvas canvas(10, 10, u"Segoe UI", 20);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  // The em is smaller than the cell asked for, and the difference is the leading.
  EXPECT_GT(tm.tmInternalLeading, 0);
}

TEST(GdiText, TextOutDrawsAtItsReferencePointWithTheBackgroundMode) {
  TextCanvas canvas(200, 60);
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  SetBkMode(canvas.dc, OPAQUE);
  ASSERT_TRUE(TextOutW(canvas.dc, 20, 10, u"Hi", 2));
  platform::testing::PixelImage img;
  platform::testing::ReadDcPixels(canvas.dc, img);
  SIZE size{};
  GetTextExtentPoint32W(canvas.dc, u"Hi", 2, &size);
  // The cell behind the text is filled, nothing outside it.
  EXPECT_EQ(img.ColorAt(20, 10), RGB(0, 0, 255));
  // Each of these three points lies one step outside the cell: left of it, then at its exclusive
  // right and bottom edges.
  EXPECT_EQ(img.ColorAt(19, 10), kWhite);
  EXPECT_EQ(img.ColorAt(20 + size.cx, 10), kWhite);
  EXPECT_EQ(img.ColorAt(20, 10 + size.cy), kWhite);
  EXPECT_GT(img.CountColor(kInk, RECT{20, 10, 20 + size.cx, 10 + size.cy}), 0);
  // Right and bottom alignment put the text left of and above the point.
  canvas.Clear();
  // In OPAQUE mode the blue cell would count as ink, since Read takes anything not white.
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextAlign(canvas.dc, TA_RIGHT | TA_BOTTOM);
  TextOutW(canvas.dc, 150, 50, u"Hi", 2);
  Ink ink = canvas.Read();
  EXPECT_LE(ink.box.right, 150);
  EXPECT_LE(ink.box.bottom, 50);
  // The ink must also end close to the reference point, not merely somewhere left of it.
  EXPECT_GT(ink.box.right, 140);
}

TEST(GdiText, BadArgumentsFail) {
  HDC dead = CreateCompatibleDC(nullptr);
  DeleteDC(dead);
  RECT r{0, 0, 10, 10};
  SIZE s;
  EXPECT_EQ(DrawTextW(dead, u"x", 1, &r, 0), 0);
  EXPECT_FALSE(GetTextExtentPoint32W(dead, u"x", 1, &s));
  EXPECT_FALSE(TextOutW(dead, 0, 0, u"x", 1));
  // A live DC, so that the calls below can fail only because of their other arguments.
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(GetTextExtentPoint32W(dc, u"x", 1, nullptr));
  EXPECT_FALSE(GetTextExtentPoint32W(dc, nullptr, 3, &s));
  // Unlike DrawTextW, TextOutW does not take -1 to mean a null-terminated string.
  EXPECT_FALSE(TextOutW(dc, 0, 0, u"x", -1));
  EXPECT_EQ(DrawTextW(dc, nullptr, 3, &r, 0), 0);
  DeleteDC(dc);
}

}  // namespace
