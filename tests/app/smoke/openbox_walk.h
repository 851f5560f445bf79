// What the walks under openbox share: the client signed in on a desktop
// whose window manager decides the input focus and the active window
// itself, the places of the main window's title-bar buttons and of its
// menus' items, and the untitled windows (menus, popups) read off the
// display.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace smoke {

inline constexpr const char* kQuestion = "訊息通知";

// The title bar's buttons, by their centres from the window's right edge
// (the same in every mode), 18 pixels down.
inline constexpr int kTitleY = 18;
inline constexpr int kCloseFromRight = 19;
inline constexpr int kMenuFromRight = 115;
inline constexpr int kSkinFromRight = 147;
inline constexpr int kModeFromRight = 179;
// The title text at the left of the title bar takes no click.
inline constexpr int kTitleTextX = 60;
// The ✕ of the dialogs the main window opens (the split pages' windows and
// the message box), from their right edge.
inline constexpr int kDialogCloseFromRight = 21;
// Menus: items of 28 pixels under a 2-pixel top; a separator is 9 high.
inline constexpr int kMenuTop = 2, kMenuItem = 28, kMenuSeparator = 9;

// The windows shown without a title: the popup menus and popups.
inline std::vector<XWindowInfo> Untitled(XSession& x) {
  std::vector<XWindowInfo> found;
  for (const XWindowInfo& w : x.Windows())
    if (w.title.empty() && w.width > 0 && w.height > 0) found.push_back(w);
  return found;
}

class OpenboxWalk : public ClientWalk {
 protected:
  // The walk's desktop under openbox, the client signed in and its main
  // window at its normal size (`main_`).
  bool Start(const std::string& prefix) {
    if (!StartWalk(prefix, {.openbox = true})) return false;
    SignInToMain(prefix);
    if (HasFatalFailure()) return false;
    if (!MainShown(main_, prefix + "_no_main")) {
      ADD_FAILURE() << "no main window after the sign-in\n" << Run().ClientLog();
      return false;
    }
    NormalSizeMain(main_, prefix + "_not_normal_size");
    return !HasFatalFailure();
  }

  // The one untitled window shown (a menu, a popup) other than `besides`.
  bool OneUntitled(XWindowInfo& found, const std::string& shot, unsigned long besides = 0) {
    return Found(
        [&]() -> std::optional<XWindowInfo> {
          std::optional<XWindowInfo> one;
          for (const XWindowInfo& w : Untitled(X())) {
            if (w.id == besides) continue;
            if (one) return std::nullopt;
            one = w;
          }
          return one;
        },
        found, shot);
  }

  // Answers the question shown with "取消" (the message box's right button)
  // and awaits it gone; a fatal failure with the screen in `<step>_...`.
  void CancelQuestion(const std::string& step) {
    XWindowInfo box;
    ASSERT_TRUE(Shown(kQuestion, box, step + "_no_question")) << Run().ClientLog();
    X().Click(box.x + box.width - 65, box.y + box.height - 31);
    ASSERT_TRUE(SeenOrShot(X(), [&] { return !X().FindWindow(kQuestion).has_value(); }, std::chrono::seconds(10),
                           step + "_question_stays"))
        << Run().ClientLog();
  }

  // Clicks where nothing answers (the title text of `on`) and awaits the
  // popups gone: a menu or popup closes when its window loses the
  // activation.
  void ClosePopups(const XWindowInfo& on, const std::string& step) {
    X().Click(on.x + kTitleTextX, on.y + kTitleY);
    ASSERT_TRUE(
        SeenOrShot(X(), [&] { return Untitled(X()).empty(); }, std::chrono::seconds(10), step + "_popup_stays"))
        << Run().ClientLog();
  }

  XWindowInfo main_;
};

}  // namespace smoke
