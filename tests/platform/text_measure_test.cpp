// Character ends measured in one pass over the glyph clusters agree with
// asking Pango character by character, on text that mixes scripts,
// clusters and directions; a text laid out after another keeps nothing of
// what the other asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/text_layout.h"
#include "platform/testing/text_measure.h"

namespace {

using platform::FontSpec;

std::u16string WithLoneSurrogate() {
  std::u16string text = u"a b";
  text[1] = char16_t(0xD800);
  return text;
}

// Runs each row in each font and measures it in two ways with the same font, text and spacing. The
// results hold one end per UTF-16 unit, not per visible character.
TEST(CharacterEnds, OnePassAgreesWithPangoCharacterByCharacter) {
  const struct {
    const char* what;
    std::u16string text;
    // Handed unchanged to both measurements. It is 0 except in the two letter spacing rows, where
    // 2 widens the text and -1 draws it together.
    double spacing;
  } rows[] = {
      {"Latin and digits", u"TSMC 2330 closes at 1,085.00", 0},
      {"Chinese with full-width punctuation", u"台積電（2330）收盤價，成交量", 0},
      {"a surrogate pair", u"漲😀跌", 0},
      {"combining marks", u"cafe\u0301 nai\u0308ve", 0},
      {"right to left inside left to right", u"abc שלום 123 مرحبا def", 0},
      {"ligatures", u"office affluent fjord", 0},
      {"line breaks left out", u"ab\r\ncd\n", 0},
      {"letter spacing", u"A股 B股 2330", 2},
      {"negative letter spacing", u"tight text", -1},
      {"tabs", u"a\tb\tc", 0},
      {"Thai clusters", u"สวัสดีครับ", 0},
      {"Devanagari clusters", u"नमस्ते", 0},
      {"a lone surrogate", WithLoneSurrogate(), 0},
      {"trailing blanks", u"end   ", 0},
      {"empty", u"", 0},
  };
  // The first two fonts give only face and size and leave the other fields at their defaults; the
  // third also asks for weight 700, so a bold face is measured as well.
  const FontSpec fonts[] = {{u"微軟正黑體", 16}, {u"Segoe UI", 13}, {u"Arial", 12, 700, true}};
  for (const FontSpec& font : fonts) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      const std::vector<double> ends = platform::MeasureCharacterEnds(font, row.text, row.spacing);
      // Comparing the vectors with EXPECT_EQ is exact, with no tolerance for rounding. Both ways
      // must arrive at the very same doubles.
      EXPECT_EQ(ends, platform::testing::MeasureCharacterEndsOneByOne(font, row.text, row.spacing));
      // The size is asserted before the loop indexes the ends. The surrogate pair row has 1 + 2 +
      // 1 = 4 units and needs 4 ends, and the empty row needs an empty vector.
      ASSERT_EQ(ends.size(), row.text.size());
      // Starts at 1 because each end is compared with the one before it, so empty text compares
      // nothing. Equal neighbours are allowed, as units of one cluster can share an end, but an
      // end may never step back, not even with a spacing of -1.
      for (size_t i = 1; i < ends.size(); ++i) EXPECT_GE(ends[i], ends[i - 1]) << i;
    }
  }
}

// The line metrics are the full metrics' heights; asking for them first
// leaves nothing out of what a later text needs: a text with tabs takes its
// tab stops from the font's average character width all the same.
TEST(FontMetrics, LineMetricsFirstThenFullMetricsAndTabStops) {
  // Each font gives face, pixel size and weight. The sizes are fractional, so metrics that agree
  // only at whole pixel sizes would not be enough.
  const struct {
    const char* what;
    FontSpec font;
  } rows[] = {
      {"mapped CJK face", {u"微軟正黑體", 14.5, 400}},
      {"mapped CJK face, bold", {u"微軟正黑體", 21.5, 700}},
      {"mapped Latin face", {u"Segoe UI", 11.5, 400}},
  };
  platform::TextLayoutOptions plain;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    platform::FontMetricsPx line, full;
    // The order of the three calls is what is tested: line metrics, then a text with a tab, then
    // the full metrics. With the full metrics asked for earlier, the row would no longer show that
    // the tab stop is right after the line metrics alone.
    ASSERT_TRUE(platform::GetFontLineMetrics(row.font, line));
    // The line metrics leave both width fields at 0, while the full metrics below must fill them
    // with values above 0.
    EXPECT_EQ(line.averageCharWidth, 0);
    EXPECT_EQ(line.maxCharWidth, 0);
    const double tabbed = platform::MeasureTextLayout(row.font, u"a\tb", plain).width;
    ASSERT_TRUE(platform::GetFontMetrics(row.font, full));
    EXPECT_EQ(line.ascent, full.ascent);
    EXPECT_EQ(line.descent, full.descent);
    EXPECT_EQ(line.height, full.height);
    EXPECT_EQ(line.resolvedFamily, full.resolvedFamily);
    EXPECT_GT(full.averageCharWidth, 0);
    EXPECT_GE(full.maxCharWidth, full.averageCharWidth);
    // The first tab stop lies eight average characters in.
    EXPECT_GT(tabbed, 8 * full.averageCharWidth);
    // Measured again now that the full metrics have been asked for. The width must be exactly the
    // earlier one, so the tab stop cannot depend on which metrics came first.
    EXPECT_EQ(platform::MeasureTextLayout(row.font, u"a\tb", plain).width, tabbed);
  }
}

