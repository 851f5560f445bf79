// Title, font, alignment and image-strip attributes of the font control
// base.
#include <gtest/gtest.h>

#include "dui/core/control_base_font.h"

namespace {

// Drives the font control base through its attribute names and compares both the returned result
// and the state left behind. The probe is built from two null arguments, and it exposes AdoptImage
// so that a bitmap made in memory can take the place of a loaded picture.
class CFontProbe : public CControlBaseFont {
 public:
  CFontProbe() : CControlBaseFont(nullptr, nullptr) {}
  // The new bitmap is handed over to AdoptImage; the probe keeps no pointer to it and does not
  // delete it.
  BOOL Adopt(int width, int height) { return AdoptImage(new Gdiplus::Bitmap(width, height)); }
};

TEST(FontControl, AttributesInOrderAfterTheControlBase) {
  CFontProbe control;
  EXPECT_TRUE(control.MatchClassName(u"controlfont"));
  EXPECT_TRUE(control.MatchClassName(u"control"));
  EXPECT_EQ(CString(control.GetBaseClassName()), CString(u"control"));
  EXPECT_EQ(control.GetFontSize(), 14);
  EXPECT_FALSE(control.GetFontFace().IsEmpty());  // the framework's default face

  EXPECT_EQ(control.SetAttribute(u"title", u"Login", TRUE), 1);
  EXPECT_EQ(control.GetTitle(), CString(u"Login"));
  EXPECT_EQ(control.SetAttribute(u"fontwidth", u"18", TRUE), 1);
  EXPECT_EQ(control.GetFontSize(), 18);  // a size, not a width
  EXPECT_EQ(control.GetRect().Width(), 0);
  EXPECT_EQ(control.SetAttribute(u"fontname", u"Arial", TRUE), 1);
  EXPECT_EQ(control.GetFontFace(), CString(u"Arial"));

  // The two alignments use different words for the middle: "center" for align, "middle" for
  // valign, and each refuses the other's. A count that is not a number still answers 1.
  const struct {
    const char16_t* name;
    const char16_t* value;
    HRESULT result;
  } cases[] = {
      {u"align", u"center", 0},   {u"align", u"right", 0},     {u"align", u"middle", E_FAIL},
      {u"valign", u"middle", 0},  {u"valign", u"center", E_FAIL}, {u"valign", u"", E_FAIL},
      {u"font", u"", E_FAIL},     {u"font", u"no-such-font", E_FAIL}, {u"skin", u"", E_FAIL},
      {u"image", u"", E_FAIL},    {u"image", u"missing.png", E_FAIL}, {u"img-count", u"x", 1},
      {u"ellipsis", u"1", 1},     {u"Title", u"x", E_FAIL},
  };
  for (const auto& c : cases)
    EXPECT_EQ(control.SetAttribute(CString(c.name), CString(c.value), TRUE), c.result)
        << CString(c.name).GetLength() << "/" << CString(c.value).GetLength();
  // All rows ran on one control, so this is the last accepted value: "right" replaced "center",
  // and the refused "middle" left it alone.
  EXPECT_EQ(control.GetHAlign(), kDuiAlignRight);
  EXPECT_EQ(control.GetVAlign(), kDuiVAlignMiddle);
  EXPECT_EQ(CControlBaseFont::GetHAlignFromFlags(kDuiAlignCenter), 1);
  EXPECT_EQ(CControlBaseFont::GetVAlignFromFlags(kDuiVAlignBottom), 8);
  EXPECT_EQ(CControlBaseFont::GetVAlignFromFlags(7), 0);
}

// The call fails, yet the requested name is stored; a name from GetImageName is no proof that
// GetImage returns a picture.
TEST(FontControl, MissingSkinKeepsTheName) {
  CFontProbe control;
  EXPECT_EQ(control.SetAttribute(u"skin", u"skin:NOT_THERE", TRUE), E_FAIL);
  EXPECT_EQ(control.GetImageName(), CString(u"skin:NOT_THERE"));
  EXPECT_EQ(control.GetImage(), nullptr);
}

// The strip is divided when the image is adopted: 40 / 4 = 10. Changing the count to 3 has no
// effect on the image already held, and a count of 0 makes the next one a single picture 40 wide.
TEST(FontControl, PictureWidthUsesTheCountAtLoadAndNeverDividesByZero) {
  CFontProbe control;
  ASSERT_TRUE(control.Adopt(40, 10));
  EXPECT_EQ(control.GetPictureWidth(), 10);  // default count 4
  control.SetAttribute(u"img-count", u"3", TRUE);
  EXPECT_EQ(control.GetPictureWidth(), 10);  // counted when the image came
  control.SetAttribute(u"img-count", u"0", TRUE);
  ASSERT_TRUE(control.Adopt(40, 10));
  EXPECT_EQ(control.GetPictureWidth(), 40);
  EXPECT_EQ(control.GetPictureHeight(), 10);
}

// Sizes are only compared with each other, since exact extents depend on the font in use.
TEST(FontControl, TitleSizeGrowsWithTheText) {
  CFontProbe control;
  control.SetAttribute(u"title", u"a", TRUE);
  const CSize small = control.GetTitleSize();
  control.SetTitle(u"a much longer title");
  const CSize large = control.GetTitleSize();
  EXPECT_GT(large.cx, small.cx);
  EXPECT_GT(small.cy, 0);
}

}  // namespace
