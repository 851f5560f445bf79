// A handler takes a control out of its panel (the panel's RemoveControl) in
// the middle of the control's own click or press: what the control drew
// must not stay on the window. Its area is painted again, in a plain and in
// a nested panel, and a later control whose kept look held it is drawn
// again too; a control that was not shown goes without a paint.
#include "dui/controls/dui_panel.h"
#include "tests/dui/controls/removal_check.h"

namespace {

using namespace ctltest;

constexpr COLORREF kBackdrop = RGB(0x30, 0x50, 0x70);

// A backdrop box under a panel that holds a label with a solid ground, a
// text button, a nested panel with the same two, a hidden label and a
// hidden panel with a label. Two clear picture buttons lie over the right
// ends of the labels, drawn after them: one in the outer panel, one on the
// dialog after both panels. Their kept looks hold what lay under them.
class Removal : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestControls();
    t::PixelImage clear;
    clear.width = 80;
    clear.height = 20;
    clear.pixels.assign(80 * 20, 0u);
    ASSERT_TRUE(t::WritePng(clear, env_.Folder().LinuxPath() + "/clear.png"));
  }
  void Build() {
    const std::string label = " crtext=\"FFFFFF\" crback=\"E0C040\" duimsg=\"mouselup\"";
    const std::string button = " crtext=\"FFFFFF\" crhover=\"FFFFFF\" crpush=\"FFFFFF\"";
    dialog_ = MakeBodyDialog(
        "<testbox name=\"backdrop\" pos=\"0,0,400,300\" fill=\"305070\"/>"
        "<testbox name=\"under\" pos=\"250,240,390,290\" fill=\"305070\"/>"
        "<testbox name=\"under.panel\" pos=\"20,240,160,290\" fill=\"305070\"/>"
        "<div name=\"outer\" pos=\"0,0,400,300\">"
        "<text name=\"label\" pos=\"20,20,140,50\" title=\"Label\"" + label + "/>"
        "<button name=\"clear\" pos=\"110,20,170,50\" image=\"clear.png\"/>"
        "<textbtn name=\"button\" pos=\"20,70,140,100\" title=\"Button\"" + button + "/>"
        "<textbtn name=\"other\" pos=\"20,120,140,150\" title=\"Other\"" + button + "/>"
        "<div name=\"inner\" pos=\"200,20,390,200\">"
        "<text name=\"inner.label\" pos=\"10,10,130,40\" title=\"Inner\"" + label + "/>"
        "<textbtn name=\"inner.button\" pos=\"10,60,130,90\" title=\"Inner\"" + button + "/>"
        "</div>"
        "<text name=\"hidden\" pos=\"250,240,390,290\" crback=\"E0C040\" show=\"0\"/>"
        "<div name=\"hidden.panel\" pos=\"20,240,160,290\" show=\"0\">"
        "<text name=\"in.hidden.panel\" pos=\"0,0,140,50\" crback=\"E0C040\"/>"
        "</div>"
        "</div>"
        "<button name=\"overlay\" pos=\"300,30,360,60\" image=\"clear.png\"/>");
    hwnd_ = dialog_->m_hWnd;
    t::PumpUntilIdle();
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }

  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(Removal, AControlTakenOutInItsOwnClickLeavesTheBackdrop) {
  const RemovalRow rows[] = {
      {u"label", MSG_MOUSE_LUP, Gesture::Click},  // under the outer panel's clear button
      {u"button", CTRL_MSG_BUTTON_DOWN, Gesture::Press},
      {u"button", CTRL_MSG_BUTTON_UP, Gesture::Click},
      {u"inner.label", MSG_MOUSE_LUP, Gesture::Click},  // under the dialog's clear button
      {u"inner.button", CTRL_MSG_BUTTON_DOWN, Gesture::Press},
  };
  for (const RemovalRow& row : rows) {
    SCOPED_TRACE(Narrow(row.name) + " " + std::to_string(row.message));
    Build();
    ExpectTakenOutLeavingGround(env_.Dui(), *dialog_, row, kBackdrop);
    dialog_.reset();
  }
}

// A control that was not shown, itself or through its panel, is taken out
// without painting what lies where it was.
TEST_F(Removal, AControlNotShownGoesWithoutAPaint) {
  const struct {
    const char16_t* name;
    const char16_t* under;
  } rows[] = {
      {u"hidden", u"under"},
      {u"in.hidden.panel", u"under.panel"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.name));
    Build();
    auto* under = ControlAs<CTestBox>(*dialog_, row.under);
    ASSERT_NE(under, nullptr);
    auto* handler = new CRemovingHandler(dialog_.get(), u"other", CTRL_MSG_BUTTON_UP, row.name);
    env_.Dui().AddDuiHandler(handler);
    const CPoint at = CenterOf(dialog_->GetControl(u"other"));
    Move(at);
    const int draws = under->draws;
    t::AdvanceTime(1000);
    t::Click(hwnd_, at);
    t::PumpUntilIdle();
    EXPECT_TRUE(handler->removed);
    EXPECT_EQ(under->draws, draws);
    env_.Dui().RemoveDuiHandler(handler);
    dialog_.reset();
  }
}

}  // namespace
