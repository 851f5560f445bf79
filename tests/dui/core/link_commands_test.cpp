// Dialog creation and the action runner: version-gated XML children, the
// owner window and template id a new dialog gets from its parent, "dlg:"
// and "win:" actions (an open dialog shown again, a press that does
// nothing, " -nop"), and where an action-less event is delivered.
#include <filesystem>
#include <string>
#include <vector>

#include "dui/core/action_task.h"
#include "dui/core/dui_log.h"
#include "platform/base/utf.h"
#include "tests/dui/core/fixtures/dialog_support.h"
#include "tests/dui/core/runtime_support.h"

namespace {

namespace t = platform::testing;
using rttest::CRecordingHandler;
using rttest::CStandInDialog;
using rttest::Deliveries;

// The blocks are transparent: children of an open one are reported as if they stood in its place.
// With "on" set, a and b are reported, c is shut out by its own block, d passes, e and f are shut
// out by the outer "off" even though f's block is on, g's block names no switch and stays shut,
// and h passes: "abdh". Without a set, only a and h lie outside every block.
TEST(VersionCtrl, BlocksEnterOnlyWhenTheirSwitchIsOnNestedToo) {
  DuiXmlDocument document;
  ASSERT_TRUE(document.LoadString(
      u"<root><a/><version_ctrl version='on'><b/><version_ctrl version='off'><c/></version_ctrl>"
      u"<version_ctrl version='on'><d/></version_ctrl></version_ctrl><version_ctrl version='off'><e/>"
      u"<version_ctrl version='on'><f/></version_ctrl></version_ctrl><version_ctrl><g/></version_ctrl><h/></root>"));
  const SwitchSet on = {CString(u"on")};
  struct Case {
    const char* what;
    const SwitchSet* switches;
    std::string names;
  } cases[] = {
      {"switch on", &on, "abdh"},
      {"no switch set", nullptr, "ah"},
  };
  for (const Case& c : cases) {
    DuiSystem::SetSwitchSet(c.switches);
    std::string names;
    DuiSystem::EnumXmlChildren(document.Child(u"root"),
                               [&](const DuiXmlNode& node) { names += rttest::Narrow(node.GetName()); });
    EXPECT_EQ(names, c.names) << c.what;
  }
  // The setting is static and was given the address of a local set, so it is cleared before that
  // set goes out of scope.
  DuiSystem::SetSwitchSet(nullptr);
}

// A parent dialog of a given kind, with or without a host window.
class KindDialog : public CStandInDialog {
 public:
  // Supplies the answers that CreateDuiDialog's choice of owner and template id is checked
  // against: the kind, the dialog's own window and the host window, which may be null.
  KindDialog(const char16_t* kind, HWND window, HWND host) : CStandInDialog(u"parent"), m_kind(kind), m_host(host) {
    SetWindow(window);
  }
  CString GetSystemKind() override { return m_kind; }
  HWND GetSystemHostWindow() override { return m_host; }
  // An id unlike the runtime default, so the test can tell whether an id came from the parent or
  // from the default.
  UINT GetSystemTemplateId() override { return 555; }

 private:
  CString m_kind;
  HWND m_host;
};

// Dialogs whose window creation only records the owner it was given.
class BuiltDialog : public CStandInDialog {
 public:
  BuiltDialog() : CStandInDialog(u"built") {}
  // Reports success without making a window. If it is not called, created stays false, which is
  // how the modal cases show that creation left the window alone.
  BOOL CreateSystemWindow(HWND owner) override {
    windowOwner = owner;
    created = true;
    return TRUE;
  }
  HWND windowOwner = nullptr;
  bool created = false;
};

// Stands in for the real builder and notes what it was asked for. It does not own the dialog it
// returns: the test deletes that, and last is stale until the next build.
class RecordingBuilder : public IDuiDialogBuilder {
 public:
  IDuiSystemDialog* BuildDialog(UINT id, HWND owner, BOOL, const CString&, const CString&) override {
    resourceId = id;
    builtOwner = owner;
    last = new BuiltDialog;
    return last;
  }
  UINT resourceId = 0;
  HWND builtOwner = nullptr;
  BuiltDialog* last = nullptr;
};

// A dialog whose root kind is another one, for a control's parent dialog.
class RgnDialog : public CDlgBase {
 public:
  // Reports a host window although the test expects it to be passed over: for a control as parent,
  // the owner is the window of the control's dialog, not that dialog's host.
  RgnDialog(HWND host) : CDlgBase(dlgtest::kTemplateId, nullptr, TRUE), m_host(host) {}
  CString GetSystemKind() override { return u"rgn_dlg"; }
  HWND GetSystemHostWindow() override { return m_host; }

