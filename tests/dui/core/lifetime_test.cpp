// Who may point at what after something is deleted: controls, dialogs and
// handlers deleted by their owner, by the runtime, inside their own handler
// or during a walk of their siblings leave nothing behind that is read
// afterwards. The sanitizer build turns every stale read into a failure.
#include "tests/dui/core/fixtures/dialog_support.h"
#include "tests/dui/core/runtime_support.h"

#include "dui/core/dui_delete_later.h"
#include "dui/core/dui_delete_later_testing.h"
#include "dui/core/dui_handler.h"

namespace {

using namespace dlgtest;
using rttest::CRecordingHandler;
using rttest::Deliveries;
using rttest::Destroyed;

class Lifetime : public ::testing::Test {
 public:
  DuiSystem& Dui() { return env_.Dui(); }

 protected:
  void SetUp() override { rttest::ResetLogs(); }
  void TearDown() override { rttest::ResetLogs(); }
  DialogEnvironment env_;
};

const char16_t kNested[] =
    u"<dlg width='300' height='200'><body>"
    u"<testbox name='outer' pos='0,0,200,100'><testbox name='inner' pos='0,0,50,50'/></testbox>"
    u"<testbox name='second' pos='0,120,100,160'/>"
    u"</body></dlg>";

TEST_F(Lifetime, HandlersRemovedWithTheirTreeAreNoLongerCalled) {
  auto dialog = MakeDialog(kNested);
  CControlBase* outer = dialog->GetControl(u"outer");
  CControlBase* inner = dialog->GetControl(u"inner");
  ASSERT_TRUE(outer && inner);
  Dui().RegisterHandler(outer, new CRecordingHandler("outer"), CString(), FALSE);
  Dui().RegisterHandler(inner, new CRecordingHandler("inner"), CString(), FALSE);
  outer->RemoveHandlerTree();
  EXPECT_EQ(Destroyed(), (std::vector<std::string>{"handler outer", "handler inner"}));
  EXPECT_EQ(outer->GetDuiHandler(), nullptr);
  EXPECT_EQ(inner->GetDuiHandler(), nullptr);
  EXPECT_EQ(Dui().GetDuiHandlerCount(), 0);
  // With nothing left up the tree the message goes nowhere.
  inner->CallDuiHandler(42, 0, 0);
  outer->OnPositionChange();
  EXPECT_TRUE(Deliveries().empty());
}

TEST_F(Lifetime, HandlersTheRuntimeDeletesAreDetachedFromDialogsAndControls) {
  auto dialog = MakeDialog(kNested);
  CControlBase* inner = dialog->GetControl(u"inner");
  auto* onDialog = new CRecordingHandler("dialog");
  auto* onControl = new CRecordingHandler("control");
  Dui().RegisterHandler(dialog.get(), onDialog, CString(), FALSE);
  Dui().RegisterHandler(inner, onControl, CString(), FALSE);
  EXPECT_TRUE(Dui().RemoveDuiHandler(onControl));
  EXPECT_TRUE(Dui().RemoveDuiHandler(onDialog));
  EXPECT_EQ(inner->GetDuiHandler(), nullptr);
  EXPECT_EQ(dialog->GetDuiHandler(), nullptr);
  // A control message, an OK check and a layout save all find no handler.
  inner->CallDuiHandler(42, 0, 0);
  rapidjson::Document document;
  dialog->SaveToJson(document, document.GetAllocator());
  EXPECT_FALSE(document.HasMember("handler"));
  dialog->SendMessage(WM_DUI_END, 1, 0);
  t::PumpUntilIdle();
  EXPECT_TRUE(Deliveries().empty());
}

// The dialog a control opened outlives the control.
TEST_F(Lifetime, AnchorThatGoesFirstIsForgotten) {
  auto opener = MakeDialog(kNested);
  CControlBase* anchor = opener->GetControl(u"second");
  auto dialog = std::make_unique<CDlgBase>(kTemplateId, nullptr, TRUE);
  dialog->SetXmlContent(u"<dlg width='100' height='60' single-message='once'><body>"
                        u"<testbox name='child' pos='0,0,20,20'/></body></dlg>");
  dialog->SetAnchorObject(anchor);
  dialog->Create(kTemplateId, nullptr);
  t::PumpUntilIdle();
  auto* handler = new CRecordingHandler("opener");
  Dui().RegisterHandler(anchor, handler, CString(), FALSE);
  CControlBase* child = dialog->GetControl(u"child");
  // Before: the walk goes on from the dialog to the control that opened it.
  child->CallDuiHandler(42, 0, 0);
  ASSERT_EQ(Deliveries().size(), 1u);
  EXPECT_EQ(Deliveries()[0].handler, "opener");

  delete anchor;
  EXPECT_EQ(dialog->GetAnchorObject(), nullptr);
  child->CallDuiHandler(43, 0, 0);  // the runtime's list: the handler is still listed
  ASSERT_EQ(Deliveries().size(), 2u);
  EXPECT_EQ(Deliveries()[1].msg, 43u);
  for (int gravity : {3, 4, 5, 6}) {
    dialog->SetGravity(gravity);
    dialog->PlaceByGravity();
  }
  dialog->CenterInWorkArea();
  BoxCloser closer;
  dialog->ShowFront();  // the single message opens a box on the anchor
  EXPECT_EQ(BoxCloser::Texts(), std::vector<CString>{CString(u"once")});
}

// Controls that a size-message handler deletes are skipped by the rest of
// the size walk.
class DeleteOnSize : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString&, UINT msg, WPARAM, LPARAM) override {
    if (msg == MSG_CONTROL_SIZE && victim) delete std::exchange(victim, nullptr);
    return 0;
  }
  CControlBase* victim = nullptr;
};

