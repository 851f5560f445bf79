// The stand-in quote module's stored layouts of the split pages, in the main
// window on the headless back end with the project's skins: a divider moved
// on a page is where it was left when the page comes back after another,
// each page with its own; a window built again (a restart, a mode switch)
// shows the stored dividers; a custom page loaded from its list is a page
// switch as well; a missing or unreadable file, one holding sizes out of
// range and one far too long leave the skin's sizes and are replaced by the
// next save; a write that fails says so and leaves the page as it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "api/server_lists.h"
#include "app/main/main_controls.h"
#include "app/main/toolbar_split.h"
#include "app/module/module_host.h"
#include "dui/advanced/dui_layout.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_layout_json.h"
#include "dui/core/dui_system.h"
#include "foundation/vrf_record.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/main_window_clicks.h"

namespace {

namespace t = platform::testing;

// The stored page of platform "TQ", user "A123456789".
std::string StoredPage(const std::string& page) { return "USER/SCR/WTQ56789_" + page + ".json"; }

class SignedInUser {
 public:
  SignedInUser() {
    VRF::_VRF& record = PlatformRecord();
    oldPlatform_ = record.platformId;
    oldUser_ = VRF::ReadMemberIdentity(record);
    record.platformId = u"TQ";
    VRF::WriteMemberIdentity(record, oldUser_.memberId, u"A123456789", oldUser_.token, nullptr);
  }
  ~SignedInUser() {
    VRF::_VRF& record = PlatformRecord();
    record.platformId = oldPlatform_;
    VRF::WriteMemberIdentity(record, oldUser_.memberId, oldUser_.userId, oldUser_.token, nullptr);
  }
  SignedInUser(const SignedInUser&) = delete;
  SignedInUser& operator=(const SignedInUser&) = delete;

 private:
  CString oldPlatform_;
  VRF::MemberIdentity oldUser_;
};

class QuoteLayoutStore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(main_, nullptr); }

  // A page button of the toolbar clicked, as the user switches pages.
  void ShowPage(CTQMainDlg* main, int page) {
    CString name;
    name.Format(u"toolbar.split.%02d", page);
    CControlBase* button = FindDialogControl(main, name);
    ASSERT_NE(button, nullptr);
    t::AdvanceTime(1000);
    apptest::ClickCentre(main->m_hWnd, button);
    ASSERT_EQ(ShownSplitPage(main), page);
  }
  void ShowPage(int page) { ShowPage(main_, page); }

  CDuiPanel* Panel(CTQMainDlg* main) { return dynamic_cast<CDuiPanel*>(FindDialogControl(main, u"layout_full")); }
  CDuiLayout* Layout(CTQMainDlg* main, const char16_t* name) {
    return dynamic_cast<CDuiLayout*>(FindDialogControl(main, name));
  }
  // The size of the first pane of the page's layout `name`, in pixels.
  int FirstPane(CTQMainDlg* main, const char16_t* name) {
    CDuiLayout* layout = Layout(main, name);
    return layout ? layout->GetDivisionPos(layout->GetDivision(0)) : -1;
  }
  int FirstPane(const char16_t* name) { return FirstPane(main_, name); }
  // The divider after the first pane moved to `pixels`, as a drag leaves it.
  void MoveFirstDivider(const char16_t* name, int pixels) {
    CDuiLayout* layout = Layout(main_, name);
    ASSERT_NE(layout, nullptr);
    layout->MoveDivision(0, pixels);
    ASSERT_NEAR(FirstPane(name), pixels, 1);
  }

  bool Save() { return GetModuleHost().Quote()->SaveLayoutSetting(Panel(main_)); }
  bool Load() { return GetModuleHost().Quote()->LoadLayoutSetting(Panel(main_)); }
  const duitest::ProgramFolder& Folder() { return shown_.scene.Folder(); }

  SignedInUser user_;
  apptest::ShownMainWindow shown_{CTQMainDlg::kModeNormal};
  CTQMainDlg* main_ = shown_.main;
};

struct PageCase {
  int page;
  const char16_t* layout;  // a layout of the page whose first divider moves
  int pixels;              // where it is left
};

