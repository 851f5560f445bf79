// Push and image buttons on a real dialog: the state machine with its
// messages, disabling, the space bar and the shortcut, the hover fade on
// the dialog's animation timer, picture and title placement read back from
// the window, the maximise button's two looks, bad attribute values, a
// picture and a title given at run time, a button hidden under the pointer,
// and one whose window was minimised and restored.
#include "dui/controls/dui_button.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

constexpr COLORREF kNormal = RGB(0x40, 0x80, 0xC0);
constexpr COLORREF kHover = RGB(0x50, 0xA0, 0x50);
constexpr COLORREF kPressed = RGB(0xA0, 0x50, 0x50);
constexpr COLORREF kDisabled = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kPicture = RGB(0xF0, 0xE0, 0x10);

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "btn.png", 100, 30, {kNormal, kHover, kPressed, kDisabled});
    WriteStrip(env_.Folder(), "pic.png", 20, 16, {kPicture});
    dialog_ = MakeBodyDialog(
        "<button name=\"btn\" pos=\"20,20,120,50\" image=\"btn.png\" shortcut=\"F5\"/>"
        "<button name=\"other\" pos=\"20,60,120,90\" image=\"btn.png\"/>"
        "<imgbtn name=\"fade\" pos=\"20,100,120,130\" image=\"btn.png\"/>"
        "<button name=\"still\" pos=\"20,140,120,170\" image=\"btn.png\" animate=\"1\" maxindex=\"0\"/>"
        "<button name=\"pic\" pos=\"200,20,300,80\" image=\"btn.png\" img-btn=\"pic.png\"/>"
        "<button name=\"pictitle\" pos=\"200,100,300,160\" image=\"btn.png\" img-btn=\"pic.png\" title=\"OK\""
        " crtext=\"FFFFFF\"/>"
        "<button name=\"title\" pos=\"200,180,300,240\" image=\"btn.png\" title=\"OK\" crtext=\"FFFFFF\"/>");
    hwnd_ = dialog_->m_hWnd;
  }
  CDuiButton* Button(const char16_t* name) { return ControlAs<CDuiButton>(*dialog_, name); }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Down(CPoint point) {
    // Far enough from the last press not to make a double click.
    t::AdvanceTime(1000);
    Move(point);
    t::MouseDown(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Up(CPoint point) {
    t::MouseUp(hwnd_, point);
    t::PumpUntilIdle();
  }
  // The colour of the button's frame where no title or picture lies.
  COLORREF FrameColor(const char16_t* name) {
    const CRect rc = Button(name)->GetRect();
    return Capture(hwnd_).ColorAt(rc.left + 2, rc.top + 2);
  }

  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(Buttons, StateMachineAndMessages) {
  const CPoint inside = CenterOf(Button(u"btn"));
  const CPoint outside(360, 280);
  enum Action { MoveTo, Press, Release };
  const struct {
    Action action;
    CPoint point;
    int state;
    COLORREF frame;
    std::vector<UINT> messages;  // sent by this step
  } steps[] = {
      {MoveTo, inside, 1, kHover, {}},
      {MoveTo, outside, 0, kNormal, {}},
      {MoveTo, inside, 1, kHover, {}},
      {Press, inside, 2, kPressed, {CTRL_MSG_BUTTON_DOWN}},
      {MoveTo, outside, 2, kPressed, {}},  // moves are ignored while pressed
      {MoveTo, inside, 2, kPressed, {}},
      {Release, inside, 1, kHover, {CTRL_MSG_BUTTON_UP}},  // the click
      {Press, inside, 2, kPressed, {CTRL_MSG_BUTTON_DOWN}},
      {MoveTo, outside, 2, kPressed, {}},
      {Release, outside, 0, kNormal, {}},  // released outside: no click
  };
  int index = 0;
  for (const auto& step : steps) {
    Messages().clear();
    if (step.action == MoveTo) Move(step.point);
    else if (step.action == Press) Down(step.point);
    else Up(step.point);
    EXPECT_EQ(Button(u"btn")->GetState(), step.state) << "step " << index;
    EXPECT_EQ(FrameColor(u"btn"), step.frame) << "step " << index;
    EXPECT_EQ(MessagesOf(u"btn"), step.messages) << "step " << index;
    ++index;
  }
}

TEST_F(Buttons, DisablingShowsTheDisabledFrameAndIgnoresTheMouse) {
  CDuiButton* button = Button(u"btn");
  dialog_->SetControlDisable(button, TRUE);
  t::PumpUntilIdle();
  EXPECT_EQ(button->GetState(), 3);
  EXPECT_EQ(FrameColor(u"btn"), kDisabled);
  Messages().clear();
  Down(CenterOf(button));
  Up(CenterOf(button));
  EXPECT_EQ(button->GetState(), 3);
  EXPECT_TRUE(MessagesOf(u"btn").empty());
  Move(CPoint(360, 280));
  dialog_->SetControlDisable(button, FALSE);
  t::PumpUntilIdle();
  EXPECT_EQ(button->GetState(), 0);

  // Disabled in the middle of a fade: the disabled look, not a fade frame.
  CDuiButton* fade = Button(u"fade");
  Move(CenterOf(fade));
  ASSERT_TRUE(fade->IsFadeRunning());
  dialog_->SetControlDisable(fade, TRUE);
  t::AdvanceTimeAndPump(30);
  EXPECT_FALSE(fade->IsFadeRunning());
  EXPECT_EQ(fade->GetShownFrame(), 3);
  EXPECT_EQ(FrameColor(u"fade"), kDisabled);
}

TEST_F(Buttons, SpaceBarClicksOnlyTheFocusedButtonWithoutModifiersAndTheShortcutAlways) {
  Down(CenterOf(Button(u"btn")));
  Up(CenterOf(Button(u"btn")));
  ASSERT_TRUE(Button(u"btn")->IsFocused());
  const struct {
    const char* what;
    std::function<void()> keys;
    std::vector<UINT> btn;
    std::vector<UINT> other;
  } rows[] = {
      {"space on the focused button", [] { t::KeyPress(VK_SPACE); }, {1, 2}, {}},
      {"shift+space",
       [] {
         t::KeyDown(VK_SHIFT);
         t::KeyPress(VK_SPACE);
         t::KeyUp(VK_SHIFT);
       },
       {},
       {}},
      {"another key", [] { t::KeyPress('A'); }, {}, {}},
      {"the shortcut", [] { t::KeyPress(VK_F5); }, {1, 2}, {}},
  };
  for (const auto& row : rows) {
    Messages().clear();
    row.keys();
    t::PumpUntilIdle();
    EXPECT_EQ(MessagesOf(u"btn"), row.btn) << row.what;
    EXPECT_EQ(MessagesOf(u"other"), row.other) << row.what;
  }
  // The focus moves to the other button: the space bar follows it, the
  // shortcut stays with its button.
  Down(CenterOf(Button(u"other")));
  Up(CenterOf(Button(u"other")));
  EXPECT_FALSE(Button(u"btn")->IsFocused());
  Messages().clear();
  t::KeyPress(VK_SPACE);
  t::KeyPress(VK_F5);
  t::PumpUntilIdle();
  EXPECT_EQ(MessagesOf(u"other"), (std::vector<UINT>{1, 2}));
  EXPECT_EQ(MessagesOf(u"btn"), (std::vector<UINT>{1, 2}));
}

// A press in a panel gives the panel the focus and then the button: the
// panel, losing it, tells every child. Only a button whose focus mark comes
// or goes draws its looks again; the others (a toolbar of picture buttons
// without a mark) keep them.
TEST(ButtonsInAPanel, APressDrawsAgainOnlyTheButtonsWhoseFocusMarkChanges) {
  ControlsEnvironment env;
  WriteStrip(env.Folder(), "btn.png", 100, 30, {kNormal, kHover, kPressed, kDisabled});
  const std::unique_ptr<CDlgBase> dialog = MakeBodyDialog(
      "<div name=\"bar\" pos=\"0,0,-0,60\">"
      "<button name=\"a\" pos=\"10,10,60,50\" image=\"btn.png\" showfocus=\"0\"/>"
      "<button name=\"b\" pos=\"70,10,120,50\" image=\"btn.png\" showfocus=\"0\"/>"
      "<button name=\"marked\" pos=\"130,10,180,50\" image=\"btn.png\" showfocus=\"1\"/>"
      "</div>");
  const HWND hwnd = dialog->m_hWnd;
  t::PumpUntilIdle();
  auto button = [&](const char16_t* name) { return ControlAs<CDuiButton>(*dialog, name); };
  const struct {
    const char16_t* pressed;
    bool aRedrawn, bRedrawn, markedRedrawn;
  } presses[] = {
      {u"a", false, false, false},
      {u"b", false, false, false},
      {u"marked", false, false, true},  // its mark comes
      {u"a", false, false, true},       // and goes
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(CW2A(press.pressed, CP_UTF8).m_psz());
    ASSERT_TRUE(button(u"a")->IsUpdated() && button(u"b")->IsUpdated() && button(u"marked")->IsUpdated());
    t::AdvanceTime(1000);
    t::MouseDown(hwnd, CenterOf(button(press.pressed)));
    // The press alone, without the repaint that follows it.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) ::DispatchMessageW(&msg);
    ASSERT_TRUE(button(press.pressed)->IsFocused());
    EXPECT_EQ(!button(u"a")->IsUpdated(), press.aRedrawn);
    EXPECT_EQ(!button(u"b")->IsUpdated(), press.bRedrawn);
    EXPECT_EQ(!button(u"marked")->IsUpdated(), press.markedRedrawn);
    t::MouseUp(hwnd, CenterOf(button(press.pressed)));
    t::PumpUntilIdle();
  }
}

TEST_F(Buttons, HoverFadeRunsOnTheAnimationTimer) {
  t::FrozenClock clock;
  CDuiButton* fade = Button(u"fade");
  ASSERT_EQ(fade->GetMaxIndex(), 10);
  // Entering hover from rest starts halfway.
  Move(CenterOf(fade));
  EXPECT_EQ(fade->GetFadeIndex(), 5);
  EXPECT_TRUE(fade->IsFadeRunning());
  EXPECT_EQ(fade->GetShownFrame(), 8);
  // The middle frame: the normal picture at half alpha over what lies
  // under the button, then the hover picture at half alpha.
  const COLORREF middle = FrameColor(u"fade");
  auto mix = [](int back, int normal, int hover) { return (hover + (normal + back) / 2) / 2; };
  EXPECT_NEAR(GetRValue(middle), mix(GetRValue(kDialogBack), GetRValue(kNormal), GetRValue(kHover)), 3);
  EXPECT_NEAR(GetGValue(middle), mix(GetGValue(kDialogBack), GetGValue(kNormal), GetGValue(kHover)), 3);
  EXPECT_NEAR(GetBValue(middle), mix(GetBValue(kDialogBack), GetBValue(kNormal), GetBValue(kHover)), 3);
  for (int expected = 6; expected <= 10; ++expected) {
    t::AdvanceTimeAndPump(30);
    EXPECT_EQ(fade->GetFadeIndex(), expected);
  }
  EXPECT_FALSE(fade->IsFadeRunning());
  EXPECT_EQ(fade->GetShownFrame(), 1);
  EXPECT_EQ(FrameColor(u"fade"), kHover);

  // A press stops the fade at full hover; a release outside runs it down
  // from the end.
  Move(CenterOf(fade));
  Down(CenterOf(fade));
  EXPECT_FALSE(fade->IsFadeRunning());
  EXPECT_EQ(fade->GetFadeIndex(), 10);
  Move(CPoint(360, 280));
  Up(CPoint(360, 280));
  EXPECT_TRUE(fade->IsFadeRunning());
  EXPECT_EQ(fade->GetShownFrame(), 13);
  for (int i = 0; i < 10; ++i) t::AdvanceTimeAndPump(30);
  EXPECT_EQ(fade->GetFadeIndex(), 0);
  EXPECT_FALSE(fade->IsFadeRunning());
  EXPECT_EQ(FrameColor(u"fade"), kNormal);

  // "maxindex" 0: no fade frames, the state frame always.
  CDuiButton* still = Button(u"still");
  Move(CenterOf(still));
  EXPECT_EQ(still->GetShownFrame(), 1);
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(still->GetShownFrame(), 1);
  EXPECT_EQ(FrameColor(u"still"), kHover);
}

TEST_F(Buttons, PictureAndTitlePlacement) {
  const t::PixelImage image = Capture(hwnd_);
  // No title: the picture is centred.
  const CRect pic = Button(u"pic")->GetRect();
  const CRect alone = BoundsOf(image, kPicture, pic);
  EXPECT_EQ(alone, CRect(pic.left + 40, pic.top + 22, pic.left + 60, pic.top + 38));
  // With a title: the picture 10 higher, the title half the picture lower.
  const CRect titled = Button(u"pictitle")->GetRect();
  const CRect raised = BoundsOf(image, kPicture, titled);
  EXPECT_EQ(raised, CRect(titled.left + 40, titled.top + 12, titled.left + 60, titled.top + 28));
  const CRect textAlone = BoundsOf(image, RGB(0xFF, 0xFF, 0xFF), Button(u"title")->GetRect());
  CRect textWithPicture = BoundsOf(image, RGB(0xFF, 0xFF, 0xFF), titled);
  ASSERT_FALSE(textAlone.IsRectEmpty());
  textWithPicture.OffsetRect(0, Button(u"title")->GetRect().top - titled.top);
  EXPECT_EQ(textWithPicture.top - textAlone.top, 8);
  EXPECT_EQ(textWithPicture.left, textAlone.left);

  // The pressed frame moves the picture one pixel right and down.
  Down(CenterOf(Button(u"pic")));
  CRect pressed = BoundsOf(Capture(hwnd_), kPicture, pic);
  pressed.OffsetRect(-1, -1);
  EXPECT_EQ(pressed, alone);
  Up(CenterOf(Button(u"pic")));
  t::WriteWindowPng(hwnd_, PngPath("buttons.png"));
}

TEST_F(Buttons, BadAttributeValuesFailAndChangeNothing) {
  CDuiButton* button = Button(u"btn");
  const struct {
    const char16_t* name;
    const char16_t* value;
  } rows[] = {
      {u"img-btn", u""},        {u"img-btn", u"missing.png"}, {u"img-btn", u"skin:NOPE"},
      {u"btn-type", u"round"},  {u"btn-type", u""},           {u"img-maximize", u""},
      {u"no-such-attribute", u"1"},
  };
  ASSERT_EQ(button->SetAttribute(u"btn-type", u"round-border", FALSE), 0);
  for (const auto& row : rows) {
    EXPECT_EQ(button->SetAttribute(row.name, row.value, TRUE), E_FAIL) << Narrow(row.name) << "=" << Narrow(row.value);
  }
  EXPECT_EQ(button->GetButtonType(), 2);
  EXPECT_EQ(button->GetButtonImageSize(), CSize(0, 0));
  // A zero-sized button and a huge fade count draw nothing and do not fail.
  EXPECT_EQ(button->SetAttribute(u"maxindex", u"100000000", FALSE), 0);
  dialog_->SetControlRect(button, CRect(20, 20, 20, 20));
  dialog_->UpdateAllControls();
  t::PumpUntilIdle();
  dialog_->SetControlRect(button, CRect(20, 20, 120, 50));
  t::PumpUntilIdle();
}

// How much of a title's white lies over `ground` at a pixel: 0 none, 1 all.
double TitleCover(COLORREF pixel, COLORREF ground) {
  const int room = 3 * 255 - GetRValue(ground) - GetGValue(ground) - GetBValue(ground);
  const int ink = std::abs(GetRValue(pixel) - GetRValue(ground)) + std::abs(GetGValue(pixel) - GetGValue(ground)) +
                  std::abs(GetBValue(pixel) - GetBValue(ground));
  return static_cast<double>(ink) / room;
}

// The program gives a picture button another picture and a title at run
// time (the status bar's ▲, the toolbar's "+"). Each look then shows the new
// picture's state and only its own title: a title wider than the button
// ran, unclipped, into the looks beside it in the back buffer, and every
// look showed pieces of the others'.
TEST(RunTimeLooks, APictureAndATitleGivenLaterShowInEachLookAlone) {
  ControlsEnvironment env("<res type=\"img\" name=\"IDB_FIRST\" file=\"first.png\"/>"
                          "<res type=\"img\" name=\"IDB_SECOND\" file=\"second.png\"/>");
  WriteStrip(env.Folder(), "first.png", 24, 24, {kNormal, kHover, kPressed, kDisabled});
  // Grounds of one brightness, so that a title covers each alike.
  const COLORREF second[] = {RGB(0x60, 0x20, 0x20), RGB(0x20, 0x60, 0x20), RGB(0x20, 0x20, 0x60)};
  WriteStrip(env.Folder(), "second.png", 24, 24, {second[0], second[1], second[2], kDisabled});
  auto dialog = MakeBodyDialog("<button name=\"arrow\" pos=\"20,20,44,44\" skin=\"IDB_FIRST\" crtext=\"FFFFFF\"/>");
  auto* arrow = ControlAs<CDuiButton>(*dialog, u"arrow");
  ASSERT_NE(arrow, nullptr);
  const HWND hwnd = dialog->m_hWnd;
  const CRect rc = arrow->GetRect();
  const CPoint away(300, 250);
  const struct {
    const char* what;
    const char16_t* title;
  } rows[] = {{"the picture alone", u""}, {"with a title wider than the button", u"關閉下單"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    t::MouseMove(hwnd, away);
    t::PumpUntilIdle();
    ASSERT_EQ(arrow->SetAttribute(u"skin", u"IDB_SECOND", FALSE), 0);
    arrow->SetTitle(row.title);
    arrow->UpdateControl(TRUE);
    t::PumpUntilIdle();
    const t::PixelImage normal = Capture(hwnd);
    t::MouseMove(hwnd, CenterOf(arrow));
    t::PumpUntilIdle();
    const t::PixelImage hover = Capture(hwnd);
    t::AdvanceTime(1000);
    t::MouseDown(hwnd, CenterOf(arrow));
    t::PumpUntilIdle();
    const t::PixelImage pressed = Capture(hwnd);
    t::MouseMove(hwnd, away);
    t::MouseUp(hwnd, away);
    t::PumpUntilIdle();

    // The new picture, state by state, where no title lies.
    EXPECT_EQ(normal.ColorAt(rc.left + 1, rc.top + 1), second[0]);
    EXPECT_EQ(hover.ColorAt(rc.left + 1, rc.top + 1), second[1]);
    EXPECT_EQ(pressed.ColorAt(rc.left + 1, rc.top + 1), second[2]);
    // The normal and the hover look carry the same title, and nothing else.
    double worst = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x)
        worst = std::max(worst, std::abs(TitleCover(normal.ColorAt(x, y), second[0]) -
                                         TitleCover(hover.ColorAt(x, y), second[1])));
    EXPECT_LT(worst, 0.15);
  }
  t::WriteWindowPng(hwnd, PngPath("button_run_time_looks.png"));
}

// Runs `act` when it hears `message` from `from`, in the middle of that
// control's event (the order bar's ▼ closes its bar on its press).
class CActingHandler : public CDuiHandler {
 public:
  CActingHandler(const CString& from, UINT message, std::function<void()> act)
      : from_(from), message_(message), act_(std::move(act)) {}
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name == from_ && msg == message_) act_();
    return 0;
  }

 private:
  CString from_;
  UINT message_;
  std::function<void()> act_;
};

