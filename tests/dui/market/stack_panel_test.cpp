// Stack panels in real dialogs: the position texts they write, centred
// rows, the item panel's move buttons pressed with the mouse, XML files and
// a dialog's named control list.
#include <gtest/gtest.h>

#include "dui/controls/dui_button.h"
#include "dui/market/stack_panel.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

// Leaves out the children with ID 1 or 2 and those of class "button", so that only the arranged
// ones are compared, in child order. A hidden child stays in the list with an empty text, which
// keeps the expected lists in step with the XML.
std::vector<CString> PositionsOf(CControlBase* panel) {
  std::vector<CString> out;
  for (CControlBase* child : panel->GetControls())
    if (child->GetID() != 1 && child->GetID() != 2 && !child->MatchClassName(u"button")) out.push_back(child->GetPosText());
  return out;
}

class StackPanelTest : public ::testing::Test {
 protected:
  // As the dialog is destroyed before the pump, messages left over from it are handled while env_
  // still exists.
  ~StackPanelTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  // The tag and T have to fit together, as the control is looked up as a T. A new call replaces
  // the dialog and with it the panel returned before.
  template <typename T = CDuiStackPanel>
  T* Make(const std::string& tag, const std::string& attributes, const std::string& children) {
    dialog_ = MakeBodyDialog("<" + tag + " name=\"stack\" " + attributes + ">" + children + "</" + tag + ">");
    auto* panel = ControlAs<T>(*dialog_, u"stack");
    EXPECT_NE(panel, nullptr);
    return panel;
  }

  MarketEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(StackPanelTest, PositionTextsFollowSizesSpaceAndFillRules) {
  const std::string rows = "<div name=\"a\" height=\"20\"/><div name=\"b\" height=\"30\"/><div name=\"c\" height=\"10\"/>";
  struct Case {
    const char* attributes;
    std::string children;
    std::vector<CString> positions;
  };
  // Each child starts where the one before ended, plus the space: heights 20, 30 and 10 with space
  // 4 give 0 .. 20, 24 .. 54 and 58 .. 68. With last-fill the end of the last child becomes "-0",
  // the panel's edge. In the shared case the space is taken off once per child, the last included,
  // so the row ends at 290 and not at 300, and the widths in the XML are ignored.
  const Case cases[] = {
      {"pos=\"0,0,200,200\" space=\"4\"", rows, {u"0,0,-0,20", u"0,24,-0,54", u"0,58,-0,68"}},
      {"pos=\"0,0,200,200\" space=\"4\" last-fill=\"1\"", rows, {u"0,0,-0,20", u"0,24,-0,54", u"0,58,-0,-0"}},
      // An invisible child takes no place.
      {"pos=\"0,0,200,200\" space=\"4\"",
       "<div name=\"a\" height=\"20\"/><div name=\"x\" height=\"50\" show=\"0\"/><div name=\"c\" height=\"10\"/>",
       {u"0,0,-0,20", u"", u"0,24,-0,34"}},
      // An invisible last child: nothing fills.
      {"pos=\"0,0,200,200\" space=\"4\" last-fill=\"true\"",
       "<div name=\"a\" height=\"20\"/><div name=\"c\" height=\"10\"/><div name=\"x\" height=\"50\" show=\"0\"/>",
       {u"0,0,-0,20", u"0,24,-0,34", u""}},
      // 300 wide, four children share (300 - 4 x 10) / 4 = 65; the hidden one is not counted.
      {"pos=\"0,0,300,100\" direction=\"horizontal\" fit-item-size=\"1\" space=\"10\"",
       "<div name=\"a\" width=\"40\" height=\"50\"/><div name=\"b\" height=\"50\"/><div name=\"x\" show=\"0\"/>"
       "<div name=\"c\"/><div name=\"d\" width=\"90\"/>",
       {u"0,0,65,-0", u"75,0,140,-0", u"", u"150,0,215,-0", u"225,0,290,-0"}},
      {"pos=\"0,0,300,100\" direction=\"horizontal\" space=\"5\" last-fill=\"1\"",
       "<div name=\"a\" width=\"40\"/><div name=\"b\" width=\"60\"/>", {u"0,0,40,-0", u"45,0,-0,-0"}},
  };
  for (const Case& c : cases) {
    CDuiStackPanel* panel = Make("stack_panel", c.attributes, c.children);
    EXPECT_EQ(PositionsOf(panel), c.positions) << c.attributes;
    for (CControlBase* child : panel->GetControls()) {
      // Hidden children are not arranged, so nothing is expected of their sizes.
      if (child->GetID() == 1 || child->GetID() == 2 || !child->GetVisible()) continue;
      // The cross size, and a shared size, are reset.
      if (panel->GetDirection() == CDuiStackPanel::Horizontal) {
        EXPECT_EQ(child->GetPixelHeight(), 0);
      } else {
        EXPECT_EQ(child->GetPixelWidth(), 0);
      }
      if (panel->GetFitItemSize()) {
        EXPECT_EQ(child->GetPixelWidth(), 0);
      }
    }
  }
  // The texts are applied.
  CDuiStackPanel* panel = Make("stack_panel", "pos=\"10,10,210,210\" space=\"4\"", rows);
  // The text "0,24,-0,54" is relative to the panel, so its corner at 10,10 is added and "-0"
  // becomes the right edge, 210.
  EXPECT_EQ(panel->GetControlByName(u"b")->GetRect(), CRect(10, 34, 210, 64));
}

TEST_F(StackPanelTest, CentredRowsCentreButtonsAndEditsLowerThanThePanel) {
  CDuiStackPanel* panel =
      Make("stack_panel", "pos=\"0,0,300,40\" direction=\"horizontal\" space=\"4\" last-fill=\"1\"", "");
  // The owner chooses the mode before the row gets its children.
  panel->SetCentred(TRUE);
  // The children are loaded separately because the mode has to be set first; with children in the
  // dialog's XML the row would have been arranged before SetCentred could run.
  DuiXmlDocument document;
  ASSERT_TRUE(document.LoadString(
      u"<stack_panel><button name=\"b\" width=\"60\" height=\"20\"/><edit name=\"e\" width=\"100\" height=\"24\"/>"
      u"<div name=\"d\" width=\"50\" height=\"30\"/><button name=\"tall\" width=\"30\" height=\"40\"/>"
      u"<edit name=\"last\" height=\"16\"/></stack_panel>"));
  panel->LoadControls(document.Child(u"stack_panel"));
  // Only buttons and edits lower than the panel's 40 are centred: "b" gets (40 - 20) / 2 = 10
  // above it, "e" 8 and "last" 12. The div is stretched because of its class, and "tall" because
  // it is already 40 high. Along the row the usual rules hold, so "last" starts at 222 + 30 + 4 =
  // 256 and fills to the edge.
  const std::vector<std::pair<const char16_t*, const char16_t*>> expected = {
      {u"b", u"0,10,60,30"}, {u"e", u"64,8,164,32"}, {u"d", u"168,0,218,-0"}, {u"tall", u"222,0,252,-0"},
      {u"last", u"256,12,-0,28"}};
  for (const auto& [name, pos] : expected)
    EXPECT_EQ(Narrow(panel->GetControlByName(name)->GetPosText()), Narrow(pos)) << Narrow(name);
  // Stretched children lose their own height, while centred ones keep the height from which their
  // offset is worked out.
  EXPECT_EQ(panel->GetControlByName(u"d")->GetPixelHeight(), 0);
  EXPECT_EQ(panel->GetControlByName(u"tall")->GetPixelHeight(), 0);
  EXPECT_EQ(panel->GetControlByName(u"b")->GetPixelHeight(), 20);
  EXPECT_EQ(panel->GetControlByName(u"e")->GetRect(), CRect(64, 8, 164, 32));
}

TEST_F(StackPanelTest, AnUnknownDirectionIsRefused) {
  CDuiStackPanel* panel = Make("stack_panel", "pos=\"0,0,100,100\" direction=\"horizontal\"", "");
  EXPECT_EQ(panel->SetAttribute(u"direction", u"sideways", TRUE), E_FAIL);
  EXPECT_EQ(panel->GetDirection(), CDuiStackPanel::Horizontal);
  // The answer is E_FAIL for an accepted value as well, so a caller has to read the getter to
  // learn whether it was taken.
  EXPECT_EQ(panel->SetAttribute(u"space", u"3", TRUE), E_FAIL);
  EXPECT_EQ(panel->GetSpace(), 3);
}

TEST_F(StackPanelTest, AStackPanelLoadsFromAFileAndRefusesAMissingOne) {
  // The file must be there before Make, since the xml attribute is read while the dialog is being
  // built.
  env_.Folder().Write("xml/stack_rows.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?><stack_panel space=\"2\">"
                      "<div name=\"r1\" height=\"10\"/><div name=\"r2\" height=\"10\"/></stack_panel>");
  env_.Folder().Write("xml/broken.xml", "<stack_panel><div");
  CDuiStackPanel* panel = Make("stack_panel", "pos=\"0,0,100,100\" xml=\"xml\\stack_rows.xml\"", "");
  EXPECT_EQ(panel->GetXmlFileName(), u"xml\\stack_rows.xml");
  EXPECT_EQ(PositionsOf(panel), (std::vector<CString>{u"0,0,-0,10", u"0,12,-0,22"}));
  duitest::CapturedLog log(env_.Folder());
  EXPECT_EQ(panel->LoadXml(u"xml\\missing.xml", TRUE), E_FAIL);
  EXPECT_EQ(panel->LoadXml(u"xml\\broken.xml", TRUE), E_FAIL);
  EXPECT_EQ(panel->LoadXml(u"", TRUE), E_FAIL);
  // A failed load leaves the name of the last file that loaded, whether the new one was missing,
  // broken or had an empty name.
  EXPECT_EQ(panel->GetXmlFileName(), u"xml\\stack_rows.xml");
  EXPECT_NE(log.Text().find("missing.xml"), std::string::npos) << log.Text();
}

TEST_F(StackPanelTest, ADialogsNamedControlListIsArrangedInItsStackPanel) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_list\" width=\"300\" height=\"200\" "
      "crbk=\"202020\"><base></base><body><stack_panel name=\"rows\" pos=\"10,10,210,190\" space=\"5\"/>"
      "</body></dlg>";
  auto dialog = std::make_unique<CDlgBase>(kTemplateId, nullptr, TRUE);
  dialog->SetXmlContent(CString(platform::Utf8ToUtf16(xml)));
  std::vector<CControlBase*> listed;
  for (int height : {20, 25}) {
    // The rows are made before there is a dialog, so they have neither window nor parent. The
    // panel has to supply both when it takes them over, which is checked below.
    CControlBase* row = env_.Dui().CreateControlByName(u"div", nullptr, nullptr);
    ASSERT_NE(row, nullptr);
    CString text;
    text.Format(u"%d", height);
    row->SetAttribute(u"height", text, TRUE);
    listed.push_back(row);
  }
  // The list has to be handed over before Create and under the name of the stack_panel in the XML,
  // because that name is what connects the two.
  dialog->AddNamedControlList(u"rows", listed);
  dialog->Create(kTemplateId, nullptr);
  t::PumpUntilIdle();
  auto* panel = ControlAs<CDuiStackPanel>(*dialog, u"rows");
  ASSERT_NE(panel, nullptr);
  // Two listed rows and the two children the panel has of its own.
  ASSERT_EQ(panel->GetControls().size(), 4u);
  for (CControlBase* row : listed) {
    EXPECT_EQ(row->GetParent(), panel);
    EXPECT_EQ(row->GetHWND(), dialog->m_hWnd);
  }
  // The first row takes 10 .. 30; after the space of 5 the second takes 35 .. 60.
  EXPECT_EQ(listed[0]->GetRect(), CRect(10, 10, 210, 30));
  EXPECT_EQ(listed[1]->GetRect(), CRect(10, 35, 210, 60));
  dialog.reset();
  t::PumpUntilIdle();
}