// Pages with a divider each moved, one after the other; each comes back as
// it was left after the others were shown, from its own file.
TEST_F(QuoteLayoutStore, EachPageComesBackAsItWasLeft) {
  const PageCase cases[] = {
      {2, u"split.layout", 300},
      {4, u"split.row.1.layout", 120},
      {10, u"split.layout", 90},
      {5, u"split.row.2.layout", 420},
  };
  std::vector<int> skin;
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    ShowPage(c.page);
    skin.push_back(FirstPane(c.layout));
    ASSERT_GT(std::abs(skin.back() - c.pixels), 20);
    MoveFirstDivider(c.layout, c.pixels);
  }
  ShowPage(1);
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_TRUE(Folder().Exists(StoredPage("layout_split_" + std::string(c.page < 10 ? "0" : "") +
                                           std::to_string(c.page))));
    ShowPage(c.page);
    // A pane of the skin's "%" kind is kept as its share, to six decimals.
    EXPECT_NEAR(FirstPane(c.layout), c.pixels, 1);
  }
  // Pages never changed keep the skin's sizes.
  ShowPage(3);
  CDuiLayout* layout = Layout(main_, u"split.layout");
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->GetDivision(0).position.number, layout->GetDivision(0).resetPosition.number);
}

// The window built again, as after a restart and a mode switch: the page
// the start-up chain shows comes from its file, in either mode (single-line
// mode lays the page's rows side by side, each keeping its share).
TEST_F(QuoteLayoutStore, AWindowBuiltAgainShowsTheStoredDividers) {
  ShowPage(4);
  MoveFirstDivider(u"split.layout", 200);
  MoveFirstDivider(u"split.row.2.layout", 900);
  // The shares of the layouts' lengths the dividers were left at.
  const double rows = Layout(main_, u"split.layout")->GetDivision(0).position.number;
  const double views = Layout(main_, u"split.row.2.layout")->GetDivision(0).position.number;
  ASSERT_NE(rows, Layout(main_, u"split.layout")->GetDivision(0).resetPosition.number);
  ASSERT_NE(views, Layout(main_, u"split.row.2.layout")->GetDivision(0).resetPosition.number);
  // The main window's end saves the page it shows.
  ASSERT_TRUE(Save());
  shown_.scene.Dui().RemoveAllDuiObjects();
  t::PumpUntilIdle();
  main_ = nullptr;

  for (const int mode : {CTQMainDlg::kModeSingleLine, CTQMainDlg::kModeNormal}) {
    SCOPED_TRACE(mode);
    CTQMainDlg* main = shown_.scene.Build(mode, true);
    ASSERT_NE(main, nullptr);
    shown_.scene.Show(main);
    // As the start-up chain shows the chosen page.
    PassSplitCommand(Panel(main), 0, u"toolbar.split.04", CTRL_MSG_BUTTON_UP, 0, 0);
    t::PumpUntilIdle();
    ASSERT_EQ(ShownSplitPage(main), 4);
    CDuiLayout* rowLayout = Layout(main, u"split.layout");
    CDuiLayout* viewLayout = Layout(main, u"split.row.2.layout");
    ASSERT_TRUE(rowLayout && viewLayout);
    EXPECT_NEAR(rowLayout->GetDivision(0).position.number, rows, 1e-4);
    EXPECT_NEAR(viewLayout->GetDivision(0).position.number, views, 1e-4);
    shown_.scene.Dui().RemoveAllDuiObjects();
    t::PumpUntilIdle();
  }
}