 private:
  HWND m_host;
};

// A tiny popup that is not shown; the tests just compare its handle. The caller destroys it.
HWND Window() {
  return ::CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(DialogCreation, OwnerWindowAndTemplateIdComeFromTheParent) {
  dlgtest::DialogEnvironment env;
  HWND window = Window(), host = Window();
  KindDialog dlg(u"dlg", window, nullptr), aibot(u"aibot_dlg", window, nullptr),
      rgnHosted(u"rgn_dlg", window, host), rgnAlone(u"rgn_dlg", window, nullptr);
  // A control of a region dialog with a host: the control's dialog itself.
  RgnDialog rgn(host);
  // This dialog gets a real window, since the control's case compares the owner with its handle.
  rgn.SetXmlContent(u"<dlg width='100' height='100'><body><testbox name='box' pos='0,0,10,10'/></body></dlg>");
  rgn.Create(dlgtest::kTemplateId, nullptr);
  t::PumpUntilIdle();
  CControlBase* control = rgn.GetControl(u"box");
  ASSERT_TRUE(control);

  RecordingBuilder builder;
  // The builder is a static setting that points at a local, so it is reset to null at the end of
  // the test.
  DuiSystem::SetDialogBuilder(&builder);
  // The first non-zero id any creation uses becomes the runtime default.
  delete env.Dui().CreateDuiDialog(u"dlg_test", nullptr, CString(), TRUE, dlgtest::kTemplateId, FALSE, TRUE, 0, CString());
  // Read back rather than assumed to be kTemplateId: the default is static, and an earlier
  // creation in the same process may already have fixed it. The two checks below keep it distinct
  // from "none" and from the parent's 555, otherwise the id column would prove nothing.
  const UINT fallback = DuiSystem::GetDefaultDialogId();
  ASSERT_NE(fallback, 0u);
  ASSERT_NE(fallback, 555u);
  // A given id beats the parent's; 0 asks for the parent dialog's own, and a control or no parent
  // leads to the default. A "rgn_dlg" parent offers its host as owner if it has one, otherwise its
  // own window, as the other kinds do.
  struct Case {
    const char* what;
    CDuiObject* parent;
    UINT givenId;
    HWND owner;
    UINT id;
  } cases[] = {
      {"dlg", &dlg, 0, window, 555},
      {"aibot_dlg", &aibot, 0, window, 555},
      {"rgn_dlg with a host", &rgnHosted, 0, host, 555},
      {"rgn_dlg without one", &rgnAlone, 0, window, 555},
      {"an id given", &dlg, 777, window, 777},
      {"a control", control, 0, rgn.GetSafeHwnd(), fallback},
      {"no parent", nullptr, 0, nullptr, fallback},
  };
  for (const Case& c : cases) {
    for (const BOOL modal : {TRUE, FALSE}) {
      IDuiSystemDialog* made =
          env.Dui().CreateDuiDialog(u"dlg_test", c.parent, CString(), modal, c.givenId, FALSE, TRUE, 0, CString());
      // Has to hold before builder.last is read, since it shows that this call built a new dialog.
      ASSERT_EQ(made, builder.last) << c.what;
      EXPECT_EQ(builder.builtOwner, c.owner) << c.what;
      EXPECT_EQ(builder.resourceId, c.id) << c.what;
      EXPECT_EQ(builder.last->created, !modal) << c.what << ": modal dialogs get their window from the modal loop";
      if (!modal) {
        // Without an owner the desktop owns a dialog opened from nowhere.
        const HWND expected = c.owner ? c.owner : (c.parent ? nullptr : ::GetDesktopWindow());
        EXPECT_EQ(builder.last->windowOwner, expected) << c.what;
      }
      delete made;
    }
  }
  DuiSystem::SetDialogBuilder(nullptr);
  rgn.DestroyWindow();
  ::DestroyWindow(window);
  ::DestroyWindow(host);
}

class LinkCommands : public ::testing::Test {
 protected:
  void SetUp() override { rttest::ResetLogs(); }
  // The action runner, as the main dialog runs it.
  void Run(const char16_t* action, UINT msg, CDuiObject* parent, UINT id = 7, const char16_t* name = u"ctl") {
    // The task is given up with Release rather than delete. The message pump then runs until idle,
    // so that work the action posted is finished before a test looks at the result.
    auto* task = new CDuiActionTask(id, msg, 0, 0, name, action, parent);
    task->Run(nullptr);
    task->Release();
    t::PumpUntilIdle();
  }
  int Count() { return env_.Dui().GetDuiDialogCount(); }
  dlgtest::DialogEnvironment env_;
};

TEST_F(LinkCommands, DlgForAnOpenDialogShowsItAndCreatesNone) {
  ASSERT_EQ(env_.Dui().ShowDuiDialog(u"dlg_test", nullptr, CString(), FALSE, 999), 0);
  // Opened as "dlg_test" but looked up with the ".xml" ending.
  IDuiSystemDialog* open = env_.Dui().FindCreatedSystemDialog(u"dlg_test.xml");
  ASSERT_TRUE(open);
  ::ShowWindow(open->GetSystemWindow(), SW_HIDE);
  // Taken after the first opening, so an unchanged count means the action made no second dialog.
  const int before = Count();
  Run(u"dlg:dlg_test", CTRL_MSG_BUTTON_UP, nullptr);
  EXPECT_EQ(Count(), before);
  // The window was hidden beforehand, so being visible now is the action's doing.
  EXPECT_TRUE(::IsWindowVisible(open->GetSystemWindow()));
}

TEST_F(LinkCommands, OnlyAReleasedClickRunsACommand) {
  CStandInDialog shown(u"shown");
  env_.Dui().AddDuiDialog(&shown);
  // The row that opens dlg_bare comes last, because the dialog stays open afterwards. "xwin:"
  // shows that the command must start the action, not merely occur in it, and the two bare
  // commands show that an empty name opens and closes nothing.
  struct Case {
    const char16_t* action;
    UINT msg;
    int dialogsAdded;
    int closes;
  } cases[] = {
      {u"win:dlg_bare", CTRL_MSG_BUTTON_DOWN, 0, 0},
      {u"dlg:dlg_bare", CTRL_MSG_BUTTON_DOWN, 0, 0},
      {u"close-window:shown", CTRL_MSG_BUTTON_DOWN, 0, 0},
      {u"close-window:shown", CTRL_MSG_BUTTON_UP, 0, 1},
      {u"close-window:", CTRL_MSG_BUTTON_UP, 0, 0},
      {u"win:", CTRL_MSG_BUTTON_UP, 0, 0},
      {u"unknown:dlg_bare", CTRL_MSG_BUTTON_UP, 0, 0},
      {u"xwin:dlg_bare", CTRL_MSG_BUTTON_UP, 0, 0},
      {u"win:dlg_bare", CTRL_MSG_BUTTON_UP, 1, 0},
  };
  for (const auto& c : cases) {
    const int before = Count();
    shown.closes = 0;
    Run(c.action, c.msg, nullptr);
    EXPECT_EQ(Count() - before, c.dialogsAdded) << rttest::Narrow(c.action) << " msg " << c.msg;
    EXPECT_EQ(shown.closes, c.closes) << rttest::Narrow(c.action) << " msg " << c.msg;
  }
  // The dialog lives on the stack, so it is taken off the list with ForgetDialog; RemoveDuiDialog
  // is for dialogs the runtime may delete.
  env_.Dui().ForgetDialog(&shown);
}

TEST_F(LinkCommands, LinkOpensNoFileOrProgramAndSaysSo) {
  // A program of the program folder itself: "link:" must not start it
  // where "run:" would have been the way.
  env_.Folder().Write("evil.sh", "#!/bin/sh\ntouch \"$0.ran\"\n");
  const std::string script = env_.Folder().LinuxPath() + "/evil.sh";
  // Makes the script executable, so a missing permission cannot be the reason it does not start.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  env_.Folder().MakeFolder("Log");
  DuiLogFile& log = DuiLogFile::Instance();
  log.SetFile(CString(env_.Folder().WindowsPath()) + u"Log\\dui.log");
  log.SetLevel(0);
  // The same script spelled as a Linux path, as a file URL and as a Windows path.
  const CString targets[] = {CString(platform::Utf8ToUtf16(script).c_str()),
                             CString(platform::Utf8ToUtf16("file://" + script).c_str()),
                             CString(env_.Folder().WindowsPath()) + u"evil.sh"};
  for (const CString& target : targets) Run((u"link:" + target).GetString(), CTRL_MSG_BUTTON_UP, nullptr);
  // Closed before the file is read back, so the text is complete on disk.
  log.Close();
  const std::string text = env_.Folder().Read("Log/dui.log");
  for (const CString& target : targets) {
    // The leading "ctl" is the default control name that Run passes to the task.
    const std::string line = "ctl: link: refused, " + rttest::Narrow(target) + " is not a web or mail address";
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

TEST_F(LinkCommands, NopDropsTheLastFiveCharactersAndTheParent) {
  // Released to the runtime's list, which owns it from here on.
  auto* parent = dlgtest::MakeDialog(u"<dlg width='300' height='200'/>").release();
  env_.Dui().AddDuiDialog(parent);
  // "win:dlg_bare -nop" has 17 characters; without the last five, 12 remain, "win:dlg_bare", which
  // opens the same template but without the parent as owner. The third action shrinks from 22 to
  // 17 and so asks for a template called "dlg_bare -nop".
  struct Case {
    const char16_t* action;
    bool opens;
    bool ownedByParent;
  } cases[] = {
      {u"win:dlg_bare", true, true},
      {u"win:dlg_bare -nop", true, false},
      {u"win:dlg_bare -nopXXXXX", false, false},  // " -nop" stays, the X's go: no such template
  };
  for (const auto& c : cases) {
    Run(c.action, CTRL_MSG_BUTTON_UP, parent);
    IDuiSystemDialog* made = env_.Dui().FindCreatedSystemDialog(u"dlg_bare.xml");
    ASSERT_EQ(made != nullptr, c.opens) << rttest::Narrow(c.action);
    if (!made) continue;
    const HWND owner = ::GetWindow(made->GetSystemWindow(), GW_OWNER);
    EXPECT_EQ(owner == parent->GetSafeHwnd(), c.ownedByParent) << rttest::Narrow(c.action);
    // Removed before the next row: a dlg_bare left open would be found again by the lookup above,
    // and the third row expects none.
    env_.Dui().RemoveDuiDialog(made);
    t::PumpUntilIdle();
  }
}

TEST_F(LinkCommands, EventsWithoutAnActionGoToTheTargetsHandlerElseToEveryHandler) {
  CDlgBase* first = dlgtest::MakeDialog(
      u"<dlg width='100' height='100'><body><testbox name='in.first' id='10' pos='0,0,10,10'/></body></dlg>")
                        .release();
  // Id 10 appears in both dialogs on purpose, so the handler reached shows where the search for
  // the id began.
  CDlgBase* second = dlgtest::MakeDialog(
      u"<dlg width='100' height='100'><body><testbox name='in.second' id='20' pos='0,0,10,10'/>"
      u"<testbox name='also.in.second' id='10' pos='20,0,30,10'/></body></dlg>")
                         .release();
  env_.Dui().AddDuiDialog(first);
  env_.Dui().AddDuiDialog(second);
  CControlBase* inSecond = second->GetControl(u"in.second");
  ASSERT_TRUE(inSecond);
  env_.Dui().AddDuiHandler(new CRecordingHandler("system1"));
  env_.Dui().AddDuiHandler(new CRecordingHandler("system2"));
  ASSERT_TRUE(env_.Dui().RegisterHandler(first, new CRecordingHandler("h.first"), u"in.first", FALSE));
  ASSERT_TRUE(env_.Dui().RegisterHandler(second, new CRecordingHandler("h.second"), u"in.second", FALSE));
  ASSERT_TRUE(env_.Dui().RegisterHandler(second, new CRecordingHandler("h.also"), u"also.in.second", FALSE));
  // The order of registration. Handlers bound to a dialog's control join the same list as the
  // system ones, so they hear an event without a target as well.
  const std::vector<std::string> everyHandler = {"system1", "system2", "h.first", "h.second", "h.also"};
  // The parent is searched first, itself included, then the listed dialogs in order. For id 10,
  // second as parent finds its own control and reaches h.also, while inSecond, which has no such
  // child, leads to the first dialog and h.first. Id 99 is found nowhere and goes to every
  // handler.
  struct Case {
    const char* what;
    CDuiObject* parent;
    UINT id;
    std::vector<std::string> reached;
  } cases[] = {
      {"the parent is the control", inSecond, 20, {"h.second"}},
      {"a control of the parent dialog", second, 10, {"h.also"}},
      {"not below the parent: the first listed dialog holding it", inSecond, 10, {"h.first"}},
      {"no parent: every handler in list order", nullptr, 10, everyHandler},
      {"no control with that id", first, 99, everyHandler},
  };
  for (const auto& c : cases) {
    // Emptied for each row, since the log is shared. The event name passed below matches no
    // control, so the id alone picks the target.
    Deliveries().clear();
    // Messages other than a click are delivered too.
    Run(u"", CTRL_MSG_BUTTON_DOWN, c.parent, c.id, u"event");
    std::vector<std::string> reached;
    for (const auto& d : Deliveries()) reached.push_back(d.handler);
    EXPECT_EQ(reached, c.reached) << c.what;
  }
}

}  // namespace