// Out of sight, a control is no longer under the pointer, though the
// pointer did not move and its window sends it no more mouse messages: a
// press it had ends without a click and a hover ends, or it keeps that look
// when it is shown again (the order bar's ▼ stayed pressed, the minimise
// button hovered).
class ButtonsOutOfSight : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "btn.png", 100, 30, {kNormal, kHover, kPressed, kDisabled});
    Build();
  }
  void Build() {
    dialog_ = MakeBodyDialog("<div name=\"bar\" pos=\"20,20,220,100\">"
                             "<button name=\"close\" pos=\"30,30,130,60\" image=\"btn.png\" showfocus=\"0\"/>"
                             "</div>",
                             400, 300,
                             "<button name=\"button.min\" pos=\"-140,0,-40,30\" image=\"btn.png\" showfocus=\"0\"/>");
    hwnd_ = dialog_->m_hWnd;
  }
  CDuiButton* Button(const char16_t* name) { return ControlAs<CDuiButton>(*dialog_, name); }
  COLORREF Look(const char16_t* name) {
    const CRect rc = Button(name)->GetRect();
    return Capture(hwnd_).ColorAt(rc.left + 2, rc.top + 2);
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }

  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(ButtonsOutOfSight, AHiddenControlEndsItsPressWithoutAClickAndItsHover) {
  const CPoint inside = CenterOf(Button(u"close"));
  CControlBase* bar = dialog_->GetControl(u"bar");
  ASSERT_NE(bar, nullptr);
  enum When { ByItsPress, AfterThePress, WhileHovered, ItselfWhileHovered };
  const struct {
    const char* what;
    When when;
    std::vector<UINT> messages;
  } rows[] = {
      {"the bar hidden by the button's press", ByItsPress, {CTRL_MSG_BUTTON_DOWN}},
      {"the bar hidden between press and release", AfterThePress, {CTRL_MSG_BUTTON_DOWN}},
      {"the bar hidden under the pointer", WhileHovered, {}},
      {"the button hidden under the pointer", ItselfWhileHovered, {}},
  };
  auto* hider = new CActingHandler(u"close", CTRL_MSG_BUTTON_DOWN, [bar] { bar->SetVisible(FALSE); });
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Move(CPoint(390, 290));
    Messages().clear();
    if (row.when == ByItsPress) env_.Dui().AddDuiHandler(hider);
    Move(inside);
    if (row.when == ByItsPress || row.when == AfterThePress) {
      t::AdvanceTime(1000);
      t::MouseDown(hwnd_, inside);
      t::PumpUntilIdle();
      if (row.when == AfterThePress) bar->SetVisible(FALSE);
      t::MouseUp(hwnd_, inside);
      t::PumpUntilIdle();
    } else {
      (row.when == WhileHovered ? bar : static_cast<CControlBase*>(Button(u"close")))->SetVisible(FALSE);
      t::PumpUntilIdle();
    }
    if (row.when == ByItsPress) env_.Dui().DetachDuiHandler(hider);
    EXPECT_FALSE(bar->GetVisible() && Button(u"close")->GetVisible());
    EXPECT_EQ(MessagesOf(u"close"), row.messages);
    // Shown again with the pointer elsewhere: the normal look.
    Move(CPoint(390, 290));
    bar->SetVisible(TRUE);
    Button(u"close")->SetVisible(TRUE);
    t::PumpUntilIdle();
    EXPECT_EQ(Button(u"close")->GetState(), CDuiButton::Normal);
    EXPECT_EQ(Look(u"close"), kNormal);
  }
  delete hider;
}

