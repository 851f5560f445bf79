// The main window's looks that follow the user: the skin chooser's picture,
// colour and own file change the window's pixels (the title, tool and
// status bars tint the background rather than hide it), the chooser marks
// the stored choice when it opens again; the lite window's full-height
// button keeps its width, the single-line window shows a page's views in
// one row, and a shrunk window keeps no strip of its old pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/main/main_controls.h"
#include "app/main/toolbar_split.h"
#include "app/main/tq_main_dlg.h"
#include "dui/advanced/dui_layout.h"
#include "dui/advanced/select_box.h"
#include "dui/advanced/skin_popups.h"
#include "dui/core/control_message.h"
#include "platform/base/ini.h"
#include "platform/base/utf.h"
#include "platform/shell/commdlg.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/main_window_scene.h"
#include "tests/dui/core/fixtures/dialog_support.h"

namespace {

namespace t = platform::testing;
using apptest::MainWindowScene;
using dlgtest::CenterOf;
using dlgtest::ClickAt;

// Free spots of the three bars in a 1280 x 800 main window: right of the
// system bar's buttons, the toolbar's empty end, the status bar's middle.
constexpr POINT kTitleSpot{700, 20};
constexpr POINT kToolbarSpot{1000, 50};
constexpr POINT kStatusSpot{700, 786};
// The margin left of the views, once the window has laid them out: the
// content panel's first column, which the page's area frames leave free.
constexpr POINT kMarginSpot{0, 400};

COLORREF PixelAt(HWND hwnd, POINT at) {
  ::UpdateWindow(hwnd);
  t::PumpUntilIdle();
  t::PixelImage image;
  EXPECT_TRUE(t::ReadWindowPixels(hwnd, true, image));
  return image.ColorAt(at.x, at.y);
}

class MainWindowLooks : public ::testing::Test {
 protected:
  CTQMainDlg* Open(int mode = CTQMainDlg::kModeNormal) {
    CTQMainDlg* main = scene_.Build(mode);
    if (!main) return nullptr;
    scene_.Show(main);
    return main;
  }
  static void Resize(CTQMainDlg* main, int width, int height) {
    ::SetWindowPos(main->m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    t::PumpUntilIdle();
    main->SetLayoutMargins(false);
    t::PumpUntilIdle();
  }
  // The skin button, as a user presses it; the chooser it opened.
  static CDlgSkin* OpenChooser(CTQMainDlg* main) {
    // The pointer comes from elsewhere, as a hand's does, and not so soon
    // after the last press that the two would make a double click.
    t::MouseMove(main->m_hWnd, POINT{5, 300});
    t::AdvanceTimeAndPump(1000);
    ClickAt(main->m_hWnd, CenterOf(FindDialogControl(main, u"button.skin")));
    return dynamic_cast<CDlgSkin*>(main->GetPopup());
  }
  static void ClickCell(CDlgSkin* skin, const char16_t* box, int cell) {
    auto* grid = dynamic_cast<CSelectBox*>(skin->GetControlByName(box));
    ASSERT_NE(grid, nullptr);
    CSize size;
    CPoint offset;
    ASSERT_TRUE(grid->GetGeometry(size, offset));
    const int columns = grid->GetRect().Width() / size.cx;
    const CRect rc = grid->GetRect();
    ClickAt(skin->m_hWnd, CPoint(rc.left + offset.x + size.cx * (cell % columns) + size.cx / 2,
                                 rc.top + offset.y + size.cy * (cell / columns) + size.cy / 2));
  }
  CString Setting(const char16_t* key) {
    const CString path = CString(scene_.Folder().WindowsPath().c_str()) + u"SYS\\SET\\TQ.ini";
    WCHAR text[300] = {};
    ::GetPrivateProfileStringW(u"Skin", key, u"", text, 300, path);
    return text;
  }

  MainWindowScene scene_{MainWindowScene::Options{"", ""}};
};

TEST_F(MainWindowLooks, APictureAndAColourFromTheChooserRepaintTheBars) {
  CTQMainDlg* main = Open();
  ASSERT_NE(main, nullptr);
  Resize(main, 1280, 800);
  const HWND hwnd = main->m_hWnd;
  // No choice stored: the first skin picture.
  EXPECT_TRUE(main->HasBackground());
  const COLORREF before[] = {PixelAt(hwnd, kTitleSpot), PixelAt(hwnd, kToolbarSpot), PixelAt(hwnd, kStatusSpot)};

  CDlgSkin* skin = OpenChooser(main);
  ASSERT_NE(skin, nullptr);
  ClickCell(skin, u"skin.box.image", 2);
  EXPECT_TRUE(main->HasBackground());
  EXPECT_EQ(Setting(u"BkType"), CString(u"2"));
  const POINT spots[] = {kTitleSpot, kToolbarSpot, kStatusSpot};
  COLORREF picture[3];
  for (int i = 0; i < 3; ++i) {
    picture[i] = PixelAt(hwnd, spots[i]);
    EXPECT_NE(picture[i], before[i]) << "spot " << i;
  }
  t::WriteWindowPng(hwnd, std::string(APP_PNG_DIR) + "/main_window_skin_picture.png");

  ClickAt(skin->m_hWnd, CenterOf(skin->GetControlByName(u"skin.button.color")));
  ClickCell(skin, u"skin.box.color", 3);  // 12324A
  EXPECT_FALSE(main->HasBackground());
  EXPECT_EQ(main->GetBackgroundColor(), RGB(0x12, 0x32, 0x4A));
  EXPECT_EQ(Setting(u"BkType"), CString(u"1"));
  for (int i = 0; i < 3; ++i) {
    const COLORREF now = PixelAt(hwnd, spots[i]);
    EXPECT_NE(now, picture[i]) << "spot " << i;
    // The bars tint the colour darker; they do not cover it.
    EXPECT_GT(GetBValue(now), GetRValue(now)) << "spot " << i;
    EXPECT_LE(GetBValue(now), 0x4A) << "spot " << i;
  }
  // Between the bars and the views the colour itself shows.
  EXPECT_EQ(PixelAt(hwnd, kMarginSpot), RGB(0x12, 0x32, 0x4A));
  t::WriteWindowPng(hwnd, std::string(APP_PNG_DIR) + "/main_window_skin_colour.png");
  ::DestroyWindow(skin->m_hWnd);
  t::PumpUntilIdle();
}

TEST_F(MainWindowLooks, TheChooserOpensWithTheStoredChoiceMarked) {
  CTQMainDlg* main = Open();
  ASSERT_NE(main, nullptr);
  struct Step {
    const char16_t* box;  // the cell clicked, then looked for on reopening
    int cell;
    int tab;
  };
  for (const Step& step : {Step{u"skin.box.color", 5, 0}, Step{u"skin.box.image", 3, 1}}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(step.box));
    CDlgSkin* skin = OpenChooser(main);
    ASSERT_NE(skin, nullptr);
    if (step.tab == 0 && skin->GetCurrentTab() == 1)
      ClickAt(skin->m_hWnd, CenterOf(skin->GetControlByName(u"skin.button.color")));
    if (step.tab == 1 && skin->GetCurrentTab() == 0)
      ClickAt(skin->m_hWnd, CenterOf(skin->GetControlByName(u"skin.button.image")));
    ClickCell(skin, step.box, step.cell);
    ::DestroyWindow(skin->m_hWnd);
    t::PumpUntilIdle();

    skin = OpenChooser(main);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetCurrentTab(), step.tab);
    auto* grid = dynamic_cast<CSelectBox*>(skin->GetControlByName(step.box));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->GetVisible());
    const CPoint selected = grid->GetSelected();
    CSize cell;
    CPoint offset;
    ASSERT_TRUE(grid->GetGeometry(cell, offset));
    const int columns = grid->GetRect().Width() / cell.cx;
    EXPECT_EQ(selected.x + selected.y * columns, step.cell);
    ::DestroyWindow(skin->m_hWnd);
    t::PumpUntilIdle();
  }
}

