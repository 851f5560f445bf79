// A menu and the sub-menu open below it, as the user ends them on the
// headless back end: the sub-menu closed in every way a desktop closes a
// window, the activation taken by the desktop or by another window, and
// Escape, with the dialog under the menus listening for an Escape of its
// own. Real windows, real messages; the loop that delivers the keys offers
// them to the dialog first, as the program's message loops do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dui/advanced/dui_menu.h"
#include "dui/advanced/menu_item.h"
#include "platform/user/input_injection.h"
#include "tests/dui/advanced/advanced_support.h"

using namespace advtest;

namespace {

// Where the parent window's answer to a menu's close message can act: the
// dialog's window procedure, subclassed.
std::function<void()> g_onCloseMessage;
WNDPROC g_dialogProc = nullptr;
// How often the dialog was activated.
int g_dialogActivations = 0;

LRESULT CALLBACK HearCloseMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) ++g_dialogActivations;
  if (msg == kDuiMenuCommandMessage && g_onCloseMessage) {
    // Once: the answer may close more menus, whose messages come here too.
    std::function<void()> act = std::move(g_onCloseMessage);
    g_onCloseMessage = nullptr;
    act();
  }
  return ::CallWindowProcW(g_dialogProc, hwnd, msg, wParam, lParam);
}

// A modal window that takes the activation and ends once its loop has
// run a while.
CDlgBase* g_modal = nullptr;
void CALLBACK EndTheModalWindow(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_modal || !g_modal->m_hWnd || !::IsWindowVisible(g_modal->m_hWnd)) return;
  ::KillTimer(nullptr, id);
  g_modal->EndDialog(IDCANCEL);
}
void RunAModalWindow() {
  CDlgBase modal(kTemplateId, nullptr, TRUE);
  modal.SetXmlContent(u"<dlg width='120' height='80'/>");
  g_modal = &modal;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &EndTheModalWindow);
  modal.DoModal();
  ::KillTimer(nullptr, timer);
  g_modal = nullptr;
}

class MenuCascade : public ::testing::Test {
 protected:
  MenuCascade() {
    env_.Folder().MakeFolder("xml");
    env_.Folder().Write("xml/cascade.xml",
                        "<menu width=\"120\" item-height=\"24\"><menuitem name=\"top\" title=\"Top\"/>"
                        "<menuitem name=\"more\" title=\"More\"><menuitem name=\"inner\" title=\"Inner\"/>"
                        "</menuitem></menu>");
    // "leave" is what Escape presses when it reaches the dialog; "blank"
    // is a place in the dialog that answers no click.
    dialog_ = MakeBodyDialog(
        "<button name=\"leave\" pos=\"300,250,390,290\" shortcut=\"ESC\"/>"
        "<button name=\"opener\" pos=\"20,20,120,50\" action=\"menu:xml\\cascade.xml\"/>");
    g_dialogProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(dialog_->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HearCloseMessage)));
  }
  ~MenuCascade() override {
    DestroyMenus();
    if (dialog_ && ::IsWindow(dialog_->m_hWnd))
      ::SetWindowLongPtrW(dialog_->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProc));
    dialog_.reset();
    t::PumpUntilIdle();
  }

  // The menu opened by the dialog's button (`menu_`), and with `withSub`
  // its sub-menu opened by the mouse resting on "more" (`sub_`), which
  // stays there.
  void Open(bool withSub) {
    ClickAt(dialog_->m_hWnd, CenterOf(dialog_->GetControl(u"opener")));
    for (HWND hwnd : t::TopLevelZOrder())
      if (dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(hwnd))) menu_ = hwnd;
    ASSERT_NE(menu_, nullptr);
    ASSERT_EQ(::GetActiveWindow(), menu_);
    if (!withSub) return;
    t::MouseMove(menu_, CenterOf(More()));
    t::PumpUntilIdle();
    sub_ = More()->GetSubMenuWindow();
    ASSERT_TRUE(::IsWindow(sub_));
    ASSERT_EQ(::GetActiveWindow(), sub_);
  }

  CDuiMenu* Menu() const { return dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(menu_)); }
  CMenuItem* More() const { return dynamic_cast<CMenuItem*>(Menu()->GetControlByName(u"more")); }

  // Escape as the user presses it: through the message loop's offer to
  // the dialog.
  static void PressEscape() {
    t::KeyPress(VK_ESCAPE);
    t::PumpUntilIdleAsMessageLoop();
  }

  // Ends a row: whatever menu a fault left goes, so that the next row
  // starts from the dialog alone.
  void DestroyMenus() {
    g_onCloseMessage = nullptr;
    for (HWND hwnd : t::TopLevelZOrder())
      if (dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(hwnd))) ::DestroyWindow(hwnd);
    t::PumpUntilIdle();
    menu_ = sub_ = nullptr;
  }

  // The menu windows still on the screen.
  static int MenusShown() {
    int shown = 0;
    for (HWND hwnd : t::TopLevelZOrder())
      if (dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(hwnd)) && ::IsWindowVisible(hwnd)) ++shown;
    return shown;
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND menu_ = nullptr;
  HWND sub_ = nullptr;
};

