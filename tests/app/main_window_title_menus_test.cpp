// The main window's title-bar menus, clicked as a user does on the
// headless back end: the window-mode button opens the three modes and a
// chosen mode ends the window for its rebuild; the page button opens the
// split pages, and a chosen page shows in the content panel with its
// picture on the button (the single-line window has no page toolbar). The
// title bar moves the window, its edges size it, and a double click on it
// maximises and restores it.
#include <gtest/gtest.h>

#include "app/main/main_controls.h"
#include "app/main/tq_main_dlg.h"
#include "dui/advanced/dui_menu.h"
#include "dui/advanced/menu_item.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_base_font.h"
#include "platform/base/utf.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/input_injection.h"
#include "tests/app/main_window_clicks.h"
#include "platform/testing/test_names.h"

namespace {

namespace t = platform::testing;
using apptest::ClickCentre;

// Clicks the title-bar button `name` of the shown window; the menu that
// opened (null when none).
CDuiMenu* OpenTitleMenu(CTQMainDlg* main, const char16_t* name) {
  CControlBase* button = FindDialogControl(main, name);
  if (!button) return nullptr;
  ClickCentre(main->m_hWnd, button);
  for (HWND hwnd : t::TopLevelZOrder())
    if (auto* menu = dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(hwnd))) return menu;
  return nullptr;
}

// Light pixels (the skin's menu text colour on its dark ground) in the
// left column of a menu item: the current-choice tick's.
int LeftColumnInk(CDuiMenu* menu, const char16_t* name) {
  auto* item = dynamic_cast<CMenuItem*>(menu->GetControlByName(name));
  if (!item) return -1;
  const CRect rect = item->GetRect();
  int ink = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.left + 28; ++x) {
      const std::uint32_t pixel = t::SurfacePixel(menu->m_hWnd, x, y);
      if (((pixel >> 16) & 0xFF) > 0x80 && ((pixel >> 8) & 0xFF) > 0x80 && (pixel & 0xFF) > 0x80) ++ink;
    }
  return ink;
}

// The items of `names` that `menu` shows marked, by the ticks drawn.
std::vector<CString> MarkedItems(CDuiMenu* menu, std::initializer_list<const char16_t*> names) {
  std::vector<CString> marked;
  for (const char16_t* name : names) {
    const int ink = LeftColumnInk(menu, name);
    EXPECT_GE(ink, 0) << platform::Utf16ToUtf8(name);
    if (ink > 10) marked.emplace_back(name);
  }
  return marked;
}

constexpr std::initializer_list<const char16_t*> kModeItems = {
    u"menuitem_mode.normal.mode", u"menuitem_mode.single.line.mode", u"menuitem_mode.lite.mode"};
constexpr std::initializer_list<const char16_t*> kPageItems = {
    u"menuitem_split.1", u"menuitem_split.2", u"menuitem_split.3", u"menuitem_split.4",
    u"menuitem_split.5", u"menuitem_split.6", u"menuitem_split.7", u"menuitem_split.8",
    u"menuitem_split.9", u"menuitem_split.10", u"menuitem_split.custom"};

