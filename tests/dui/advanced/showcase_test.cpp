// One dialog with its drop shadow, a split layout whose panes hold the
// check, radio, hide and link buttons, composed as a person would see the
// screen and written as a PNG into the build folder for the eye; each part
// must show something of its own.
#include "dui/advanced/dui_layout.h"
#include "platform/testing/screen.h"
#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

TEST(Showcase, ShadowSplitLayoutAndButtonsOnTheComposedScreen) {
  AdvancedEnvironment env;
  const auto& folder = env.Folder();
  WriteStrip(folder, "check.png", 12, 12,
             {RGB(200, 200, 200), RGB(240, 240, 240), RGB(60, 160, 230), RGB(110, 110, 110), RGB(90, 190, 250),
              RGB(80, 110, 140)});
  // This colour and the thumb's below are looked up again by exact value in the capture, so a
  // change here needs the same change there.
  WriteStrip(folder, "split.png", 6, 6, {RGB(70, 80, 100)});
  WriteStrip(folder, "thumb.png", 6, 24, {RGB(200, 200, 90)});
  auto dialog = MakeRootDialog(
      "shadow-size=\"12\"",
      "<layout name=\"split\" pos=\"10,10,-10,-10\" layout-type=\"vertical\" img-split=\"split.png\""
      " img-thumb=\"thumb.png\">"
      "<layout-div name=\"left\" div-pos=\"%45\">"
      "<rect pos=\"0,0,-0,-0\" color=\"2C3440\"/>"
      "<chkbtn name=\"check\" pos=\"10,10,150,30\" image=\"check.png\" title=\"Check box\" crtext=\"FFFFFF\""
      " check=\"true\"/>"
      "<radiobtn name=\"radio1\" group=\"g\" pos=\"10,40,150,60\" image=\"check.png\" title=\"Radio one\""
      " crtext=\"FFFFFF\" check=\"true\"/>"
      "<radiobtn name=\"radio2\" group=\"g\" pos=\"10,70,150,90\" image=\"check.png\" title=\"Radio two\""
      " crtext=\"FFFFFF\"/>"
      "</layout-div>"
      "<layout-div name=\"right\">"
      "<rect pos=\"0,0,-0,-0\" color=\"34302C\"/>"
      "<hidebtn name=\"hide\" pos=\"10,10,180,30\" text=\"Tip text\" title=\"Hide\" crtip=\"FFFFFF\"/>"
      "<linkbtn name=\"link\" pos=\"10,40,180,60\" title=\"Web site\" href=\"https://example.com/\"/>"
      "</layout-div></layout>",
      400, 200);
  ASSERT_NE(dialog, nullptr);
  const HWND shadow = dialog->GetShadow().GetWindowShadow().GetShadowWindow();
  ASSERT_NE(shadow, nullptr);
  RECT shadowRect{};
  ::GetWindowRect(shadow, &shadowRect);
  // Ten pixels of margin on each side keep point (2, 2) of the composed picture outside the shadow
  // window, where it serves as the plain desktop to compare with.
  const RECT area{shadowRect.left - 10, shadowRect.top - 10, shadowRect.right + 10, shadowRect.bottom + 10};
  t::PixelImage screen;
  ASSERT_TRUE(t::ComposeScreenArea(area, screen));
  // Written before the pixel checks, so the picture is there to look at when one of them fails.
  ASSERT_TRUE(t::WritePng(screen, PngPath("dialog_showcase.png")));

  // The shadow darkens the desktop just outside the dialog's edge.
  RECT dialogRect{};
  ::GetWindowRect(dialog->m_hWnd, &dialogRect);
  // Screen coordinates become picture coordinates by subtracting the area's corner. A RECT's
  // bottom is the first row outside the window, so + 2 is the third row below it.
  const int below = dialogRect.bottom + 2 - area.top;
  const int middle = (dialogRect.left + dialogRect.right) / 2 - area.left;
  EXPECT_NE(screen.ColorAt(middle, below), screen.ColorAt(2, 2));

  // A second picture, of the dialog alone, whose coordinates match the controls' rectangles; the
  // composed one starts at the area's corner.
  const t::PixelImage shot = Capture(dialog->m_hWnd);
  auto* layout = ControlAs<CDuiLayout>(*dialog, u"split");
  ASSERT_NE(layout, nullptr);
  EXPECT_GT(shot.CountColor(RGB(70, 80, 100), layout->GetDivision(0).barRect), 0);
  EXPECT_GT(shot.CountColor(RGB(200, 200, 90), layout->GetDivision(0).thumbRect), 0);
  for (const char16_t* name : {u"check", u"radio1", u"radio2", u"hide", u"link"}) {
    CControlBase* control = dialog->GetControl(name);
    ASSERT_NE(control, nullptr) << Narrow(name);
    // The control's last pixel stands for the pane behind it, since the two panes differ in
    // colour. The check needs that corner to be unpainted: a control that filled its whole
    // rectangle with one colour would count as no ink.
    const COLORREF under = shot.ColorAt(control->GetRect().right - 1, control->GetRect().bottom - 1);
    EXPECT_GT(InkCount(shot, under, control->GetRect()), 0) << Narrow(name);
  }
  // Closed by hand so that the messages left by the closing are handled while the environment
  // still exists.
  dialog.reset();
  t::PumpUntilIdle();
}

}  // namespace
