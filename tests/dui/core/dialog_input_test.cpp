// Input routing of the skinned dialog: tab order, the wheel, keys, clicks
// on controls, controls that go away while the dialog points at them, and a
// button clicked again once the modal dialog it opened is gone.
#include <algorithm>
#include <utility>

#include "dui/core/dui_handler.h"

#include "tests/dui/core/fixtures/dialog_support.h"

namespace {

using namespace dlgtest;

class DialogInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = MakeDialog(u"dlg_test");
    hwnd_ = dialog_->m_hWnd;
  }
  CString FocusName() {
    CControlBase* focus = dialog_->GetFocusControl();
    return focus ? focus->GetName() : CString(u"-");
  }
  DialogEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(DialogInput, TabStopsInOrderSkippingHiddenAndNonStops) {
  // Hidden and non-tab-stop controls are skipped; the order wraps.
  const char16_t* forward[] = {u"edit.a", u"edit.b", u"edit.c", u"edit.a"};
  for (const char16_t* name : forward) {
    t::KeyPress(VK_TAB);
    t::PumpUntilIdle();
    EXPECT_EQ(FocusName(), CString(name));
  }
  // Shift+Tab from the first goes to the last, then backwards.
  const char16_t* backward[] = {u"edit.c", u"edit.b", u"edit.a"};
  for (const char16_t* name : backward) {
    t::KeyDown(VK_SHIFT);
    t::KeyPress(VK_TAB);
    t::KeyUp(VK_SHIFT);
    t::PumpUntilIdle();
    EXPECT_EQ(FocusName(), CString(name));
  }
  // The old control lost the focus before the new one gained it.
  ASSERT_GE(Seen().focus.size(), 2u);
  const auto& last = Seen().focus.back();
  const auto& before = Seen().focus[Seen().focus.size() - 2];
  EXPECT_EQ(before, std::make_pair(CString(u"edit.b"), FALSE));
  EXPECT_EQ(last, std::make_pair(CString(u"edit.a"), TRUE));
}

TEST_F(DialogInput, ClickFocusesAndPressOutsideControlsDropsTheFocus) {
  ClickAt(hwnd_, CenterOf(dialog_->GetControl(u"edit.b")));
  EXPECT_EQ(FocusName(), CString(u"edit.b"));
  EXPECT_EQ(Seen().clicks, std::vector<CString>({CString(u"edit.b")}));
  ClickAt(hwnd_, CPoint(300, 100));
  EXPECT_EQ(FocusName(), CString(u"-"));
}

TEST_F(DialogInput, WheelDirectionFollowsTheSignOfTheDelta) {
  struct Row {
    int delta;
    BOOL down;
    int steps;
  };
  const Row rows[] = {
      {-120, TRUE, 1}, {240, FALSE, 2}, {60, FALSE, 0}, {-60, TRUE, 0}, {-360, TRUE, 3},
  };
  const CPoint inside = CenterOf(dialog_->GetControl(u"wheel.box"));
  t::MouseMove(hwnd_, inside);
  t::PumpUntilIdle();
  for (const Row& row : rows) {
    Seen().wheel.clear();
    t::Wheel(hwnd_, inside, row.delta);
    t::PumpUntilIdle();
    ASSERT_EQ(Seen().wheel.size(), 1u) << row.delta;
    EXPECT_EQ(Seen().wheel[0], std::make_pair(row.down, row.steps)) << row.delta;
  }
  // Outside every control nothing takes the wheel.
  Seen().wheel.clear();
  t::MouseMove(hwnd_, CPoint(300, 100));
  t::Wheel(hwnd_, CPoint(300, 100), -120);
  t::PumpUntilIdle();
  EXPECT_TRUE(Seen().wheel.empty());
}

TEST_F(DialogInput, ControlsThatGoAwayAreForgotten) {
  CControlBase* b = dialog_->GetControl(u"edit.b");
  ClickAt(hwnd_, CenterOf(b));
  t::MouseMove(hwnd_, CenterOf(b));
  t::PumpUntilIdle();
  ASSERT_EQ(dialog_->GetMouseControl(), b);
  dialog_->SetCaptureControl(b);
  dialog_->SetTooltip(b, u"tip", b->GetRect(), FALSE, 0);
  dialog_->StartDragControl(b, u"dlg_none", u"a", u"b", u"c");
  delete b;
  EXPECT_EQ(dialog_->GetMouseControl(), nullptr);
  EXPECT_EQ(dialog_->GetFocusControl(), nullptr);
  EXPECT_EQ(dialog_->GetCaptureControl(), nullptr);
  EXPECT_EQ(dialog_->GetControl(u"edit.b"), nullptr);
  EXPECT_TRUE(dialog_->GetTooltipText().IsEmpty());
  // Input after that does not reach the deleted control.
  t::MouseMove(hwnd_, CPoint(60, 105));
  t::Click(hwnd_, CPoint(60, 105));
  t::KeyPress(VK_TAB);
  t::PumpUntilIdle();
  ::ReleaseCapture();
  t::PumpUntilIdle();
}