TEST_F(Lifetime, ControlDeletedDuringTheSizeWalkIsNotReached) {
  auto dialog = MakeDialog(kNested);
  DeleteOnSize handler;
  handler.victim = dialog->GetControl(u"second");
  dialog->SetDuiHandler(&handler);
  const int destroyed = Seen().destroyed;
  ::SetWindowPos(dialog->m_hWnd, nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  t::PumpUntilIdle();
  EXPECT_EQ(handler.victim, nullptr);
  EXPECT_EQ(Seen().destroyed, destroyed + 1);
  EXPECT_EQ(dialog->GetControl(u"second"), nullptr);
  dialog->SetDuiHandler(nullptr);
}

TEST_F(Lifetime, NestedChildDeletedDirectlyLeavesItsParentsList) {
  auto dialog = MakeDialog(kNested);
  CControlBase* outer = dialog->GetControl(u"outer");
  CControlBase* inner = dialog->GetControl(u"inner");
  const int destroyed = Seen().destroyed;
  delete inner;
  EXPECT_TRUE(outer->GetControls().empty());
  EXPECT_EQ(dialog->GetControl(u"inner"), nullptr);
  // Input, layout and the parent's own destruction do not reach it.
  ClickAt(dialog->m_hWnd, CPoint(10, 10));
  outer->OnPositionChange();
  dialog.reset();
  EXPECT_EQ(Seen().destroyed, destroyed + 3);  // inner, then outer and second
}

// The dialog's and the controls' references answer null however their
// target went: removed by its owner, with its dialog by the runtime, by its
// own click handler, or by a sibling's handler in the middle of a walk.
class DeleteOn : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString&, UINT msg, WPARAM, LPARAM) override {
    if (msg == when && victim) delete std::exchange(victim, nullptr);
    return 0;
  }
  UINT when = 0;
  CControlBase* victim = nullptr;
};

