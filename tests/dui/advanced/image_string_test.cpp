// The image string on a real dialog: the pictures its title selects
// through the mask, the gap of a character the mask lacks, alignment, and
// a mask without an image.
#include "dui/advanced/image_string.h"

#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

// Picture d of the digit strip is this colour.
COLORREF Digit(int d) { return RGB(20 * d + 10, 200 - 15 * d, 0x40); }

class ImageStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<COLORREF> digits;
    for (int d = 0; d < 10; ++d) digits.push_back(Digit(d));
    WriteStrip(env_.Folder(), "digits.png", 4, 6, digits);
  }
  AdvancedEnvironment env_;
};

TEST_F(ImageStrings, TitleCharactersSelectPicturesThroughTheMask) {
  auto dialog = MakeBodyDialog(
      "<imgstr name=\"year\" pos=\"10,10,60,16\" image=\"digits.png\" mask=\"0123456789\" title=\"2024\"/>"
      "<imgstr name=\"point\" pos=\"10,20,60,26\" image=\"digits.png\" mask=\"0123456789\" title=\"20.5\"/>"
      "<imgstr name=\"right\" pos=\"10,30,60,40\" image=\"digits.png\" mask=\"0123456789\" title=\"7\""
      " align=\"right\" valign=\"bottom\"/>"
      "<imgstr name=\"zero\" pos=\"10,50,60,56\" image=\"digits.png\" mask=\"0123456789\"/>"
      "<imgstr name=\"early\" pos=\"10,60,60,66\" mask=\"0123456789\" image=\"digits.png\" title=\"1\"/>"
      "<imgstr name=\"nomask\" pos=\"10,70,60,76\" image=\"digits.png\" title=\"1\"/>");
  const t::PixelImage shot = Capture(dialog->m_hWnd);
  const struct {
    const char16_t* name;
    std::vector<int> pictures;  // -1: the background shows
  } rows[] = {
      {u"year", {2, 0, 2, 4, -1}},
      {u"point", {2, 0, -1, 5, -1}},
      {u"zero", {0, -1}},  // the title starts as "0"
  };
  for (const auto& row : rows) {
    const CRect rc = dialog->GetControl(row.name)->GetRect();
    for (size_t i = 0; i < row.pictures.size(); ++i) {
      const COLORREF expected = row.pictures[i] < 0 ? kDialogBack : Digit(row.pictures[i]);
      const int x = rc.left + static_cast<int>(i) * 4;
      for (int dx = 0; dx < 4; ++dx)
        EXPECT_EQ(shot.ColorAt(x + dx, rc.top + 3), expected) << Narrow(row.name) << " picture " << i;
    }
  }
  const CRect right = dialog->GetControl(u"right")->GetRect();
  EXPECT_EQ(BoundsOf(shot, Digit(7), right), CRect(right.right - 4, right.bottom - 6, right.right, right.bottom));
  // A mask read before the image, or no mask at all: no pictures.
  for (const char16_t* name : {u"early", u"nomask"})
    EXPECT_EQ(InkCount(shot, kDialogBack, dialog->GetControl(name)->GetRect()), 0) << Narrow(name);

  auto* year = ControlAs<CDuiImageString>(*dialog, u"year");
  EXPECT_EQ(year->SetAttribute(u"mask", u"", TRUE), E_FAIL);
  EXPECT_EQ(year->GetMask(), CString(u"0123456789"));
}

}  // namespace
