// One dialog with every control of this library (and the core's star),
// written as a PNG into the build folder for a person to look at; each
// control must have drawn something of its own.
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/gif_builder.h"

namespace {

using namespace advtest;

// Puts the controls into one dialog, captures it once, saves the capture as a PNG and then checks
// each control in that same picture. The image files are generated first, because the dialog's XML
// refers to them by name. A control passes if its class matches its name and its own rectangle
// holds something other than the dialog's background. The rectangles must therefore not overlap,
// or a neighbour's drawing would count.
TEST(Gallery, EveryControlDrawsAndThePictureIsWritten) {
  AdvancedEnvironment env;
  const auto& folder = env.Folder();
  // The gradient peaks at 40 + 3 x 59 = 217 and 60 + 4 x 39 = 216, so no channel overflows a byte.
  WritePicture(folder, "photo.png", 60, 40, [](int x, int y) { return RGB(40 + 3 * x, 60 + 4 * y, 160); });
  // The border is three pixels wide on each side, matching framesize="3" in the XML.
  WritePicture(folder, "frame.png", 9, 9,
               [](int x, int y) { return x < 3 || y < 3 || x > 5 || y > 5 ? RGB(200, 160, 40) : RGB(60, 60, 90); });
  WriteStrip(folder, "back.png", 8, 6, {RGB(70, 70, 110)});
  WriteStrip(folder, "fore.png", 8, 6, {RGB(60, 170, 90)});
  WriteStrip(folder, "thumb.png", 10, 20, {RGB(230, 230, 230), RGB(250, 210, 120), RGB(250, 140, 80), RGB(0, 0, 0)});
  std::vector<COLORREF> digits;
  // Each digit gets its own colour: 2 becomes RGB(50, 210, 120), and 9 ends at RGB(225, 70, 120),
  // still in range.
  for (int d = 0; d < 10; ++d) digits.push_back(RGB(25 * d, 250 - 20 * d, 120));
  WriteStrip(folder, "digits.png", 8, 12, digits);
  // Each Control applies to the image after it. The first two frames stay in place, so the second
  // adds a green quarter to the red square.
  folder.Write("spin.gif", gifbuild::Gif(12, 12, {{0, 0, 0}, {230, 60, 60}, {60, 200, 60}, {70, 90, 230}})
                               .Control(10).Solid(0, 0, 12, 12, 1)
                               .Control(10).Solid(6, 6, 6, 6, 2)
                               .Control(10, 2).Solid(0, 0, 6, 6, 3)
                               .End());

  auto dialog = MakeBodyDialog(
      "<img name=\"img\" pos=\"10,10,110,70\" image=\"photo.png\" mode=\"ratioextrude\"/>"
      "<img name=\"img_frame\" pos=\"120,10,220,70\" image=\"frame.png\" mode=\"frame\" framesize=\"3\"/>"
      "<area name=\"area\" pos=\"230,10,290,70\" color=\"3080F0\" begin-transparent=\"0\" end-transparent=\"90\"/>"
      "<rect name=\"rect\" pos=\"300,10,360,70\" color=\"F0A030\" round=\"true\" round-radius=\"8\""
      " crframe=\"FFFFFF\"/>"
      "<circle name=\"circle\" pos=\"10,80,50,120\" color=\"FF60A0E0\" crframe=\"FFFFFFFF\"/>"
      "<line name=\"line\" pos=\"60,100,160,102\" direction=\"horizontal\" style=\"dash\" color=\"FFE0E0E0\""
      " line-width=\"2\"/>"
      "<star name=\"star\" pos=\"170,80,210,120\" color=\"F0D020\"/>"
      "<slider name=\"slider\" pos=\"10,130,210,150\" value=\"60\" img-back=\"back.png\" img-fore=\"fore.png\""
      " img-thumb=\"thumb.png\" thumb-top=\"7\" slider-height=\"6\"/>"
      "<selectbox name=\"selectbox\" pos=\"230,80,350,140\" col=\"4\" row=\"2\" crframe=\"FF808080\">"
      "<item color=\"E04040\"/><item color=\"40C040\"/><item color=\"4060E0\"/><item color=\"E0C040\"/>"
      "<item color=\"C040C0\"/><item color=\"40C0C0\"/></selectbox>"
      "<imgstr name=\"imgstr\" pos=\"10,160,110,180\" image=\"digits.png\" mask=\"0123456789\" title=\"2024\""
      " valign=\"middle\"/>"
      "<animateimg name=\"animateimg\" pos=\"120,160,140,180\" img-gif=\"spin.gif\" index=\"1\" align=\"center\""
      " valign=\"middle\"/>"
      "<progress name=\"progress\" pos=\"150,165,350,177\" value=\"40\" img-back=\"back.png\" img-fore=\"fore.png\""
      " show-text=\"1\" crtext=\"FFFFFFFF\" fontwidth=\"10\"/>",
      370, 200);
  const t::PixelImage shot = Capture(dialog->m_hWnd);
  ASSERT_TRUE(t::WritePng(shot, PngPath("advanced_controls.png")));
  // A control added to the XML is checked only if its name is listed here too.
  for (const char16_t* name : {u"img", u"img_frame", u"area", u"rect", u"circle", u"line", u"star", u"slider",
                               u"selectbox", u"imgstr", u"animateimg", u"progress"}) {
    CControlBase* control = dialog->GetControl(name);
    ASSERT_NE(control, nullptr) << Narrow(name);
    // The name is cut at its first underscore, so "img_frame" is compared as "img"; names must
    // start with the class.
    EXPECT_EQ(CString(control->GetClassName()), CString(name).SpanExcluding(u"_")) << Narrow(name);
    EXPECT_GT(InkCount(shot, kDialogBack, control->GetRect()), 0) << Narrow(name);
  }
}

}  // namespace
