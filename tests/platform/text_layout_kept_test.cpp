// Kept text layouts under sizes and spacings that are no numbers or lie at
// the ends of their range, and under many long wrapped texts: a text that
// cannot be found again is laid out for its own drawing only, the kept
// layouts let go of their oldest whatever the keys hold, and what they keep
// stays within their budget of memory.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/text_layout.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/testing/heap_in_use.h"
#include "platform/testing/pixels.h"
#include "platform/testing/text_measure.h"

namespace {

using platform::FontSpec;
using platform::TextLayoutOptions;
using platform::TextLayoutResult;
using platform::testing::HeldByKeptLayouts;
using platform::testing::PixelImage;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr COLORREF kInk = RGB(200, 0, 0);

// A white memory DC to draw on with GDI and GDI+.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    SetTextColor(dc_, kInk);
    SetBkMode(dc_, TRANSPARENT);
    Clear();
  }
  ~Canvas() {
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  void Clear() {
    RECT all{0, 0, width_, height_};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  std::vector<std::uint32_t> Pixels() const {
    PixelImage image;
    EXPECT_TRUE(platform::testing::ReadDcPixels(dc_, image));
    return image.pixels;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ oldBitmap_;
};

// More different texts than the kept layouts hold, so that every layout
// kept before them has been let go of.
void LayOutEnoughOthersToEvict() {
  const FontSpec font{u"Segoe UI", 13};
  const std::size_t count = HeldByKeptLayouts().layoutLimit + 1;
  for (std::size_t i = 0; i < count; ++i)
    platform::MeasureTextLayout(font, u"成交 " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                          std::u16string(1, static_cast<char16_t>(0x4E00 + i)),
                                TextLayoutOptions{});
}

// The pixels two pictures of one canvas differ in.
int DifferingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

bool Same(const TextLayoutResult& a, const TextLayoutResult& b) {
  return a.width == b.width && a.height == b.height && a.left == b.left && a.top == b.top &&
         a.lineCount == b.lineCount && a.baseline == b.baseline && a.ellipsized == b.ellipsized;
}

// A text whose layout the kept layouts held keeps drawing as it drew
// fresh, before and after whatever a row did.
class Reference {
 public:
  Reference() : canvas_(160, 40) {
    platform::testing::ForgetKeptLayouts();
    Draw();
    fresh_ = canvas_.Pixels();
  }
  void ExpectUnchanged() {
    Draw();
    EXPECT_EQ(DifferingPixels(canvas_.Pixels(), fresh_), 0) << "the reference text drew otherwise";
  }

 private:
  void Draw() {
    canvas_.Clear();
    Gdiplus::Graphics g(canvas_.dc());
    Gdiplus::Font font(u"微軟正黑體", 16, Gdiplus::FontStyleUnderline, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush brush{Gdiplus::Color(255, 0, 0, 160)};
    ASSERT_EQ(g.DrawString(u"台積電 2330", -1, &font, Gdiplus::PointF(4, 4), &brush), Gdiplus::Ok);
  }
  Canvas canvas_;
  std::vector<std::uint32_t> fresh_;
};

// What only shows when a text is drawn: a text drawn after the same text
// with one drawing option otherwise (an underline, a strike-out, its
// mnemonic shown rather than hidden, smoothing, another colour) is drawn
// as it draws fresh, not with the other's layout. (Measuring alone cannot
// tell these apart.)
TEST(TextLayoutKept, ADrawnTextIsGivenOnlyTheLayoutOfItsOwnDrawingOptions) {
  struct Look {
    bool underline = false;
    bool strikeout = false;
    bool smooth = true;
    UINT format = DT_LEFT;
    COLORREF colour = kInk;
  };
  const Look plain;
  auto with = [&plain](auto change) {
    Look look = plain;
    change(look);
    return look;
  };
  const struct {
    const char* what;
    std::u16string text;
    Look first, second;
  } rows[] = {
      {"underlined", u"台積電 2330", plain, with([](Look& l) { l.underline = true; })},
      {"no longer underlined", u"台積電 2330", with([](Look& l) { l.underline = true; }), plain},
      {"struck out", u"台積電 2330", plain, with([](Look& l) { l.strikeout = true; })},
      {"mnemonic shown", u"&File 檔案", with([](Look& l) { l.format |= DT_HIDEPREFIX; }), plain},
      {"not smoothed", u"台積電 2330", plain, with([](Look& l) { l.smooth = false; })},
      {"another colour", u"台積電 2330", plain, with([](Look& l) { l.colour = RGB(0, 0, 200); })},
  };
  Canvas canvas(160, 40);
  auto draw = [&canvas](const std::u16string& text, const Look& look) {
    canvas.Clear();
    HFONT font = CreateFontW(-18, 0, 0, 0, FW_NORMAL, 0, look.underline, look.strikeout, DEFAULT_CHARSET, 0, 0,
                             look.smooth ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY, 0, u"微軟正黑體");
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    SetTextColor(canvas.dc(), look.colour);
    RECT box{4, 4, 156, 36};
    DrawTextW(canvas.dc(), text.c_str(), -1, &box, look.format);
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
    return canvas.Pixels();
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    platform::testing::ForgetKeptLayouts();
    const std::vector<std::uint32_t> first = draw(row.text, row.first);
    const std::vector<std::uint32_t> second = draw(row.text, row.second);
    platform::testing::ForgetKeptLayouts();
    const std::vector<std::uint32_t> fresh = draw(row.text, row.second);
    EXPECT_GT(DifferingPixels(first, fresh), 0) << "the row draws no difference";
    EXPECT_EQ(DifferingPixels(second, fresh), 0) << "drawn with the layout of the text drawn before";
  }
}

// A GDI+ font whose size is no number, infinite, not above zero, or
// infinite once turned into pixels is one GDI+ could not make: text drawn or
// measured with it is refused and nothing is drawn, and other texts draw
// as before.
TEST(KeptLayoutsOddNumbers, AGdiplusFontOfNoUsableSizeIsRefusedAndOtherTextsDrawAsBefore) {
  const struct {
    const char* what;
    Gdiplus::REAL size;
    Gdiplus::Unit unit;
  } rows[] = {
      {"no number", std::numeric_limits<float>::quiet_NaN(), Gdiplus::UnitPixel},
      {"infinite", std::numeric_limits<float>::infinity(), Gdiplus::UnitPixel},
      {"minus infinite", -std::numeric_limits<float>::infinity(), Gdiplus::UnitPixel},
      {"negative zero", -0.0f, Gdiplus::UnitPixel},
      {"the largest float of points, infinite in pixels", FLT_MAX, Gdiplus::UnitPoint},
  };
  Reference reference;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Canvas canvas(200, 60);
    const std::vector<std::uint32_t> blank = canvas.Pixels();
    {
      Gdiplus::Graphics g(canvas.dc());
      Gdiplus::Font font(u"微軟正黑體", row.size, Gdiplus::FontStyleRegular, row.unit);
      EXPECT_EQ(font.GetLastStatus(), Gdiplus::InvalidParameter);
      EXPECT_EQ(font.GetHeight(96.0f), 0);
      Gdiplus::SolidBrush brush{Gdiplus::Color(255, 200, 0, 0)};
      const std::u16string text = u"收盤 1,085.00";
      EXPECT_EQ(g.DrawString(text.c_str(), -1, &font, Gdiplus::PointF(2, 2), &brush), Gdiplus::InvalidParameter);
      EXPECT_EQ(g.DrawString(text.c_str(), -1, &font, Gdiplus::RectF(2, 2, 60, 50), nullptr, &brush),
                Gdiplus::InvalidParameter);
      Gdiplus::RectF box(1, 2, 3, 4);
      EXPECT_EQ(g.MeasureString(text.c_str(), -1, &font, Gdiplus::PointF(0, 0), &box), Gdiplus::InvalidParameter);
      EXPECT_EQ(box.Width, 0);
      EXPECT_EQ(box.Height, 0);
    }
    EXPECT_EQ(DifferingPixels(canvas.Pixels(), blank), 0) << "something was drawn";
    LayOutEnoughOthersToEvict();
    reference.ExpectUnchanged();
  }
}

// The same numbers given to the text layout itself: what each asks for is
// laid out alike every time, fresh or after every other layout has gone;
// one that does not equal itself is not kept, so asking again keeps no
// second copy of it; letting go of it, however it compares, is safe.
TEST(KeptLayoutsOddNumbers, ALayoutOfAnOddSizeSpacingOrBoxIsTheSameEveryTimeAndNeverPilesUp) {
  const FontSpec font{u"微軟正黑體", 14};
  auto fontWith = [&font](double size) {
    FontSpec changed = font;
    changed.pixelSize = size;
    return changed;
  };
  auto spaced = [](double spacing) {
    TextLayoutOptions o;
    o.letterSpacing = spacing;
    return o;
  };
  TextLayoutOptions cutLines;
  cutLines.width = 40;
  cutLines.wrap = true;
  cutLines.ellipsis = platform::TextEllipsis::End;
  cutLines.height = kNaN;
  TextLayoutOptions endlessBox;
  endlessBox.width = kInf;
  endlessBox.height = kInf;
  endlessBox.align = platform::TextHAlign::Center;
  endlessBox.valign = platform::TextVAlign::Bottom;
  TextLayoutOptions endlessWrap = endlessBox;
  endlessWrap.wrap = true;
  const TextLayoutOptions plain;
  const struct {
    const char* what;
    FontSpec font;
    TextLayoutOptions options;
    // How a usable font and options lay the same text out, where the odd
    // number stands for one.
    bool hasEquivalent;
    FontSpec equivalentFont;
    TextLayoutOptions equivalentOptions;
  } rows[] = {
      {"size no number: the smallest size", fontWith(kNaN), plain, true, fontWith(0.25), plain},
      {"size infinite: the largest size", fontWith(kInf), plain, true, fontWith(1e9), plain},
      {"size minus infinite: the smallest size", fontWith(-kInf), plain, true, fontWith(0.25), plain},
      {"size negative zero: the smallest size", fontWith(-0.0), plain, true, fontWith(0.25), plain},
      {"spacing no number: none", font, spaced(kNaN), true, font, plain},
      {"spacing negative zero: none", font, spaced(-0.0), true, font, plain},
      {"spacing infinite", font, spaced(kInf), false, {}, {}},
      {"spacing minus infinite", font, spaced(-kInf), false, {}, {}},
      {"cut lines in a box of no height: not cut", font, cutLines, true, font,
       [&cutLines] {
         TextLayoutOptions o = cutLines;
         o.height = -1;
         return o;
       }()},
      {"an endless box: placed at its corner", font, endlessBox, true, font, plain},
      {"wrapped in an endless box", font, endlessWrap, false, {}, {}},
  };
  const std::u16string text = u"台積電 2330 收盤 1,085.00";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    platform::testing::ForgetKeptLayouts();
    const TextLayoutResult fresh = platform::MeasureTextLayout(row.font, text, row.options);
    const std::size_t heldAfterOne = HeldByKeptLayouts().layouts;
    EXPECT_TRUE(Same(platform::MeasureTextLayout(row.font, text, row.options), fresh));
    EXPECT_TRUE(Same(platform::MeasureTextLayout(row.font, text, row.options), fresh));
    EXPECT_EQ(HeldByKeptLayouts().layouts, heldAfterOne) << "the same text and font kept twice";
    LayOutEnoughOthersToEvict();
    EXPECT_TRUE(Same(platform::MeasureTextLayout(row.font, text, row.options), fresh));
    if (row.hasEquivalent) {
      platform::testing::ForgetKeptLayouts();
      const TextLayoutResult equivalent = platform::MeasureTextLayout(row.equivalentFont, text, row.equivalentOptions);
      EXPECT_TRUE(Same(fresh, equivalent)) << "width " << fresh.width << " against " << equivalent.width;
    }
  }
}

// GDI holds sizes and spacings in integers, so its odd values are the ends
// of their range: each draws alike fresh and after every other layout has
// gone, and other texts draw as before.
TEST(KeptLayoutsOddNumbers, GdiTextAtTheEndsOfItsSizesAndSpacingsDrawsAlikeEveryTime) {
  const struct {
    const char* what;
    int height;
    int spacing;
  } rows[] = {
      {"the most negative height", INT_MIN, 0},
      {"the largest cell height", INT_MAX, 0},
      {"the largest spacing", -16, INT_MAX},
      {"the most negative spacing", -16, INT_MIN},
  };
  Reference reference;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Canvas canvas(200, 60);
    HFONT font = CreateFontW(row.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Segoe UI");
    ASSERT_NE(font, nullptr);
    HGDIOBJ oldFont = SelectObject(canvas.dc(), font);
    SetTextCharacterExtra(canvas.dc(), row.spacing);
    const std::u16string text = u"2330 台積";
    struct Drawn {
      std::vector<std::uint32_t> pixels;
      SIZE extent{};
    };
    auto draw = [&] {
      canvas.Clear();
      RECT box{2, 2, 198, 58};
      DrawTextW(canvas.dc(), text.c_str(), -1, &box, DT_LEFT | DT_WORDBREAK);
      TextOutW(canvas.dc(), 2, 30, text.c_str(), static_cast<int>(text.size()));
      Drawn d;
      d.pixels = canvas.Pixels();
      EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc(), text.c_str(), static_cast<int>(text.size()), &d.extent));
      return d;
    };
    platform::testing::ForgetKeptLayouts();
    const Drawn fresh = draw();
    const std::size_t heldAfterOne = HeldByKeptLayouts().layouts;
    const Drawn again = draw();
    EXPECT_EQ(HeldByKeptLayouts().layouts, heldAfterOne) << "the same text and font kept twice";
    LayOutEnoughOthersToEvict();
    const Drawn later = draw();
    for (const Drawn* d : {&again, &later}) {
      EXPECT_EQ(DifferingPixels(d->pixels, fresh.pixels), 0);
      EXPECT_EQ(d->extent.cx, fresh.extent.cx);
      EXPECT_EQ(d->extent.cy, fresh.extent.cy);
    }
    SelectObject(canvas.dc(), oldFont);
    DeleteObject(font);
    reference.ExpectUnchanged();
  }
}