// Closed by itself in any of the ways a desktop ends a window, the
// sub-menu leaves its menu a lone menu: that one has the keys, so Escape
// closes it and goes no further; the dialog under it never hears one, and
// never has the activation on the way (a desktop's window manager would
// hear of that, and answer it after the menu took the activation back).
// The mouse stays on the item that opened the sub-menu all the while. (A
// modal window the dialog runs in answer to the close gives the activation
// back to the dialog as it ends; the menu takes it from there.)
TEST_F(MenuCascade, ASubMenuEndedAnyWayLeavesItsMenuTakingTheKeys) {
  const struct {
    const char* how;
    std::function<void(HWND sub)> close;
    bool modal;
  } rows[] = {
      {"the window manager's close request", [](HWND sub) { ::PostMessageW(sub, WM_CLOSE, 0, 0); }, false},
      {"Alt+F4",
       [](HWND) {
         t::KeyDown(VK_MENU);
         t::KeyPress(VK_F4);
         t::KeyUp(VK_MENU);
       },
       false},
      {"WM_CLOSE sent", [](HWND sub) { ::SendMessageW(sub, WM_CLOSE, 0, 0); }, false},
      {"DestroyWindow", [](HWND sub) { ::DestroyWindow(sub); }, false},
      {"a close request the dialog answers with a modal window",
       [](HWND sub) {
         g_onCloseMessage = &RunAModalWindow;
         ::PostMessageW(sub, WM_CLOSE, 0, 0);
       },
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    Messages().clear();
    ASSERT_NO_FATAL_FAILURE(Open(true));
    g_dialogActivations = 0;
    row.close(sub_);
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_FALSE(::IsWindow(sub_));
    if (!::IsWindowVisible(menu_)) {
      ADD_FAILURE() << "the menu went with its sub-menu";
      DestroyMenus();
      continue;
    }
    EXPECT_EQ(More()->GetSubMenuWindow(), nullptr);
    EXPECT_EQ(::GetActiveWindow(), menu_);
    if (!row.modal) {
      EXPECT_EQ(g_dialogActivations, 0);
    }
    PressEscape();
    EXPECT_FALSE(::IsWindow(menu_));
    EXPECT_TRUE(MessagesOf(u"leave").empty()) << "Escape reached the dialog under the menu";
    EXPECT_EQ(MenusShown(), 0);
    DestroyMenus();
  }
}

// The lone menu left by a sub-menu's end also closes as every lone menu
// does: when the desktop takes the activation from it.
TEST_F(MenuCascade, TheMenuLeftByASubMenusEndClosesWhenTheDesktopTakesTheActivation) {
  const struct {
    const char* how;
    std::function<void(HWND sub)> close;
  } rows[] = {
      {"Escape in the sub-menu", [](HWND) { t::KeyPress(VK_ESCAPE); }},
      {"the window manager's close request", [](HWND sub) { ::PostMessageW(sub, WM_CLOSE, 0, 0); }},
      {"DestroyWindow", [](HWND sub) { ::DestroyWindow(sub); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    ASSERT_NO_FATAL_FAILURE(Open(true));
    row.close(sub_);
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_FALSE(::IsWindow(sub_));
    if (!::IsWindowVisible(menu_)) {
      ADD_FAILURE() << "the menu went with its sub-menu";
      DestroyMenus();
      continue;
    }
    platform::InjectActivationLeft();
    t::PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(menu_));
    EXPECT_EQ(::GetForegroundWindow(), nullptr);
    DestroyMenus();
  }
}

// The activation going outside the menus (to the desktop, or to the
// dialog by a click on it) closes every menu, the sub-menu and the one it
// came from; none takes the activation back on its way.
TEST_F(MenuCascade, TheActivationLeavingTheMenusClosesThemAll) {
  const struct {
    const char* how;
    bool withSub;
    std::function<void(CDlgBase& dialog)> leave;
    bool dialogActive;  // where the activation ends
  } rows[] = {
      {"the desktop takes it from the sub-menu", true, [](CDlgBase&) { platform::InjectActivationLeft(); }, false},
      {"the desktop takes it from a lone menu", false, [](CDlgBase&) { platform::InjectActivationLeft(); },
       false},
      {"a click on the dialog with the sub-menu open", true,
       [](CDlgBase& dialog) { ClickAt(dialog.m_hWnd, CPoint(200, 200)); }, true},
      {"the dialog activated with the sub-menu open", true,
       [](CDlgBase& dialog) { ::SetForegroundWindow(dialog.m_hWnd); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    Messages().clear();
    ASSERT_NO_FATAL_FAILURE(Open(row.withSub));
    row.leave(*dialog_);
    t::PumpUntilIdle();
    EXPECT_EQ(MenusShown(), 0);
    EXPECT_FALSE(::IsWindow(menu_));
    EXPECT_EQ(::GetForegroundWindow(), row.dialogActive ? dialog_->m_hWnd : nullptr);
    EXPECT_TRUE(Messages().empty()) << "a control heard the click or the close";
    DestroyMenus();
  }
}

// The menu that opened the sub-menu taking the activation back (a window
// manager activates a window clicked, whatever the window says) closes the
// sub-menu alone and leaves itself armed, with the mouse on its item: the
// desktop taking the activation then closes it.
TEST_F(MenuCascade, TheMenuTakingTheActivationBackIsArmedAgain) {
  ASSERT_NO_FATAL_FAILURE(Open(true));
  ASSERT_EQ(More()->GetState(), CMenuItem::kHover);
  ::SetForegroundWindow(menu_);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(sub_));
  ASSERT_TRUE(::IsWindowVisible(menu_));
  EXPECT_TRUE(Menu()->GetAutoClose());
  platform::InjectActivationLeft();
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(menu_));
}

// The dialog's answer to the sub-menu's close message destroys or closes
// the menu the sub-menu came from, or destroys the sub-menu under its own
// close: nothing is touched after it is gone (the sanitizer build checks),
// no menu is left, and Escape never reaches the dialog.
TEST_F(MenuCascade, WhatTheAnswerToTheCloseMessageDoesToTheMenus) {
  const struct {
    const char* what;
    std::function<void(HWND menu, HWND sub)> act;
  } rows[] = {
      {"destroys the menu", [](HWND menu, HWND) { ::DestroyWindow(menu); }},
      {"closes the menu", [](HWND menu, HWND) { ::PostMessageW(menu, WM_CLOSE, 0, 0); }},
      {"destroys the sub-menu again", [](HWND, HWND sub) { ::DestroyWindow(sub); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Messages().clear();
    ASSERT_NO_FATAL_FAILURE(Open(true));
    const HWND menu = menu_, sub = sub_;
    g_onCloseMessage = [&row, menu, sub] { row.act(menu, sub); };
    ::PostMessageW(sub_, WM_CLOSE, 0, 0);
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_FALSE(::IsWindow(sub_));
    if (::IsWindow(menu_)) PressEscape();
    EXPECT_EQ(MenusShown(), 0);
    EXPECT_TRUE(MessagesOf(u"leave").empty()) << "Escape reached the dialog under the menu";
    DestroyMenus();
  }
}

}  // namespace
