// The framework message box, answered by real clicks on its buttons while
// its modal loop runs.
#include "tests/dui/core/fixtures/dialog_support.h"

#include "dui/core/dui_message_box.h"

namespace {

using namespace dlgtest;

// What the timer below does once the box is up.
struct Plan {
  CString group;   // "msgbox.type.N"
  CString button;  // the button to press, or empty to close the window
  // Read from the box while it runs.
  bool seen = false;
  CString windowText, caption, text, icon;
  std::vector<CString> visibleGroups;
  int width = 0, height = 0;
};
// Timer callbacks get no pointer of their own, so the plan and what was read from the box pass
// between RunBox and AnswerBox through this global.
Plan g_plan;
// Zero means that no safety timer is pending.
UINT_PTR g_safety = 0;

// Searches from the end of the runtime's list, so the last entry that fits wins. Entries that are
// null, come from another template, or have no visible window are passed over.
CDlgBase* OpenBox() {
  DuiSystem* dui = DuiSystem::Instance();
  for (int i = dui->GetDuiDialogCount() - 1; i >= 0; --i) {
    CDlgBase* dialog = dui->GetDuiDialogAt(i);
    if (dialog && dialog->GetXmlFile().Find(u"dlg_msgbox") >= 0 && dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd))
      return dialog;
  }
  return nullptr;
}