// The release a hidden control gets reaches its handlers, which may delete
// it or the control being hidden.
TEST_F(ButtonsOutOfSight, AHandlerMayDeleteWhatTheReleaseReaches) {
  for (const char16_t* doomed : {u"close", u"bar"}) {
    SCOPED_TRACE(Narrow(doomed));
    Build();
    CDuiButton* close = Button(u"close");
    ASSERT_EQ(close->SetAttribute(u"duimsg", u"mouselup", TRUE), 1);
    const DuiWeakRef<CDlgBase> dialog(dialog_.get());
    auto* deleter = new CActingHandler(u"close", MSG_MOUSE_LUP, [dialog, doomed] {
      if (CDlgBase* owner = dialog) delete owner->GetControl(doomed);
    });
    env_.Dui().AddDuiHandler(deleter);
    const CPoint inside = CenterOf(close);
    Move(inside);
    t::AdvanceTime(1000);
    t::MouseDown(hwnd_, inside);
    t::PumpUntilIdle();
    dialog_->GetControl(u"bar")->SetVisible(FALSE);
    t::MouseUp(hwnd_, inside);
    t::PumpUntilIdle();
    EXPECT_EQ(dialog_->GetControl(doomed), nullptr);
    env_.Dui().RemoveDuiHandler(deleter);
  }
}

