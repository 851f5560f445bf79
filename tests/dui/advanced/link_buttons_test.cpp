// Hide and link buttons on a real dialog: the hide button's tip never
// clicks, its title does; a link click hands an https "href" to the shell
// once (a recording xdg-open first on PATH), then sends 2; an empty "href"
// or a program outside the program folder sends 1 and 2 and opens nothing.
#include "dui/advanced/link_buttons.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;
namespace fs = std::filesystem;

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LinkButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Folder().Write("help.html", "<html></html>");
    Open();
    InstallRecordingOpener();
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  void Open() {
    dialog_.reset();
    dialog_ = MakeBodyDialog(
        "<hidebtn name=\"hide\" pos=\"20,20,220,40\" text=\"Tip text\" title=\"Hide\" crtip=\"FFFFFF\"/>"
        "<linkbtn name=\"web\" pos=\"20,60,220,80\" title=\"Web site\" href=\"https://example.com/a?b=1\"/>"
        "<linkbtn name=\"empty\" pos=\"20,90,220,110\" title=\"Nothing\"/>"
        "<linkbtn name=\"program\" pos=\"20,120,220,140\" title=\"Program\" href=\"C:\\Windows\\calc.exe\"/>"
        "<linkbtn name=\"escape\" pos=\"20,150,220,170\" title=\"Escape\" href=\"help\\..\\..\\x.exe\"/>",
        400, 200);
    hwnd_ = dialog_->m_hWnd;
  }

  // A stand-in xdg-open first on PATH that appends its argument to a log.
  void InstallRecordingOpener() {
    bin_ = fs::path(env_.Folder().LinuxPath()) / "bin";
    fs::create_directories(bin_);
    const fs::path script = bin_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n";
    fs::permissions(script, fs::perms::owner_all);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
  }
  // xdg-open runs on its own; waits for `count` lines.
  std::vector<std::string> AwaitOpened(size_t count) {
    for (int i = 0; i < 2000 && ReadLines(bin_ / "opened").size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ReadLines(bin_ / "opened");
  }
  template <typename T>
  T* Control(const char16_t* name) {
    return ControlAs<T>(*dialog_, name);
  }
  void Click(CPoint point) {
    t::AdvanceTime(1000);
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
    t::MouseDown(hwnd_, point);
    t::PumpUntilIdle();
    t::MouseUp(hwnd_, point);
    t::PumpUntilIdle();
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  fs::path bin_;
  std::string oldPath_;
};

TEST_F(LinkButtons, HideButtonShowsItsTitleOnHoverAndOnlyTheTitleClicks) {
  CHideButton* hide = Control<CHideButton>(u"hide");
  ASSERT_NE(hide, nullptr);
  const CRect rc = hide->GetRect();
  const CRect title = hide->GetTitleRect();
  ASSERT_FALSE(title.IsRectEmpty());
  EXPECT_GT(title.left, rc.left + 10);
  // Outside the control only the tip shows.
  const int inkHidden = InkCount(Capture(hwnd_), kDialogBack, CRect(title.left, rc.top, rc.right, rc.bottom));
  EXPECT_EQ(inkHidden, 0);
  EXPECT_GT(InkCount(Capture(hwnd_), kDialogBack, CRect(rc.left, rc.top, title.left, rc.bottom)), 0);

  // On the tip: shown, not hot; a press there sends nothing.
  const CPoint tip(rc.left + 3, title.CenterPoint().y);
  Messages().clear();
  Click(tip);
  EXPECT_TRUE(hide->IsShown());
  EXPECT_EQ(hide->GetState(), CHideButton::Normal);
  EXPECT_EQ(hide->GetShownSlot(), 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_GT(InkCount(Capture(hwnd_), kDialogBack, CRect(title.left, rc.top, rc.right, rc.bottom)), 0);

  // On the title: 1 on the press, 2 on the release.
  Click(title.CenterPoint());
  EXPECT_EQ(hide->GetState(), CHideButton::Hover);
  EXPECT_EQ(MessagesOf(u"hide"), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN, CTRL_MSG_BUTTON_UP}));

  // Leaving hides the title again.
  t::MouseMove(hwnd_, CPoint(380, 190));
  t::PumpUntilIdle();
  EXPECT_FALSE(hide->IsShown());
  EXPECT_EQ(InkCount(Capture(hwnd_), kDialogBack, CRect(title.left, rc.top, rc.right, rc.bottom)), 0);
}

TEST_F(LinkButtons, ClicksOpenOnlyWebAddressesAndProgramFilesAndAlwaysSendOneAndTwo) {
  // Refused or empty targets first: nothing reaches the opener.
  for (const char16_t* name : {u"empty", u"program", u"escape"}) {
    CLinkButton* link = Control<CLinkButton>(name);
    ASSERT_NE(link, nullptr) << Narrow(name);
    Messages().clear();
    Click(link->GetLinkRect().CenterPoint());
    EXPECT_EQ(MessagesOf(name), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN, CTRL_MSG_BUTTON_UP})) << Narrow(name);
    EXPECT_EQ(link->GetState(), CLinkButton::Hover);
  }
  CLinkButton* web = Control<CLinkButton>(u"web");
  Messages().clear();
  Click(web->GetLinkRect().CenterPoint());
  EXPECT_EQ(MessagesOf(u"web"), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN, CTRL_MSG_BUTTON_UP}));
  EXPECT_EQ(AwaitOpened(1), (std::vector<std::string>{"https://example.com/a?b=1"}));

  // A press on the link released beside it opens nothing and sends no 2.
  Messages().clear();
  t::AdvanceTime(1000);
  t::MouseDown(hwnd_, web->GetLinkRect().CenterPoint());
  t::PumpUntilIdle();
  t::MouseUp(hwnd_, CPoint(380, 190));
  t::PumpUntilIdle();
  EXPECT_EQ(MessagesOf(u"web"), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN}));
  EXPECT_EQ(web->GetState(), CLinkButton::Normal);
  EXPECT_EQ(AwaitOpened(1).size(), 1u);
}