// A custom page loaded from "自訂模式" is a page switch too: the page shown
// is kept, and the loaded page comes with its stored dividers.
TEST_F(QuoteLayoutStore, ACustomPageLoadKeepsBothPages) {
  ShowPage(4);
  MoveFirstDivider(u"split.row.1.layout", 150);
  ShowPage(2);
  MoveFirstDivider(u"split.layout", 320);
  Folder().Write("USER/SCR/WTQ56789_custom_1.json", "{\"name\":\"walk\",\"splitXml\":\"layout_split_04\"}");
  std::unique_ptr<CDuiHandler> list(GetModuleHost().Quote()->GetPanelHandler(nullptr, u"DuiHandlerLoadCustomView"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->OnDuiMessage(0, u"customview.1", CTRL_MSG_BUTTON_UP, 0, 0), 1);
  t::PumpUntilIdle();
  ASSERT_EQ(ShownSplitPage(main_), 4);
  EXPECT_NEAR(FirstPane(u"split.row.1.layout"), 150, 1);
  ShowPage(2);
  EXPECT_NEAR(FirstPane(u"split.layout"), 320, 1);
}

struct BadFileCase {
  const char* label;
  bool present;
  std::string bytes;
  bool read;  // the file is a JSON object (what it holds may still not fit)
};

// A page whose file is missing or cannot be read shows the skin's sizes;
// the next save writes the page whole.
TEST_F(QuoteLayoutStore, AMissingOrUnreadableFileLeavesTheSkinsSizes) {
  const BadFileCase cases[] = {
      {"missing", false, "", false},
      {"empty", true, "", false},
      {"cut short", true, "{\"layout_full\": {\"xml\": \"layout_split_02\", ", false},
      {"an array", true, "[1, 2, 3]", false},
      {"wrong kinds", true,
       "{\"layout_full\": {\"split.view.panel\": {\"split.layout\": {\"layout-div\": "
       "[{\"name\": 5, \"pos\": [1]}, 7, {\"name\": \"split.area.1\", \"pos\": {}}]}}}}",
       true},
      {"nested too deep", true, std::string(100000, '['), false},
  };
  ShowPage(2);
  const int skin = FirstPane(u"split.layout");
  ShowPage(1);
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = StoredPage("layout_split_02");
    std::filesystem::remove(Folder().LinuxPath() + "/" + file);
    if (c.present) Folder().Write(file, c.bytes);
    ShowPage(2);
    EXPECT_EQ(FirstPane(u"split.layout"), skin);
    EXPECT_EQ(Load(), c.read);
    EXPECT_EQ(FirstPane(u"split.layout"), skin);
    MoveFirstDivider(u"split.layout", skin - 100);
    ShowPage(1);
    EXPECT_NE(Folder().Read(file).find("split.area.1"), std::string::npos) << Folder().Read(file);
    ShowPage(2);
    EXPECT_NEAR(FirstPane(u"split.layout"), skin - 100, 1);
    MoveFirstDivider(u"split.layout", skin);
    ShowPage(1);
  }
}

// A stored page whose sizes are out of range (no number, an infinity, a
// share outside 0 to 100 percent, pixels no window holds, pixel text that
// is no whole number) shows the skin's
// sizes, and the page's next save holds those instead; a stored page longer
// than any real one is not read (the skin's sizes), one at the length limit
// is.
TEST_F(QuoteLayoutStore, SizesOutOfRangeOrAFileTooLongGiveTheSkinsSizes) {
  ShowPage(4);
  const int rows = FirstPane(u"split.layout");
  const int views = FirstPane(u"split.row.1.layout");
  MoveFirstDivider(u"split.layout", rows + 80);
  MoveFirstDivider(u"split.row.1.layout", views + 120);
  ShowPage(1);
  const std::string file = StoredPage("layout_split_04");
  const std::string stored = Folder().Read(file);
  ASSERT_NE(stored.find("\"pos\""), std::string::npos) << stored;

  const std::regex size(R"("pos":"[^"]*")");
  for (const std::string bad : {"nan%", "-inf%", "1e999%", "100.5%", "-3%", "-2", "99999999", "abc", "", "12px"}) {
    SCOPED_TRACE(bad);
    const std::string written = "\"pos\":\"" + bad + "\"";
    Folder().Write(file, std::regex_replace(stored, size, written));
    ShowPage(4);
    EXPECT_EQ(FirstPane(u"split.layout"), rows);
    EXPECT_EQ(FirstPane(u"split.row.1.layout"), views);
    ShowPage(1);
    EXPECT_EQ(Folder().Read(file).find(written), std::string::npos) << Folder().Read(file);
  }

  const struct {
    std::uintmax_t length;
    bool read;
  } lengths[] = {{kDuiLayoutFileLimit + 1, false}, {kDuiLayoutFileLimit, true}};
  for (const auto& length : lengths) {
    SCOPED_TRACE(length.length);
    std::string padded = stored;
    padded.resize(static_cast<size_t>(length.length), ' ');
    Folder().Write(file, padded);
    ShowPage(4);
    EXPECT_NEAR(FirstPane(u"split.layout"), length.read ? rows + 80 : rows, 1);
    EXPECT_NEAR(FirstPane(u"split.row.1.layout"), length.read ? views + 120 : views, 1);
    ShowPage(1);
  }
}

// Lets go of whatever waits to open the FIFO at `path` (a reader waits for
// a writer), once `deadline` has passed without Finish, and tells whether
// anything had to be let go.
class FifoWatch {
 public:
  FifoWatch(std::string path, std::chrono::seconds deadline)
      : path_(std::move(path)), thread_([this, deadline] { Watch(deadline); }) {}
  ~FifoWatch() { Finish(); }
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;

  // Whether something waited on the FIFO past the deadline.
  bool Finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return released_;
  }

 private:
  void Watch(std::chrono::seconds deadline) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, deadline, [this] { return done_; })) return;
    while (!done_) {
      // Opening the other end lets a waiting reader go; it then reads an
      // empty FIFO.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      struct stat info {};
      if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) released_ = true;
      if (fd >= 0) ::close(fd);
      wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
    }
  }

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool released_ = false;
  std::thread thread_;
};

