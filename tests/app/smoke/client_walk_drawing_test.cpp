// How the main window's buttons look after what a user does to them, walked
// under a small window manager with real input through XTest and read back
// from the screen: the status bar's ▲ after it opened and closed the order
// bar, and the toolbar's "+" once a custom page exists, each pixel for
// pixel its skin picture's normal look over the bar beneath it; the order
// bar's ▼ at rest when the bar opens again after it closed it; the
// minimise button at rest after the window comes back from the taskbar
// with the pointer elsewhere; no focus mark on the maximise button after
// its clicks; and the window's frame after un-maximising, black, with no
// column or row of the larger window left in it. A PNG of every step goes
// to the build folder's "client_walk". Skips when Xvfb or XTest is missing.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

using smoke::ClientWalk;
using smoke::Settle;
using smoke::XWindowInfo;
using std::chrono::seconds;

// The skins' buttons are strips of four 24-pixel looks; the first is the
// normal one.
constexpr int kCell = 24;
// What the skin draws and what reaches the screen may differ by the
// rounding of a blend.
constexpr int kTolerance = 3;
// The framework's dotted focus mark.
constexpr unsigned long kFocusMark = 0x808080;
// The order bar's ground.
constexpr unsigned long kOrderBarGround = 0x1E2329;

// A skin picture as the build drew it: RGBA, not premultiplied.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

std::optional<Picture> ReadPicture(const std::string& name) {
  const std::string path = std::string(SKIN_IMAGES_DIR) + "/" + name;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!pixbuf) return std::nullopt;
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  g_object_unref(pixbuf);
  if (!rgba) return std::nullopt;
  Picture picture;
  picture.width = gdk_pixbuf_get_width(rgba);
  picture.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  for (int y = 0; y < picture.height; ++y)
    picture.rgba.insert(picture.rgba.end(), pixels + y * stride, pixels + y * stride + picture.width * 4);
  g_object_unref(rgba);
  return picture;
}

int Channel(unsigned long rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// The pixels of a button on the screen that differ from its picture's
// normal look laid over the ground beneath it, which is read where the bar
// shows it plain: at `groundX`, in the same row (the bars' ground changes
// from row to row only).
int DifferingPixels(smoke::XSession& x, const Picture& picture, int left, int top, int groundX) {
  const std::vector<unsigned long> shown = x.Pixels(left, top, kCell, kCell);
  const std::vector<unsigned long> ground = x.Pixels(groundX, top, 1, kCell);
  if (shown.size() != kCell * kCell || ground.size() != kCell || picture.height < kCell) return kCell * kCell;
  int differing = 0;
  for (int j = 0; j < kCell; ++j) {
    for (int i = 0; i < kCell; ++i) {
      const unsigned char* p = &picture.rgba[(static_cast<size_t>(j) * picture.width + i) * 4];
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const int wanted = (p[c] * p[3] + Channel(ground[j], shift) * (255 - p[3]) + 127) / 255;
        same = same && std::abs(Channel(shown[static_cast<size_t>(j) * kCell + i], shift) - wanted) <= kTolerance;
      }
      differing += same ? 0 : 1;
    }
  }
  return differing;
}

// The pixels of the window's right column and bottom row that are not its
// black frame.
int FrameRemnants(smoke::XSession& x, const XWindowInfo& w) {
  int remnants = 0;
  for (unsigned long pixel : x.Pixels(w.x + w.width - 1, w.y, 1, w.height)) remnants += pixel != 0;
  for (unsigned long pixel : x.Pixels(w.x, w.y + w.height - 1, w.width, 1)) remnants += pixel != 0;
  return remnants;
}