// A handler answering a control's mouse move may delete a control the
// dialog has not yet shown the move to.
class DeleteOnMouseMove : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString&, UINT msg, WPARAM, LPARAM) override {
    if (msg == MSG_MOUSE_MOVE && victim) delete std::exchange(victim, nullptr);
    return 0;
  }
  CControlBase* victim = nullptr;
};

TEST_F(DialogInput, ControlDeletedByAnotherControlsMouseMoveIsNotReached) {
  const std::vector<CControlBase*> body = dialog_->GetBodyControls();
  ASSERT_GE(body.size(), 2u);
  DeleteOnMouseMove handler;
  handler.victim = body.back();
  body.front()->AddDuiMsgEvent(u"mousemove");
  dialog_->SetDuiHandler(&handler);
  const int destroyedBefore = Seen().destroyed;
  t::MouseMove(hwnd_, CenterOf(body.front()));
  t::PumpUntilIdle();
  EXPECT_EQ(handler.victim, nullptr);
  EXPECT_EQ(Seen().destroyed, destroyedBefore + 1);
  EXPECT_EQ(dialog_->GetBodyControls().size(), body.size() - 1);
  dialog_->SetDuiHandler(nullptr);
}

TEST_F(DialogInput, ReleaseAfterADoubleClickReachesThePressedControlWhereverItIs) {
  auto* box = static_cast<CTestBox*>(dialog_->GetControl(u"edit.a"));
  const CPoint inside = CenterOf(box);
  const struct {
    const char* what;
    CPoint release;
  } rows[] = {
      {"over another control", CenterOf(dialog_->GetControl(u"label"))},
      {"outside the window", CPoint(-40, -40)},
      {"back inside", inside},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    t::AdvanceTime(2000);  // the first press below is not a double click
    Seen().clicks.clear();
    ClickAt(hwnd_, inside);
    t::MouseDown(hwnd_, inside);  // the second press: a double click
    t::PumpUntilIdle();
    EXPECT_TRUE(box->pressed);
    t::MouseMove(hwnd_, row.release);
    t::PumpUntilIdle();
    t::MouseUp(hwnd_, row.release);
    t::PumpUntilIdle();
    EXPECT_FALSE(box->pressed);
    const size_t clicks = row.release == inside ? 2 : 1;
    EXPECT_EQ(Seen().clicks, std::vector<CString>(clicks, CString(u"edit.a")));
    EXPECT_EQ(::GetCapture(), nullptr);
  }
}

TEST_F(DialogInput, DragWithoutSavedCursorLeavesTheCursor) {
  CControlBase* a = dialog_->GetControl(u"edit.a");
  HCURSOR cursor = ::LoadCursorW(nullptr, IDC_HAND);
  ::SetCursor(cursor);
  dialog_->StartDragControl(a, CString(), u"x", u"y", u"z");
  ::ReleaseCapture();
  t::PumpUntilIdle();
  EXPECT_EQ(::GetCursor(), cursor);
}

TEST_F(DialogInput, TooltipTakesTheWidthAsked) {
  CControlBase* a = dialog_->GetControl(u"edit.a");
  dialog_->SetTooltip(a, u"說明", a->GetRect(), TRUE, 0);
  EXPECT_EQ(dialog_->GetTooltipText(), CString(u"說明"));
  EXPECT_EQ(dialog_->GetTooltipMaxWidth(), a->GetRect().Width());
  EXPECT_EQ(dialog_->GetTooltipCtrlID(), static_cast<int>(a->GetID()));
  dialog_->SetTooltip(a, u"說明", a->GetRect(), TRUE, 250);
  EXPECT_EQ(dialog_->GetTooltipMaxWidth(), 250);
  dialog_->SetTooltip(a, CString(), a->GetRect(), TRUE, 250);
  EXPECT_TRUE(dialog_->GetTooltipText().IsEmpty());
}

// Opens (or brings forward) a window of its own, away from the pointer, on
// every click of the box "edit.a", as a title-bar button opens the news.
struct WindowOpener : public CDuiHandler {
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name != u"edit.a" || msg != CTRL_MSG_BUTTON_UP) return 0;
    ++clicks;
    ::ShowWindow(opened->m_hWnd, SW_SHOW);
    return 0;
  }
  std::unique_ptr<CDlgBase> opened = MakeDialog(u"dlg_test");
  int clicks = 0;
};

