// The main window built from the project's skin: listed first in the
// runtime, its handler and the split toolbar's handler registered, the
// tray icon on its window, the modules told, the views shown, and the
// modules finished only when the window closes for good.
#include "app/main/tq_main_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/main/main_controls.h"
#include "app/main/main_state.h"
#include "dui/core/control_base_font.h"
#include "app/plugin_abi.h"
#include "app/main/toolbar_split.h"
#include "app/main/tq_main_handler.h"
#include "app/views/view_registry.h"
#include "dui/core/dui_system.h"
#include "platform/base/utf.h"
#include "platform/testing/pixels.h"
#include "tests/app/plugins/probe_journal.h"
#include "platform/testing/tray.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/main_window_scene.h"

namespace {

namespace t = platform::testing;
using apptest::CallNames;
using apptest::MainWindowScene;

int Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// Gives the main window an outer size and lets its layout follow.
void Resize(CTQMainDlg* main, int width, int height) {
  ::SetWindowPos(main->m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  t::PumpUntilIdle();
}

TEST(MainWindow, BuiltFromTheSkinShowsTheStandInViews) {
  t::ResetTray();
  MainWindowScene scene({"RIDuzaz", "KoPlex"});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(scene.Dui().GetDuiDialogAt(0), main);
  EXPECT_EQ(MainState().mainWindow.load(), main->m_hWnd);
  ASSERT_NE(main->GetMainHandler(), nullptr);
  EXPECT_EQ(main->GetMainHandler()->GetSettingsPath().Right(14), CString(u"SYS\\SET\\TQ.ini"));
  bool splitHandler = false;
  for (int i = 0; i < scene.Dui().GetDuiHandlerCount(); ++i)
    splitHandler |= dynamic_cast<CToolbarSplit*>(scene.Dui().GetDuiHandlerAt(i)) != nullptr;
  EXPECT_TRUE(splitHandler);

  scene.Show(main);
  EXPECT_TRUE(main->IsWindowVisible());
  // The split page's view and the order bar's view came from the module.
  ASSERT_GE(GetViewRegistry().Count(), 1);
  EXPECT_TRUE(::IsWindow(GetViewRegistry().HandleAt(0)));
  EXPECT_TRUE(t::WriteWindowPng(main->m_hWnd, std::string(APP_PNG_DIR) + "/main_window.png"));
}

TEST(MainWindow, TheTrayIconBelongsToTheMainWindowNotTheLoginDialog) {
  t::ResetTray();
  MainWindowScene scene;
  // The login dialog runs first and is listed first until the main window
  // is built during its loop.
  auto* login = new CTQDlg(kDuiDialogTemplateId, nullptr, TRUE);
  login->SetXmlFile(scene.Dui().GetXmlName(u"dlg_login_new"));
  scene.Dui().AddDuiDialog(login);
  ASSERT_TRUE(login->Create(kDuiDialogTemplateId, nullptr));
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(scene.Dui().GetDuiDialogAt(0), main);
  const auto icons = t::TrayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].hwnd, main->m_hWnd);
  // A handler timer started from now on runs on the main window.
  EXPECT_NE(AddDuiTimer(1000, u"WM_TIMER_SEC", 1), 0u);
  bool onMain = false;
  for (const DuiTimerEntry& entry : main->GetDuiTimers()) onMain |= entry.strTimerName == u"WM_TIMER_SEC";
  EXPECT_TRUE(onMain);
}

struct EndCase {
  const char* label;
  int nextMode;
  int finishes;
};

class MainWindowEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(MainWindowEndTest, OnlyClosingForGoodFinishesTheModules) {
  MainWindowScene scene({"probe_quote", "probe_trade"});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Count(CallNames("quote"), "TQDlg_Init"), 1);
  EXPECT_EQ(Count(CallNames("trade"), "KoPlex_SetDlgWnd"), 1);
  main->SetNextMode(GetParam().nextMode);
  scene.Dui().RemoveAllDuiObjects();
  EXPECT_EQ(MainState().mainWindow.load(), nullptr);
  EXPECT_EQ(Count(CallNames("quote"), "TQDlg_Finish"), GetParam().finishes);
  EXPECT_EQ(Count(CallNames("trade"), "KoPlex_Finish"), GetParam().finishes);
}

INSTANTIATE_TEST_SUITE_P(Modes, MainWindowEndTest,
                         ::testing::Values(EndCase{"close", CTQMainDlg::kNextModeClose, 1},
                                           EndCase{"normal", CTQMainDlg::kModeNormal, 0},
                                           EndCase{"lite", CTQMainDlg::kModeLite, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MainWindow, ARebuildTellsTheQuoteModuleTheNewWindowInsteadOfInit) {
  MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build(CTQMainDlg::kModeSingleLine, true);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Count(CallNames("quote"), "TQDlg_Init"), 0);
  EXPECT_EQ(Count(CallNames("quote"), "TQDlg_SetAppMainWnd"), 1);
}

}  // namespace