// The sub-menu that hovering the item `name` of `menu` opens.
CDuiMenu* HoverSubMenu(CDuiMenu* menu, const char16_t* name) {
  auto* item = dynamic_cast<CMenuItem*>(menu->GetControlByName(name));
  if (!item) return nullptr;
  const CRect rect = item->GetRect();
  t::MouseMove(menu->m_hWnd, CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
  t::PumpUntilIdle();
  return item->GetSubMenu();
}

// The main window of `mode` with the quote probe, built and shown as the
// start-up chain shows it (`main` is null when it could not be built).
struct ShownMainWindow : apptest::ShownMainWindow {
  explicit ShownMainWindow(int mode) : apptest::ShownMainWindow(mode, {"probe_quote", ""}) {}
};

// Clicks the item `name` of an open menu; false when the menu has none.
bool ChooseItem(CDuiMenu* menu, const char16_t* name) {
  CControlBase* item = menu->GetControlByName(name);
  if (!item) return false;
  ClickCentre(menu->m_hWnd, item);
  return true;
}

struct ModeCase {
  int mode;          // the window's mode
  const char16_t* item;
  int chosen;        // the next mode asked for
};

class TitleModeMenu : public ::testing::TestWithParam<ModeCase> {};

TEST_P(TitleModeMenu, AChosenModeEndsTheWindowForItsRebuild) {
  ShownMainWindow window(GetParam().mode);
  CTQMainDlg* main = window.main;
  ASSERT_NE(main, nullptr);
  CDuiMenu* menu = OpenTitleMenu(main, u"dlg.mode.btn");
  ASSERT_NE(menu, nullptr);
  // The window's own mode is marked.
  EXPECT_EQ(MarkedItems(menu, kModeItems), std::vector<CString>{kModeItems.begin()[GetParam().mode]});
  ASSERT_TRUE(ChooseItem(menu, GetParam().item));
  EXPECT_EQ(main->GetNextMode(), GetParam().chosen);
  EXPECT_EQ(main->RunModalLoop(), IDOK);
}

INSTANTIATE_TEST_SUITE_P(Modes, TitleModeMenu,
                         ::testing::Values(ModeCase{CTQMainDlg::kModeNormal, u"menuitem_mode.lite.mode", 2},
                                           ModeCase{CTQMainDlg::kModeSingleLine, u"menuitem_mode.normal.mode", 0},
                                           ModeCase{CTQMainDlg::kModeLite, u"menuitem_mode.single.line.mode", 1}),
                         [](const auto& info) { return platform::testing::TestNameOf(info.param.item); });

TEST(TitlePageMenu, TheSingleLineWindowShowsTheChosenPage) {
  ShownMainWindow window(CTQMainDlg::kModeSingleLine);
  CTQMainDlg* main = window.main;
  ASSERT_NE(main, nullptr);
  CDuiMenu* menu = OpenTitleMenu(main, u"dlg.split.btn");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MarkedItems(menu, kPageItems), std::vector<CString>{u"menuitem_split.1"});
  ASSERT_TRUE(ChooseItem(menu, u"menuitem_split.3"));
  // The page shown now is the one marked.
  menu = OpenTitleMenu(main, u"dlg.split.btn");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MarkedItems(menu, kPageItems), std::vector<CString>{u"menuitem_split.3"});
  ::DestroyWindow(menu->m_hWnd);
  t::PumpUntilIdle();
  auto* layout = dynamic_cast<CDuiPanel*>(FindDialogControl(main, u"layout_full"));
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->GetXmlFileName().Right(2), CString(u"03"));
  auto* button = dynamic_cast<CControlBaseFont*>(FindDialogControl(main, u"dlg.split.btn"));
  ASSERT_NE(button, nullptr);
  EXPECT_NE(button->GetImageName().Find(u"STYLE03"), -1) << platform::Utf16ToUtf8(button->GetImageName().GetString());
  // The window stays.
  EXPECT_EQ(main->GetNextMode(), CTQMainDlg::kNextModeClose);
}

// The main menu's window-mode and page lists mark the mode and the page the
// window shows, the page also after the toolbar chose another one.
TEST(MainMenu, MarksTheWindowsModeAndPage) {
  ShownMainWindow window(CTQMainDlg::kModeNormal);
  CTQMainDlg* main = window.main;
  ASSERT_NE(main, nullptr);
  CControlBase* page5 = FindDialogControl(main, u"toolbar.split.05");
  ASSERT_NE(page5, nullptr);
  ClickCentre(main->m_hWnd, page5);
  CDuiMenu* menu = OpenTitleMenu(main, u"button.menu");
  ASSERT_NE(menu, nullptr);
  CDuiMenu* modes = HoverSubMenu(menu, u"menuitem_mode");
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(MarkedItems(modes, kModeItems), std::vector<CString>{u"menuitem_mode.normal.mode"});
  CDuiMenu* pages = HoverSubMenu(menu, u"menuitem_split");
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(MarkedItems(pages, kPageItems), std::vector<CString>{u"menuitem_split.5"});
  ::DestroyWindow(menu->m_hWnd);
  t::PumpUntilIdle();
}

RECT WindowRect(HWND hwnd) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  return r;
}

