// The main menu ≡ and its sub-menus "分割版面" and "視窗模式" under openbox,
// ended the ways a user ends them: Alt+F4 in the sub-menu (the window
// manager's key, which it turns into a close request), Escape twice, and a
// click on the main window's title. Each leaves no menu on the screen and
// no question whether to leave the program. A PNG of every step goes to the
// build folder's "client_walk"; skips when Xvfb or XTest is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>
#include <string>

#include "tests/app/smoke/openbox_walk.h"
#include "tests/app/smoke/x_session.h"

namespace {

using namespace smoke;
using std::chrono::seconds;

// The main menu's items with a sub-menu: "視窗模式", then "分割版面".
constexpr int kModeItem = 0, kSplitItem = 1;

class MenuWalk : public OpenboxWalk {
 protected:
  // Whether the window manager's active window is `window`.
  bool Active(const XWindowInfo& window) { return X().ActiveWindow() == window.id; }

  // The untitled window (a menu) other than `besides` that is drawn and the
  // window manager's active window, into `found`. A window on its way to
  // the screen shows for a moment as its manager's frame alone, untitled
  // too, which is never the active one. False, with the screen in `shot`
  // and what the display shows on stderr, when none comes.
  bool ActiveMenu(XWindowInfo& found, const std::string& shot, unsigned long besides = 0) {
    XSession& x = X();
    const bool seen = Found(
        [&]() -> std::optional<XWindowInfo> {
          for (const XWindowInfo& w : Untitled(x))
            if (w.id != besides && Active(w) && x.Coverage(w.x, w.y, w.width, w.height) > 0.05) return w;
          return std::nullopt;
        },
        found, shot);
    if (!seen) std::cerr << "the window manager's active window is 0x" << std::hex << x.ActiveWindow().value_or(0)
                         << std::dec << "\n";
    return seen;
  }

  // ≡ clicked: the main menu (`menu`) shown and active; then the pointer
  // to its item `item`: the item's sub-menu (`sub`) shown and active. A
  // fatal failure with the screen in `<step>_...` when one does not come.
  void OpenSubMenu(const std::string& step, int item, XWindowInfo& menu, XWindowInfo& sub) {
    XSession& x = X();
    x.Click(main_.x + main_.width - kMenuFromRight, main_.y + kTitleY);
    ASSERT_TRUE(ActiveMenu(menu, step + "_no_menu")) << Run().ClientLog();
    x.Move(menu.x + menu.width / 2, menu.y + kMenuTop + kMenuItem * item + kMenuItem / 2);
    ASSERT_TRUE(ActiveMenu(sub, step + "_no_sub_menu", menu.id)) << Run().ClientLog();
    Shot(x, step + "_open");
  }

  // The main menu `menu` alone on the screen and active.
  bool MenuLeftAlone(const XWindowInfo& menu) {
    const std::vector<XWindowInfo> shown = Untitled(X());
    return shown.size() == 1 && shown.front().id == menu.id && Active(menu);
  }

  // No menu on the screen, none asked whether to leave the program, and
  // the client still answers: ≡ opens its menu once more (so everything
  // sent before has been taken in) and Escape closes it.
  void ExpectNothingLeft(const std::string& step) {
    XSession& x = X();
    ASSERT_TRUE(SeenOrShot(x, [&] { return Untitled(x).empty(); }, seconds(10), step + "_menu_stays"))
        << Untitled(x).size() << " menus stay on the screen\n"
        << Run().ClientLog();
    XWindowInfo menu;
    x.Click(main_.x + main_.width - kMenuFromRight, main_.y + kTitleY);
    ASSERT_TRUE(ActiveMenu(menu, step + "_no_menu_after")) << Run().ClientLog();
    EXPECT_FALSE(x.FindWindow(kQuestion).has_value()) << "Escape reached the main window, which asks to leave";
    x.Key("Escape");
    ASSERT_TRUE(SeenOrShot(x, [&] { return Untitled(x).empty(); }, seconds(10), step + "_menu_after_stays"))
        << Run().ClientLog();
    Shot(x, step + "_done");
    EXPECT_FALSE(x.FindWindow(kQuestion).has_value()) << "Escape reached the main window, which asks to leave";
    ASSERT_TRUE(Client().Running()) << Run().ClientLog();
  }
};

TEST_F(MenuWalk, ASubMenuEndedAnyWayLeavesNoMenuAndNoQuestion) {
  if (!Start("tq_smoke_menu")) return;
  XSession& x = X();
  // Alt+F4 closes the sub-menu; the main menu is left alone with the keys.
  auto altF4 = [&](const std::string& step, const XWindowInfo& menu, const XWindowInfo& sub) {
    x.KeyWith("Alt_L", "F4");
    ASSERT_TRUE(SeenOrShot(x, [&] { return MenuLeftAlone(menu); }, seconds(10), step + "_menu_not_left"))
        << "after Alt+F4 in the sub-menu 0x" << std::hex << sub.id << " the display shows " << std::dec
        << Untitled(x).size() << " menus; the window manager's active window is 0x" << std::hex
        << x.ActiveWindow().value_or(0) << ", the menu 0x" << menu.id << "\n"
        << Run().ClientLog();
  };
  // Then Escape closes it, as a click on the main window's title does.
  auto altF4Escape = [&](const std::string& step, const XWindowInfo& menu, const XWindowInfo& sub) {
    ASSERT_NO_FATAL_FAILURE(altF4(step, menu, sub));
    x.Key("Escape");
  };
  auto altF4TitleClick = [&](const std::string& step, const XWindowInfo& menu, const XWindowInfo& sub) {
    ASSERT_NO_FATAL_FAILURE(altF4(step, menu, sub));
    x.Click(main_.x + kTitleTextX, main_.y + kTitleY);
  };
  const struct {
    const char* step;
    int item;
    std::function<void(const std::string& step, const XWindowInfo& menu, const XWindowInfo& sub)> end;
  } rows[] = {
      {"menu_alt_f4", kSplitItem, altF4Escape},
      {"menu_mode_alt_f4", kModeItem, altF4Escape},
      {"menu_alt_f4_title_click", kSplitItem, altF4TitleClick},
      // Escape steps back to the main menu, which the second closes.
      {"menu_escape_escape", kSplitItem,
       [&](const std::string& step, const XWindowInfo& menu, const XWindowInfo&) {
         x.Key("Escape");
         ASSERT_TRUE(SeenOrShot(x, [&] { return MenuLeftAlone(menu); }, seconds(10), step + "_menu_not_left"))
             << Run().ClientLog();
         x.Key("Escape");
       }},
      // A click on the main window's title closes both.
      {"menu_title_click", kSplitItem,
       [&](const std::string&, const XWindowInfo&, const XWindowInfo&) {
         x.Click(main_.x + kTitleTextX, main_.y + kTitleY);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.step);
    XWindowInfo menu, sub;
    ASSERT_NO_FATAL_FAILURE(OpenSubMenu(row.step, row.item, menu, sub));
    ASSERT_NO_FATAL_FAILURE(row.end(row.step, menu, sub));
    ASSERT_NO_FATAL_FAILURE(ExpectNothingLeft(row.step));
  }
  ASSERT_NO_FATAL_FAILURE(EndNormally(Client(), "menu_end"));
}

}  // namespace