namespace {

TEST(MainWindowSystemBar, ButtonsPastTheEdgeMoveIntoTheMoreMenu) {
  MainWindowScene scene({"", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  Resize(main, 1280, 800);
  // Everything fits: no "更多".
  ASSERT_NE(main->GetMoreButton(), nullptr);
  EXPECT_FALSE(main->GetMoreButton()->GetVisible());
  EXPECT_TRUE(main->GetMoreMenuXml().IsEmpty());
  CControlBase* youtube = FindDialogControl(main, u"systembar_youtube");
  ASSERT_NE(youtube, nullptr);
  EXPECT_TRUE(youtube->GetVisible());
  EXPECT_FALSE(dynamic_cast<CControlBaseFont*>(youtube)->GetTitle().IsEmpty());

  // 700 pixels leave the bar 282: the member centre and the channel go.
  // (The skin's minimum width keeps every button; a narrower minimum shows
  // the overflow.)
  main->SetAttribute(u"min-width", u"600", FALSE);
  Resize(main, 700, 800);
  EXPECT_TRUE(main->GetMoreButton()->GetVisible());
  EXPECT_FALSE(FindDialogControl(main, u"systembar_member")->GetVisible());
  EXPECT_FALSE(youtube->GetVisible());
  EXPECT_TRUE(FindDialogControl(main, u"systembar_message")->GetVisible());
  const CString title = dynamic_cast<CControlBaseFont*>(youtube)->GetTitle();
  EXPECT_EQ(main->GetMoreMenuXml(),
            CString(u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                    u"<menu title=\"Menu\" width=\"150\" item-height=\"25\" framesize=\"30\" left=\"30\" "
                    u"frame-width=\"0\" img-popuparrow=\"skin:IDB_ICON_ARROW\" >\n"
                    u"<menuitem name=\"systembar_member\" title=\"會員中心\" taskmsg=\"1\" />\n"
                    u"<menuitem name=\"systembar_youtube\" title=\"") +
                title + u"\" taskmsg=\"1\" />\n</menu>\n");
  // Wide again: everything back, no "更多".
  Resize(main, 1280, 800);
  EXPECT_FALSE(main->GetMoreButton()->GetVisible());
  EXPECT_TRUE(youtube->GetVisible());
}


// The captions of the skin's text buttons sit in the middle of their
// buttons: the ink's centre (pixels that differ from the button's corner)
// against the button's centre, as the shown window draws them.
TEST(MainWindowSkin, TextButtonCaptionsSitInTheMiddleOfTheirButtons) {
  MainWindowScene scene({"", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  Resize(main, 1280, 800);
  ::UpdateWindow(main->m_hWnd);
  t::PumpUntilIdle();
  t::PixelImage image;
  ASSERT_TRUE(t::ReadWindowPixels(main->m_hWnd, true, image));
  struct Case {
    const char16_t* name;
    bool across;  // also centred from left to right
  };
  const Case cases[] = {
      {u"systembar_news", true},    {u"systembar_announcement", true}, {u"systembar_message", true},
      {u"systembar_member", true},  {u"toolbar.split.save", true},     {u"toolbar.split.reset", true},
      {u"statusbar_btn_active", false},
  };
  constexpr int kSlack = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.name));
    CControlBase* button = FindDialogControl(main, c.name);
    ASSERT_NE(button, nullptr);
    const CRect rect = button->GetRect();
    ASSERT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= image.width && rect.bottom <= image.height);
    const COLORREF back = image.ColorAt(rect.left, rect.top);
    CRect ink(rect.right, rect.bottom, rect.left, rect.top);
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x)
        if (image.ColorAt(x, y) != back) {
          ink.left = std::min<int>(ink.left, x);
          ink.top = std::min<int>(ink.top, y);
          ink.right = std::max<int>(ink.right, x + 1);
          ink.bottom = std::max<int>(ink.bottom, y + 1);
        }
    ASSERT_LT(ink.left, ink.right) << "no caption drawn";
    EXPECT_LE(std::abs((ink.top + ink.bottom) - (rect.top + rect.bottom)) / 2, kSlack);
    if (c.across) {
      EXPECT_LE(std::abs((ink.left + ink.right) - (rect.left + rect.right)) / 2, kSlack);
    }
  }
}

