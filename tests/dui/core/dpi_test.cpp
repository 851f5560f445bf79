/*
 * Sets a pretend display DPI and checks what the scaling functions and the "dpiAware" resource
 * entry make of it. The flow has a fixed order: the display value is set first, DuiInitDpiValues
 * or a resource load then takes it over, and only after that are DuiGetDpi, the scaled lengths or
 * the loaded fonts read. The DPI values sit behind free functions and outlive a single test, so
 * the fixture puts them back each time. The resource tests reuse that fixture and run a table of
 * entries through one loader.
 */
#include <gtest/gtest.h>

#include <string>

#include "dui/core/dui_dpi.h"
#include "dui/core/dui_system.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

class DuiDpiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Both calls are needed: one drops the DPI values in use, the other the pretend display.
    // TheDisplayContextReportsItsDpi sets no display DPI itself and would see 144 if an earlier
    // test's value stayed.
    dui::ResetDpiForTests();
    dui::SetDisplayDpiForTests(0, 0);
  }
};

// Halves round away from zero on both sides: 15 * 144 / 96 = 22.5 gives 23, and -15 gives -23.
// Below a half rounds down, as 1 * 120 / 96 = 1.25 gives 1.
TEST_F(DuiDpiTest, ScalingRoundsToNearestLikeMulDiv) {
  struct Case {
    int dpiX, dpiY, length, scaled;
  } cases[] = {
      {96, 96, 15, 15},  {144, 144, 15, 23}, {120, 120, 14, 18}, {144, 144, 14, 21},
      {120, 96, 1, 1},   {192, 192, 7, 14},  {144, 144, -15, -23}, {144, 144, 0, 0},
  };
  for (const auto& c : cases) {
    dui::SetDisplayDpiForTests(c.dpiX, c.dpiY);
    // Must follow the display change in each round, since this call takes the new value over;
    // zeros mean no override.
    DuiInitDpiValues(0, 0);
    int length = c.length;
    // The result is both returned and written back into the argument, hence the copy of the const
    // table entry and the second check.
    EXPECT_EQ(DuiDpiScale(length), c.scaled) << c.dpiX << " " << c.length;
    EXPECT_EQ(length, c.scaled);
  }
  // Unequal axes show that width scales by the horizontal DPI and height by the vertical one: 10 *
  // 144 / 96 = 15.
  dui::SetDisplayDpiForTests(120, 144);
  DuiInitDpiValues(0, 0);
  int width = 10, height = 10;
  DuiDpiScaleSize(width, height);
  EXPECT_EQ(width, 13);   // 12.5 rounds up
  EXPECT_EQ(height, 15);
}