// How far right a menu item's light pixels (its text, its arrow) reach,
// from the item's right edge: a text the menu is too narrow for is cut
// there.
int InkMarginRight(CDuiMenu* menu, const char16_t* name) {
  CControlBase* item = menu->GetControlByName(name);
  if (!item) return -1;
  const CRect rect = item->GetRect();
  for (int x = rect.right - 1; x >= rect.left; --x)
    for (int y = rect.top; y < rect.bottom; ++y) {
      const std::uint32_t pixel = t::SurfacePixel(menu->m_hWnd, x, y);
      if (((pixel >> 16) & 0xFF) > 0x80 && ((pixel >> 8) & 0xFF) > 0x80 && (pixel & 0xFF) > 0x80)
        return rect.right - 1 - x;
    }
  return rect.Width();
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The main menu opens under its button and is not moved to fit, so the
// skin must leave it room: on a window against the screen's right edge
// (maximised, or the lite window docked there) the menu and its page list
// stay on the screen.
TEST(MainMenu, OpensOnTheScreenFromAWindowAtItsRightEdge) {
  for (const int mode : {CTQMainDlg::kModeNormal, CTQMainDlg::kModeSingleLine, CTQMainDlg::kModeLite}) {
    SCOPED_TRACE(mode);
    ShownMainWindow window(mode);
    CTQMainDlg* main = window.main;
    ASSERT_NE(main, nullptr);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(main->m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    if (mode == CTQMainDlg::kModeLite) {
      const RECT rect = WindowRect(main->m_hWnd);
      ::SetWindowPos(main->m_hWnd, nullptr, work.right - (rect.right - rect.left), work.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    } else {
      main->ShowWindow(SW_MAXIMIZE);
    }
    t::PumpUntilIdle();
    ASSERT_EQ(WindowRect(main->m_hWnd).right, work.right);
    CDuiMenu* menu = OpenTitleMenu(main, u"button.menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Inside(WindowRect(menu->m_hWnd), work));
    CDuiMenu* pages = HoverSubMenu(menu, u"menuitem_split");
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(Inside(WindowRect(pages->m_hWnd), work));
    // Every title shows whole.
    for (const char16_t* item : {u"menuitem_mode", u"menuitem_split"})
      EXPECT_GE(InkMarginRight(menu, item), 4) << platform::Utf16ToUtf8(item);
    for (const char16_t* item : kPageItems) EXPECT_GE(InkMarginRight(pages, item), 4) << platform::Utf16ToUtf8(item);
    for (const char16_t* item : {u"menuitem_split.save", u"menuitem_split.reset"})
      EXPECT_GE(InkMarginRight(pages, item), 4) << platform::Utf16ToUtf8(item);
    ::DestroyWindow(menu->m_hWnd);
    t::PumpUntilIdle();
  }
}

// The bottom edge and the top-right corner size the main window from every
// pixel of their three-pixel band, not only from the outermost one; a press
// on the bottom edge's fourth row is the client's and keeps the size.
TEST(TitleBar, TheBottomEdgeAndTopRightCornerSizeFromTheirWholeBand) {
  ShownMainWindow window(CTQMainDlg::kModeNormal);
  CTQMainDlg* main = window.main;
  ASSERT_NE(main, nullptr);
  HWND hwnd = main->m_hWnd;
  if (::IsZoomed(hwnd)) main->ShowWindow(SW_RESTORE);
  constexpr int kBand = 3;
  const RECT placed{100, 80, 1200, 780};
  auto place = [&] {
    ::SetWindowPos(hwnd, nullptr, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                   SWP_NOZORDER);
    t::AdvanceTime(1000);  // the next press is no double click
    t::PumpUntilIdle();
  };
  for (int depth = 0; depth <= kBand; ++depth) {
    place();
    t::DragScreen(POINT{(placed.left + placed.right) / 2, placed.bottom - 1 - depth}, 0, 40);
    const RECT after = WindowRect(hwnd);
    EXPECT_EQ(after.bottom - after.top, placed.bottom - placed.top + (depth < kBand ? 40 : 0))
        << "bottom edge, " << depth << " px in";
    if (depth < kBand) {
      EXPECT_EQ(after.top, placed.top) << "bottom edge, " << depth << " px in";
    }
  }
  for (int depth = 0; depth < kBand; ++depth) {
    place();
    t::DragScreen(POINT{placed.right - 1 - depth, placed.top + depth}, 30, -20);
    const RECT after = WindowRect(hwnd);
    EXPECT_EQ(after.right, placed.right + 30) << "top-right corner, " << depth << " px in";
    EXPECT_EQ(after.top, placed.top - 20) << "top-right corner, " << depth << " px in";
    EXPECT_EQ(after.left, placed.left) << "top-right corner, " << depth << " px in";
    EXPECT_EQ(after.bottom, placed.bottom) << "top-right corner, " << depth << " px in";
  }
}

// The borderless main window is moved by its title bar, sized by its edges,
// and a double click on its title bar maximises and restores it.
TEST(TitleBar, MovesSizesAndMaximisesTheWindow) {
  ShownMainWindow window(CTQMainDlg::kModeNormal);
  CTQMainDlg* main = window.main;
  ASSERT_NE(main, nullptr);
  HWND hwnd = main->m_hWnd;
  if (::IsZoomed(hwnd)) main->ShowWindow(SW_RESTORE);
  ::SetWindowPos(hwnd, nullptr, 100, 80, 1100, 700, SWP_NOZORDER);
  t::PumpUntilIdle();
  ASSERT_FALSE(::IsZoomed(hwnd));

  const struct {
    const char* where;
    POINT client;  // on the title bar
  } spots[] = {{"the title", {100, 18}}, {"the logo", {20, 18}}, {"the bar beside the title", {175, 18}},
               {"the bar under the system bar", {640, 33}},
               {"the system bar past its last button", {700, 18}}};
  for (const auto& spot : spots) {
    const RECT before = WindowRect(hwnd);
    t::DragScreen(t::ClientToScreenPoint(hwnd, spot.client), 40, 30);
    const RECT after = WindowRect(hwnd);
    EXPECT_EQ(after.left - before.left, 40) << spot.where;
    EXPECT_EQ(after.top - before.top, 30) << spot.where;
    EXPECT_EQ(after.right - after.left, before.right - before.left) << spot.where;
  }
  // A system-bar button keeps its press.
  {
    const RECT before = WindowRect(hwnd);
    t::DragScreen(t::ClientToScreenPoint(hwnd, POINT{200, 18}), 40, 30);
    const RECT after = WindowRect(hwnd);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
  }

  // The right and bottom edges size it; the left edge stops at the least
  // width, where the right edge stays.
  RECT before = WindowRect(hwnd);
  t::DragScreen(POINT{before.right - 1, (before.top + before.bottom) / 2}, 50, 0);
  RECT after = WindowRect(hwnd);
  EXPECT_EQ(after.right - before.right, 50);
  EXPECT_EQ(after.left, before.left);
  before = after;
  t::DragScreen(POINT{before.right - 1, before.bottom - 1}, -20, 40);
  after = WindowRect(hwnd);
  EXPECT_EQ(after.right - before.right, -20);
  EXPECT_EQ(after.bottom - before.bottom, 40);
  before = after;
  t::DragScreen(POINT{before.left, (before.top + before.bottom) / 2}, 600, 0);
  after = WindowRect(hwnd);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.right - after.left, 1024);  // the skin's least width

  // A double click on the title bar maximises, another one restores.
  const POINT title = t::ClientToScreenPoint(hwnd, POINT{100, 18});
  t::MouseMoveScreen(title);
  t::PumpUntilIdle();
  t::ClickScreen(title);
  t::ClickScreen(title);
  t::PumpUntilIdle();
  EXPECT_TRUE(::IsZoomed(hwnd));
  // Maximised, the title bar does not move it.
  const RECT zoomed = WindowRect(hwnd);
  t::DragScreen(t::ClientToScreenPoint(hwnd, POINT{100, 18}), 40, 30);
  EXPECT_EQ(WindowRect(hwnd).left, zoomed.left);
  t::AdvanceTime(1000);
  const POINT zoomedTitle = t::ClientToScreenPoint(hwnd, POINT{100, 18});
  t::ClickScreen(zoomedTitle);
  t::ClickScreen(zoomedTitle);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsZoomed(hwnd));
  // So does a double click on the system bar past its last button.
  t::AdvanceTime(1000);
  const POINT free = t::ClientToScreenPoint(hwnd, POINT{700, 18});
  t::MouseMoveScreen(free);
  t::PumpUntilIdle();
  t::ClickScreen(free);
  t::ClickScreen(free);
  t::PumpUntilIdle();
  EXPECT_TRUE(::IsZoomed(hwnd));
}

}  // namespace