// Runs from the message loop of the box itself, since DuiMessageBox does not return until the box
// has ended. It first copies everything the tests compare, and only then presses the button, as
// the box may be gone after that.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
  CDlgBase* box = OpenBox();
  // The timer is left running here, so an early tick costs nothing.
  if (!box || !box->IsInitialized()) return;  // try again on the next tick
  ::KillTimer(nullptr, id);
  g_plan.seen = true;
  box->GetWindowText(g_plan.windowText);
  if (auto* title = dynamic_cast<CControlBaseFont*>(box->GetBaseControl(u"msgbox.title")))
    g_plan.caption = title->GetTitle();
  if (auto* text = dynamic_cast<CControlBaseFont*>(box->GetControl(u"msgbox.text"))) g_plan.text = text->GetTitle();
  if (auto* icon = dynamic_cast<CTestBox*>(box->GetControl(u"msgbox.icon"))) g_plan.icon = icon->image;
  // All ten groups are asked, so a test can tell that its group is visible and also that no other
  // one is.
  for (UINT i = 0; i <= 9; ++i) {
    CString name;
    name.Format(u"msgbox.type.%u", i);
    if (CControlBase* group = box->GetControl(name); group && group->GetVisible()) g_plan.visibleGroups.push_back(name);
  }
  const RECT rc = WindowRectOf(box->m_hWnd);
  g_plan.width = rc.right - rc.left;
  g_plan.height = rc.bottom - rc.top;
  // The close is posted, not sent, so this callback returns before the box handles it.
  if (g_plan.button.IsEmpty()) {
    ::PostMessageW(box->m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  CControlBase* group = box->GetControl(g_plan.group);
  CControlBase* button = group ? group->GetControlByName(g_plan.button) : nullptr;
  // Without the button nothing could be clicked, so the box is closed to let the modal loop end.
  if (!button) {
    ::PostMessageW(box->m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  t::MouseMove(box->m_hWnd, CenterOf(button));
  t::Click(box->m_hWnd, CenterOf(button));
  // Should the click not end the box, the test fails instead of hanging.
  g_safety = ::SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    g_safety = 0;
    if (CDlgBase* open = OpenBox()) {
      ADD_FAILURE() << "the click did not end the box";
      // No test expects -2, so a box ended this way cannot be taken for an answered one.
      open->EndDialog(-2);
    }
  });
}

int RunBox(const Plan& plan, UINT type, const CString& caption = u"訊息通知", int width = 0, int height = 0) {
  // Set before the timer starts, because the callback reads it. The copy also clears what an
  // earlier box left in the fields.
  g_plan = plan;
  ::SetTimer(nullptr, 0, 1, &AnswerBox);
  const int result = DuiMessageBox(nullptr, u"要繼續嗎？", caption, type, width, height);
  // A box that ended in time leaves this timer pending. If it stayed alive it could fire during
  // the next box and end that one with a false failure.
  if (g_safety) ::KillTimer(nullptr, g_safety);
  g_safety = 0;
  return result;
}

class MessageBox : public ::testing::Test {
 protected:
  DialogEnvironment env_;
};

TEST_F(MessageBox, EveryButtonGroupAnswersFromRealClicks) {
  struct Row {
    UINT type;
    const char16_t* button;
    int result;
  };
  // The low four bits choose the group and the higher ones the icon, so 0x24 shows group 4 with
  // its yes and no buttons. In the last row the empty button closes the window, which counts as
  // cancel.
  const Row rows[] = {
      {0x00, u"button.ok", IDOK},     {0x01, u"button.ok", IDOK},     {0x01, u"button.cancel", IDCANCEL},
      {0x03, u"button.yes", IDYES},   {0x03, u"button.no", IDNO},     {0x03, u"button.cancel", IDCANCEL},
      {0x24, u"button.yes", IDYES},   {0x24, u"button.no", IDNO},     {0x01, u"", IDCANCEL},
  };
  for (const Row& row : rows) {
    Plan plan;
    plan.group.Format(u"msgbox.type.%u", row.type & 0x0F);
    plan.button = row.button;
    SCOPED_TRACE(Narrow(plan.group) + " " + Narrow(plan.button));
    EXPECT_EQ(RunBox(plan, row.type), row.result);
    EXPECT_TRUE(g_plan.seen);
    // Exactly one group may be visible, the one the type asks for.
    EXPECT_EQ(g_plan.visibleGroups, std::vector<CString>({plan.group}));
    EXPECT_EQ(g_plan.windowText, CString(u"訊息通知"));
    EXPECT_EQ(g_plan.caption, CString(u"訊息通知"));
    EXPECT_EQ(g_plan.text, CString(u"要繼續嗎？"));
  }
  // Every box is gone again.
  EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(MessageBox, IconSizeAndCaption) {
  struct Row {
    UINT type;
    const char16_t* icon;
  };
  // 0x00 and 0x50 have no icon of their own and get the check mark.
  const Row rows[] = {{0x10, u"skin:IDB_ICON_ERROR"}, {0x20, u"skin:IDB_ICON_QUESTION"},
                      {0x30, u"skin:IDB_ICON_WARN"},  {0x40, u"skin:IDB_ICON_INFO"},
                      {0x00, u"skin:IDB_ICON_CHECK"}, {0x50, u"skin:IDB_ICON_CHECK"}};
  for (const Row& row : rows) EXPECT_EQ(DuiMessageBoxIcon(row.type), CString(row.icon));

  Plan plan;
  plan.group = u"msgbox.type.0";
  plan.button = u"button.ok";
  // The open-window limit's box: warning icon, group 0, 450 wide, the
  // template's height.
  EXPECT_EQ(RunBox(plan, 0x30, u"訊息通知", 450, 0), IDOK);
  EXPECT_EQ(g_plan.icon, CString(u"skin:IDB_ICON_WARN"));
  EXPECT_EQ(g_plan.width, 450);
  EXPECT_EQ(g_plan.height, 180);

  // An empty caption leaves the template's text; group 9 has no buttons.
  plan.button.Empty();
  // The plan still names group 0, but with an empty button AnswerBox closes the window before it
  // looks at the group.
  EXPECT_EQ(RunBox(plan, 0x09, CString()), IDCANCEL);
  EXPECT_EQ(g_plan.caption, CString(u"訊息通知"));
  EXPECT_TRUE(g_plan.visibleGroups.empty());
}

TEST_F(MessageBox, ExWithoutPlacementBehavesLikeThePlainBox) {
  Plan plan;
  plan.group = u"msgbox.type.4";
  plan.button = u"button.no";
  // The steps of RunBox are repeated by hand, because RunBox calls the plain function.
  g_plan = plan;
  ::SetTimer(nullptr, 0, 1, &AnswerBox);
  EXPECT_EQ(DuiMessageBoxEx(nullptr, u"刪除？", u"訊息通知", 0x24, 0, 0, CString(), CString(), CString()), IDNO);
  if (g_safety) ::KillTimer(nullptr, g_safety);
  g_safety = 0;
  EXPECT_EQ(g_plan.text, CString(u"刪除？"));
}

TEST(MessageBoxWithoutTemplate, ReturnsZero) {
  duitest::ProgramFolder folder;
  folder.MakeFolder("xml");
  folder.Write("xml/resource.xml", duitest::ResourceXml(""));
  duitest::ScopedDui dui(u"");
  RegisterDuiDialogTemplate(0);
  // No timer is started, as no box should open. The call has to return at once with 0, a value
  // that none of the buttons gives.
  EXPECT_EQ(DuiMessageBox(nullptr, u"text", u"訊息通知", 0, 0, 0), 0);
  EXPECT_EQ(dui->GetDuiDialogCount(), 0);
}

}  // namespace
