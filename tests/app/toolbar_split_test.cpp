// The split pages' per-user files (names, migration from the older scheme,
// the chosen button), the split toolbar on the main window, where the
// chosen page's button is drawn apart from the others (pixels read back),
// and a custom page saved and loaded again through the quote module.
#include "app/main/toolbar_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstdint>
#include <vector>

#include "api/server_lists.h"
#include "app/main/main_controls.h"
#include "app/main/toolbar_split_files.h"
#include "app/main/tq_main_handler.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_base_font.h"
#include "platform/base/utf.h"
#include "foundation/vrf_record.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/app_dialog_env.h"
#include "tests/app/support/main_window_scene.h"
#include "tests/app/support/timed_steps.h"

namespace {

namespace t = platform::testing;

constexpr char kUser[] = "A123456789";

class Identity {
 public:
  Identity(const char16_t* platform, const char16_t* user) {
    VRF::_VRF& record = PlatformRecord();
    oldPlatform_ = record.platformId;
    oldUser_ = record.userId;
    record.platformId = platform;
    record.userId = user;
  }
  ~Identity() {
    PlatformRecord().platformId = oldPlatform_;
    PlatformRecord().userId = oldUser_;
  }

 private:
  CString oldPlatform_, oldUser_;
};

std::string NewName(const std::string& platform, const std::string& suffix) {
  return "USER/SCR/W" + platform + "56789" + suffix;
}
std::string OldName(const std::string& suffix) { return std::string("USER/SCR/") + kUser + suffix; }

struct MigrationCase {
  const char* label;
  bool renameSkin;  // the main skin ("IsRenameFile" 1) or one without the entry
  const char* platform;
  bool oldFile, newFile;
  bool usesOld;       // the old name stays in use
  const char* named;  // what the chosen-button file gives
};

void PrintTo(const MigrationCase& c, std::ostream* os) { *os << c.label; }

class SplitFileMigrationTest : public ::testing::TestWithParam<MigrationCase> {};

TEST_P(SplitFileMigrationTest, OldFilesMoveUnlessVrkKeepsTheOldScheme) {
  const MigrationCase& c = GetParam();
  std::unique_ptr<apptest::MainWindowScene> main;
  std::unique_ptr<apptest::AppDialogEnvironment> plain;
  const duitest::ProgramFolder* folder = nullptr;
  if (c.renameSkin) {
    main = std::make_unique<apptest::MainWindowScene>(apptest::MainWindowScene::Options{"", ""});
    folder = &main->Folder();
  } else {
    plain = std::make_unique<apptest::AppDialogEnvironment>();
    folder = &plain->Modules().Folder();
  }
  EXPECT_EQ(IsRenameFileOn(), c.renameSkin);
  Identity identity(CString(c.platform), CString(kUser));
  const std::string suffix = "_toolbar_split.json";
  if (c.oldFile) folder->Write(OldName(suffix), R"({"button_name":"toolbar.split.04"})");
  if (c.newFile) folder->Write(NewName(c.platform, suffix), R"({"button_name":"toolbar.split.07"})");
  CString name;
  EXPECT_TRUE(LoadToolbarSplitName(name));
  EXPECT_EQ(name, CString(c.named));
  EXPECT_EQ(folder->Exists(OldName(suffix)), c.usesOld);
  if (!c.usesOld) {
    EXPECT_TRUE(folder->Exists(NewName(c.platform, suffix)));
  }
  // Saving writes the name in use.
  ASSERT_TRUE(SaveToolbarSplitName(u"toolbar.split.09"));
  const std::string written = folder->Read(c.usesOld ? OldName(suffix) : NewName(c.platform, suffix));
  EXPECT_NE(written.find("toolbar.split.09"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitFileMigrationTest,
    ::testing::Values(MigrationCase{"rename_vrk_old", true, "VRK", true, false, false, "toolbar.split.04"},
                      MigrationCase{"rename_tq_both", true, "TQ", true, true, false, "toolbar.split.07"},
                      MigrationCase{"plain_vrk_old", false, "VRK", true, false, true, "toolbar.split.04"},
                      MigrationCase{"plain_tq_old", false, "TQ", true, false, false, "toolbar.split.04"},
                      MigrationCase{"plain_tq_new", false, "TQ", false, true, false, "toolbar.split.07"}),
    [](const auto& info) { return std::string(info.param.label); });

struct NameCase {
  const char* label;
  const char* text;
  bool ok;
};

class ChosenButtonTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ChosenButtonTest, OnlyAStringNameCounts) {
  apptest::MainWindowScene scene({"", ""});
  Identity identity(u"TQ", CString(kUser));
  scene.Folder().Write(NewName("TQ", "_toolbar_split.json"), GetParam().text);
  CString name = u"unchanged";
  EXPECT_EQ(LoadToolbarSplitName(name), GetParam().ok);
  if (!GetParam().ok) {
    EXPECT_EQ(name, CString(u"unchanged"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ChosenButtonTest,
                         ::testing::Values(NameCase{"string", R"({"button_name":"toolbar.split.02"})", true},
                                           NameCase{"number", R"({"button_name":3})", false},
                                           NameCase{"absent", R"({"other":"x"})", false},
                                           NameCase{"array", R"(["toolbar.split.02"])", false},
                                           NameCase{"not_json", "toolbar.split.02", false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SplitFiles, AUserIdThatIsNotAPlainNameNamesNoFile) {
  apptest::MainWindowScene scene({"", ""});
  for (const char16_t* user : {u"../../etc", u"a\\b", u"", u"x y"}) {
    Identity identity(u"TQ", user);
    EXPECT_TRUE(SplitUserFilePath(u"_toolbar_split.json").IsEmpty());
    EXPECT_FALSE(SaveToolbarSplitName(u"toolbar.split.01"));
  }
}

// A first start has no chosen-page file yet; the note about it is debug
// text, off the user's terminal unless the debug switch asks for it.
TEST(SplitFiles, AMissingFileIsNotReportedOnTheTerminal) {
  apptest::MainWindowScene scene({"", ""});
  Identity identity(u"TQ", CString(kUser));
  const char* before = std::getenv("PLATFORM_DEBUG_OUTPUT");
  const std::string saved = before ? before : "";
  for (const char* value : {static_cast<const char*>(nullptr), "1"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    if (value) ::setenv("PLATFORM_DEBUG_OUTPUT", value, 1);
    else ::unsetenv("PLATFORM_DEBUG_OUTPUT");
    CString name;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadToolbarSplitName(name));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("open file error!") != std::string::npos, value != nullptr) << err;
  }
  if (before) ::setenv("PLATFORM_DEBUG_OUTPUT", saved.c_str(), 1);
  else ::unsetenv("PLATFORM_DEBUG_OUTPUT");
}

TEST(SplitFiles, AnEmptyNameIsNotSaved) {
  apptest::MainWindowScene scene({"", ""});
  Identity identity(u"TQ", CString(kUser));
  EXPECT_FALSE(SaveToolbarSplitName(CString()));
  EXPECT_FALSE(scene.Folder().Exists(NewName("TQ", "_toolbar_split.json")));
}

TEST(SplitToolbar, TheCustomPageScanStopsAtTheFirstUsablePage) {
  apptest::MainWindowScene scene({"", ""});
  Identity identity(u"TQ", CString(kUser));
  scene.Folder().Write(NewName("TQ", "_custom_1.json"), R"({"splitXml":"<div/>"})");
  scene.Folder().Write(OldName("_custom_3.json"), R"({"splitXml":"<div/>"})");
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  CControlBase* custom = FindDialogControl(main, u"toolbar.split.custom");
  ASSERT_NE(custom, nullptr);
  EXPECT_FALSE(custom->GetDisable());
  // Page 3 was never looked at: its old file was not moved.
  EXPECT_TRUE(scene.Folder().Exists(OldName("_custom_3.json")));
}

TEST(SplitToolbar, AClickedPageIsRememberedWhenTheLayoutIsSaved) {
  apptest::MainWindowScene scene({"probe_quote", ""});
  Identity identity(u"TQ", CString(kUser));
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  CControlBase* toolbar = FindDialogControl(main, u"toolbar.split");
  ASSERT_NE(toolbar, nullptr);
  DuiSystem::Instance()->CallDuiHandler(0, u"toolbar.split.03", 2, 0, 0);
  apptest::PumpMain();
  EXPECT_TRUE(IsSplitButtonSelected(FindDialogControl(main, u"toolbar.split.03")));
  EXPECT_FALSE(IsSplitButtonSelected(FindDialogControl(main, u"toolbar.split.01")));
  SaveMainLayout(main);
  CString name;
  ASSERT_TRUE(LoadToolbarSplitName(name));
  EXPECT_EQ(name, CString(u"toolbar.split.03"));
  // The page was saved before and restored after through the quote module.
  int saves = 0, loads = 0;
  for (const std::string& call : apptest::CallNames("quote")) {
    saves += call == "TQDlg_SaveLayoutSetting";
    loads += call == "TQDlg_LoadLayoutSetting";
  }
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(loads, 1);
}

// The pixels of a control as the shown window draws it.
std::vector<std::uint32_t> Look(HWND window, CControlBase* control) {
  ::UpdateWindow(window);
  t::PumpUntilIdle();
  t::PixelImage image;
  EXPECT_TRUE(t::ReadWindowPixels(window, true, image));
  std::vector<std::uint32_t> pixels;
  const CRect rect = control->GetRect();
  for (int y = std::max<int>(rect.top, 0); y < std::min<int>(rect.bottom, image.height); ++y)
    for (int x = std::max<int>(rect.left, 0); x < std::min<int>(rect.right, image.width); ++x)
      pixels.push_back(image.At(x, y));
  return pixels;
}

TEST(SplitToolbar, TheChosenPageButtonLooksChosenUntilAnotherPageIsChosen) {
  apptest::MainWindowScene scene({"probe_quote", ""});
  Identity identity(u"TQ", CString(kUser));
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  const HWND window = main->m_hWnd;
  CControlBase* first = FindDialogControl(main, u"toolbar.split.01");
  CControlBase* third = FindDialogControl(main, u"toolbar.split.03");
  CControlBase* back = FindDialogControl(main, u"toolbar.back");
  ASSERT_TRUE(first && third && back);
  // The pointer rests on the toolbar's empty end, so that no button is
  // hovered or focused when the looks are compared.
  const CPoint rest(back->GetRect().right - 4, back->GetRect().CenterPoint().y);
  auto choose = [&](CControlBase* button) {
    const CPoint centre = button->GetRect().CenterPoint();
    t::MouseMove(window, centre);
    t::PumpUntilIdle();
    t::Click(window, centre);
    t::PumpUntilIdle();
    // A press on empty space takes the keyboard focus (and its dotted
    // frame) off the button.
    t::MouseMove(window, rest);
    t::PumpUntilIdle();
    t::Click(window, rest);
    t::PumpUntilIdle();
  };
  t::MouseMove(window, rest);
  t::PumpUntilIdle();
  const std::vector<std::uint32_t> firstPlain = Look(window, first), thirdPlain = Look(window, third);
  ASSERT_FALSE(firstPlain.empty());

  choose(third);
  ASSERT_TRUE(IsSplitButtonSelected(third));
  EXPECT_TRUE(Look(window, third) != thirdPlain) << "the chosen page's button looks like the others";
  EXPECT_TRUE(Look(window, first) == firstPlain) << "a page not chosen changed its look";

  choose(first);
  EXPECT_TRUE(Look(window, third) == thirdPlain) << "the page no longer chosen keeps the chosen look";
  EXPECT_TRUE(Look(window, first) != firstPlain) << "the chosen page's button looks like the others";
}

// The pages' pictures are kept decoded from one switch to the next, under
// their files and those files' bytes: a chosen page's picture put in the
// skin folder (found before the packed skin's) while the program runs is
// what the next choice of that page shows.
TEST(SplitToolbar, AChosenPagePictureFollowsItsFileWhenTheSkinChanges) {
  apptest::MainWindowScene scene({"probe_quote", ""});
  Identity identity(u"TQ", CString(kUser));
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  const HWND window = main->m_hWnd;
  auto* third = dynamic_cast<CControlBaseFont*>(FindDialogControl(main, u"toolbar.split.03"));
  CControlBase* first = FindDialogControl(main, u"toolbar.split.01");
  CControlBase* back = FindDialogControl(main, u"toolbar.back");
  ASSERT_TRUE(first && third && back);
  const CPoint rest(back->GetRect().right - 4, back->GetRect().CenterPoint().y);
  auto choose = [&](CControlBase* button) {
    const CPoint centre = button->GetRect().CenterPoint();
    t::AdvanceTime(1000);  // two clicks are never a double click
    t::MouseMove(window, centre);
    t::PumpUntilIdle();
    t::Click(window, centre);
    t::PumpUntilIdle();
    t::MouseMove(window, rest);
    t::PumpUntilIdle();
  };
  constexpr std::uint32_t kRed = 0xFFFF0000u;
  auto redShare = [&] {
    const std::vector<std::uint32_t> look = Look(window, third);
    return look.empty() ? 0.0
                        : static_cast<double>(std::count(look.begin(), look.end(), kRed)) /
                              static_cast<double>(look.size());
  };
  choose(third);
  const CSize size = third->GetImageSize();
  ASSERT_GT(size.cx, 0);
  EXPECT_EQ(redShare(), 0.0) << "the packed picture has no pure red";
  choose(first);
  choose(third);
  choose(first);

  t::PixelImage red;
  red.width = size.cx;
  red.height = size.cy;
  red.pixels.assign(static_cast<std::size_t>(size.cx) * size.cy, kRed);
  scene.Folder().MakeFolder("skins");
  ASSERT_TRUE(t::WritePng(red, scene.Folder().LinuxPath() + "/skins/navi_style03_selected.png"));
  choose(third);
  EXPECT_EQ(third->GetImageName(), CString(u"IDB_PC_NAVI_ICON_STYLE03_SELECTED"));
  EXPECT_GT(redShare(), 0.5) << "the chosen page shows the picture it showed before the file came";
}



// ---- custom pages: "儲存版面" and "自訂模式" with the stand-in quote module --

CDlgBase* ShownDialog(const char16_t* xml) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  for (int i = dui ? dui->GetDuiDialogCount() - 1 : -1; i >= 0; --i) {
    CDlgBase* dialog = dui->GetDuiDialogAt(i);
    if (dialog && dialog->GetXmlFile().Find(xml) >= 0 && dialog->IsInitialized() && dialog->m_hWnd &&
        ::IsWindowVisible(dialog->m_hWnd))
      return dialog;
  }
  return nullptr;
}

// Given up on: the dialogs still shown are ended, newest first, so that
// the click that opened them returns.
void EndCustomPageDialogs() {
  for (const char16_t* xml : {u"dlg_msgbox", u"dlg_saveCustomView", u"dlg_loadCustomView"})
    if (CDlgBase* shown = ShownDialog(xml)) shown->EndDialog(IDCANCEL);
}

void Press(CDlgBase* dialog, const char16_t* name) {
  CControlBase* control = FindDialogControl(dialog, name);
  ASSERT_NE(control, nullptr) << platform::Utf16ToUtf8(name);
  const CPoint centre = control->GetRect().CenterPoint();
  t::AdvanceTime(1000);  // two presses are never a double click
  t::MouseMove(dialog->m_hWnd, centre);
  t::Click(dialog->m_hWnd, centre);
}

TEST(CustomPages, ASavedPageNeedsANameAndIsOfferedAndLoadedFromTheCustomList) {
  apptest::MainWindowScene scene;
  Identity identity(u"TQ", CString(kUser));
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  auto* content = dynamic_cast<CDuiPanel*>(FindDialogControl(main, u"layout_full"));
  CControlBase* custom = FindDialogControl(main, u"toolbar.split.custom");
  ASSERT_TRUE(content && custom);
  DuiSystem::Instance()->CallDuiHandler(0, u"toolbar.split.03", 2, 0, 0);
  apptest::PumpMain();
  ASSERT_EQ(content->GetXmlFileName(), CString(u"layout_split_03"));

  std::vector<CString> boxTexts;
  // The step not done when the dialog returned ("" when all were).
  std::string waiting;
  {
    apptest::PlayingSteps user(
        {// OK with no name: a message, and the dialog stays.
         {"dlg_saveCustomView shown, OK pressed without a name",
          [] {
            CDlgBase* save = ShownDialog(u"dlg_saveCustomView");
            if (save) Press(save, u"button.ok");
            return save != nullptr;
          }},
         {"the message about the missing name, answered",
          [&boxTexts] {
            CDlgBase* box = ShownDialog(u"dlg_msgbox");
            if (!box) return false;
            auto* text = dynamic_cast<CControlBaseFont*>(box->GetControl(u"msgbox.text"));
            boxTexts.push_back(text ? text->GetTitle() : CString());
            Press(box, u"button.ok");
            return true;
          }},
         // Named, it saves and closes.
         {"dlg_saveCustomView named and OK pressed",
          [] {
            if (ShownDialog(u"dlg_msgbox")) return false;
            CDlgBase* save = ShownDialog(u"dlg_saveCustomView");
            if (!save) return false;
            auto* name = dynamic_cast<CControlBaseFont*>(save->GetControl(u"customview.name"));
            if (name) name->SetTitle(u"我的版面");
            Press(save, u"button.ok");
            return true;
          }}},
        EndCustomPageDialogs);
    DuiSystem::Instance()->CallDuiHandler(0, u"toolbar.split.save", 2, 0, 0);
    waiting = user.Waiting();
  }
  // The rest needs the saved page.
  ASSERT_TRUE(waiting.empty()) << "still waiting for: " << waiting;
  EXPECT_EQ(boxTexts, std::vector<CString>({u"請輸入版面名稱"}));
  const std::string file = scene.Folder().Read(NewName("TQ", "_custom_1.json"));
  EXPECT_NE(file.find("\"splitXml\":\"layout_split_03\""), std::string::npos) << file;
  EXPECT_NE(file.find("我的版面"), std::string::npos) << file;
  EXPECT_FALSE(custom->GetDisable());

  // Another page, then the custom list: the saved page by its name, the
  // empty ones disabled; a click brings the page back.
  DuiSystem::Instance()->CallDuiHandler(0, u"toolbar.split.01", 2, 0, 0);
  apptest::PumpMain();
  CString listed;
  bool secondDisabled = false;
  int secondTextInk = 0;
  int secondDisableInk = 0;
  const auto pickSaved = [&] {
    CDlgBase* list = ShownDialog(u"dlg_loadCustomView");
    if (!list) return false;
    if (auto* first = dynamic_cast<CControlBaseFont*>(FindDialogControl(list, u"customview.1"))) {
      listed = first->GetTitle();
      if (first->GetDisable()) listed += u" (disabled)";
    }
    CControlBase* second = FindDialogControl(list, u"customview.2");
    secondDisabled = second && second->GetDisable();
    // An empty slot is drawn in the list's disable colour, a saved one in
    // its text colour.
    if (second) {
      ::UpdateWindow(list->m_hWnd);
      const CRect rect = second->GetRect();
      for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
          const std::uint32_t pixel = t::SurfacePixel(list->m_hWnd, x, y) & 0xFFFFFFu;
          if (pixel == 0xE6E8EAu) ++secondTextInk;
          if (pixel == 0x5A6368u) ++secondDisableInk;
        }
    }
    Press(list, u"customview.1");
    return true;
  };
  {
    apptest::PlayingSteps user({{"dlg_loadCustomView shown, the saved page pressed", pickSaved}},
                               EndCustomPageDialogs);
    DuiSystem::Instance()->CallDuiHandler(0, u"toolbar.split.custom", 2, 0, 0);
    waiting = user.Waiting();
  }
  EXPECT_TRUE(waiting.empty()) << "still waiting for: " << waiting;
  EXPECT_EQ(listed, CString(u"我的版面"));
  EXPECT_TRUE(secondDisabled);
  EXPECT_EQ(secondTextInk, 0);
  EXPECT_GT(secondDisableInk, 0);
  EXPECT_EQ(content->GetXmlFileName(), CString(u"layout_split_03"));
  EXPECT_EQ(ShownDialog(u"dlg_loadCustomView"), nullptr);
  // The custom page is the one marked, and the title bar shows its page.
  EXPECT_TRUE(IsSplitButtonSelected(custom));
  EXPECT_FALSE(IsSplitButtonSelected(FindDialogControl(main, u"toolbar.split.01")));
  auto* pageButton = dynamic_cast<CControlBaseFont*>(FindDialogControl(main, u"dlg.split.btn"));
  ASSERT_NE(pageButton, nullptr);
  EXPECT_EQ(pageButton->GetImageName(), CString(u"IDB_PC_NAVI_ICON_STYLE03"));
}

}  // namespace
