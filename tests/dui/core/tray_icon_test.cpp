// The main dialog's tray icon on the headless tray: where its picture and
// tip come from, a tray that refuses it, clicks reaching the handlers or
// restoring the window, its removal with the runtime, and a "hide-window"
// close button that minimises while there is no icon.
#include <functional>
#include <vector>

#include "dui/core/dui_handler.h"
#include "dui/core/dui_tray.h"
#include "platform/testing/tray.h"
#include "platform/user/user.h"
#include "tests/dui/core/fixtures/app_skin_support.h"
#include "tests/dui/core/fixtures/dialog_support.h"

namespace {

namespace t = platform::testing;

// Each test starts and ends with a reset tray, and the waits DuiTrayIcon makes between its tries
// land in `sleeps` instead of costing real time.
class TrayIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetTray();
    DuiTrayIcon::SetSleepForTests([this](DWORD ms) { sleeps.push_back(ms); });
  }
  void TearDown() override {
    // The installed lambda holds `this`, so it has to be taken out before the fixture is
    // destroyed; a later wait would otherwise write into a dead object.
    DuiTrayIcon::SetSleepForTests(nullptr);
    t::ResetTray();
  }
  // Pumps until `done` holds; tasks come back from the worker thread.
  bool PumpUntil(const std::function<bool()>& done, int rounds = 1000) {
    // Each round pumps the queue, tests the condition and then waits up to 5 ms for new input, so
    // 1000 rounds wait about 5 seconds at most before the test gives up.
    for (int i = 0; i < rounds; ++i) {
      t::PumpUntilIdle();
      if (done()) return true;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return done();
  }
  std::vector<DWORD> sleeps;
};

class ClickHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT id, const CString& name, UINT msg, WPARAM, LPARAM) override {
    // Either half of the match is enough: a message with the right name but a wrong id, or the
    // reverse, is still recorded, and the test's checks on both then fail.
    if (name == u"tray.icon" || id == 800) seen.push_back({id, name, msg});
    return 0;
  }
  struct Seen {
    UINT id;
    CString name;
    UINT msg;
  };
  std::vector<Seen> seen;
};

// An empty icon name falls back on the skin's IDB_TRAY_ICON entry, digits name a program resource
// and a name with a dot is a skin file. When none of these gives a picture the result is 0 and the
// tray stays empty.
TEST_F(TrayIcon, PictureAndTipComeFromTheNamedSourceOrTheSkin) {
  // 200 characters are more than the tray's tip field holds: it has 128 places with the
  // terminator, so 127 are expected back.
  const std::u16string longTip(200, u'x');
  struct Case {
    const char* what;
    std::string skinEntry;
    const char16_t* icon;
    const char16_t* tip;
    int result;
    std::u16string shownTip;
  } cases[] = {
      {"no source at all", "", u"", u"", 0, u""},
      {"the skin's IDB_TRAY_ICON file", "<res type='img' name='IDB_TRAY_ICON' file='skins\\tray.ico'/>", u"", u"",
       1, u"TradeShell"},
      {"digits: the program's icon resource", "", u"128", u"Quotes", 1, u"Quotes"},
      {"digits that name no resource", "", u"999", u"", 0, u""},
      {"a name with a dot: a skin file", "", u"skins\\tray.ico", longTip.c_str(), 1, std::u16string(127, u'x')},
      {"a skin file that is missing", "", u"skins\\none.ico", u"", 0, u""},
  };
  for (const Case& c : cases) {
    t::ResetTray();
    apptest::AppSkin app(c.skinEntry);
    ASSERT_TRUE(app.Open(u"dlg_main"));
    EXPECT_EQ(app.Dui().InitTray(nullptr, c.icon, c.tip, u""), c.result) << c.what;
    const auto icons = t::TrayIcons();
    // This must be an assertion, because the checks below read icons[0].
    ASSERT_EQ(icons.size(), c.result ? 1u : 0u) << c.what;
    if (!c.result) continue;
    EXPECT_EQ(icons[0].hwnd, app.Dui().GetDuiDialogAt(0)->GetSafeHwnd()) << c.what;
    EXPECT_EQ(icons[0].id, 1u);
    EXPECT_EQ(icons[0].callbackMessage, static_cast<UINT>(WM_USER + 4));
    EXPECT_EQ(icons[0].tip, c.shownTip) << c.what;
    EXPECT_GT(icons[0].width, 0) << c.what;
  }
}

// The skin does offer a picture, so the missing dialog is the sole reason for the 0. The attempt
// count of 0 shows that the tray was not even asked.
TEST_F(TrayIcon, WithoutAMainDialogNothingIsAdded) {
  apptest::AppSkin app("<res type='img' name='IDB_TRAY_ICON' file='skins\\tray.ico'/>");
  EXPECT_EQ(app.Dui().InitTray(nullptr, u"", u"", u""), 0);
  EXPECT_TRUE(t::TrayIcons().empty());
  EXPECT_EQ(t::TrayAddAttempts(), 0);
}