// The title bar's page button shows a page picture cell as drawn, not
// stretched into a larger square, in both modes that have it.
TEST(MainWindowSkin, ThePageButtonOfTheTitleBarHasItsPictureSize) {
  for (int mode : {CTQMainDlg::kModeNormal, CTQMainDlg::kModeSingleLine}) {
    SCOPED_TRACE(mode);
    MainWindowScene scene({"", ""});
    CTQMainDlg* main = scene.Build(mode);
    ASSERT_NE(main, nullptr);
    auto* button = dynamic_cast<CControlBaseFont*>(FindDialogControl(main, u"dlg.split.btn"));
    ASSERT_NE(button, nullptr);
    ASSERT_GT(button->GetImageCount(), 0);
    const CSize picture = button->GetImageSize();
    EXPECT_EQ(button->GetRect().Width(), picture.cx / button->GetImageCount());
    EXPECT_EQ(button->GetRect().Height(), picture.cy);
  }
}

// The status bar says nothing about the trade host until a state is
// reported: without a trading module none ever is, and a standing
// "connecting" would never end.
TEST(MainWindowSkin, TheStatusBarStaysSilentUntilTheTradeHostReports) {
  MainWindowScene scene({"RIDuzaz", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  CControlBase* status = FindDialogControl(main, u"status.text");
  ASSERT_NE(status, nullptr);
  auto ink = [&] {
    ::UpdateWindow(main->m_hWnd);
    t::PumpUntilIdle();
    t::PixelImage image;
    EXPECT_TRUE(t::ReadWindowPixels(main->m_hWnd, true, image));
    const CRect rect = status->GetRect();
    const COLORREF back = image.ColorAt(rect.left, rect.top);
    int count = 0;
    for (int y = std::max<int>(rect.top, 0); y < std::min<int>(rect.bottom, image.height); ++y)
      for (int x = std::max<int>(rect.left, 0); x < std::min<int>(rect.right, image.width); ++x)
        count += image.ColorAt(x, y) != back;
    return count;
  };
  EXPECT_EQ(ink(), 0);
  main->UpdateTradeHostStatus(u"203.66.91.150:443", TRUE, FALSE);
  EXPECT_GT(ink(), 0);
}
}  // namespace

namespace {

TEST(MainWindowPrices, TheEditsPriceMovesByTheTickOfItsProductFamily) {
  MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  MainState().securitiesTicks = {{u"010G", {{0, 10, 100}, {10, 50, 500}, {50, 1000, 5000}}}};
  static const char16_t kType[] = u"010G";
  probe::ForceAnswer("TQDlg_GetStockMarketType", reinterpret_cast<std::intptr_t>(kType));
  auto* edit = dynamic_cast<CControlBaseFont*>(FindDialogControl(main, u"statusbar_btn_active"));
  ASSERT_NE(edit, nullptr);
  struct Row {
    const char16_t* before;
    UINT msg;
    const char16_t* after;
  };
  for (const Row& row : {Row{u"10", 0x57E, u"10.05"}, Row{u"10", 0x57F, u"9.99"}, Row{u"52.3", 0x57E, u"52.5"},
                         Row{u"50", 0x57F, u"49.95"}}) {
    edit->SetTitle(row.before);
    ::SendMessageW(main->m_hWnd, row.msg, reinterpret_cast<WPARAM>(edit), reinterpret_cast<LPARAM>(u"2330"));
    EXPECT_EQ(edit->GetTitle(), CString(row.after)) << platform::Utf16ToUtf8(row.before);
  }
  probe::ClearForcedAnswers();
}

}  // namespace

namespace {

// Counts the key-downs offered to it before they are dispatched.
class OfferCountingWindow : public CWnd {
 public:
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd) ++offered;
    return FALSE;
  }
  int offered = 0;
};

// A window inside the main window that the quote module names as its own
// (a view) is offered a message once, whether or not the shell knows its
// object: by the loop's walk up the parents, or else by the main window.
TEST(MainWindowInput, AModulesWindowIsOfferedEachMessageOnce) {
  MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known ? "an object the shell knows" : "an object only the module knows");
    OfferCountingWindow view;
    ASSERT_TRUE(view.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, main->m_hWnd,
                              nullptr));
    const HWND hwnd = view.m_hWnd;
    // An object of the module's own map: still the window's, but the
    // shell's lookup finds nothing.
    if (!known) {
      view.Detach();
      view.m_hWnd = hwnd;
    }
    probe::ForceAnswer("TQDlg_FromHandlePermanent", reinterpret_cast<std::intptr_t>(&view));
    ::SetFocus(hwnd);
    t::KeyPress('A');
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_EQ(view.offered, 1);
    probe::ClearForcedAnswers();
    if (!known) view.m_hWnd = nullptr;
    ::DestroyWindow(hwnd);
  }
}

}  // namespace