// ---- the item panel -----------------------------------------------------------------

constexpr char kItems[] =
    "<div name=\"i1\" width=\"80\"/><div name=\"i2\" width=\"60\"/><div name=\"i3\" width=\"90\"/>"
    "<div name=\"i4\" width=\"70\"/>";

TEST_F(StackPanelTest, ItemsThatFitDisableBothMoveButtons) {
  // The items are 80 + 60 + 90 + 70 = 300 wide. They fit into the first panel. The second is only
  // 200 wide, but without leftright it does not scroll either, and its buttons stay disabled.
  for (const char* attributes : {"pos=\"0,0,400,30\" leftright=\"1\"", "pos=\"0,0,200,30\""}) {
    auto* panel = Make<CDuiStackItemPanel>("stackitem_panel", attributes, kItems);
    EXPECT_EQ(panel->GetVirtualWidth(), 300) << attributes;
    EXPECT_FALSE(panel->IsScrollActive());
    EXPECT_TRUE(panel->GetPreviousButton()->GetDisable());
    EXPECT_TRUE(panel->GetBehindButton()->GetDisable());
    EXPECT_EQ(PositionsOf(panel), (std::vector<CString>{u"0,0,80,-0", u"80,0,140,-0", u"140,0,230,-0", u"230,0,300,-0"}));
  }
}