TEST_F(ClientWalk, ButtonsLookAsTheirPicturesAfterUseAndTheFrameStaysClean) {
  if (!StartWalk("tq_smoke_drawing", {.windowManager = true})) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();
  auto window = [&](const std::string& title) { return x.FindWindow(title); };
  auto main = [&] { return MainWindow(); };
  const std::optional<Picture> arrow = ReadPicture("bt_openorder.png");
  const std::optional<Picture> custom = ReadPicture("split_custom.png");
  ASSERT_TRUE(arrow && custom) << "the skin pictures are not in " << SKIN_IMAGES_DIR;
  ASSERT_NO_FATAL_FAILURE(SignInToMain("drawing"));
  XWindowInfo shown;
  ASSERT_TRUE(MainShown(shown, "drawing_0_no_main")) << run.ClientLog();
  // From maximised (how it starts) to its normal size: the first
  // un-maximising.
  ASSERT_NO_FATAL_FAILURE(NormalSizeMain(shown, "drawing_0_not_normal_size"));
  // Client co-ordinates: the window's frame is one pixel wide.
  const int left = shown.x + 1, top = shown.y + 1, bottom = shown.y + shown.height - 1;
  auto away = [&] {
    x.Move(left + 600, top + 400);
    Settle(500);
  };
  auto pixels = [&](int px, int py, int side) { return x.Pixels(px, py, side, side); };
  // A picture the window is to show: awaited, as its repaint follows what
  // changed it; when it does not come, the screen goes to `shot`.
  auto looks = [&](const std::function<bool()>& condition, const std::string& shot) {
    return SeenOrShot(x, condition, seconds(10), shot);
  };
  away();
  EXPECT_TRUE(looks([&] { return FrameRemnants(x, shown) == 0; }, "drawing_0_frame_remnants"))
      << FrameRemnants(x, shown) << " remnants after the first un-maximising";
  Shot(x, "drawing_0_main");
  // The window buttons at rest: the minimise and maximise buttons.
  const int minLeft = shown.x + shown.width - 1 - 98, maxLeft = shown.x + shown.width - 1 - 66;
  const std::vector<unsigned long> minAtRest = pixels(minLeft, top + 3, 30);
  const std::vector<unsigned long> maxAtRest = pixels(maxLeft, top + 3, 30);

  // 1. The ▲ opens the order bar and closes it again. The bar lies between
  // 176 and 28 pixels above the client's bottom; its ▼ 30 to 4 pixels from
  // its right edge, 2 to 28 from its top.
  const int arrowLeft = left + 8, arrowTop = bottom - 27;
  const int barTop = bottom - 176, closeLeft = shown.x + shown.width - 1 - 30;
  auto pressArrow = [&] {
    x.Click(arrowLeft + 12, arrowTop + 12);
    Settle(700);
  };
  // The bar's own ground ("order_bar.back") along its top, left of the ▼.
  auto showsBar = [&] { return x.CountColor(left + 10, barTop + 5, 200, 20, kOrderBarGround) > 3000; };
  pressArrow();
  ASSERT_TRUE(SeenOrShot(x, showsBar, seconds(10), "drawing_1_no_order_bar")) << run.ClientLog();
  away();
  Shot(x, "drawing_1_order_bar_open");
  const std::vector<unsigned long> closeAtRest = x.Pixels(closeLeft, barTop + 2, 26, 26);
  pressArrow();
  ASSERT_TRUE(SeenOrShot(x, [&] { return !showsBar(); }, seconds(10), "drawing_1_order_bar_stays")) << run.ClientLog();
  away();
  EXPECT_TRUE(looks([&] { return DifferingPixels(x, *arrow, arrowLeft, arrowTop, left + 3) == 0; },
                    "drawing_1_arrow_not_at_rest"))
      << DifferingPixels(x, *arrow, arrowLeft, arrowTop, left + 3) << " pixels of the ▲ after two presses differ";
  Shot(x, "drawing_1_arrow_after_two_presses");

  // 2. The bar's ▼ closes it on its press; opened again, the bar shows the
  // ▼ at rest.
  pressArrow();
  ASSERT_TRUE(SeenOrShot(x, showsBar, seconds(10), "drawing_2_no_order_bar")) << run.ClientLog();
  x.Click(closeLeft + 13, barTop + 15);
  ASSERT_TRUE(SeenOrShot(x, [&] { return !showsBar(); }, seconds(10), "drawing_2_order_bar_stays")) << run.ClientLog();
  away();
  pressArrow();
  ASSERT_TRUE(SeenOrShot(x, showsBar, seconds(10), "drawing_2_no_order_bar_again")) << run.ClientLog();
  away();
  EXPECT_TRUE(looks([&] { return x.Pixels(closeLeft, barTop + 2, 26, 26) == closeAtRest; },
                    "drawing_2_close_button_not_at_rest"))
      << "the ▼ when the bar opens again";
  Shot(x, "drawing_2_close_button_again");
  pressArrow();
  ASSERT_TRUE(SeenOrShot(x, [&] { return !showsBar(); }, seconds(10), "drawing_2_order_bar_stays_again"))
      << run.ClientLog();

  // 3. "儲存版面" keeps the page as a custom page; the toolbar's "+" is
  // offered from then on (and titled by the shell).
  x.Click(left + 392, top + 50);
  XWindowInfo save;
  ASSERT_TRUE(Shown("儲存版面", save, "drawing_3_no_save")) << run.ClientLog();
  x.Click(save.x + 180, save.y + 94);
  Settle();
  x.Type("walk1");
  Settle();
  x.Click(save.x + save.width - 72, save.y + save.height - 31);
  ASSERT_TRUE(SeenOrShot(x, [&] { return !window("儲存版面").has_value(); }, seconds(10), "drawing_3_save_stays"))
      << run.ClientLog();
  away();
  // The "+" lies at 316 to 340 on the toolbar, whose ground shows plain
  // between it and the tenth page's button.
  EXPECT_TRUE(looks([&] { return DifferingPixels(x, *custom, left + 316, top + 38, left + 309) == 0; },
                    "drawing_3_no_custom_button"))
      << DifferingPixels(x, *custom, left + 316, top + 38, left + 309) << " pixels of the \"+\" differ once a page"
      << " was saved";
  Shot(x, "drawing_3_custom_button");

  // 4. Minimised by its button, given back by the taskbar while the pointer
  // is elsewhere: the minimise button at rest.
  x.Click(minLeft + 15, top + 18);
  ASSERT_TRUE(SeenOrShot(x, [&] { return !main().has_value(); }, seconds(10), "drawing_4_not_iconified"))
      << run.ClientLog();
  x.Move(5, 5);
  Settle(500);
  ASSERT_TRUE(Manager().Restore("雲杉股市"));
  XWindowInfo restored;
  ASSERT_TRUE(MainShown(restored, "drawing_4_not_restored")) << run.ClientLog();
  EXPECT_TRUE(looks([&] { return pixels(minLeft, top + 3, 30) == minAtRest; }, "drawing_4_minimise_not_at_rest"))
      << "the minimise button after the restore";
  Shot(x, "drawing_4_restored");

  // 5. Maximised and given its normal size again by the maximise button:
  // the frame holds nothing of the larger window, and no focus mark stays on
  // the button.
  XWindowInfo big;
  ASSERT_NO_FATAL_FAILURE(MaximiseMain(shown, big, "drawing_5_not_maximised"));
  Shot(x, "drawing_5_maximised");
  x.Click(big.x + big.width - 1 - 66 + 15, big.y + 1 + 18);
  XWindowInfo unmaximised;
  ASSERT_TRUE(Found([&] { return MainWindowAt(shown.x, shown.y, shown.width, shown.height); }, unmaximised,
                    "drawing_5_not_unmaximised"))
      << run.ClientLog();
  away();
  EXPECT_TRUE(looks([&] { return FrameRemnants(x, unmaximised) == 0; }, "drawing_5_frame_remnants"))
      << FrameRemnants(x, unmaximised) << " remnants after un-maximising";
  EXPECT_TRUE(looks([&] { return pixels(maxLeft, top + 3, 30) == maxAtRest; }, "drawing_5_maximise_not_at_rest"));
  const std::vector<unsigned long> maxAfter = pixels(maxLeft, top + 3, 30);
  EXPECT_EQ(std::count(maxAfter.begin(), maxAfter.end(), kFocusMark), 0) << "a focus mark on the maximise button";
  Shot(x, "drawing_5_unmaximised");

  // Leaving: the close button and "確定"; the program ends with 0.
  x.Click(shown.x + shown.width - 19, shown.y + 18);
  XWindowInfo question;
  ASSERT_TRUE(Shown("訊息通知", question, "drawing_6_no_question")) << run.ClientLog();
  x.Click(question.x + question.width - 165, question.y + question.height - 31);
  EXPECT_EQ(Client().WaitExit(seconds(30)), 0) << run.ClientLog();
  EXPECT_EQ(run.StopPeer(seconds(20)), 0);
}

}  // namespace