// Texts as long as are kept, each wrapped into a narrow box a word or two
// wide: the kept layouts hold no more than their budget, as they count it
// and as the heap shows it, and still keep the latest texts.
TEST(KeptLayoutsBudget, LongWrappedTextsStayWithinTheBudget) {
  const FontSpec font{u"微軟正黑體", 14};
  TextLayoutOptions narrow;
  narrow.width = 60;
  narrow.wrap = true;
  const std::size_t count = HeldByKeptLayouts().layoutLimit;
  std::vector<std::u16string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string text = u"公告 " + std::u16string(1, static_cast<char16_t>(0x4E00 + i)) + u" ";
    while (text.size() + 12 <= 256) text += u"台積電 2330 漲 ";
    texts.push_back(text);
  }
  // Every character the texts take laid out once beforehand, so that the
  // fonts' caches, which live beyond the layouts, are filled before the
  // heap is read; then a short text, so that the layout kept for reuse
  // holds no more than it.
  std::u16string everyCharacter = texts.front();
  for (const std::u16string& text : texts) everyCharacter += text.substr(0, 6);
  platform::MeasureTextLayout(font, everyCharacter, TextLayoutOptions{});
  platform::MeasureTextLayout(font, u"x", narrow);
  platform::testing::ForgetKeptLayouts();
  const std::size_t heapBefore = platform::testing::HeapInUse();
  for (const std::u16string& text : texts) ASSERT_GT(platform::MeasureTextLayout(font, text, narrow).lineCount, 10);
  const std::size_t heapHeld = platform::testing::HeapInUse() - heapBefore;
  const platform::testing::KeptLayoutsHeld held = HeldByKeptLayouts();
  EXPECT_LE(held.bytes, held.byteBudget);
  // The kept layouts' count is an estimate, and GLib keeps freed small
  // blocks for reuse instead of giving them back at once: the heap may
  // show up to an eighth more than the budget.
  EXPECT_LE(heapHeld, held.byteBudget + held.byteBudget / 8) << held.layouts << " layouts kept";
  // The latest texts are kept: laying them out again keeps nothing new.
  ASSERT_GT(held.layouts, 0u);
  for (std::size_t i = count - held.layouts; i < count; ++i) platform::MeasureTextLayout(font, texts[i], narrow);
  EXPECT_EQ(HeldByKeptLayouts().layouts, held.layouts);
  EXPECT_EQ(HeldByKeptLayouts().bytes, held.bytes);
}

}  // namespace
