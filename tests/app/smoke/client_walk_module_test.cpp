// What the quote module keeps and opens, walked by a user under a small
// window manager with real input through XTest: "訊息中心" on the title bar
// opens the message centre in front of the main window, its ✕ closes it,
// and it opens in front again; a divider dragged on page 02 is where it was
// left after page 01 was shown and page 02 again, after the client was left
// and started again, and after a page switch (which saves it) and a kill -9
// of the client; a stored size of page 02 that is no number ("nan%")
// gives its divider the skin's place at the next start. A PNG of every step
// goes to the build folder's "client_walk". Skips when Xvfb or XTest is
// missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/smoke/child_process.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

using smoke::ClientWalk;
using smoke::Settle;
using smoke::XWindowInfo;
using std::chrono::seconds;

constexpr const char* kCentreTitle = "訊息中心";
// The message centre's ground ("crbk").
constexpr unsigned long kCentreGround = 0x1E2329;
// The thickness of the split pages' dividers ("split-width").
constexpr int kDividerWidth = 4;

class ModuleWalk : public ClientWalk {
 protected:
  // Where the title bar's "訊息中心" and the toolbar's page buttons are,
  // from the main window's corner.
  static constexpr int kMessageButtonX = 180 + 172, kTitleBarY = 18;
  static int PageButtonX(int page) { return 20 + 30 * (page - 1); }
  static constexpr int kToolbarY = 50;

  // The message centre is on the screen in front of the main window: above
  // it in the stacking order, and its ground covering most of it there.
  bool CentreInFront() {
    const std::vector<XWindowInfo> windows = X().Windows();
    int mainAt = -1, centreAt = -1;
    for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
      if (windows[i].title == smoke::kMainTitle && windows[i].width >= smoke::kMainMinWidth) mainAt = i;
      if (windows[i].title == kCentreTitle) centreAt = i;
    }
    if (mainAt < 0 || centreAt < mainAt) return false;
    const XWindowInfo& c = windows[centreAt];
    return X().CountColor(c.x, c.y, c.width, c.height, kCentreGround) > c.width * c.height / 2;
  }

  // The divider of page 02: the first run of the window's ground (as beside
  // the page, at the window's left edge: its first pixel that is not black)
  // across the middle of the page; -1 when there is none (page 01 has one
  // view).
  int Divider(const XWindowInfo& shown) {
    const int rowY = shown.y + shown.height / 2;
    unsigned long ground = 0;
    for (int px = shown.x; px < shown.x + 8 && ground == 0; ++px) ground = X().PixelAt(px, rowY);
    for (int px = shown.x + shown.width / 8; px < shown.x + shown.width * 7 / 8; ++px) {
      bool run = true;
      for (int k = 0; k < kDividerWidth && run; ++k) run = X().PixelAt(px + k, rowY) == ground;
      if (run) return px;
    }
    return -1;
  }

  // Page `page` chosen on the toolbar; true once `shown(divider)` holds.
  bool ShowPage(const XWindowInfo& main, int page, const std::function<bool(int)>& shown, const std::string& shot) {
    X().Click(main.x + PageButtonX(page), main.y + kToolbarY);
    return SeenOrShot(X(), [&] { return shown(Divider(main)); }, seconds(10), shot);
  }

  // The stored layout of page 02 ("<member>_layout_split_02.json" in the
  // program's USER/SCR); empty when there is none.
  std::filesystem::path StoredPage02() {
    const std::filesystem::path folder = Run().Program() / "USER" / "SCR";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with("_layout_split_02.json")) return entry.path();
    }
    return {};
  }

  // A divider at `pixel` in a window `before` is at the same share of the
  // width in `after`.
  static int SameShare(int pixel, const XWindowInfo& before, const XWindowInfo& after) {
    return after.x + static_cast<int>(std::lround(static_cast<double>(pixel - before.x) * after.width / before.width));
  }
};