// Texts are laid out one after another: what one text asked for (a box to
// wrap or cut in, tab stops, spacing, an underline) is not kept for the next.
TEST(TextLayoutInTurn, ATextKeepsNothingOfTheOneLaidOutBefore) {
  const FontSpec font{u"微軟正黑體", 14};
  const std::u16string text = u"台積電 2330\t收盤 1,085.00 成交量 35,123 張 漲幅 +1.2%";
  platform::TextLayoutOptions plain;
  // The text holds a tab, but the baseline asks for no tab stops. Stops left behind by the row
  // with tabChars = 2 could then show as a changed width.
  plain.expandTabs = false;
  const platform::TextLayoutResult alone = platform::MeasureTextLayout(font, text, plain);
  // The baseline has to be one uncut line. Otherwise a wrap or a cut left over from a row could
  // look the same as the plain result.
  ASSERT_EQ(alone.lineCount, 1);
  ASSERT_FALSE(alone.ellipsized);

  platform::TextLayoutOptions wrapped;
  wrapped.width = 40;
  wrapped.wrap = true;
  platform::TextLayoutOptions cut;
  cut.width = 60;
  cut.ellipsis = platform::TextEllipsis::End;
  // Copied once wrapped is complete, so it starts with width 40 and wrapping on, then adds a
  // height, an ellipsis and an alignment.
  platform::TextLayoutOptions cutLines = wrapped;
  cutLines.height = 20;
  cutLines.ellipsis = platform::TextEllipsis::Path;
  cutLines.align = platform::TextHAlign::Right;
  platform::TextLayoutOptions spaced;
  spaced.letterSpacing = 3;
  spaced.tabChars = 2;
  FontSpec underlined = font;
  underlined.underline = true;
  underlined.strikeout = true;
  const struct {
    const char* what;
    FontSpec font;
    platform::TextLayoutOptions options;
  } before[] = {
      {"wrapped in a narrow box", font, wrapped},
      {"cut with an ellipsis", font, cut},
      {"wrapped, cut in the middle and right-aligned", font, cutLines},
      {"spaced, with close tab stops", font, spaced},
      {"underlined and struck out", underlined, plain},
  };
  for (const auto& row : before) {
    SCOPED_TRACE(row.what);
    // The result is dropped on purpose: the call only lays out the row's text so that something
    // could be left behind for the next one.
    platform::MeasureTextLayout(row.font, text, row.options);
    // Same font, text and options as the baseline, so each of the five fields must match it
    // exactly.
    const platform::TextLayoutResult after = platform::MeasureTextLayout(font, text, plain);
    EXPECT_EQ(after.width, alone.width);
    EXPECT_EQ(after.height, alone.height);
    EXPECT_EQ(after.left, alone.left);
    EXPECT_EQ(after.lineCount, alone.lineCount);
    EXPECT_EQ(after.ellipsized, alone.ellipsized);
  }
}

