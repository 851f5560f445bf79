// Check boxes and radio buttons on a real dialog: the state picture shown
// after each mouse step (read back from the window), the radio group rule,
// the space bar and the shortcut, the "check" attribute, and a title or an
// image missing.
#include "dui/advanced/check_buttons.h"

#include "dui/advanced/dlg_popup.h"

#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

// The six state pictures, one solid colour each.
const std::vector<COLORREF> kPictures = {RGB(0x10, 0x10, 0xE0), RGB(0x10, 0xE0, 0x10), RGB(0xE0, 0x10, 0x10),
                                         RGB(0x80, 0x80, 0x10), RGB(0xE0, 0xE0, 0x10), RGB(0x10, 0xE0, 0xE0)};
constexpr int kPicture = 12;

class CheckButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "check.png", kPicture, kPicture, kPictures);
    const std::string radio = " image=\"check.png\" title=\"R\"";
    dialog_ = MakeBodyDialog(
        "<chkbtn name=\"chk\" pos=\"20,20,160,40\" image=\"check.png\" title=\"Check\" crtext=\"FFFFFF\""
        " shortcut=\"F5\"/>"
        "<chkbtn name=\"bare\" pos=\"20,50,160,70\" image=\"check.png\"/>"
        "<chkbtn name=\"plain\" pos=\"20,80,160,100\" title=\"Only text\" crtext=\"FFFFFF\"/>"
        // Checked while loading, the hidden and disabled ones first: a checked
        // button clears the group loaded before it.
        "<radiobtn name=\"hidden\" group=\"g\" pos=\"200,80,300,100\" check=\"true\" show=\"0\"" + radio + "/>"
        "<radiobtn name=\"off\" group=\"g\" pos=\"200,110,300,130\" check=\"true\" disable=\"1\"" + radio + "/>"
        "<radiobtn name=\"a1\" group=\"g\" value=\"one\" pos=\"200,20,300,40\"" + radio + "/>"
        "<radiobtn name=\"a2\" group=\"g\" pos=\"200,50,300,70\" check=\"true\"" + radio + "/>"
        "<radiobtn name=\"other\" group=\"h\" pos=\"200,140,300,160\" check=\"true\"" + radio + "/>"
        "<radiobtn name=\"e1\" pos=\"200,170,300,190\"" + radio + "/>"
        "<radiobtn name=\"e2\" pos=\"200,200,300,220\" check=\"true\"" + radio + "/>",
        400, 300, "<radiobtn name=\"based\" group=\"g\" pos=\"200,240,300,260\" check=\"true\"" + radio + "/>");
    hwnd_ = dialog_->m_hWnd;
  }
  CDuiCheckableButton* Button(const char16_t* name) { return ControlAs<CDuiCheckableButton>(*dialog_, name); }
  // The colour of the state picture drawn for the button.
  COLORREF DrawnPicture(const char16_t* name) {
    const CRect rc = Button(name)->GetRect();
    return Capture(hwnd_).ColorAt(rc.left + kPicture / 2, rc.top + rc.Height() / 2);
  }
  void Step(void (*action)(HWND, POINT, platform::MouseButton), CPoint point) {
    action(hwnd_, point, platform::MouseButton::Left);
    t::PumpUntilIdle();
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(CheckButtons, MouseStepsShowTheirStatePicture) {
  CDuiCheckableButton* chk = Button(u"chk");
  ASSERT_NE(chk, nullptr);
  const CPoint inside(30, 30);
  const CPoint outside(380, 280);
  enum Kind { MoveTo, Press, Release };
  const struct {
    Kind kind;
    CPoint at;
    int picture;
    BOOL checked;
    std::vector<UINT> messages;
  } steps[] = {
      {MoveTo, inside, 1, FALSE, {}},
      {Press, inside, 1, FALSE, {}},
      {Release, inside, 4, TRUE, {CTRL_MSG_BUTTON_UP}},  // the click checks
      {MoveTo, outside, 2, TRUE, {}},
      {MoveTo, inside, 4, TRUE, {}},
      {Press, inside, 4, TRUE, {}},
      {Release, outside, 2, TRUE, {}},  // released outside: no toggle, nothing sent
      {Press, inside, 4, TRUE, {}},
      {Release, inside, 1, FALSE, {CTRL_MSG_BUTTON_UP}},  // the click unchecks
  };
  int index = 0;
  for (const auto& step : steps) {
    Messages().clear();
    t::AdvanceTime(1000);
    if (step.kind == MoveTo) Move(step.at);
    else if (step.kind == Press) Step(&t::MouseDown, step.at);
    else Step(&t::MouseUp, step.at);
    EXPECT_EQ(chk->GetStatePicture(), step.picture) << "step " << index;
    EXPECT_EQ(chk->GetCheck(), step.checked) << "step " << index;
    EXPECT_EQ(DrawnPicture(u"chk"), kPictures[static_cast<size_t>(step.picture)]) << "step " << index;
    EXPECT_EQ(MessagesOf(u"chk"), step.messages) << "step " << index;
    ++index;
  }

  // Disabled: the disabled pictures, and the mouse does nothing.
  const struct {
    BOOL checked;
    int disabledPicture;
    int enabledPicture;
  } disabling[] = {{FALSE, 3, 0}, {TRUE, 5, 2}};
  for (const auto& row : disabling) {
    chk->SetCheck(row.checked);
    chk->SetDisable(TRUE);
    t::PumpUntilIdle();
    EXPECT_EQ(DrawnPicture(u"chk"), kPictures[static_cast<size_t>(row.disabledPicture)]) << row.checked;
    Messages().clear();
    t::AdvanceTime(1000);
    Step(&t::MouseDown, inside);
    Step(&t::MouseUp, inside);
    EXPECT_EQ(chk->GetCheck(), row.checked);
    EXPECT_EQ(chk->GetStatePicture(), row.disabledPicture);
    EXPECT_TRUE(MessagesOf(u"chk").empty());
    EXPECT_EQ(chk->SetCheck(!row.checked), row.checked);  // no change while disabled
    chk->SetDisable(FALSE);
    t::PumpUntilIdle();
    EXPECT_EQ(chk->GetStatePicture(), row.enabledPicture) << row.checked;
  }
}

TEST_F(CheckButtons, RadioClickUnchecksOnlyVisibleEnabledSiblingsOfItsGroup) {
  const CRect a1 = Button(u"a1")->GetRect();
  Messages().clear();
  t::Click(hwnd_, a1.CenterPoint());
  t::PumpUntilIdle();
  const struct {
    const char16_t* name;
    BOOL checked;
  } after[] = {
      {u"a1", TRUE},      {u"a2", FALSE},   // the group in the same list
      {u"hidden", TRUE},  {u"off", TRUE},   // hidden, disabled: untouched
      {u"other", TRUE},                     // another group
      {u"e2", TRUE},                        // the empty group
      {u"based", TRUE},                     // the group in another container
  };
  for (const auto& row : after) EXPECT_EQ(Button(row.name)->GetCheck(), row.checked) << Narrow(row.name);
  EXPECT_EQ(Button(u"a2")->GetStatePicture(), 0);
  EXPECT_EQ(DrawnPicture(u"a2"), kPictures[0]);
  // Only the clicked button hears of it.
  EXPECT_EQ(Messages(), (std::vector<Message>{{u"a1", CTRL_MSG_BUTTON_UP, 0, 0}}));
  EXPECT_EQ(ControlAs<CDuiRadioButton>(*dialog_, u"a1")->GetValue(), CString(u"one"));

  // A click on a checked radio button keeps it checked and is still sent.
  Messages().clear();
  t::AdvanceTime(1000);
  t::Click(hwnd_, a1.CenterPoint());
  t::PumpUntilIdle();
  EXPECT_TRUE(Button(u"a1")->GetCheck());
  EXPECT_EQ(MessagesOf(u"a1"), (std::vector<UINT>{CTRL_MSG_BUTTON_UP}));

  // No group is a group of its own: the ungrouped buttons clear each other.
  t::AdvanceTime(1000);
  t::Click(hwnd_, Button(u"e1")->GetRect().CenterPoint());
  t::PumpUntilIdle();
  EXPECT_TRUE(Button(u"e1")->GetCheck());
  EXPECT_FALSE(Button(u"e2")->GetCheck());
  EXPECT_TRUE(Button(u"a1")->GetCheck());

  // Checking through the attribute runs the same rule.
  Button(u"a2")->SetAttribute(u"check", u"true", FALSE);
  EXPECT_TRUE(Button(u"a2")->GetCheck());
  EXPECT_FALSE(Button(u"a1")->GetCheck());
}

TEST_F(CheckButtons, SpaceNeedsTheFocusMarkAndTheShortcutAlwaysWorks) {
  CDuiCheckableButton* chk = Button(u"chk");
  Messages().clear();
  t::KeyPress(VK_SPACE);
  t::PumpUntilIdle();
  EXPECT_FALSE(chk->HasFocusMark());
  EXPECT_TRUE(MessagesOf(u"chk").empty());
  EXPECT_FALSE(chk->GetCheck());

  // The shortcut toggles without the mark and reports the new state.
  t::KeyPress(VK_F5);
  t::PumpUntilIdle();
  EXPECT_TRUE(chk->GetCheck());
  EXPECT_EQ(Messages(), (std::vector<Message>{{u"chk", MSG_CHECK_CHANGED, 0, 1}}));

  // Focused, the space bar toggles.
  dialog_->SetFocusControl(chk);
  EXPECT_TRUE(chk->HasFocusMark());
  Messages().clear();
  t::KeyPress(VK_SPACE);
  t::PumpUntilIdle();
  EXPECT_FALSE(chk->GetCheck());
  EXPECT_EQ(Messages(), (std::vector<Message>{{u"chk", MSG_CHECK_CHANGED, 0, 0}}));

  // Disabled, the state stays and is still reported.
  chk->SetDisable(TRUE);
  Messages().clear();
  t::KeyPress(VK_F5);
  t::PumpUntilIdle();
  EXPECT_FALSE(chk->GetCheck());
  EXPECT_EQ(Messages(), (std::vector<Message>{{u"chk", MSG_CHECK_CHANGED, 0, 0}}));

  // A radio button's key checks it and clears its group.
  chk->SetDisable(FALSE);
  CDuiCheckableButton* a1 = Button(u"a1");
  dialog_->SetFocusControl(a1);
  Messages().clear();
  t::KeyPress(VK_SPACE);
  t::PumpUntilIdle();
  EXPECT_TRUE(a1->GetCheck());
  EXPECT_EQ(a1->GetStatePicture(), 2);
  EXPECT_FALSE(Button(u"a2")->GetCheck());
  EXPECT_EQ(Messages(), (std::vector<Message>{{u"a1", MSG_CHECK_CHANGED, 0, 1}}));
}

TEST_F(CheckButtons, CheckAttributeIsCaseSensitiveAndEmptyKeepsTheState) {
  CDuiCheckableButton* chk = Button(u"chk");
  const struct {
    const char16_t* value;
    BOOL loading;
    HRESULT result;
    BOOL checked;
  } rows[] = {
      {u"true", FALSE, 0, TRUE},   {u"", FALSE, 0, TRUE},      {u"TRUE", TRUE, 1, FALSE},
      {u"true", TRUE, 1, TRUE},    {u"1", FALSE, 0, FALSE},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(chk->SetAttribute(u"check", row.value, row.loading), row.result) << Narrow(row.value);
    EXPECT_EQ(chk->GetCheck(), row.checked) << Narrow(row.value);
    EXPECT_EQ(chk->GetStatePicture(), row.checked ? 2 : 0) << Narrow(row.value);
  }
  EXPECT_EQ(chk->SetAttribute(u"group", u"g", FALSE), E_FAIL);  // a radio button's attribute
}

TEST_F(CheckButtons, TitleOrImageMissing) {
  const t::PixelImage shot = Capture(hwnd_);
  // No title: the picture alone.
  const CRect bare = Button(u"bare")->GetRect();
  EXPECT_EQ(BoundsOf(shot, kPictures[0], bare),
            CRect(bare.left, bare.top + 4, bare.left + kPicture, bare.top + 4 + kPicture));
  EXPECT_EQ(InkCount(shot, kDialogBack, CRect(bare.left + kPicture, bare.top, bare.right, bare.bottom)), 0);
  // No image: the title alone, from the left edge.
  const CRect plain = Button(u"plain")->GetRect();
  EXPECT_GT(InkCount(shot, kDialogBack, CRect(plain.left, plain.top, plain.left + 10, plain.bottom)), 0);
  for (COLORREF picture : kPictures) EXPECT_EQ(shot.CountColor(picture, plain), 0);
  // Both: the title starts past the picture.
  const CRect chk = Button(u"chk")->GetRect();
  EXPECT_GT(InkCount(shot, kDialogBack, CRect(chk.left + kPicture, chk.top, chk.right, chk.bottom)), 0);
  ASSERT_TRUE(t::WritePng(shot, PngPath("check_buttons.png")));
}

TEST(RadioInPopup, GroupRuleRunsOverThePopupsControls) {
  AdvancedEnvironment env;
  auto dialog = MakeBodyDialog("", 400, 300);
  env.Folder().Write("xml/radio_popup.xml",
                     "<popup width=\"200\" height=\"100\">"
                     "<radiobtn name=\"p1\" group=\"g\" pos=\"10,10,100,30\" title=\"One\"/>"
                     "<radiobtn name=\"p2\" group=\"g\" pos=\"10,40,100,60\" title=\"Two\" check=\"true\"/>"
                     "</popup>");
  auto* popup = new CDlgPopup;
  popup->LoadXmlFile(u"xml\\radio_popup.xml");
  ASSERT_TRUE(popup->Create(dialog->m_hWnd, 500, 400, 700, 500, WM_USER + 20));
  t::PumpUntilIdle();
  CDuiRadioButton* p1 = nullptr;
  CDuiRadioButton* p2 = nullptr;
  for (CControlBase* control : popup->GetControls()) {
    if (control->GetName() == u"p1") p1 = dynamic_cast<CDuiRadioButton*>(control);
    if (control->GetName() == u"p2") p2 = dynamic_cast<CDuiRadioButton*>(control);
  }
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  EXPECT_TRUE(p2->GetCheck());
  p1->SetCheck(TRUE);
  EXPECT_FALSE(p2->GetCheck());
  ::DestroyWindow(popup->m_hWnd);
  t::PumpUntilIdle();
}

}  // namespace