TEST_F(ModuleWalk, MessageCentreOpensInFrontAndADividerStaysWhereItWasLeft) {
  if (!StartWalk("tq_smoke_module", {.windowManager = true})) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();
  ASSERT_NO_FATAL_FAILURE(SignInToMain("module"));
  XWindowInfo shown;
  ASSERT_TRUE(MainShown(shown, "module_0_no_main")) << run.ClientLog();
  // Its normal size, so that the message centre lies over part of it.
  ASSERT_NO_FATAL_FAILURE(NormalSizeMain(shown, "module_0_not_normal_size"));

  // 1. "訊息中心" opens the message centre in front of the main window; its
  // ✕ closes it; asked for again (twice), it opens in front each time.
  for (int time = 1; time <= 3; ++time) {
    const std::string step = "module_1_" + std::to_string(time);
    x.Click(shown.x + kMessageButtonX, shown.y + kTitleBarY);
    ASSERT_TRUE(SeenOrShot(x, [&] { return CentreInFront(); }, seconds(10), step + "_centre_not_in_front"))
        << run.ClientLog();
    XWindowInfo centre;
    ASSERT_TRUE(Shown(kCentreTitle, centre, step + "_centre_gone")) << run.ClientLog();
    Shot(x, step + "_centre_open");
    // It lies over the main window, so that in front means something.
    ASSERT_LT(centre.x, shown.x + shown.width);
    ASSERT_LT(centre.y, shown.y + shown.height);
    ASSERT_GT(centre.x + centre.width, shown.x);
    ASSERT_GT(centre.y + centre.height, shown.y);
    x.Click(centre.x + centre.width - 21, centre.y + 20);
    ASSERT_TRUE(SeenOrShot(x, [&] { return !x.FindWindow(kCentreTitle).has_value(); }, seconds(10),
                           step + "_centre_stays"))
        << run.ClientLog();
    Settle(500);
    Shot(x, step + "_centre_closed");
    EXPECT_TRUE(MainWindow().has_value());
  }

  // 2. Page 02's divider dragged 150 pixels right; page 01 (no divider) and
  // page 02 again: the divider where it was left.
  int middle = -1;
  ASSERT_TRUE(ShowPage(shown, 2, [&](int divider) { return (middle = divider) > 0; }, "module_2_no_page_02"))
      << run.ClientLog();
  Settle(500);
  middle = Divider(shown);
  const int rowY = shown.y + shown.height / 2;
  constexpr int kDrag = 150;
  // The run begins two pixels before the bar; the press goes on the bar.
  x.Drag(middle + 3, rowY, kDrag, 0);
  const int dragged = middle + kDrag;
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return std::abs(Divider(shown) - dragged) <= 2; }, seconds(10), "module_2_divider_stays"))
      << "divider at " << Divider(shown) << ", wanted " << dragged << "\n"
      << run.ClientLog();
  Settle(500);
  Shot(x, "module_2_divider_dragged");
  ASSERT_TRUE(ShowPage(shown, 1, [](int divider) { return divider < 0; }, "module_2_no_page_01"))
      << run.ClientLog();
  Settle(500);
  Shot(x, "module_2_page_01");
  ASSERT_TRUE(ShowPage(
      shown, 2, [&](int divider) { return std::abs(divider - dragged) <= 2; }, "module_2_divider_not_kept"))
      << "divider at " << Divider(shown) << ", wanted " << dragged << "\n"
      << run.ClientLog();
  Settle(500);
  Shot(x, "module_2_divider_kept_over_page_switch");

  // 3. Left and started again: page 02 shows, its divider at the same share
  // of the window's width.
  ASSERT_NO_FATAL_FAILURE(EndNormally(Client(), "module_3"));
  std::unique_ptr<smoke::ChildProcess> again = run.StartClient(DisplayName());
  ASSERT_TRUE(again->started());
  ASSERT_NO_FATAL_FAILURE(SignInToMain("module_3"));
  XWindowInfo restarted;
  ASSERT_TRUE(MainShown(restarted, "module_3_no_main")) << run.ClientLog();
  ASSERT_NO_FATAL_FAILURE(NormalSizeMain(restarted, "module_3_not_normal_size"));
  const int kept = SameShare(dragged, shown, restarted);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return std::abs(Divider(restarted) - kept) <= 3; }, seconds(10), "module_3_divider_not_kept"))
      << "divider at " << Divider(restarted) << ", wanted " << kept << "\n"
      << run.ClientLog();
  Settle(500);
  Shot(x, "module_3_divider_kept_over_restart");

  // 4. Dragged 300 pixels left, page 01 shown (the page is saved as it
  // goes), then a kill -9; at the next start page 02 has the new divider.
  x.Drag(Divider(restarted) + 3, restarted.y + restarted.height / 2, -300, 0);
  const int moved = kept - 300;
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return std::abs(Divider(restarted) - moved) <= 3; }, seconds(10), "module_4_divider_stays"))
      << "divider at " << Divider(restarted) << ", wanted " << moved << "\n"
      << run.ClientLog();
  Settle(500);
  Shot(x, "module_4_divider_dragged");
  ASSERT_TRUE(ShowPage(restarted, 1, [](int divider) { return divider < 0; }, "module_4_no_page_01"))
      << run.ClientLog();
  Settle(500);
  Shot(x, "module_4_page_01_before_kill");
  again->Kill();
  ASSERT_FALSE(again->Running());
  ASSERT_TRUE(SeenOrShot(x, [&] { return !MainWindow().has_value(); }, seconds(10), "module_4_window_stays"));

  std::unique_ptr<smoke::ChildProcess> third = run.StartClient(DisplayName());
  ASSERT_TRUE(third->started());
  ASSERT_NO_FATAL_FAILURE(SignInToMain("module_4"));
  XWindowInfo afterKill;
  ASSERT_TRUE(MainShown(afterKill, "module_4_no_main")) << run.ClientLog();
  ASSERT_NO_FATAL_FAILURE(NormalSizeMain(afterKill, "module_4_not_normal_size"));
  const int survived = SameShare(moved, restarted, afterKill);
  ASSERT_TRUE(ShowPage(
      afterKill, 2, [&](int divider) { return std::abs(divider - survived) <= 3; }, "module_4_divider_not_kept"))
      << "divider at " << Divider(afterKill) << ", wanted " << survived << "\n"
      << run.ClientLog();
  Settle(500);
  Shot(x, "module_4_divider_kept_over_kill");

  // 5. Left, and page 02's stored share of its first pane made "nan%": at
  // the next start its divider is where the skin puts it, as at the first
  // start.
  ASSERT_NO_FATAL_FAILURE(EndNormally(*third, "module_5"));
  const std::filesystem::path stored = StoredPage02();
  ASSERT_FALSE(stored.empty()) << "no stored layout of page 02 in " << (run.Program() / "USER" / "SCR");
  const std::string layout = smoke::ReadFile(stored);
  const std::regex firstShare(R"("pos":"[^"]*%")");
  const std::string broken =
      std::regex_replace(layout, firstShare, R"("pos":"nan%")", std::regex_constants::format_first_only);
  ASSERT_NE(broken, layout) << "no stored share in " << stored << ": " << layout;
  std::ofstream(stored, std::ios::trunc) << broken;
  std::unique_ptr<smoke::ChildProcess> fourth = run.StartClient(DisplayName());
  ASSERT_TRUE(fourth->started());
  ASSERT_NO_FATAL_FAILURE(SignInToMain("module_5"));
  XWindowInfo afterNan;
  ASSERT_TRUE(MainShown(afterNan, "module_5_no_main")) << run.ClientLog();
  ASSERT_NO_FATAL_FAILURE(NormalSizeMain(afterNan, "module_5_not_normal_size"));
  const int skins = SameShare(middle, shown, afterNan);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return std::abs(Divider(afterNan) - skins) <= 3; }, seconds(10), "module_5_divider_not_the_skins"))
      << "divider at " << Divider(afterNan) << ", wanted the skin's " << skins << " (" << broken << ")\n"
      << run.ClientLog();
  Shot(x, "module_5_divider_of_the_skin_after_nan");

  ASSERT_NO_FATAL_FAILURE(EndNormally(*fourth, "module_6"));
  EXPECT_EQ(run.StopPeer(seconds(20)), 0);
}

}  // namespace