// Minimised, the window has the pointer no more, and hears nothing of it
// while it is elsewhere (another program's window, the taskbar): the cursor
// position it can read is where the pointer left it, over the minimise
// button. Restored and laid out anew, it hovers nothing until a move says
// where the pointer is.
TEST_F(ButtonsOutOfSight, ARestoredWindowHoversOnlyWhereAMoveSaysThePointerIs) {
  CDuiButton* min = Button(u"button.min");
  Move(CenterOf(min));
  ASSERT_EQ(min->GetState(), CDuiButton::Hover);
  t::AdvanceTime(1000);
  t::Click(hwnd_, CenterOf(min));
  t::PumpUntilIdle();
  ASSERT_TRUE(::IsIconic(hwnd_));
  ::ShowWindow(hwnd_, SW_RESTORE);
  t::PumpUntilIdle();
  EXPECT_EQ(min->GetState(), CDuiButton::Normal);
  EXPECT_EQ(Look(u"button.min"), kNormal);
  // A move over it: hovered again.
  Move(CPoint(390, 290));
  Move(CenterOf(min));
  EXPECT_EQ(Look(u"button.min"), kHover);
}

TEST(PopupButton, WithoutThePopupLibraryAPressOnlyClicks) {
  ControlsEnvironment env;
  auto dialog = MakeBodyDialog(
      "<button name=\"vol\" pos=\"20,20,120,50\" pop_xml=\"dlg_vol:vol_popup\" pop_item=\"2330\"/>"
      "<button name=\"plain\" pos=\"20,60,120,90\" pop_xml=\"vol_popup\"/>");
  auto* vol = ControlAs<CDuiButton>(*dialog, u"vol");
  EXPECT_EQ(vol->GetPopupItem(), CString(u"2330"));
  for (const char16_t* name : {u"vol", u"plain"}) {
    CControlBase* button = dialog->GetControl(name);
    t::AdvanceTime(1000);
    t::MouseMove(dialog->m_hWnd, CenterOf(button));
    t::PumpUntilIdle();
    t::Click(dialog->m_hWnd, CenterOf(button));
    t::PumpUntilIdle();
  }
  // The quantity popup comes with the advanced controls, which this test
  // does not load: the press still clicks, and nothing opens.
  EXPECT_EQ(MessagesOf(u"vol"), (std::vector<UINT>{1, 2}));
  EXPECT_EQ(MessagesOf(u"plain"), (std::vector<UINT>{1, 2}));
}

