// The skin chooser as a user meets it in the running client: the title
// bar's "外觀" button opens it over the main window, a picture and then a
// colour from it change the main window's title and status bars (they tint
// the chosen background), and the chooser marks the colour when it opens
// again; its "自訂圖片" opens the desktop's file chooser, which Escape and a
// close request each cancel without a word from GTK on the client's
// terminal. Screenshots of each step go to the build folder's "client_walk".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

using smoke::ClientWalk;
using smoke::Settle;
using smoke::WaitFor;
using std::chrono::seconds;

unsigned long Red(unsigned long rgb) { return (rgb >> 16) & 0xFF; }
unsigned long Green(unsigned long rgb) { return (rgb >> 8) & 0xFF; }
unsigned long Blue(unsigned long rgb) { return rgb & 0xFF; }

TEST_F(ClientWalk, ASkinPictureAndAColourRepaintTheMainWindow) {
  if (!StartWalk("tq_smoke_skin")) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();
  auto window = [&](const std::string& title) { return x.FindWindow(title); };
  ASSERT_NO_FATAL_FAILURE(SignInToMain("skin"));
  smoke::XWindowInfo shown;
  ASSERT_TRUE(MainShown(shown, "skin_0_no_main")) << run.ClientLog();
  // Free spots of the title bar (right of the system bar's buttons) and of
  // the status bar.
  const int spotX = shown.x + 700;
  const int titleY = shown.y + 20, statusY = shown.y + shown.height - 10;
  const unsigned long first[] = {x.PixelAt(spotX, titleY), x.PixelAt(spotX, statusY)};
  Shot(x, "skin_0_main");

  // 1. "外觀" opens the chooser under it: 95 pixels left of the button, at
  // its bottom edge (the window's client area starts one pixel in).
  const int chooserX = shown.x + shown.width - 258, chooserY = shown.y + 34;
  // Shown once the main window's pixels under it change.
  auto openChooser = [&](const std::string& shot) {
    const std::vector<unsigned long> under = x.Pixels(chooserX, chooserY, 200, 150);
    x.Click(shown.x + shown.width - 147, shown.y + 18);
    return SeenOrShot(x, [&] { return x.Pixels(chooserX, chooserY, 200, 150) != under; }, seconds(10), shot);
  };
  ASSERT_TRUE(openChooser("skin_1_no_chooser")) << run.ClientLog();
  Settle(700);
  Shot(x, "skin_1_chooser");

  // 2. The third picture (lower left of the picture box).
  x.Click(chooserX + 68, chooserY + 113);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return x.PixelAt(spotX, titleY) != first[0] && x.PixelAt(spotX, statusY) != first[1]; },
      seconds(10), "skin_2_no_picture"))
      << run.ClientLog();
  Shot(x, "skin_2_picture");
  const unsigned long picture[] = {x.PixelAt(spotX, titleY), x.PixelAt(spotX, statusY)};

  // 3. The colour tab, then its fourth colour (a dark blue, 12324A).
  x.Click(chooserX + 72, chooserY + 18);
  Settle();
  x.Click(chooserX + 208, chooserY + 64);
  // The picture's own tint may lean blue too: the colour is seen once the
  // bars leave the picture's look and blue leads both other channels.
  auto darkBlue = [&](int y, unsigned long before) {
    const unsigned long pixel = x.PixelAt(spotX, y);
    return pixel != before && Blue(pixel) > Red(pixel) && Blue(pixel) > Green(pixel) && Blue(pixel) <= 0x4Au;
  };
  EXPECT_TRUE(SeenOrShot(x, [&] { return darkBlue(titleY, picture[0]) && darkBlue(statusY, picture[1]); },
                         seconds(10), "skin_3_no_colour"))
      << std::hex << "title " << x.PixelAt(spotX, titleY) << ", status " << x.PixelAt(spotX, statusY) << "\n"
      << run.ClientLog();
  Shot(x, "skin_3_colour");

  // 4. "自訂圖片" opens the desktop's file chooser ("Open"); Escape there
  // cancels it, and so does its window's close button (a close request);
  // the colour stays, and GTK, which destroys the dialog itself either way,
  // has nothing to say on the client's terminal.
  const unsigned long colour = x.PixelAt(spotX, titleY);
  const struct {
    const char* step;
    bool escape;
  } leaves[] = {{"skin_4_escape", true}, {"skin_5_close_request", false}};
  for (const auto& leave : leaves) {
    SCOPED_TRACE(leave.step);
    // The skin chooser, which the file chooser took the activation from
    // and so closed, opens again.
    if (!leave.escape) {
      ASSERT_TRUE(openChooser(std::string(leave.step) + "_no_skin_chooser")) << run.ClientLog();
      Settle(700);
    }
    x.Click(chooserX + 200, chooserY + 156);
    smoke::XWindowInfo chooser;
    ASSERT_TRUE(Shown("Open", chooser, std::string(leave.step) + "_no_chooser", seconds(20))) << run.ClientLog();
    // The desktop's own dialog (GTK) takes the keyboard once it has set
    // itself up after its window showed; nothing of the program tells when.
    Settle(1000);
    ASSERT_TRUE(Shown("Open", chooser, std::string(leave.step) + "_chooser_gone")) << run.ClientLog();
    Shot(x, std::string(leave.step) + "_chooser");
    if (leave.escape) {
      x.Click(chooser.x + chooser.width / 2, chooser.y + 10);
      x.Key("Escape");
    } else {
      x.RequestClose(chooser.id);
    }
    EXPECT_TRUE(
        SeenOrShot(x, [&] { return !window("Open").has_value(); }, seconds(10), std::string(leave.step) + "_stays"));
    // The main window shows again where the file chooser lay, in its colour.
    EXPECT_TRUE(SeenOrShot(x, [&] { return x.PixelAt(spotX, titleY) == colour; }, seconds(10),
                           std::string(leave.step) + "_colour_changed"))
        << std::hex << x.PixelAt(spotX, titleY) << " in place of " << colour;
    const std::string said = run.ClientLog();
    for (const char* complaint : {"GLib-GObject-", "Gtk-CRITICAL", "GLib-CRITICAL"})
      EXPECT_EQ(said.find(complaint), std::string::npos) << said;
    Settle(700);
  }
}

}  // namespace
