// The client under openbox, the window manager of a real desktop, which
// decides the input focus and the active window itself and closes its
// active window on Alt+F4 (the walks' small manager decides none of that):
// the split-page windows of the main menu closed by Escape and by their ✕;
// each window mode switched to and its title bar's ≡, skin button and ✕
// clicked right after the switch; windows opened from the main window
// closed by Alt+F4; and "自訂圖片" double-clicked. A PNG of every step goes
// to the build folder's "client_walk"; skips when Xvfb or XTest is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/openbox_walk.h"
#include "tests/app/smoke/x_session.h"

namespace {

using namespace smoke;
using std::chrono::seconds;

// Whether the display shows window `upper` above window `lower` (both
// shown).
bool ShownAbove(smoke::XSession& x, unsigned long upper, unsigned long lower) {
  int at = 0, upperAt = -1, lowerAt = -1;
  for (const XWindowInfo& w : x.Windows()) {
    if (w.id == upper) upperAt = at;
    if (w.id == lower) lowerAt = at;
    ++at;
  }
  return upperAt > lowerAt && lowerAt >= 0;
}

// "分割版面" in the main menu ≡, and in it 自訂模式, 儲存版面 and 還原預設視窗大小:
// each opens its window (the last a question), which Escape closes, and
// then, opened again, its ✕; the client goes on after each (the handlers
// after the one that ran the window run too), and ends normally.
TEST_F(OpenboxWalk, SplitPageWindowsFromTheMainMenuCloseByEscapeAndByTheirCloseButton) {
  if (!Start("tq_smoke_openbox_split")) return;
  smoke::XSession& x = X();
  const struct {
    const char* title;
    int item;  // in the sub-menu, from 0, after its ten pages and a separator
  } items[] = {{"自訂模式", 10}, {"儲存版面", 11}, {kQuestion, 12}};
  for (const auto& item : items) {
    for (const bool escape : {true, false}) {
      const std::string step = std::string("openbox_split_") + std::to_string(item.item) + (escape ? "_escape" : "_close");
      SCOPED_TRACE(step);
      ASSERT_TRUE(MainShown(main_, step + "_no_main")) << Run().ClientLog();
      x.Click(main_.x + main_.width - kMenuFromRight, main_.y + kTitleY);
      XWindowInfo menu;
      ASSERT_TRUE(OneUntitled(menu, step + "_no_menu")) << Run().ClientLog();
      Settle();
      x.Click(menu.x + menu.width / 2, menu.y + kMenuTop + kMenuItem + kMenuItem / 2);
      XWindowInfo sub;
      ASSERT_TRUE(OneUntitled(sub, step + "_no_sub_menu", menu.id)) << Run().ClientLog();
      Settle();
      x.Click(sub.x + sub.width / 2, sub.y + kMenuTop + kMenuItem * item.item + kMenuSeparator + kMenuItem / 2);
      XWindowInfo window;
      ASSERT_TRUE(Shown(item.title, window, step + "_not_opened")) << Run().ClientLog();
      ASSERT_TRUE(SeenOrShot(x, [&] { return Untitled(x).empty(); }, seconds(10), step + "_menus_stay"))
          << Run().ClientLog();
      Shot(x, step);
      if (escape) {
        x.Key("Escape");
      } else {
        x.Click(window.x + window.width - kDialogCloseFromRight, window.y + kTitleY);
      }
      ASSERT_TRUE(SeenOrShot(x, [&] { return !x.FindWindow(item.title).has_value(); }, seconds(10),
                             step + "_stays"))
          << Run().ClientLog();
      ASSERT_TRUE(Client().Running()) << Run().ClientLog();
    }
  }
  ASSERT_NO_FATAL_FAILURE(EndNormally(Client(), "openbox_split_end"));
}

// The main window after a switch of the window mode: a new window under
// the main title (the old one is destroyed with the old mode) of the mode's
// size.
enum class Mode { Normal, SingleLine, Lite };
std::optional<XWindowInfo> MainInMode(smoke::XSession& x, Mode mode, unsigned long before) {
  for (const XWindowInfo& w : x.Windows()) {
    if (w.title != smoke::kMainTitle || w.id == before) continue;
    // Normal: at least 1024 x 640; single line: a bar under 400 high; lite:
    // at most 380 wide.
    const bool fits = mode == Mode::Normal       ? w.width >= 1024 && w.height >= 640
                      : mode == Mode::SingleLine ? w.width >= 900 && w.height < 400
                                                 : w.width <= 380 && w.height >= 480;
    if (fits) return w;
  }
  return std::nullopt;
}

// Each window mode from the title bar's mode menu (一般模式, 單列模式,
// 精簡模式), twice, and right after each switch a click on ≡, on the skin
// button and on ✕ of the new window: each answered (the menu, the skin
// chooser, the close question), each dismissed.
TEST_F(OpenboxWalk, EveryWindowModeTakesTheMouseRightAfterItsSwitch) {
  if (!Start("tq_smoke_openbox_modes")) return;
  smoke::XSession& x = X();
  XWindowInfo& shown = main_;
  const struct {
    Mode mode;
    int item;  // in the mode menu, from 0
    const char* step;
  } switches[] = {{Mode::Lite, 2, "openbox_modes_1_lite"},        {Mode::SingleLine, 1, "openbox_modes_2_single_line"},
                  {Mode::Normal, 0, "openbox_modes_3_normal"},    {Mode::SingleLine, 1, "openbox_modes_4_single_line"},
                  {Mode::Lite, 2, "openbox_modes_5_lite"},        {Mode::Normal, 0, "openbox_modes_6_normal"}};
  for (const auto& to : switches) {
    SCOPED_TRACE(to.step);
    const std::string step = to.step;
    // The mode menu opens under its button.
    x.Click(shown.x + shown.width - kModeFromRight, shown.y + kTitleY);
    XWindowInfo menu;
    ASSERT_TRUE(OneUntitled(menu, step + "_no_mode_menu")) << Run().ClientLog();
    Settle();
    const unsigned long before = shown.id;
    x.Click(menu.x + menu.width / 2, menu.y + kMenuTop + kMenuItem * to.item + kMenuItem / 2);
    ASSERT_TRUE(Found([&] { return MainInMode(x, to.mode, before); }, shown, step + "_no_window", seconds(30)))
        << Run().ClientLog();
    Shot(x, step);

    // Right after the switch: ≡ opens the main menu.
    x.Click(shown.x + shown.width - kMenuFromRight, shown.y + kTitleY);
    ASSERT_TRUE(SeenOrShot(x, [&] { return Untitled(x).size() == 1; }, seconds(10), step + "_menu_not_opened"))
        << "≡ took no click right after the switch\n"
        << Run().ClientLog();
    Shot(x, step + "_menu");
    ASSERT_NO_FATAL_FAILURE(ClosePopups(shown, step + "_menu"));

    // The skin button opens the skin chooser.
    x.Click(shown.x + shown.width - kSkinFromRight, shown.y + kTitleY);
    ASSERT_TRUE(SeenOrShot(x, [&] { return Untitled(x).size() == 1; }, seconds(10), step + "_skin_not_opened"))
        << "the skin button took no click after the switch\n"
        << Run().ClientLog();
    Shot(x, step + "_skin");
    ASSERT_NO_FATAL_FAILURE(ClosePopups(shown, step + "_skin"));

    // ✕ asks whether to leave; "取消" stays.
    x.Click(shown.x + shown.width - kCloseFromRight, shown.y + kTitleY);
    ASSERT_TRUE(SeenOrShot(x, [&] { return x.FindWindow(kQuestion).has_value(); }, seconds(10),
                           step + "_close_not_asked"))
        << "✕ took no click after the switch\n"
        << Run().ClientLog();
    Shot(x, step + "_question");
    ASSERT_NO_FATAL_FAILURE(CancelQuestion(step));
    ASSERT_TRUE(Found([&] { return MainInMode(x, to.mode, 0); }, shown, step + "_window_gone"))
        << Run().ClientLog();
  }
  ASSERT_NO_FATAL_FAILURE(EndNormally(Client(), "openbox_modes_7_end"));
}

// Windows opened from the main window are the window manager's active
// window, as the program activates them, and Alt+F4 (the manager's key)
// closes them, not the program: "新聞" on the system bar (a window of its
// own) and "儲存版面" on the toolbar (a modal window the main window owns,
// which stays above it, and active, when the main window is clicked beside
// it), each three times.
TEST_F(OpenboxWalk, AltF4ClosesTheWindowOpenedNotTheProgram) {
  if (!Start("tq_smoke_openbox_alt_f4")) return;
  smoke::XSession& x = X();
  const struct {
    const char* title;
    int x, y;  // where its button is in the main window
    bool owned;
  } windows[] = {{"新聞", 180 + 28, kTitleY, false}, {"儲存版面", 392, 50, true}};
  for (const auto& opened : windows) {
    for (int round = 1; round <= 3; ++round) {
      const std::string step =
          std::string("openbox_alt_f4_") + (opened.owned ? "save_" : "news_") + std::to_string(round);
      SCOPED_TRACE(step);
      x.Click(main_.x + opened.x, main_.y + opened.y);
      XWindowInfo window;
      ASSERT_TRUE(Shown(opened.title, window, step + "_not_opened")) << Run().ClientLog();
      auto active = [&] { return x.ActiveWindow() == window.id; };
      ASSERT_TRUE(SeenOrShot(x, active, seconds(10), step + "_not_active"))
          << "the window manager's active window is " << std::hex << x.ActiveWindow().value_or(0) << ", the "
          << opened.title << " window " << window.id << ", the main window " << main_.id << "\n"
          << Run().ClientLog();
      Shot(x, step);
      if (opened.owned) {
        // A click on the main window beside it: the window manager focuses
        // and raises the main window, which waits for the window it owns;
        // that one stays above it and active.
        x.Click(main_.x + 300, main_.y + main_.height - 14);
        EXPECT_TRUE(SeenOrShot(x, [&] { return ShownAbove(x, window.id, main_.id) && active(); }, seconds(10),
                               step + "_under_main"))
            << "the " << opened.title << " window is " << (ShownAbove(x, window.id, main_.id) ? "" : "not ")
            << "above the main window; the window manager's active window is " << std::hex
            << x.ActiveWindow().value_or(0) << ", the " << opened.title << " window " << window.id;
      }
      x.KeyWith("Alt_L", "F4");
      ASSERT_TRUE(SeenOrShot(x, [&] { return !x.FindWindow(opened.title).has_value(); }, seconds(10),
                             step + "_stays"))
          << (x.FindWindow(kQuestion) ? "Alt+F4 asked whether to leave the program\n" : "") << Run().ClientLog();
      Shot(x, step + "_closed");
      EXPECT_FALSE(x.FindWindow(kQuestion).has_value()) << "Alt+F4 asked whether to leave the program";
      ASSERT_TRUE(MainShown(main_, step + "_main_gone")) << Run().ClientLog();
      ASSERT_TRUE(Client().Running());
    }
  }
  ASSERT_NO_FATAL_FAILURE(EndNormally(Client(), "openbox_alt_f4_end"));
}

// "自訂圖片" in the skin chooser double-clicked: the desktop's file chooser
// ("Open") opens once, the skin chooser closes (the file chooser took the
// activation from it), and Escape leaves no chooser behind; twice.
TEST_F(OpenboxWalk, ADoubleClickOnCustomPictureOpensOneFileChooser) {
  if (!Start("tq_smoke_openbox_picture")) return;
  smoke::XSession& x = X();
  // The skin chooser opens 95 pixels left of its button, at the window's
  // title bar's bottom; "自訂圖片" is its lower right button.
  const int chooserX = main_.x + main_.width - 258, chooserY = main_.y + 34;
  auto choosers = [&] {
    int open = 0;
    for (const XWindowInfo& w : x.Windows()) open += w.title == "Open";
    return open;
  };
  for (int round = 1; round <= 2; ++round) {
    const std::string step = "openbox_picture_" + std::to_string(round);
    SCOPED_TRACE(step);
    x.Click(main_.x + main_.width - kSkinFromRight, main_.y + kTitleY);
    XWindowInfo skin;
    ASSERT_TRUE(OneUntitled(skin, step + "_no_skin_chooser")) << Run().ClientLog();
    Settle(700);
    x.DoubleClick(chooserX + 200, chooserY + 156);
    XWindowInfo chooser;
    ASSERT_TRUE(Shown("Open", chooser, step + "_no_file_chooser", seconds(20))) << Run().ClientLog();
    // Drawn (a chooser nested in the first showed black), and the skin
    // chooser gone.
    ASSERT_TRUE(SeenOrShot(
        x,
        [&] {
          const std::optional<XWindowInfo> open = x.FindWindow("Open");
          return open && x.Coverage(open->x, open->y, open->width, open->height) > 0.05 && Untitled(x).empty();
        },
        seconds(20), step + "_skin_chooser_stays"))
        << (Untitled(x).empty() ? "the file chooser is not drawn\n" : "the skin chooser stays open\n")
        << Run().ClientLog();
    Shot(x, step + "_file_chooser");
    EXPECT_EQ(choosers(), 1);
    // The desktop's own dialog (GTK) takes the keyboard once it has set
    // itself up after its window showed; nothing of the program tells when.
    Settle(1000);
    if (const std::optional<XWindowInfo> open = x.FindWindow("Open")) x.Click(open->x + open->width / 2, open->y + 10);
    x.Key("Escape");
    ASSERT_TRUE(SeenOrShot(x, [&] { return choosers() == 0; }, seconds(10), step + "_file_chooser_stays"))
        << choosers() << " file choosers stay after Escape\n"
        << Run().ClientLog();
    ASSERT_TRUE(MainShown(main_, step + "_main_gone")) << Run().ClientLog();
    ASSERT_TRUE(Client().Running());
  }
  ASSERT_NO_FATAL_FAILURE(EndNormally(Client(), "openbox_picture_end"));
}

}  // namespace