// Laid-out texts are kept for their next drawing: a text laid out with one
// font or option differing from one laid out just before is laid out anew,
// never given the other's layout.
TEST(TextLayoutKept, ATextIsGivenOnlyTheLayoutOfItsOwnFontAndOptions) {
  using platform::TextLayoutOptions;
  using platform::TextLayoutResult;
  const FontSpec font{u"微軟正黑體", 14};
  const std::u16string text = u"台積電 2330 收盤 1,085.00 成交量 35,123 張";
  // Applies one change to default options and returns them by value, so a row spells out only what
  // differs from the defaults.
  auto with = [](auto change) {
    TextLayoutOptions options;
    change(options);
    return options;
  };
  // Copies the base font before changing it, so the rows cannot affect one another or the first
  // font.
  auto fontWith = [&font](auto change) {
    FontSpec changed = font;
    change(changed);
    return changed;
  };
  const TextLayoutOptions plain;
  // The comma joins two complete assignments: width becomes 40, then wrap becomes true.
  const TextLayoutOptions wrapped40 = with([](TextLayoutOptions& o) { o.width = 40, o.wrap = true; });
  const TextLayoutOptions cut60 = with([](TextLayoutOptions& o) { o.width = 60, o.ellipsis = platform::TextEllipsis::End; });
  // True as soon as one of the five measured fields differs. A difference that shows in none of
  // them goes unseen, so each row needs a text on which its change alters a size, an offset, the
  // line count or the cut.
  auto differ = [](const TextLayoutResult& a, const TextLayoutResult& b) {
    return a.width != b.width || a.height != b.height || a.left != b.left || a.lineCount != b.lineCount ||
           a.ellipsized != b.ellipsized;
  };
  // A row holds two requests that differ in one respect. Some use a text of their own to make that
  // visible: "2330" is short enough to shift inside a box 100 wide, and the 26 letters without a
  // blank are one word too long for a width of 40.
  const struct {
    const char* what;
    std::u16string firstText, secondText;
    FontSpec firstFont, secondFont;
    TextLayoutOptions first, second;
  } rows[] = {
      {"another text", text, text + u"!", font, font, plain, plain},
      {"a bigger size", text, text, font, fontWith([](FontSpec& f) { f.pixelSize = 18; }), plain, plain},
      {"bold", text, text, font, fontWith([](FontSpec& f) { f.weight = 700; }), plain, plain},
      {"another face", text, text, font, fontWith([](FontSpec& f) { f.face = u"Courier New"; }), plain, plain},
      {"wrapped", text, text, font, font, plain, wrapped40},
      {"wrapped in a wider box", text, text, font, font, wrapped40,
       with([](TextLayoutOptions& o) { o.width = 120, o.wrap = true; })},
      {"cut in a wider box", text, text, font, font, cut60,
       with([](TextLayoutOptions& o) { o.width = 120, o.ellipsis = platform::TextEllipsis::End; })},
      {"wrapped lines cut to a height", text, text, font, font, wrapped40,
       with([](TextLayoutOptions& o) { o.width = 40, o.wrap = true, o.height = 20, o.ellipsis = platform::TextEllipsis::End; })},
      {"long words kept whole", u"abcdefghijklmnopqrstuvwxyz", u"abcdefghijklmnopqrstuvwxyz", font, font,
       wrapped40, with([](TextLayoutOptions& o) { o.width = 40, o.wrap = true, o.wrapLongWords = false; })},
      {"right-aligned in its box", u"2330", u"2330", font, font, with([](TextLayoutOptions& o) { o.width = 100, o.wrap = true; }),
       with([](TextLayoutOptions& o) { o.width = 100, o.wrap = true, o.align = platform::TextHAlign::Right; })},
      {"letter spacing", text, text, font, font, plain, with([](TextLayoutOptions& o) { o.letterSpacing = 2; })},
      {"line breaks kept out", u"ab\ncd", u"ab\ncd", font, font, plain,
       with([](TextLayoutOptions& o) { o.singleLine = true; })},
      {"trailing blanks left out", u"ab    ", u"ab    ", font, font, plain,
       with([](TextLayoutOptions& o) { o.measureTrailingSpaces = false; })},
      {"tabs not expanded", u"a\tb", u"a\tb", font, font, plain,
       with([](TextLayoutOptions& o) { o.expandTabs = false; })},
      {"closer tab stops", u"a\tb", u"a\tb", font, font, plain, with([](TextLayoutOptions& o) { o.tabChars = 2; })},
      {"mnemonic prefixes", u"&File", u"&File", font, font, plain,
       with([](TextLayoutOptions& o) { o.prefix = platform::TextPrefix::Show; })},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const TextLayoutResult first = platform::MeasureTextLayout(row.firstFont, row.firstText, row.first);
    // Follows the first request directly, so a lookup that ignored the differing font field or
    // option would hand back the first layout here.
    const TextLayoutResult second = platform::MeasureTextLayout(row.secondFont, row.secondText, row.second);
    EXPECT_TRUE(differ(first, second)) << "width " << second.width << ", lines " << second.lineCount;
    // And each is found again as it was.
    const TextLayoutResult firstAgain = platform::MeasureTextLayout(row.firstFont, row.firstText, row.first);
    // The first request is repeated after the second, so a second layout stored in place of the
    // first would show as a difference.
    EXPECT_FALSE(differ(first, firstAgain));
  }
}

}  // namespace