// A handler deletes the button on its press or its click: the button reads
// nothing of itself afterwards, and the dialog's other buttons still click.
TEST_F(LinkButtons, AHandlerMayDeleteTheButtonOnItsPressOrClick) {
  const struct {
    const char16_t* name;
    UINT message;
    const char16_t* other;  // clicked afterwards
  } rows[] = {
      {u"hide", CTRL_MSG_BUTTON_DOWN, u"empty"},
      {u"hide", CTRL_MSG_BUTTON_UP, u"empty"},
      {u"empty", CTRL_MSG_BUTTON_DOWN, u"hide"},
      {u"empty", CTRL_MSG_BUTTON_UP, u"hide"},
  };
  // Where a button clicks: the hide button's title, the link's text.
  const auto target = [](CControlBase* control) {
    if (auto* hide = dynamic_cast<CHideButton*>(control)) return hide->GetTitleRect().CenterPoint();
    return dynamic_cast<CLinkButton*>(control)->GetLinkRect().CenterPoint();
  };
  for (const auto& row : rows) {
    const std::string what = Narrow(row.name) + " " + std::to_string(row.message);
    Open();
    auto* handler = new CDeletingHandler(dialog_.get(), row.name, row.message);
    env_.Dui().AddDuiHandler(handler);
    // Hovered first, so that the hide button has shown its title.
    t::MouseMove(hwnd_, dialog_->GetControl(row.name)->GetRect().TopLeft() + CPoint(2, 2));
    t::PumpUntilIdle();
    const CPoint at = target(dialog_->GetControl(row.name));
    const CPoint otherAt = target(dialog_->GetControl(row.other));
    Messages().clear();
    Click(at);
    EXPECT_EQ(dialog_->GetControl(row.name), nullptr) << what;
    const std::vector<UINT> heard = MessagesOf(row.name);
    ASSERT_FALSE(heard.empty()) << what;
    EXPECT_EQ(heard.back(), row.message) << what;

    t::MouseMove(hwnd_, dialog_->GetControl(row.other)->GetRect().TopLeft() + CPoint(2, 2));
    t::PumpUntilIdle();
    Click(otherAt);
    EXPECT_EQ(MessagesOf(row.other), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN, CTRL_MSG_BUTTON_UP})) << what;
    env_.Dui().RemoveDuiHandler(handler);
  }
}

TEST_F(LinkButtons, OpenableTargets) {
  const CString folder = DuiSystem::GetExePath();
  const struct {
    CString target;
    BOOL openable;
  } rows[] = {
      {u"https://example.com/", TRUE},
      {u"HTTP://example.com/", TRUE},
      {u"mailto:help@example.com", TRUE},
      {folder + u"help.html", TRUE},
      {folder + u"doc\\..\\help.html", TRUE},
      {folder + u"..\\other\\x.exe", FALSE},
      {u"C:\\Windows\\calc.exe", FALSE},
      {u"/bin/sh", FALSE},
      {u"file:///bin/sh", FALSE},
      {u"javascript:alert(1)", FALSE},
      {u"", FALSE},
  };
  for (const auto& row : rows) EXPECT_EQ(IsOpenableLinkTarget(row.target), row.openable) << Narrow(row.target);
}

TEST_F(LinkButtons, LinkLooksFollowTheState) {
  CLinkButton* web = Control<CLinkButton>(u"web");
  web->SetAttribute(u"crtext", u"FF0000", FALSE);
  web->SetAttribute(u"crhover", u"00FF00", FALSE);
  web->SetAttribute(u"crpush", u"0000FF", FALSE);
  web->UpdateControl(TRUE);
  t::PumpUntilIdle();
  const CRect rc = web->GetRect();
  const CRect link = web->GetLinkRect();
  EXPECT_EQ(link.left, rc.left);
  EXPECT_GT(link.Width(), 0);
  EXPECT_GT(Capture(hwnd_).CountColor(RGB(0xFF, 0, 0), rc), 0);
  t::AdvanceTime(1000);
  t::MouseMove(hwnd_, link.CenterPoint());
  t::PumpUntilIdle();
  EXPECT_EQ(web->GetState(), CLinkButton::Hover);
  EXPECT_EQ(Capture(hwnd_).CountColor(RGB(0xFF, 0, 0), rc), 0);
  EXPECT_GT(Capture(hwnd_).CountColor(RGB(0, 0xFF, 0), rc), 0);
  t::MouseDown(hwnd_, link.CenterPoint());
  t::PumpUntilIdle();
  EXPECT_GT(Capture(hwnd_).CountColor(RGB(0, 0, 0xFF), rc), 0);
  t::MouseUp(hwnd_, CPoint(380, 190));
  t::PumpUntilIdle();
  ASSERT_TRUE(t::WritePng(Capture(hwnd_), PngPath("link_buttons.png")));
}

}  // namespace