TEST_F(DuiDpiTest, OverridesReplaceTheDisplayValues) {
  dui::SetDisplayDpiForTests(144, 144);
  struct Case {
    // Each axis is decided alone, and zero or a negative number falls back to the display: {120,
    // 0} on a 144 display gives 120 by 144.
    int overrideX, overrideY, x, y;
  } cases[] = {{0, 0, 144, 144}, {120, 0, 120, 144}, {0, 168, 144, 168}, {-5, -1, 144, 144}};
  for (const auto& c : cases) {
    DuiInitDpiValues(c.overrideX, c.overrideY);
    int x = 0, y = 0;
    DuiGetDpi(x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(DuiDpiTest, TheDisplayContextReportsItsDpi) {
  DuiInitDpiValues(0, 0);
  int x = 0, y = 0;
  DuiGetDpi(x, y);
  EXPECT_EQ(x, 96);
  EXPECT_EQ(y, 96);
  DuiSetProcessDpiAware();  // nothing exports it here: a silent no-op
}

// The "dpiAware" entry of a resource description.
class DuiDpiRuleTest : public DuiDpiTest {
 protected:
  struct Outcome {
    int type, dpiX, dpiY;
    std::u16string style;
    int fontBefore, fontAfter;
    std::u16string image;
  };
  // Puts the entry between two equal fonts, so the results show whether it affects only what is
  // parsed after it. The display DPI has to be set before ScopedDui loads the resource.
  Outcome Load(int displayDpi, const std::string& dpiEntry, const std::u16string& style = u"") {
    dui::SetDisplayDpiForTests(displayDpi, displayDpi);
    folder_.Write("xml/resource.xml",
                  duitest::ResourceXml(R"(<res type="font" name="before" font="Arial" size="14"/>)" +
                                       dpiEntry +
                                       R"(<res type="font" name="after" font="Arial" size="14"/>
                                          <res type="img" name="logo" file="plain.png"/>
                                          <res type="img" style="default1x" name="logo" file="1x.png"/>
                                          <res type="img" style="default2x" name="logo" file="2x.png"/>
                                          <res type="img" style="blue2x" name="logo" file="blue2x.png"/>
                                          <res type="img" style="default4x" name="logo" file="4x.png"/>)"));
    duitest::ScopedDui dui(u"", 1028, nullptr, style);
    Outcome out{};
    out.type = dui->GetDpiAwareType();
    DuiGetDpi(out.dpiX, out.dpiY);
    // Style and image are copied into strings because dui is gone once Load returns.
    out.style = dui->GetCurrentStyle().Str();
    DuiFontInfo font;
    dui->GetFont(u"before", font);
    out.fontBefore = font.nFontWidth;
    dui->GetFont(u"after", font);
    out.fontAfter = font.nFontWidth;
    out.image = dui->GetSkin(u"logo").Str();
    return out;
  }
  duitest::ProgramFolder folder_;
};

TEST_F(DuiDpiRuleTest, AwarenessTypes) {
  struct Case {
    const char* what;
    int display;
    std::string entry;
    std::u16string style;
    // Only types 2 and 3 leave 96. Type 3 also appends a suffix to the style, "default" if none
    // was given: none at 119, 1x at 120, 2x at 144, 4x at 200. Fonts after the entry scale from
    // 14, so 119 gives 17.35, rounded to 17, and 200 gives 29.17, rounded to 29.
    Outcome expected;
  } cases[] = {
      {"no entry", 144, "", u"", {0, 96, 96, u"", 14, 14, u"plain.png"}},
      {"type 1 keeps 96", 144, R"(<res type="cfg" name="dpiAware" value="1"/>)", u"",
       {1, 96, 96, u"", 14, 14, u"plain.png"}},
      {"type 2 scales later fonts", 144, R"(<res type="cfg" name="dpiAware" value="2"/>)", u"",
       {2, 144, 144, u"", 14, 21, u"plain.png"}},
      {"type 2 with dpix only", 96, R"(<res type="cfg" name="dpiAware" value="2" dpix="120"/>)", u"",
       {2, 120, 96, u"", 14, 18, u"plain.png"}},
      {"type 3 at 144", 144, R"(<res type="cfg" name="dpiAware" value="3"/>)", u"",
       {3, 144, 144, u"default2x", 14, 21, u"2x.png"}},
      {"type 3 at 120", 120, R"(<res type="cfg" name="dpiAware" value="3"/>)", u"",
       {3, 120, 120, u"default1x", 14, 18, u"1x.png"}},
      {"type 3 at 119", 119, R"(<res type="cfg" name="dpiAware" value="3"/>)", u"",
       {3, 119, 119, u"default", 14, 17, u"plain.png"}},
      {"type 3 at 200", 200, R"(<res type="cfg" name="dpiAware" value="3"/>)", u"",
       {3, 200, 200, u"default4x", 14, 29, u"4x.png"}},
      {"type 3 keeps a given style", 144, R"(<res type="cfg" name="dpiAware" value="3"/>)", u"blue",
       {3, 144, 144, u"blue2x", 14, 21, u"blue2x.png"}},
      {"type 4 does nothing", 144, R"(<res type="cfg" name="dpiAware" value="4"/>)", u"",
       {4, 96, 96, u"", 14, 14, u"plain.png"}},
      {"not a number", 144, R"(<res type="cfg" name="dpiAware" value="x"/>)", u"",
       {0, 96, 96, u"", 14, 14, u"plain.png"}},
  };
  for (const auto& c : cases) {
    const Outcome got = Load(c.display, c.entry, c.style);
    EXPECT_EQ(got.type, c.expected.type) << c.what;
    EXPECT_EQ(got.dpiX, c.expected.dpiX) << c.what;
    EXPECT_EQ(got.dpiY, c.expected.dpiY) << c.what;
    EXPECT_EQ(got.style, c.expected.style) << c.what;
    EXPECT_EQ(got.fontBefore, c.expected.fontBefore) << c.what;
    EXPECT_EQ(got.fontAfter, c.expected.fontAfter) << c.what;
    EXPECT_EQ(got.image, c.expected.image) << c.what;
  }
}

}  // namespace