// A double click on a button whose first click opened another window: the
// dialog gave up its hover when that window took the activation, and the
// second press, which takes the activation back, comes with no move. It
// reaches the button all the same, whose click brings the opened window
// forward again, so that the window the user asked for ends in front with
// the keyboard.
TEST_F(DialogInput, TheSecondPressOfADoubleClickThatOpenedAWindowReachesTheButton) {
  WindowOpener opener;
  ::SetWindowPos(opener.opened->m_hWnd, nullptr, 900, 600, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  ::SetForegroundWindow(hwnd_);
  dialog_->SetDuiHandler(&opener);
  const CPoint button = CenterOf(dialog_->GetControl(u"edit.a"));
  t::AdvanceTime(2000);
  ClickAt(hwnd_, button);
  ASSERT_EQ(opener.clicks, 1);
  ASSERT_EQ(::GetForegroundWindow(), opener.opened->m_hWnd);
  t::Click(hwnd_, button);  // the second press of the double click, no move
  t::PumpUntilIdle();
  EXPECT_EQ(opener.clicks, 2);
  EXPECT_EQ(::GetForegroundWindow(), opener.opened->m_hWnd);
  EXPECT_EQ(::GetFocus(), opener.opened->m_hWnd);
  dialog_->SetDuiHandler(nullptr);
}

enum class Ending { Escape, Enter, CloseButton };

// Opens a modal dialog when the box "edit.a" is clicked the first time; a
// timer, run by the dialog's own loop, ends it as the user would.
struct ModalOpener : public CDuiHandler {
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name != u"edit.a" || msg != CTRL_MSG_BUTTON_UP || opened++) return 0;
    CDlgBase modal(kTemplateId, owner);
    modal.SetXmlContent(u"<dlg width='200' height='150'><base>"
                        u"<testbox name='button.close' pos='-30,0,-0,30'/></base></dlg>");
    g_modal = &modal;
    ::SetTimer(nullptr, 0, 1, &EndModal);
    modal.DoModal();
    g_modal = nullptr;
    return 0;
  }
  // The user ends the dialog: Escape or Enter, or a click on its close
  // button, which lies over the pointer.
  static void CALLBACK EndModal(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    if (!g_modal || !g_modal->m_hWnd) return;
    switch (g_ending) {
      case Ending::Escape: t::KeyPress(VK_ESCAPE); break;
      case Ending::Enter: t::KeyPress(VK_RETURN); break;
      case Ending::CloseButton: {
        RECT r;
        ::GetWindowRect(g_modal->m_hWnd, &r);
        const POINT close{r.right - 15, r.top + 15};
        ::SetWindowPos(g_modal->m_hWnd, nullptr, r.left + g_pointer.x - close.x, r.top + g_pointer.y - close.y, 0,
                       0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        t::MouseMoveScreen(g_pointer);
        t::ClickScreen(g_pointer);
        break;
      }
    }
  }
  CWnd* owner = nullptr;
  int opened = 0;
  static inline CDlgBase* g_modal = nullptr;
  static inline Ending g_ending = Ending::Escape;
  static inline POINT g_pointer{};  // screen
};

// A button that opened a modal dialog is clicked again where the pointer
// rested while the dialog ran (ended by Escape, by Enter, or by its close
// button lying over the button): the click counts as the first did.
TEST_F(DialogInput, AButtonClickedAgainAfterItsModalDialogEndedCounts) {
  const CPoint button = CenterOf(dialog_->GetControl(u"edit.a"));
  const struct {
    const char* what;
    Ending ending;
  } rows[] = {{"Escape", Ending::Escape}, {"Enter", Ending::Enter}, {"close button", Ending::CloseButton}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ModalOpener opener;
    opener.owner = dialog_.get();
    ModalOpener::g_ending = row.ending;
    ModalOpener::g_pointer = t::ClientToScreenPoint(hwnd_, button);
    dialog_->SetDuiHandler(&opener);
    Seen().clicks.clear();
    t::AdvanceTime(2000);  // no double click with the row before
    ClickAt(hwnd_, button);
    EXPECT_EQ(opener.opened, 1);
    EXPECT_EQ(::GetForegroundWindow(), hwnd_);
    t::AdvanceTime(2000);
    t::Click(hwnd_, button);  // where the pointer rests
    t::PumpUntilIdle();
    EXPECT_EQ(opener.opened, 2);
    EXPECT_EQ(std::count(Seen().clicks.begin(), Seen().clicks.end(), CString(u"edit.a")), 2);
    dialog_->SetDuiHandler(nullptr);
  }
}

}  // namespace