TEST(MaximizeButton, SwapsItsLooksWithTheWindow) {
  ControlsEnvironment env;
  constexpr COLORREF kMax = RGB(0xE0, 0x20, 0x20);
  constexpr COLORREF kRestore = RGB(0x20, 0x20, 0xE0);
  WriteStrip(env.Folder(), "max.png", 30, 30, {kMax, kMax, kMax, kMax});
  WriteStrip(env.Folder(), "restore.png", 30, 30, {kRestore, kRestore, kRestore, kRestore});
  auto dialog = MakeBodyDialog("", 400, 300,
                               "<button name=\"button.max\" pos=\"-60,0,-30,30\" img-maximize=\"max.png\""
                               " img-restore=\"restore.png\"/>");
  auto* button = ControlAs<CDuiButton>(*dialog, u"button.max");
  ASSERT_NE(button, nullptr);
  HWND hwnd = dialog->m_hWnd;
  auto look = [&] {
    const CRect rc = button->GetRect();
    return Capture(hwnd).ColorAt(rc.left + 2, rc.top + 2);
  };
  dialog->UpdateMaxButton();
  t::PumpUntilIdle();
  EXPECT_EQ(button->GetMaxButtonState(), 1);
  EXPECT_EQ(button->GetTooltip(), CString(u"最大化"));
  EXPECT_EQ(look(), kMax);
  ::ShowWindow(hwnd, SW_MAXIMIZE);
  t::PumpUntilIdle();
  EXPECT_EQ(button->GetMaxButtonState(), 0);
  EXPECT_EQ(button->GetTooltip(), CString(u"還原"));
  EXPECT_EQ(look(), kRestore);
  ::ShowWindow(hwnd, SW_RESTORE);
  t::PumpUntilIdle();
  EXPECT_EQ(button->GetMaxButtonState(), 1);
  EXPECT_EQ(look(), kMax);
}

}  // namespace