// A FIFO where a page's layout is stored is no stored layout: the page
// shows the skin's sizes, and leaving it puts the page's layout file in
// the FIFO's place. Neither switch opens the FIFO, whose opener would wait
// for a writer for ever.
TEST_F(QuoteLayoutStore, AFifoAtAPagesPathIsReplacedWithoutBeingOpened) {
  ShowPage(2);
  const int skin = FirstPane(u"split.layout");
  ShowPage(1);
  const std::string file = StoredPage("layout_split_02");
  const std::string path = Folder().LinuxPath() + "/" + file;
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Long enough for two page switches on a loaded machine.
  constexpr std::chrono::seconds kSwitchDeadline{30};
  FifoWatch watch(path, kSwitchDeadline);
  ShowPage(2);
  EXPECT_EQ(FirstPane(u"split.layout"), skin);
  MoveFirstDivider(u"split.layout", skin - 100);
  ShowPage(1);
  EXPECT_FALSE(watch.Finish()) << "a page switch waited on the FIFO at " << file << " for " << kSwitchDeadline.count()
                               << " s";
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << std::oct << info.st_mode;
  EXPECT_NE(Folder().Read(file).find("split.area.1"), std::string::npos) << Folder().Read(file);
  ShowPage(2);
  EXPECT_NEAR(FirstPane(u"split.layout"), skin - 100, 1);
}

// A write that fails (the page's file name is taken by a folder) is
// reported, leaves no temporary file and keeps the page as shown; once the
// name is free the page is kept again.
TEST_F(QuoteLayoutStore, AFailedWriteIsReported) {
  ShowPage(2);
  MoveFirstDivider(u"split.layout", 280);
  const std::string file = StoredPage("layout_split_02");
  Folder().MakeFolder(file);
  EXPECT_FALSE(Save());
  EXPECT_TRUE(std::filesystem::is_directory(Folder().LinuxPath() + "/" + file));
  for (const std::string& name : Folder().List("USER/SCR")) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  EXPECT_NEAR(FirstPane(u"split.layout"), 280, 1);

  std::filesystem::remove(Folder().LinuxPath() + "/" + file);
  EXPECT_TRUE(Save());
  ShowPage(1);
  ShowPage(2);
  EXPECT_NEAR(FirstPane(u"split.layout"), 280, 1);
}

// Without a signed-in user (or with one whose id names no file) nothing is
// written, and pages show the skin's sizes.
TEST_F(QuoteLayoutStore, AnIdThatNamesNoFileKeepsNothing) {
  for (const char16_t* id : {u"", u"..\\..\\A123"}) {
    VRF::WriteMemberIdentity(PlatformRecord(), CString(), id, CString(), nullptr);
    ShowPage(2);
    MoveFirstDivider(u"split.layout", 260);
    EXPECT_FALSE(Save());
    ShowPage(1);
  }
  EXPECT_FALSE(Folder().Exists(StoredPage("layout_split_02")));
  EXPECT_FALSE(Folder().Exists("USER/SCR/WTQ..\\..\\A123_layout_split_02.json"));
}

}  // namespace