TEST_F(TrayIcon, ARefusingTrayIsTriedFourTimes) {
  apptest::AppSkin app;
  ASSERT_TRUE(app.Open(u"dlg_main"));
  t::SetTrayPresent(false);
  EXPECT_EQ(app.Dui().InitTray(nullptr, u"skins\\tray.ico", u"", u""), 0);
  EXPECT_EQ(t::TrayAddAttempts(), 4);
  // Three waits for four tries: there is a pause between two tries but none after the last one.
  EXPECT_EQ(sleeps, (std::vector<DWORD>{100, 100, 100}));
  EXPECT_FALSE(app.Dui().HasTrayIcon());
}

TEST_F(TrayIcon, ClicksReachTheHandlersOrRestoreTheWindow) {
  struct Case {
    const char* what;
    std::string config;
    platform::TrayClick click;
    std::vector<UINT> messages;  // what the handlers get from "tray.icon"
    bool restored;
  } cases[] = {
      {"left click", "", platform::TrayClick::Left, {2}, false},
      {"double click, trayDbClickMsg absent", "", platform::TrayClick::Double, {}, true},
      {"double click, trayDbClickMsg 1", "<res type='cfg' name='trayDbClickMsg' value='1'/>",
       platform::TrayClick::Double, {1}, false},
      {"right click", "", platform::TrayClick::Right, {}, false},
  };
  for (const Case& c : cases) {
    t::ResetTray();
    apptest::AppSkin app(c.config);
    CDlgBase* main = app.Open(u"dlg_main");
    ASSERT_TRUE(main);
    auto* handler = new ClickHandler;
    app.Dui().AddDuiHandler(handler);
    ASSERT_EQ(app.Dui().InitTray(handler, u"skins\\tray.ico", u"", u""), 1);
    // Hidden before the click, so that a visible window afterwards can only mean the click
    // restored it.
    main->ShowWindow(SW_HIDE);
    t::PumpUntilIdle();
    ASSERT_TRUE(t::ClickTrayIcon(main->GetSafeHwnd(), 1, c.click)) << c.what;
    if (!c.messages.empty()) {
      // Waits for the expected number of messages and stops; a timeout ends the test here instead
      // of comparing an incomplete list.
      ASSERT_TRUE(PumpUntil([&] { return handler->seen.size() >= c.messages.size(); })) << c.what;
    } else {
      // Long enough for a task the worker would have posted back.
      PumpUntil([] { return false; }, 40);
    }
    std::vector<UINT> messages;
    for (const auto& seen : handler->seen) {
      EXPECT_EQ(seen.id, 800u) << c.what;
      EXPECT_EQ(seen.name, CString(u"tray.icon")) << c.what;
      messages.push_back(seen.msg);
    }
    // The whole list is compared, so a surplus message fails as well as a missing one.
    EXPECT_EQ(messages, c.messages) << c.what;
    EXPECT_EQ(::IsWindowVisible(main->GetSafeHwnd()) != FALSE, c.restored) << c.what;
  }
}

TEST_F(TrayIcon, TheIconGoesWithTheRuntime) {
  {
    apptest::AppSkin app;
    ASSERT_TRUE(app.Open(u"dlg_main"));
    ASSERT_EQ(app.Dui().InitTray(nullptr, u"skins\\tray.ico", u"", u""), 1);
    EXPECT_EQ(t::TrayIcons().size(), 1u);
  }
  // The end of the block destroyed the AppSkin; nothing in the test removes the icon itself.
  EXPECT_TRUE(t::TrayIcons().empty());
}

TEST_F(TrayIcon, HideWindowHidesOnlyWhileThereIsAnIcon) {
  for (const bool withIcon : {false, true}) {
    t::ResetTray();
    apptest::AppSkin app;
    dlgtest::RegisterTestControls();
    // Replaces the dialog's skin file and so has to come before Open, which builds the dialog from
    // it.
    app.Folder().Write("xml/dlg_main.xml",
                       "<?xml version='1.0' encoding='utf-8'?><dlg width='300' height='200'><base>"
                       "<testbox name='button.close' action='hide-window' pos='-30,0,-0,30'/></base></dlg>");
    CDlgBase* main = app.Open(u"dlg_main");
    ASSERT_TRUE(main);
    if (withIcon) {
      ASSERT_EQ(app.Dui().InitTray(nullptr, u"skins\\tray.ico", u"", u""), 1);
    }
    ::SendMessageW(main->GetSafeHwnd(), WM_CLOSE, 0, 0);
    t::PumpUntilIdle();
    HWND hwnd = main->GetSafeHwnd();
    // Windows counts a minimised window as visible, so without an icon both this check and the
    // next expect true. With an icon the window is hidden and not minimised, and both expect
    // false.
    EXPECT_EQ(::IsWindowVisible(hwnd) != FALSE, !withIcon) << "with icon: " << withIcon;
    EXPECT_EQ(::IsIconic(hwnd) != FALSE, !withIcon) << "with icon: " << withIcon;
  }
}

}  // namespace