// "自訂圖片" asks the open-file dialog, owned by the main window; a picture
// from outside the program folder is copied into the user's folder and
// kept as the choice, a cancel changes nothing.
TEST_F(MainWindowLooks, CustomiseAsksForAPictureFileAndUsesTheAnswer) {
  CTQMainDlg* main = Open();
  ASSERT_NE(main, nullptr);
  Resize(main, 1280, 800);
  const std::filesystem::path outside =
      std::filesystem::temp_directory_path() / ("skin_pick_" + std::to_string(::getpid()) + ".PNG");
  t::PixelImage red;
  red.width = 300;
  red.height = 120;
  red.pixels.assign(300 * 120, 0xFFC00000u);
  ASSERT_TRUE(t::WritePng(red, outside.string()));

  struct Case {
    const char* label;
    std::optional<std::u16string> answer;
    bool used;
  };
  const Case cases[] = {{"cancelled", std::nullopt, false},
                        {"not a picture", platform::Utf8ToUtf16(outside.string() + ".txt"), false},
                        {"a picture", platform::Utf8ToUtf16(outside.string()), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<platform::OpenFileRecord> asked;
    platform::SetOpenFileHandler([&](const platform::OpenFileRecord& record) {
      asked.push_back(record);
      return c.answer;
    });
    CDlgSkin* skin = OpenChooser(main);
    ASSERT_NE(skin, nullptr);
    // The chooser closes as the open-file dialog takes the activation: only
    // its window handle is read after.
    const HWND chooser = skin->m_hWnd;
    ClickAt(chooser, CenterOf(skin->GetControlByName(u"skin.button.customize")));
    t::PumpUntilIdle();
    platform::SetOpenFileHandler(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, main->m_hWnd);
    EXPECT_EQ(asked[0].title, u"Open");
    ASSERT_EQ(asked[0].filters.size(), 1u);
    EXPECT_EQ(asked[0].filters[0].second, u"*.bmp;*.png;*.jpg");
    EXPECT_EQ(Setting(u"BkType") == u"2" && Setting(u"BkPicFile") == u"USER\\SKIN\\custom_background.png", c.used);
    if (c.used) {
      EXPECT_TRUE(std::filesystem::exists(scene_.Folder().LinuxPath() + "/USER/SKIN/custom_background.png"));
      EXPECT_EQ(PixelAt(main->m_hWnd, kMarginSpot), RGB(0xC0, 0, 0));
    }
    if (::IsWindow(chooser)) ::DestroyWindow(chooser);
    t::PumpUntilIdle();
  }
  std::filesystem::remove(outside);
}

// "<" of the lite window switches between the work area's height and the
// minimum height; the width stays the window's own.
TEST_F(MainWindowLooks, TheLiteFullHeightButtonKeepsTheWindowsWidth) {
  CTQMainDlg* main = Open(CTQMainDlg::kModeLite);
  ASSERT_NE(main, nullptr);
  const HWND hwnd = main->m_hWnd;
  const int width = dlgtest::WindowRectOf(hwnd).right - dlgtest::WindowRectOf(hwnd).left;
  ASSERT_EQ(width, 380);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
  const int workHeight = monitor.rcWork.bottom - monitor.rcWork.top;
  for (const int height : {workHeight, 480, workHeight}) {
    ClickAt(hwnd, CenterOf(FindDialogControl(main, u"button.max.lite")));
    const RECT rc = dlgtest::WindowRectOf(hwnd);
    EXPECT_EQ(rc.right - rc.left, 380);
    EXPECT_EQ(rc.bottom - rc.top, height);
    // The title keeps to one line of its bar.
    EXPECT_TRUE(FindDialogControl(main, u"title")->GetVisible());
  }
}

// A page of six views: three rows of two in the normal window, one row of
// six, each as high as the panel, in the single-line window.
TEST(MainWindowModes, TheSingleLineWindowShowsAPagesViewsInOneRow) {
  for (const int mode : {CTQMainDlg::kModeNormal, CTQMainDlg::kModeSingleLine}) {
    SCOPED_TRACE(mode);
    MainWindowScene scene{MainWindowScene::Options{"", ""}};
    CTQMainDlg* main = scene.Build(mode);
    ASSERT_NE(main, nullptr);
    scene.Show(main);
    CControlBase* panel = FindDialogControl(main, u"layout_full");
    ASSERT_NE(panel, nullptr);
    PassSplitCommand(panel, 0, u"toolbar.split.05", CTRL_MSG_BUTTON_UP, 0, 0);
    t::PumpUntilIdle();
    std::vector<CRect> areas;
    for (int n = 1; n <= 6; ++n) {
      CString name;
      name.Format(u"split.area.%d", n);
      CControlBase* area = FindDialogControl(main, name);
      ASSERT_NE(area, nullptr) << n;
      areas.push_back(area->GetRect());
    }
    if (mode == CTQMainDlg::kModeNormal) {
      EXPECT_GT(areas[2].top, areas[0].top);
      EXPECT_GT(areas[4].top, areas[2].top);
      continue;
    }
    const CRect whole = panel->GetRect();
    auto* layout = dynamic_cast<CDuiLayout*>(FindDialogControl(main, u"split.layout"));
    ASSERT_NE(layout, nullptr);
    for (size_t i = 0; i < areas.size(); ++i) {
      EXPECT_EQ(areas[i].top, whole.top) << i;
      EXPECT_EQ(areas[i].bottom, whole.bottom) << i;
      if (i > 0) {
        // Side by side, a divider between each two.
        EXPECT_GT(areas[i].left, areas[i - 1].right) << i;
        EXPECT_LE(areas[i].left - areas[i - 1].right, layout->GetSplitWidth() + 1) << i;
      }
    }
    EXPECT_EQ(areas.front().left, whole.left);
    EXPECT_EQ(areas.back().right, whole.right);
  }
}

// After shrinking, the frame at the right and bottom edges is drawn anew,
// not left holding the pixels that were there.
TEST_F(MainWindowLooks, AShrunkWindowRedrawsItsRightAndBottomEdges) {
  CTQMainDlg* main = Open();
  ASSERT_NE(main, nullptr);
  Resize(main, 1280, 800);
  ::UpdateWindow(main->m_hWnd);
  Resize(main, 1100, 700);
  ::UpdateWindow(main->m_hWnd);
  t::PumpUntilIdle();
  t::PixelImage image;
  ASSERT_TRUE(t::ReadWindowPixels(main->m_hWnd, false, image));
  ASSERT_EQ(image.width, 1100);
  ASSERT_EQ(image.height, 700);
  int stale = 0;
  for (int y = 0; y < image.height; ++y) stale += (image.ColorAt(image.width - 1, y) & 0xFFFFFF) != 0;
  for (int x = 0; x < image.width; ++x) stale += (image.ColorAt(x, image.height - 1) & 0xFFFFFF) != 0;
  EXPECT_EQ(stale, 0);
}

}  // namespace