TEST_F(Lifetime, ReferencesAnswerNullWhoeverDeletesTheTarget) {
  struct Row {
    const char* how;
    void (*remove)(Lifetime& test, CDlgBase& dialog, DeleteOn& handler);
  };
  const Row rows[] = {
      {"its owner",
       [](Lifetime&, CDlgBase& dialog, DeleteOn&) {
         auto* outer = dialog.GetControl(u"outer");
         EXPECT_TRUE(outer->RemoveControl(dialog.GetControl(u"inner")));
       }},
      {"the runtime, with its dialog",
       [](Lifetime& test, CDlgBase& dialog, DeleteOn&) { test.Dui().RemoveDuiDialog(&dialog); }},
      {"its own click handler",
       [](Lifetime&, CDlgBase& dialog, DeleteOn& handler) {
         handler.when = CTRL_MSG_BUTTON_UP;
         handler.victim = dialog.GetControl(u"inner");
         ClickAt(dialog.m_hWnd, CenterOf(handler.victim));
         EXPECT_EQ(handler.victim, nullptr);
       }},
      {"a sibling's handler during the mouse walk",
       [](Lifetime&, CDlgBase& dialog, DeleteOn& handler) {
         // The outer box's own move message comes before it walks its children.
         dialog.GetControl(u"outer")->AddDuiMsgEvent(u"mousemove");
         handler.when = MSG_MOUSE_MOVE;
         handler.victim = dialog.GetControl(u"inner");
         t::MouseMove(dialog.m_hWnd, CPoint(150, 60));
         t::PumpUntilIdle();
         EXPECT_EQ(handler.victim, nullptr);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    // Framework-owned, so that the runtime may delete it.
    CDlgBase* dialog = MakeDialog(kNested).release();
    Dui().AddDuiDialog(dialog);
    DeleteOn handler;
    dialog->SetDuiHandler(&handler);
    CControlBase* inner = dialog->GetControl(u"inner");
    // The inner box has the focus, the mouse, the capture, the tip and a drag.
    ClickAt(dialog->m_hWnd, CenterOf(inner));
    dialog->SetCaptureControl(inner);
    dialog->SetTooltip(inner, u"tip", inner->GetRect(), FALSE, 0);
    dialog->StartDragControl(inner, u"", u"", u"", u"");
    const DuiWeakRef<CControlBase> toInner = inner;
    const DuiWeakRef<CDlgBase> toDialog = dialog;
    ASSERT_EQ(toInner.Get(), inner);

    row.remove(*this, *dialog, handler);
    EXPECT_EQ(toInner.Get(), nullptr);
    ::ReleaseCapture();  // ends the drag of a control that is gone
    t::PumpUntilIdle();
    if (CDlgBase* alive = toDialog) {
      EXPECT_EQ(alive->GetFocusControl(), nullptr);
      EXPECT_EQ(alive->GetCaptureControl(), nullptr);
      EXPECT_NE(alive->GetMouseControl(), inner);
      EXPECT_TRUE(alive->GetTooltipText().IsEmpty());
      EXPECT_EQ(alive->GetControl(u"outer")->GetHotChild(), nullptr);
      // Input after that reaches only what is left.
      ClickAt(alive->m_hWnd, CPoint(10, 10));
      t::KeyPress(VK_TAB);
      t::PumpUntilIdle();
      alive->SetDuiHandler(nullptr);
      Dui().RemoveDuiDialog(alive);
    }
  }
}

// A control deleted from inside its own click: out of every list at once,
// every reference to it and to what it holds reads null, and it is freed
// only when the click is over, also when the handler runs a message loop
// of its own meanwhile (as a modal dialog would).
TEST_F(Lifetime, DeletedInsideItsClickItIsDetachedAtOnceAndFreedAfterTheTurn) {
  for (const bool nestedLoop : {false, true}) {
    SCOPED_TRACE(nestedLoop ? "with a nested loop" : "plain");
    Seen() = Events{};
    auto dialog = MakeDialog(kNested);
    CControlBase* outer = dialog->GetControl(u"outer");
    const DuiWeakRef<CControlBase> toOuter = outer;
    const DuiWeakRef<CControlBase> toInner = dialog->GetControl(u"inner");
    CRecordingHandler handler("dialog");
    dialog->SetDuiHandler(&handler);
    struct Inside {
      bool ran = false;
      bool outerNull = false, innerNull = false, unlisted = false;
      int destroyed = -1;
      size_t waiting = 0;
    } inside;
    handler.onMessage = [&] {
      if (Deliveries().back().name != "outer" || inside.ran) return;
      inside.ran = true;
      outer->DeleteLater();
      if (nestedLoop) t::PumpUntilIdle();
      inside.outerNull = toOuter.Get() == nullptr;
      inside.innerNull = toInner.Get() == nullptr;
      inside.unlisted = dialog->GetControl(u"outer") == nullptr && dialog->GetControl(u"inner") == nullptr;
      inside.destroyed = Seen().destroyed;
      inside.waiting = DuiWaitingObjectCount();
    };
    // The outer box outside its inner one.
    ClickAt(dialog->m_hWnd, CPoint(150, 80));
    ASSERT_TRUE(inside.ran);
    EXPECT_TRUE(inside.outerNull);
    EXPECT_TRUE(inside.innerNull);
    EXPECT_TRUE(inside.unlisted);
    EXPECT_EQ(inside.destroyed, 0);
    EXPECT_EQ(inside.waiting, 1u);
    EXPECT_EQ(Seen().destroyed, 2);  // outer and inner, after the click
    EXPECT_EQ(DuiWaitingObjectCount(), 0u);
    // What is left still answers.
    ClickAt(dialog->m_hWnd, CenterOf(dialog->GetControl(u"second")));
    EXPECT_EQ(Seen().clicks.back(), CString(u"second"));
    dialog->SetDuiHandler(nullptr);
  }
}

// Outside any message (start-up code, a test) there is nothing to wait for.
TEST_F(Lifetime, DeletedOutsideAMessageItIsFreedAtOnce) {
  auto dialog = MakeDialog(kNested);
  CControlBase* outer = dialog->GetControl(u"outer");
  outer->DeleteLater();
  EXPECT_EQ(Seen().destroyed, 2);
  EXPECT_EQ(DuiWaitingObjectCount(), 0u);
  EXPECT_EQ(dialog->GetControl(u"outer"), nullptr);
}

// A handler that removes its own dialog, itself, or the control it hears
// from, on a real click: each is freed after the click, never under it
// (the handler goes on reading its members after the call).
TEST_F(Lifetime, AHandlerRemovesItsDialogItselfOrItsControlOnAClick) {
  struct Row {
    const char* what;
    void (*act)(Lifetime& test, CDlgBase& dialog, CRecordingHandler& handler);
  };
  const Row rows[] = {
      {"its dialog", [](Lifetime& test, CDlgBase& dialog, CRecordingHandler&) { test.Dui().RemoveDuiDialog(&dialog); }},
      {"itself", [](Lifetime& test, CDlgBase&, CRecordingHandler& handler) { test.Dui().RemoveDuiHandler(&handler); }},
      {"its control",
       [](Lifetime&, CDlgBase& dialog, CRecordingHandler&) {
         auto* outer = dialog.GetControl(u"outer");
         outer->RemoveControl(dialog.GetControl(u"inner"));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    rttest::ResetLogs();
    CDlgBase* dialog = MakeDialog(kNested).release();
    Dui().AddDuiDialog(dialog);
    const HWND hwnd = dialog->m_hWnd;
    auto* handler = new CRecordingHandler("dialog");
    Dui().RegisterHandler(dialog, handler, CString(), FALSE);
    const DuiWeakRef<CDlgBase> toDialog = dialog;
    const DuiWeakRef<CDuiHandler> toHandler = handler;
    bool acted = false;
    handler->onMessage = [&] {
      if (acted) return;
      acted = true;
      row.act(*this, *dialog, *handler);
      // Still there, only detached.
      handler->inits = 7;
    };
    ClickAt(hwnd, CenterOf(dialog->GetControl(u"inner")));
    ASSERT_TRUE(acted);
    EXPECT_EQ(DuiWaitingObjectCount(), 0u);
    if (CDlgBase* alive = toDialog) {
      EXPECT_EQ(alive->GetControl(u"inner") == nullptr, std::string(row.what) == "its control");
      // The dialog still answers a click.
      Seen().clicks.clear();
      ClickAt(hwnd, CenterOf(alive->GetControl(u"second")));
      EXPECT_EQ(Seen().clicks, std::vector<CString>{CString(u"second")});
      if (toHandler) Dui().RemoveDuiHandler(handler);
      Dui().RemoveDuiDialog(alive);
    } else {
      EXPECT_FALSE(::IsWindow(hwnd));
      if (toHandler) Dui().RemoveDuiHandler(handler);
    }
  }
}

}  // namespace