TEST_F(StackPanelTest, TheMoveButtonsScrollOneItemAtATime) {
  // Items 80, 60, (hidden 50), 90 and 70 wide in a view of 200 - 30 = 170.
  auto* panel = Make<CDuiStackItemPanel>(
      "stackitem_panel", "pos=\"0,0,200,30\" leftright=\"1\"",
      "<div name=\"i1\" width=\"80\"/><div name=\"i2\" width=\"60\"/><div name=\"hidden\" width=\"50\" show=\"0\"/>"
      "<div name=\"i3\" width=\"90\"/><div name=\"i4\" width=\"70\"/>");
  ASSERT_TRUE(panel->IsScrollActive());
  CDuiButton* previous = panel->GetPreviousButton();
  CDuiButton* behind = panel->GetBehindButton();
  EXPECT_TRUE(previous->GetDisable());
  EXPECT_FALSE(behind->GetDisable());
  // The buttons stand in the 30 pixels at the right that the view gives up, from 170 on.
  EXPECT_EQ(previous->GetRect(), CRect(176, 0, 187, 30));
  struct Step {
    CDuiButton* button;
    int offset;
    bool previousDisabled;
    bool behindDisabled;
  };
  // A step moves by the width of the item that leaves or comes back: 80 for i1, then 60 for i2.
  // The hidden 50 counts neither in the steps nor in the total of 300. Each button is disabled as
  // soon as there is nothing more to show on its side.
  const Step steps[] = {
      {behind, 80, false, false},
      {behind, 140, false, true},   // 300 < 170 + 140: the end is in view
      {previous, 80, false, false},  // back over i2, not the hidden one
      {previous, 0, true, false},
      {previous, 0, true, false},   // disabled: nothing happens
  };
  for (const Step& step : steps) {
    t::AdvanceTimeAndPump(1000);  // apart: not a double click
    ClickAt(dialog_->m_hWnd, CenterOf(step.button));
    EXPECT_EQ(panel->GetScrollOffset(), step.offset);
    EXPECT_EQ(previous->GetDisable(), step.previousDisabled) << step.offset;
    EXPECT_EQ(behind->GetDisable(), step.behindDisabled) << step.offset;
  }
  // A double click steps twice.
  t::AdvanceTimeAndPump(1000);
  // The clock does not advance between these two clicks, so the second counts as a double click.
  // It must still move one item, from 80 to 140, or fast clicking would lose steps.
  ClickAt(dialog_->m_hWnd, CenterOf(behind));
  ClickAt(dialog_->m_hWnd, CenterOf(behind));
  EXPECT_EQ(panel->GetScrollOffset(), 140);
  // A third step behind passes the hidden item: the offset moves by placed widths only.
  panel->ScrollItems(CDuiStackItemPanel::Behind);
  // The behind button is disabled at 140, but that only stops the mouse: a direct call still moves
  // on by the 90 of i3.
  EXPECT_EQ(panel->GetScrollOffset(), 80 + 60 + 90);
}

TEST_F(StackPanelTest, AScrolledItemPanelDrawsAndHitsItsItemsShifted) {
  // The testbox class has to be registered before the dialog is built, since the XML below uses
  // it.
  RegisterTestControls();
  auto* panel = Make<CDuiStackItemPanel>(
      "stackitem_panel", "pos=\"0,0,200,30\" leftright=\"1\"",
      "<testbox name=\"i1\" width=\"80\" fill=\"C02020\"/><testbox name=\"i2\" width=\"60\" fill=\"20C020\"/>"
      "<testbox name=\"i3\" width=\"90\" fill=\"2020C0\"/>");
  panel->ScrollItems(CDuiStackItemPanel::Behind);
  ASSERT_EQ(panel->GetScrollOffset(), 80);
  RepaintAll(*dialog_);
  const t::PixelImage shot = Capture(dialog_->m_hWnd);
  // With an offset of 80, i2 is drawn at 0 .. 60 and i3 at 60 .. 150, so x 10 shows green and x 70
  // blue.
  EXPECT_EQ(shot.ColorAt(10, 15), RGB(0x20, 0xC0, 0x20));
  EXPECT_EQ(shot.ColorAt(70, 15), RGB(0x20, 0x20, 0xC0));
  // Nothing of the items under the button area.
  EXPECT_NE(shot.ColorAt(172, 15), RGB(0x20, 0x20, 0xC0));
  Seen().clicks.clear();
  // Without the offset this point belongs to i1, so a click seen by i3 proves that the hit test is
  // shifted in the same way as the drawing.
  ClickAt(dialog_->m_hWnd, CPoint(70, 15));
  EXPECT_EQ(Seen().clicks, (std::vector<CString>{u"i3"}));
}

}  // namespace
