// Input dispatch down a control tree, the numbered messages sent up, the
// handler walk, click actions, and a control tree from XML painted and
// clicked through the headless window system.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "dui/core/color_object.h"
#include "dui/core/control_base.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_delete_later.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_dpi.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/core/parent_walk.h"
#include "dui/core/star_shape.h"
#include "platform/base/lasterror.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"

namespace {

namespace t = platform::testing;

// One recorded message. The same shape serves the handler service, the system handlers and the
// fake dialog's own log; the last two have no handler to name and leave that field null.
struct Call {
  UINT id;
  CString name;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  // Kept for comparing addresses and not for calling through. A test compares it with the address
  // of a TestHandler, which works while CDuiHandler is that struct's sole base and so shares its
  // address.
  const void* handler;
};

// What the services were asked to do since the last reset. The vectors dialogs, owners and modal
// grow together, one entry each per showDialog call, so the same index in all three describes the
// same call.
struct Record {
  std::vector<Call> handled;   // OnDuiMessage calls
  std::vector<Call> system;    // registered handlers of the runtime
  std::vector<CString> dialogs;  // "dlg:"/"win:" name and owner ("-" none)
  std::vector<const void*> owners;
  std::vector<BOOL> modal;
  std::vector<CString> closed, links, menus, tasks;
  std::vector<DuiRunCommand> runs;
};
// The service lambdas capture nothing and write here, so tests and services share this one object.
// Assigning a fresh Record between table rows makes the counts of the next row start at zero.
Record g;

// A handler is only an identity here: the installed service records calls.
struct TestHandler : CDuiHandler {
  int tag = 0;
};
// Converts to the base pointer, the form in which controls and services pass a handler around.
CDuiHandler* AsHandler(TestHandler& h) { return &h; }

// Replaces the table of services with recorders. They open no dialog, link, menu or program, and
// those that return something answer 0 or null, so a test sees just what the control code asked
// for.
void InstallServices() {
  DuiControlServices s;
  s.callHandler = [](CDuiHandler* h, UINT id, const CString& name, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    g.handled.push_back({id, name, msg, w, l, h});
    return 0;
  };
  s.callSystemHandlers = [](UINT id, const CString& name, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    g.system.push_back({id, name, msg, w, l, nullptr});
    return 0;
  };
  // The owner may be null, which is how an ownerless dialog shows up in the record. It is stored
  // as a plain address.
  s.showDialog = [](const CString& name, CDlgBase* owner, BOOL modal) {
    g.dialogs.push_back(name);
    g.owners.push_back(owner);
    g.modal.push_back(modal);
  };
  s.closeDialog = [](const CString& name) { g.closed.push_back(name); };
  s.openLink = [](const CString& target) { g.links.push_back(target); };
  s.loadMenu = [](CControlBase*, const CString& name, CDlgBase*, POINT, UINT) -> HWND {
    g.menus.push_back(name);
    return nullptr;
  };
  // Keeps the name alone; the remaining fields of the task are dropped.
  s.queueActionTask = [](const DuiActionTaskInfo& task) { g.tasks.push_back(task.name); };
  s.runProgram = [](const DuiRunCommand& run) { g.runs.push_back(run); };
  SetDuiControlServices(s);
}

// The least dialog: the window-level object, routing control messages back
// to the control by id as the skinned dialog does.
class CFakeDialog : public CDuiObject, public IDuiDialogSite {
 public:
  // Without a handler the pointer inherited from the base is left as it is, which gives the walk
  // tests a dialog that it passes through. The 300 by 200 rectangle is what percentages and
  // right-edge offsets in the XML test are resolved against.
  explicit CFakeDialog(TestHandler* handler = nullptr) {
    if (handler) m_pDuiHandler = AsHandler(*handler);
    m_rc = CRect(0, 0, 300, 200);
  }
  // Deletes the roots last to first. This happens in the destructor body, while the members and
  // the overrides of this class still exist, so a control that reports its own destruction through
  // OnControlDestroyed finds valid pointers to clear.
  ~CFakeDialog() override {
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) delete *it;
  }
  BOOL MatchClassName(LPCWSTR name) override { return CString(name) == u"dlg"; }
  // Logs the message first, then hands it back to the control it came from, looking at each root
  // and then below it. HandleControlMessage is the step that runs actions or reaches the handler,
  // so one input can leave an entry both in base_ and in g.handled. An unknown id ends as 0.
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM w, LPARAM l) override {
    base_.push_back({id, CString(), msg, w, l, nullptr});
    for (CControlBase* root : roots_) {
      CControlBase* control = root->GetID() == id ? root : root->GetControlById(id);
      // Returning straight away matters: the handler may have erased a root from roots_, and going
      // on with the loop would use an invalid iterator.
      if (control) return control->HandleControlMessage(id, msg, w, l);
    }
    return 0;
  }
  // Most tests have no window, so the request is dropped unless both a window and a rectangle are
  // given.
  LRESULT InvalidateRect(LPCRECT rect, BOOL, CControlBase*) override {
    if (hwnd_ && rect) ::InvalidateRect(hwnd_, rect, FALSE);
    return 0;
  }

  // This object is no CDlgBase, so the result must serve as an identity and not be used through
  // its type. The cast keeps the address of the object, which lets a recorded owner be compared
  // with the address of the dialog.
  CDlgBase* GetSiteDialog() override { return reinterpret_cast<CDlgBase*>(this); }
  HWND GetSiteWindow() override { return hwnd_; }
  // The control this dialog was opened from, or null. The ThroughOpeners walk goes on from here
  // once it has passed the dialog.
  CDuiObject* GetAnchorObject() override { return anchor_; }
  CControlBase* GetFocusControl() override { return focus_; }
  void SetFocusControl(CControlBase* control) override { focus_ = control; }
  void SetTooltip(CControlBase* control, const CString& text, const CRect&, BOOL, int) override {
    tip_ = text;
    tipOwner_ = control;
  }
  // Empties the text but keeps tipOwner_, which changes on the next SetTooltip or when that
  // control is destroyed.
  void ClearTooltip() override { tip_.Empty(); }
  int GetTooltipCtrlID() override { return tipId_; }
  void SetTooltipCtrlID(int id) override { tipId_ = id; }
  void TestMainThread() override {}
  // The ends are logged as the Win32 dialog results IDOK 1, IDCANCEL 2, IDYES 6 and IDNO 7.
  // Closing counts as cancelling, so DoClose and DoCancel cannot be told apart in ends_.
  void DoOK() override { ends_.push_back(1); }
  void DoCancel() override { ends_.push_back(2); }
  void DoClose() override { ends_.push_back(2); }
  void DoYes() override { ends_.push_back(6); }
  void DoNo() override { ends_.push_back(7); }
  // Drops the borrowed pointers to a dying control. It leaves roots_ alone, so code that deletes a
  // root itself must take it out of that list first, or the destructor would delete it a second
  // time.
  void OnControlDestroyed(CControlBase* control) override {
    if (focus_ == control) focus_ = nullptr;
    if (tipOwner_ == control) tipOwner_ = nullptr;
    if (mouse_ == control) mouse_ = nullptr;
  }

  // Takes ownership: the control must come from new and is deleted with the dialog. The pointer
  // comes back in its own type, so a test can keep using the members of a CProbe.
  template <typename T = CControlBase>
  T* Add(T* control) {
    roots_.push_back(control);
    return control;
  }
  std::vector<UINT> BaseMessages() const {
    std::vector<UINT> out;
    for (const Call& c : base_) out.push_back(c.msg);
    return out;
  }

  HWND hwnd_ = nullptr;
  CDuiObject* anchor_ = nullptr;
  CControlBase* focus_ = nullptr;
  CControlBase* tipOwner_ = nullptr;
  CControlBase* mouse_ = nullptr;
  CString tip_;
  int tipId_ = 0;
  std::vector<int> ends_;
  // Messages that reached the dialog itself. Resetting g does not touch this log, so a test that
  // loops over rows with one dialog has to clear it by hand.
  std::vector<Call> base_;
  std::vector<CControlBase*> roots_;
};

// Counts what reaches a control's own hooks; a button-like click on press
// and release as the button controls do.
class CProbe : public CControlBase {
 public:
  // The base constructor used here takes neither id nor rectangle, so the rectangle is set
  // afterwards and tests ask GetID() for the id.
  CProbe(HWND wnd, CDuiObject* parent, const CRect& rc) : CControlBase(wnd, parent) { m_rc = rc; }
  // Counts before sending, because the message can run a handler that removes this control. After
  // the send no member is touched, and the same holds for the release below.
  BOOL OnControlLButtonDown(UINT, CPoint) override {
    ++downs;
    if (clicks) SendMessage(CTRL_MSG_BUTTON_DOWN, 0, 0);
    return TRUE;
  }
  BOOL OnControlLButtonUp(UINT, CPoint) override {
    ++ups;
    if (clicks) SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
    return TRUE;
  }
  // The delta is added even when the wheel is then refused, so the sum shows that the control was
  // asked and the return value shows how it answered.
  BOOL OnControlScroll(BOOL, UINT, CPoint, int delta) override {
    wheel += delta;
    return acceptsWheel;
  }
  // Fills the control's whole rectangle, whatever part was asked to be redrawn, so one pixel
  // inside it is enough to prove that it was drawn.
  void DrawControl(CDC& dc, CRect) override { dc.FillSolidRect(&m_rc, fill); }
  // Switches between the two meanings of a quick second click: off, it counts as another press;
  // on, it is a double click of its own.
  void SetDoubleClicks(BOOL on) { m_bDblClk = on; }
  int downs = 0, ups = 0, wheel = 0;
  bool clicks = false;
  bool acceptsWheel = true;
  COLORREF fill = RGB(0, 0, 255);
};

class Dispatch : public ::testing::Test {
 protected:
  // Both the record and the service table are global, so they are set afresh for each test. Some
  // tests put their own callHandler into the table afterwards.
  void SetUp() override {
    g = Record{};
    InstallServices();
  }
  void TearDown() override {
    // Controls removed inside a handler wait for the end of the message
    // turn; these tests call the input methods directly, outside any turn
    // a message loop would end.
    DuiFreeWaitingObjects();
    // Comes after the waiting objects are freed. The fixture's dialog is a member and is destroyed
    // later still, so the controls it owns go away with an empty service table in place.
    SetDuiControlServices(DuiControlServices{});
  }
  std::vector<UINT> HandledMessages() const {
    std::vector<UINT> out;
    for (const Call& c : g.handled) out.push_back(c.msg);
    return out;
  }
  // Must stay declared before dialog_, which is built with its address; members are destroyed in
  // reverse order, so the handler also outlives the dialog that points to it.
  TestHandler handler_;
  CFakeDialog dialog_{&handler_};
};

// Five kinds of event, four messages: the moves at (20,20) and (21,20) each give 7, the first move
// outside gives 8, the second outside gives nothing, and the press gives 9. The release is silent
// because mouselup was not subscribed, yet the hook still counts it.
TEST_F(Dispatch, HoverEnterLeaveAndPressMessages) {
  CProbe* probe = dialog_.Add(new CProbe(nullptr, &dialog_, CRect(10, 10, 50, 30)));
  probe->SetAttribute(u"duimsg", u"mousemove|mouseldown", TRUE);
  probe->OnMouseMove(0, CPoint(20, 20));
  probe->OnMouseMove(0, CPoint(21, 20));
  probe->OnMouseMove(0, CPoint(100, 100));
  probe->OnMouseMove(0, CPoint(101, 100));
  probe->OnLButtonDown(MK_LBUTTON, CPoint(20, 20));
  probe->OnLButtonUp(0, CPoint(20, 20));
  EXPECT_EQ(dialog_.BaseMessages(), (std::vector<UINT>{7, 7, 8, 9}));
  // The handler receives them with the control's id and name.
  EXPECT_EQ(HandledMessages(), (std::vector<UINT>{7, 7, 8, 9}));
  EXPECT_EQ(g.handled[0].id, probe->GetID());
  EXPECT_EQ(g.handled[0].handler, &handler_);
  EXPECT_EQ(probe->downs, 1);
  EXPECT_EQ(probe->ups, 1);
  // A press also makes the control the focus control of its dialog.
  EXPECT_EQ(dialog_.focus_, probe);
}

TEST_F(Dispatch, DoubleClickIsASecondPressUnlessHandled) {
  CProbe* probe = dialog_.Add(new CProbe(nullptr, &dialog_, CRect(0, 0, 40, 40)));
  probe->SetAttribute(u"duimsg", u"mouseldblclk", TRUE);
  probe->OnLButtonDown(0, CPoint(5, 5));
  probe->OnLButtonDblClk(0, CPoint(5, 5));
  EXPECT_EQ(probe->downs, 2);
  // The second press did not go out as a message, since the control subscribed to the double click
  // and not to presses.
  EXPECT_TRUE(dialog_.base_.empty());
  probe->SetDoubleClicks(TRUE);
  // The same input with double clicks switched on now arrives as message 3.
  probe->OnLButtonDblClk(0, CPoint(5, 5));
  EXPECT_EQ(dialog_.BaseMessages(), (std::vector<UINT>{3}));
}

// A container that keeps what its children send it.
class CRecordingPanel : public CControlBase {
 public:
  using CControlBase::CControlBase;
  // Stops the message here: it is not passed on to the child, so no action runs, no handler is
  // called and the dialog hears nothing.
  LRESULT OnBaseMessage(UINT, UINT msg, WPARAM, LPARAM) override {
    heard.push_back(msg);
    return 0;
  }
  std::vector<UINT> heard;
};

// A quick second click on a control that listens to its presses reaches
// the listener once, whether the control stands in the dialog or in a
// container.
TEST_F(Dispatch, ADoubleClickIsASecondPressForItsListener) {
  struct Row {
    const char* name;
    bool inContainer;
    // Where the second click lands. The probe covers 0 to 40 in both directions, so (5,5) hits it
    // and (60,60) misses it while still lying inside the container of 100 by 100.
    CPoint second;
    std::vector<UINT> heard;
  };
  const Row rows[] = {
      {"in the dialog, inside", false, CPoint(5, 5), {9, 9}},
      {"in the dialog, outside", false, CPoint(60, 60), {9}},
      {"in a container, inside", true, CPoint(5, 5), {9, 9}},
      {"in a container, outside", true, CPoint(60, 60), {9}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CRecordingPanel* panel = nullptr;
    CProbe* probe = nullptr;
    if (row.inContainer) {
      panel = dialog_.Add(new CRecordingPanel(nullptr, &dialog_, 500, CRect(0, 0, 100, 100)));
      probe = new CProbe(nullptr, panel, CRect(0, 0, 40, 40));
      panel->AddControl(probe);
    } else {
      probe = dialog_.Add(new CProbe(nullptr, &dialog_, CRect(0, 0, 40, 40)));
    }
    probe->SetAttribute(u"duimsg", u"mouseldown", TRUE);
    // Input enters at the outermost control: the container when there is one, which then has to
    // find the probe by itself.
    CControlBase* target = panel ? static_cast<CControlBase*>(panel) : probe;
    // The one dialog lives through all the rows, so what earlier rows left in its log has to go
    // first.
    dialog_.base_.clear();
    target->OnLButtonDown(0, CPoint(5, 5));
    target->OnLButtonUp(0, CPoint(5, 5));
    target->OnLButtonDblClk(0, row.second);
    // A child's message goes to its direct parent, so with a container the panel holds the log and
    // otherwise the dialog does.
    EXPECT_EQ(panel ? panel->heard : dialog_.BaseMessages(), row.heard);
    // The press hook runs twice in each row, even when the second click misses. What the position
    // decides is whether the listener gets a second 9.
    EXPECT_EQ(probe->downs, 2);
  }
}

TEST_F(Dispatch, ChildrenGetPressesAndTheHotChildGetsTheRelease) {
  CControlBase* panel = dialog_.Add(new CControlBase(nullptr, &dialog_, 500, CRect(0, 0, 200, 100)));
  auto* left = new CProbe(nullptr, panel, CRect(0, 0, 100, 100));
  auto* right = new CProbe(nullptr, panel, CRect(100, 0, 200, 100));
  panel->AddControl(left);
  panel->AddControl(right);
  EXPECT_TRUE(panel->OnLButtonDown(0, CPoint(150, 50)));
  // The press at x 150 falls in the right half, and the pressed child is remembered as the hot
  // child until the release.
  EXPECT_EQ(panel->GetHotChild(), right);
  panel->OnLButtonUp(0, CPoint(10, 50));  // released elsewhere: still the pressed child
  EXPECT_EQ(right->downs, 1);
  EXPECT_EQ(right->ups, 1);
  EXPECT_EQ(left->downs + left->ups, 0);
  // Hidden and disabled children are passed over.
  right->SetControlVisible(FALSE);
  // The move goes to the visible left child; the press then lands where the hidden one lies, and
  // its count must stay at 1.
  panel->OnMouseMove(0, CPoint(10, 50));
  panel->OnLButtonDown(0, CPoint(150, 50));
  EXPECT_EQ(right->downs, 1);
}

// The container's return value is the answer of the child under the point, so a child that refuses
// the wheel makes the container report it as unhandled too.
TEST_F(Dispatch, WheelGoesToTheChildUnderThePoint) {
  CControlBase* panel = dialog_.Add(new CControlBase(nullptr, &dialog_, 501, CRect(0, 0, 200, 100)));
  auto* a = new CProbe(nullptr, panel, CRect(0, 0, 100, 100));
  auto* b = new CProbe(nullptr, panel, CRect(100, 0, 200, 100));
  panel->AddControl(a);
  panel->AddControl(b);
  EXPECT_TRUE(panel->OnScroll(TRUE, 1, CPoint(150, 10), 3));
  EXPECT_EQ(b->wheel, 3);
  EXPECT_EQ(a->wheel, 0);
  EXPECT_FALSE(panel->OnScroll(TRUE, 1, CPoint(500, 10), 3));  // outside
  b->acceptsWheel = false;
  EXPECT_FALSE(panel->OnScroll(TRUE, 1, CPoint(150, 10), 2));
}

TEST_F(Dispatch, KeysShortcutsAndSubscriptions) {
  CProbe* probe = dialog_.Add(new CProbe(nullptr, &dialog_, CRect(0, 0, 10, 10)));
  probe->SetAttribute(u"shortcut", u"CTRL+S", TRUE);
  // 0x11 is the Win32 virtual-key code of Ctrl, given as the modifier held. The matching shortcut
  // plays a whole click, press 1 followed by release 2, which is why button actions work from the
  // keyboard. Without the modifier, or on key up, nothing matches.
  EXPECT_TRUE(probe->OnKeyDown('S', 1, 0x11));
  EXPECT_EQ(HandledMessages(), (std::vector<UINT>{1, 2}));
  EXPECT_FALSE(probe->OnKeyDown('S', 1, 0));
  EXPECT_FALSE(probe->OnKeyUp('S', 1, 0x11));
  g.handled.clear();
  probe->SetAttribute(u"duimsg", u"keydown|keyup", TRUE);
  EXPECT_TRUE(probe->OnKeyDown('Q', 1, 0));
  EXPECT_FALSE(probe->OnKeyUp('Q', 1, 0));  // sent, yet not handled
  // An ASSERT rather than an EXPECT, because the next line indexes into the vector.
  ASSERT_EQ(HandledMessages(), (std::vector<UINT>{13, 20}));
  EXPECT_EQ(g.handled[0].wParam, static_cast<WPARAM>('Q'));
  // A name that AddDuiMsgEvent does not accept is reported as FALSE.
  EXPECT_FALSE(probe->AddDuiMsgEvent(u"mousewheel"));
}

TEST_F(Dispatch, DragMovesTheControlAndReportsTheMove) {
  CProbe* probe = dialog_.Add(new CProbe(nullptr, &dialog_, CRect(10, 10, 30, 30)));
  probe->SetAttribute(u"drag", u"1", TRUE);
  probe->SetAttribute(u"duimsg", u"controldrag", TRUE);
  probe->OnLButtonDown(0, CPoint(15, 15));
  // The control follows the pointer by the distance from the press: (15,15) to (25,20) is 10 right
  // and 5 down, so (10,10,30,30) becomes (20,15,40,35) and its size stays 20 by 20.
  probe->OnMouseMove(MK_LBUTTON, CPoint(25, 20));
  EXPECT_EQ(probe->GetRect(), CRect(20, 15, 40, 35));
  EXPECT_EQ(dialog_.BaseMessages(), (std::vector<UINT>{23}));
  probe->OnLButtonUp(0, CPoint(25, 20));
  // After the release the drag is over, so this move must leave the rectangle where it was.
  probe->OnMouseMove(0, CPoint(35, 30));
  EXPECT_EQ(probe->GetRect(), CRect(20, 15, 40, 35));
}

// Runs one action text against one message per row and counts which service was called. Dialogs
// open on the release, 2, and not on the press, 1, while the menu opens on the press. A refused
// link is swallowed: it opens nothing and does not reach the handler either. An empty action or an
// unknown prefix such as xdlg: falls through to the handler.
TEST_F(Dispatch, ClickActionsRunForTheRightControl) {
  const struct {
    const char16_t* action;
    UINT msg;
    // Expected number of calls to each service, in the order of the numbers that end a row. The
    // row for menu_main reads 0, 1, 0, 0, 0: one menu and nothing else.
    size_t dialogs, menus, links, closed, handled;
  } cases[] = {
      {u"dlg:dlg_about", 2, 1, 0, 0, 0, 0},   {u"dlg:dlg_about", 1, 0, 0, 0, 0, 0},
      {u"win:dlg_news -nop", 2, 1, 0, 0, 0, 0}, {u"menu:menu_main", 1, 0, 1, 0, 0, 0},
      {u"link:https://x.test", 10, 0, 0, 1, 0, 0}, {u"link:", 2, 0, 0, 0, 0, 0},
      {u"link:MAILTO:a@b.test", 2, 0, 0, 1, 0, 0}, {u"link:/bin/sh", 2, 0, 0, 0, 0, 0},
      {u"link:file:///bin/sh", 2, 0, 0, 0, 0, 0}, {u"link:C:\\Windows\\calc.exe", 2, 0, 0, 0, 0, 0},
      {u"link:https://", 2, 0, 0, 0, 0, 0},     {u"link:javascript:alert(1)", 2, 0, 0, 0, 0, 0},
      {u"close-window:dlg_news", 2, 0, 0, 0, 1, 0}, {u"xdlg:dlg_about", 2, 0, 0, 0, 0, 1},
      {u"", 2, 0, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    g = Record{};
    // Lives on the stack and is not added to the dialog, which would delete it. The dialog is
    // still its parent, so the walk up to a handler works.
    CProbe probe(nullptr, &dialog_, CRect());
    probe.SetAttribute(u"action", CString(c.action), TRUE);
    EXPECT_EQ(probe.HandleControlMessage(probe.GetID(), c.msg, 0, 0), 0);
    EXPECT_EQ(g.dialogs.size(), c.dialogs) << CString(c.action).GetLength();
    EXPECT_EQ(g.menus.size(), c.menus);
    EXPECT_EQ(g.links.size(), c.links);
    EXPECT_EQ(g.closed.size(), c.closed);
    EXPECT_EQ(g.handled.size(), c.handled);
  }
  g = Record{};
  CProbe modeless(nullptr, &dialog_, CRect());
  // The -nop switch is cut off the name and makes the window ownerless; the same action without it
  // passes the dialog as owner. Both go through showDialog, and the first is checked to be
  // modeless.
  modeless.SetAttribute(u"action", u"win:dlg_news -nop", TRUE);
  modeless.HandleControlMessage(modeless.GetID(), 2, 0, 0);
  modeless.SetAttribute(u"action", u"win:dlg_news", TRUE);
  modeless.HandleControlMessage(modeless.GetID(), 2, 0, 0);
  ASSERT_EQ(g.dialogs.size(), 2u);
  EXPECT_EQ(g.dialogs[0], CString(u"dlg_news"));
  EXPECT_EQ(g.owners[0], nullptr);
  EXPECT_EQ(g.owners[1], static_cast<const void*>(&dialog_));
  EXPECT_FALSE(g.modal[0]);
}

TEST_F(Dispatch, MessageBoxButtonsEndOnlyOnRelease) {
  CProbe ok(nullptr, &dialog_, CRect());
  // A message box button is recognised by its name here and by its id, 913, further down. Either
  // way the release ends the dialog and the handler does not hear of it.
  ok.SetAttribute(u"name", u"button.ok", TRUE);
  ok.HandleControlMessage(ok.GetID(), 1, 0, 0);
  EXPECT_TRUE(dialog_.ends_.empty());
  ok.HandleControlMessage(ok.GetID(), 2, 0, 0);
  CProbe no(nullptr, &dialog_, CRect());
  no.SetAttribute(u"id", u"913", TRUE);
  no.HandleControlMessage(913, 2, 0, 0);
  EXPECT_EQ(dialog_.ends_, (std::vector<int>{1, 7}));
  EXPECT_TRUE(g.handled.empty());
}

// With taskmsg set, the release queues a task under the control's name and goes no further: the
// dialog action that is also set does not run, and the handler is not called.
TEST_F(Dispatch, TaskMessageOnlyQueues) {
  CProbe probe(nullptr, &dialog_, CRect());
  probe.SetAttribute(u"name", u"btn.task", TRUE);
  probe.SetAttribute(u"taskmsg", u"1", TRUE);
  probe.SetAttribute(u"action", u"dlg:dlg_about", TRUE);
  probe.HandleControlMessage(probe.GetID(), 2, 0, 0);
  EXPECT_EQ(g.tasks, (std::vector<CString>{CString(u"btn.task")}));
  EXPECT_TRUE(g.dialogs.empty());
  EXPECT_TRUE(g.handled.empty());
}

TEST_F(Dispatch, HandlerWalkFindsTheNearestHandlerElseTheSystem) {
  TestHandler inner;
  CControlBase* panel = dialog_.Add(new CControlBase(nullptr, &dialog_, 600, CRect()));
  auto* child = new CProbe(nullptr, panel, CRect());
  child->SetAttribute(u"name", u"panel.child", TRUE);
  panel->AddControl(child);
  child->CallDuiHandler(42, 1, 2);
  ASSERT_EQ(g.handled.size(), 1u);
  EXPECT_EQ(g.handled[0].handler, &handler_);  // the dialog's
  EXPECT_EQ(g.handled[0].name, CString(u"panel.child"));
  // The panel is nearer to the child than the dialog is, so its handler now wins for the very same
  // call.
  panel->SetDuiHandler(AsHandler(inner));
  child->CallDuiHandler(42, 1, 2);
  EXPECT_EQ(g.handled[1].handler, &inner);
  // A null handler is refused, and the return value says so.
  EXPECT_FALSE(panel->SetDuiHandler(nullptr));
  // Without any handler up the tree the runtime's registered handlers get it.
  CFakeDialog bare;
  // This dialog was built without a handler, so the walk comes out at the top empty-handed.
  CProbe* orphan = bare.Add(new CProbe(nullptr, &bare, CRect()));
  orphan->CallDuiHandler(5, 0, 0);
  EXPECT_EQ(g.system.size(), 1u);
}

// The least popup: a window-level object whose walks continue at the
// control that opened it.
class CFakePopup : public CDuiObject, public IDuiPopupSite {
 public:
  BOOL MatchClassName(LPCWSTR name) override { return CString(name) == u"popup"; }
  CControlBase* GetOpenerControl() override { return opener_; }
  HWND GetPopupWindow() override { return nullptr; }
  // Required by the interface; the walk needs no real window, so none is made.
  BOOL CreatePopup(HWND, const CRect&, UINT) override { return FALSE; }
  // Borrowed, not owned. The last part of the walk test points it at the popup's own content.
  CControlBase* opener_ = nullptr;
};

// Each rule of the upward walk, from a control inside a popup opened from a
// dialog that was itself opened from a control of another dialog.
TEST_F(Dispatch, ParentWalkRules) {
  TestHandler outerHandler;
  // Declared before the inner dialog, whose anchor points at a control in here, so that it is
  // destroyed after it.
  CFakeDialog outer(&outerHandler);
  CControlBase* anchor = outer.Add(new CControlBase(nullptr, &outer, 700, CRect()));
  CFakeDialog dialog;
  dialog.anchor_ = anchor;
  CControlBase* panel = dialog.Add(new CControlBase(nullptr, &dialog, 701, CRect()));
  auto* opener = new CControlBase(nullptr, panel, 702, CRect());
  panel->AddControl(opener);
  CFakePopup popup;
  popup.opener_ = opener;
  CControlBase inside(nullptr, &popup, 703, CRect());

  // Each rule visits what the one before it does and then goes further. WithinWindow stops at the
  // popup, ThroughPopups goes on from the popup's opener up to its dialog, and ThroughOpeners
  // continues from that dialog's anchor to the outer dialog.
  const struct {
    DuiParentWalk rule;
    std::vector<CDuiObject*> visited;
  } rows[] = {
      {DuiParentWalk::WithinWindow, {&inside, &popup}},
      {DuiParentWalk::ThroughPopups, {&inside, &popup, opener, panel, &dialog}},
      {DuiParentWalk::ThroughOpeners, {&inside, &popup, opener, panel, &dialog, anchor, &outer}},
  };
  for (const auto& row : rows) {
    std::vector<CDuiObject*> visited;
    // The callback refuses each object, so the walk runs to its end and returns null; the
    // collected list shows both the order and the stopping point.
    EXPECT_EQ(DuiFindUp(&inside, row.rule,
                        [&](CDuiObject* object) {
                          visited.push_back(object);
                          return false;
                        }),
              nullptr);
    EXPECT_EQ(visited, row.visited) << static_cast<int>(row.rule);
  }

  // What the walks are used for.
  EXPECT_EQ(inside.GetParentDialogSite(TRUE), static_cast<IDuiDialogSite*>(&dialog));
  // With FALSE the search stays inside the popup's own window, where there is no dialog to find.
  // The opener on the next line sits in the dialog itself and needs no crossing.
  EXPECT_EQ(inside.GetParentDialogSite(FALSE), nullptr);
  EXPECT_EQ(opener->GetParentDialogSite(FALSE), static_cast<IDuiDialogSite*>(&dialog));
  inside.CallDuiHandler(42, 0, 0);
  ASSERT_EQ(g.handled.size(), 1u);
  EXPECT_EQ(g.handled[0].handler, &outerHandler);  // the first handler past both openers

  // A popup opened from its own content ends the walk instead of looping.
  popup.opener_ = &inside;
  EXPECT_EQ(DuiFindUp(&inside, DuiParentWalk::ThroughOpeners, [](CDuiObject*) { return false; }), nullptr);
  EXPECT_EQ(inside.GetParentDialogSite(TRUE), nullptr);
}

// The press travels through two levels and gives the focus to the grandchild. Removing the child
// in between must clear the focus of a control deeper down as well, besides the tooltip owner and
// the panel's hot child.
TEST_F(Dispatch, DestroyedControlsLeaveNoPointersBehind) {
  CControlBase* panel = dialog_.Add(new CControlBase(nullptr, &dialog_, 700, CRect(0, 0, 100, 100)));
  auto* child = new CProbe(nullptr, panel, CRect(0, 0, 50, 50));
  auto* grandchild = new CProbe(nullptr, child, CRect(0, 0, 20, 20));
  child->AddControl(grandchild);
  panel->AddControl(child);
  panel->OnLButtonDown(0, CPoint(10, 10));
  EXPECT_EQ(dialog_.focus_, grandchild);
  dialog_.tipOwner_ = child;
  EXPECT_TRUE(panel->RemoveControl(child));
  EXPECT_EQ(dialog_.focus_, nullptr);
  EXPECT_EQ(dialog_.tipOwner_, nullptr);
  EXPECT_EQ(panel->GetHotChild(), nullptr);
  // The child is no longer in the list, so a second removal finds nothing and returns FALSE.
  EXPECT_FALSE(panel->RemoveControl(child));
  // A press outside every child reaches no child and leaves no hot child.
  EXPECT_FALSE(panel->OnLButtonDown(0, CPoint(500, 500)));
  EXPECT_EQ(panel->GetHotChild(), nullptr);
}

// A handler answering one child's mouse move removes a later sibling: the
// container's walk over its children must not reach the removed one.
CControlBase* g_removeFrom = nullptr;
// Set to null by the handler at the moment it acts, so the removal happens once and the test can
// tell that the handler ran.
CControlBase* g_removeVictim = nullptr;

// A container that hands its children's messages on as a real one does.
class CRoutingPanel : public CControlBase {
 public:
  using CControlBase::CControlBase;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The loop is left as soon as the child has handled its message. The handler may have changed
    // this very list, so another step of the iteration would not be valid.
    for (CControlBase* child : GetControls())
      if (child->GetID() == id) return child->HandleControlMessage(id, msg, wParam, lParam);
    return 0;
  }
};

TEST_F(Dispatch, SiblingRemovedByAHandlerDuringAMouseMoveIsNotReached) {
  CControlBase* panel = dialog_.Add(new CRoutingPanel(nullptr, &dialog_, 701, CRect(0, 0, 100, 100)));
  auto* first = new CProbe(nullptr, panel, CRect(0, 0, 50, 50));
  auto* second = new CProbe(nullptr, panel, CRect(50, 0, 100, 50));
  panel->AddControl(first);
  panel->AddControl(second);
  first->SetAttribute(u"duimsg", u"mousemove", TRUE);
  g_removeFrom = panel;
  g_removeVictim = second;
  // Starts from the recorders already installed and swaps the handler call alone; the other
  // services go on recording.
  DuiControlServices s = GetDuiControlServices();
  s.callHandler = [](CDuiHandler*, UINT, const CString&, UINT msg, WPARAM, LPARAM) -> LRESULT {
    // The exchange empties the global before RemoveControl runs, so a message sent during the
    // removal cannot start it again.
    if (msg == MSG_MOUSE_MOVE && g_removeVictim) g_removeFrom->RemoveControl(std::exchange(g_removeVictim, nullptr));
    return 0;
  };
  SetDuiControlServices(s);
  // The point lies in the first child, whose move message removes the second while the panel is
  // still walking its children.
  panel->OnMouseMove(0, CPoint(10, 10));
  EXPECT_EQ(g_removeVictim, nullptr);
  EXPECT_EQ(panel->GetControls().size(), 1u);
}

// Handlers delete controls in the middle of the deleted control's own input
// dispatch: a button clicked by its shortcut closes the panel it sits in, a
// scroll bar's drag report rebuilds the list that holds it.
struct Deletion {
  CFakeDialog* dialog = nullptr;
  CControlBase* panel = nullptr;
  CControlBase* victim = nullptr;  // the child or the panel
  UINT msg = 0;                    // the message whose handler deletes it
};
// Shared by the handler lambda, which captures nothing, and the test, which fills it anew for each
// row.
Deletion g_deletion;

// A message number of the test's own, compared with the msg of a row to pick the moment of
// deletion.
constexpr UINT kDragReport = 3001;

// Deletes the chosen control once. The victim is cleared first, so a nested message finds nothing
// left to do. A child goes through its panel's RemoveControl. A panel is a root and has to be in
// roots_, since erasing the end iterator is undefined.
void DeleteVictim() {
  CControlBase* victim = std::exchange(g_deletion.victim, nullptr);
  if (!victim) return;
  if (victim != g_deletion.panel) {
    g_deletion.panel->RemoveControl(victim);
    return;
  }
  auto& roots = g_deletion.dialog->roots_;
  roots.erase(std::find(roots.begin(), roots.end(), victim));
  // The panel is destroyed right here, while input methods of the panel and its child may still be
  // on the call stack. This is what the test is after: once they get control back, those methods
  // must not touch a member.
  delete victim;
}

// Reports every move from its own mouse-move hook, as a scroll bar reports
// its thumb drag.
class CDragReporter : public CProbe {
 public:
  using CProbe::CProbe;
  // The message can delete this object, so nothing but a constant is returned after it.
  BOOL OnControlMouseMove(UINT, CPoint) override {
    if (reports) SendMessage(kDragReport, 0, 0);
    return TRUE;
  }
  bool reports = false;
};

TEST_F(Dispatch, ControlDeletedDuringItsOwnInputIsNotTouchedAgain) {
  enum class Input { ShortcutKey, KeyUp, MouseMove, LeftPress, LeftRelease, RightPress, RightRelease, DoubleClick };
  // Each row is one input, the message whose handler deletes, and the victim. The child subscribes
  // to many messages, but just the one named in msg triggers the deletion. A shortcut, for
  // instance, sends its press first and the button is deleted on the release that follows.
  const struct Row {
    const char* what;
    Input input;
    bool reports;
    bool deletePanel;
    UINT msg;
  } rows[] = {
      {"shortcut click deletes the button", Input::ShortcutKey, false, false, CTRL_MSG_BUTTON_UP},
      {"shortcut click deletes the panel", Input::ShortcutKey, false, true, CTRL_MSG_BUTTON_UP},
      {"key-up message deletes the panel", Input::KeyUp, false, true, MSG_KEY_UP},
      {"mouse-move message deletes the control", Input::MouseMove, false, false, MSG_MOUSE_MOVE},
      {"mouse-move message deletes the panel", Input::MouseMove, false, true, MSG_MOUSE_MOVE},
      {"drag report deletes the control", Input::MouseMove, true, false, kDragReport},
      {"drag report deletes the panel", Input::MouseMove, true, true, kDragReport},
      {"left-press message deletes the control", Input::LeftPress, false, false, MSG_MOUSE_LDOWN},
      {"left-release message deletes the control", Input::LeftRelease, false, false, MSG_MOUSE_LUP},
      {"right-press message deletes the control", Input::RightPress, false, false, MSG_MOUSE_RDOWN},
      {"right-release message deletes the control", Input::RightRelease, false, false, MSG_MOUSE_RUP},
      {"double-click message deletes the control", Input::DoubleClick, false, false, MSG_MOUSE_LDBLCLK},
  };
  DuiControlServices s = GetDuiControlServices();
  s.callHandler = [](CDuiHandler*, UINT, const CString&, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == g_deletion.msg) DeleteVictim();
    return 0;
  };
  SetDuiControlServices(s);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CControlBase* panel = dialog_.Add(new CRoutingPanel(nullptr, &dialog_, 702, CRect(0, 0, 100, 100)));
    auto* child = new CDragReporter(nullptr, panel, CRect(0, 0, 50, 50));
    panel->AddControl(child);
    child->reports = row.reports;
    child->SetAttribute(u"shortcut", u"CTRL+S", TRUE);
    child->SetAttribute(u"duimsg", u"mousemove|keyup|mouseldown|mouselup|mouserdown|mouserup|mouseldblclk", TRUE);
    // Off in the other rows, because the flag changes what a second click means; the last row
    // needs the double click to arrive as its own message.
    child->SetDoubleClicks(row.input == Input::DoubleClick);
    // Filled after the setup, when both controls are in place, and replaced as a whole so that
    // nothing of the previous row remains.
    g_deletion = {&dialog_, panel, row.deletePanel ? panel : static_cast<CControlBase*>(child), row.msg};
    switch (row.input) {
      case Input::ShortcutKey: EXPECT_TRUE(panel->OnKeyDown('S', 1, 0x11)); break;
      case Input::KeyUp: panel->OnKeyUp('Q', 1, 0); break;
      case Input::MouseMove: panel->OnMouseMove(0, CPoint(10, 10)); break;
      case Input::LeftPress: panel->OnLButtonDown(0, CPoint(10, 10)); break;
      case Input::LeftRelease:
        // The release needs a press before it. The press message does not match this row's msg, so
        // the child is still there for the next call.
        child->OnLButtonDown(0, CPoint(10, 10));
        child->OnLButtonUp(0, CPoint(10, 10));
        break;
      case Input::RightPress: panel->OnRButtonDown(0, CPoint(10, 10)); break;
      case Input::RightRelease: child->OnRButtonUp(0, CPoint(10, 10)); break;
      case Input::DoubleClick: child->OnLButtonDblClk(0, CPoint(10, 10)); break;
    }
    EXPECT_EQ(g_deletion.victim, nullptr);  // the handler ran
    // The panel may be gone by now, so its address is looked up in the list and not used until the
    // list confirms it.
    const bool panelListed = std::find(dialog_.roots_.begin(), dialog_.roots_.end(), panel) != dialog_.roots_.end();
    EXPECT_EQ(panelListed, !row.deletePanel);
    if (panelListed) {
      EXPECT_TRUE(panel->GetControls().empty());
      EXPECT_EQ(panel->GetHotChild(), nullptr);
      // The panel was added last, so it is the back of the list. Taking it out and deleting it
      // here lets the next row begin with a dialog that has no roots.
      dialog_.roots_.pop_back();
      delete panel;
    }
  }
}

TEST(RunAction, CommandTextBecomesAProgramInsideTheProgramFolder) {
  DuiRunCommand run;
  // One text with each part in use: ADMIN@ asks for elevation, {platpath} stands for the program
  // folder, the bar starts the parameters and a final ampersand means wait. The parameters come
  // out as -x, without the ampersand.
  ASSERT_TRUE(ParseRunCommand(u"ADMIN@{platpath}\\Tools\\Up.EXE|-x&", run));
  // Nothing is put between the folder and tools, so GetExePath() is taken to end with a separator.
  CString expected = DuiSystem::GetExePath() + u"tools\\up.exe";
  EXPECT_EQ(run.path.CompareNoCase(expected), 0) << run.path.GetLength();
  EXPECT_EQ(run.parameters, CString(u"-x"));
  EXPECT_TRUE(run.elevate);
  EXPECT_TRUE(run.wait);
  EXPECT_FALSE(ParseRunCommand(u"", run));
  // Starting in the program folder is not enough: a path that climbs out of it is refused, and so
  // is the absolute one below.
  EXPECT_FALSE(ParseRunCommand(u"{platpath}..\\..\\bin\\sh.exe", run));
  EXPECT_FALSE(ParseRunCommand(u"/bin/sh.exe", run));
  ASSERT_TRUE(ParseRunCommand(u"{platpath}a.exe&x", run));  // "&" not last: kept
  // The same object held TRUE after the first parse, so this also shows that the flag does not
  // carry over.
  EXPECT_FALSE(run.wait);
}

TEST_F(Dispatch, DrawOrderPutsScrollBarIdsLast) {
  struct COrder : CControlBase {
    COrder(CDuiObject* p, UINT id, std::vector<UINT>* log) : CControlBase(nullptr, p, id, CRect(0, 0, 10, 10)), log_(log) {}
    // Logs the id instead of painting, which turns the order of drawing into a list that can be
    // compared.
    void DrawControl(CDC&, CRect) override { log_->push_back(GetID()); }
    std::vector<UINT>* log_;
  };
  std::vector<UINT> log;
  COrder root(nullptr, 9, &log);
  root.AddControl(new COrder(&root, 2, &log));
  root.AddControl(new COrder(&root, 5, &log));
  root.AddControl(new COrder(&root, 6, &log));
  CControlBase* found = root.GetControlById(6);
  EXPECT_EQ(found->GetID(), 6u);
  CDC dc;
  root.Draw(dc, CRect(0, 0, 10, 10));
  // The root draws before its children. Id 2 was added first but comes last, behind 5 and 6, which
  // keep the order they were added in; drawn last, it ends up on top.
  EXPECT_EQ(log, (std::vector<UINT>{9, 5, 6, 2}));
}

// ---- a control tree from XML on the headless window system ------------------

CFakeDialog* g_window_dialog = nullptr;

// A container that routes its children's messages as the panel does: the
// child with that id handles them.
class CBox : public CControlBase {
 public:
  using CControlBase::CControlBase;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM w, LPARAM l) override {
    // As in the other routing container, the return ends the loop at once, because handling the
    // message may change the list being walked.
    for (CControlBase* child : m_vecControl)
      if (child->GetID() == id) return child->HandleControlMessage(id, msg, w, l);
    return 0;
  }
};

// Feeds real window messages to the fake dialog's controls. While g_window_dialog is null, during
// creation and destruction of the window, messages take the default path.
LRESULT FixtureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CFakeDialog* dialog = g_window_dialog;
  // The two halves of lParam are signed 16-bit numbers. Without the casts a point just left of the
  // window would read as 65535 instead of -1.
  const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  if (dialog) {
    switch (msg) {
      case WM_MOUSEMOVE:
        // Moves go to each root, hit or not, since a control learns that the mouse has left it
        // from a move outside its rectangle.
        for (CControlBase* c : dialog->roots_) c->OnMouseMove(static_cast<UINT>(wParam), point);
        return 0;
      case WM_LBUTTONDOWN:
        for (CControlBase* c : dialog->roots_)
          if (c->PtInControl(point)) c->OnLButtonDown(static_cast<UINT>(wParam), point);
        return 0;
      case WM_LBUTTONUP:
        // Unlike the press, the release is not filtered by position, so a control pressed earlier
        // hears it even when the mouse has moved off.
        for (CControlBase* c : dialog->roots_) c->OnLButtonUp(static_cast<UINT>(wParam), point);
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(Dispatch, XmlTreePaintedToMemoryAndClickedThroughTheWindowSystem) {
  t::ResetInput();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = FixtureProc;
  wc.lpszClassName = u"ControlFixture";
  // The class stays registered for the life of the process, so a repeated run finds it already
  // there, and that is accepted.
  ASSERT_TRUE(RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  // A popup without a border has no frame, so its client area is the full 300 by 200 and matches
  // the fake dialog's rectangle.
  HWND hwnd = CreateWindowExW(0, u"ControlFixture", u"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  dialog_.hwnd_ = hwnd;
  g_window_dialog = &dialog_;

  DuiXmlDocument doc;
  ASSERT_TRUE(doc.LoadString(
      u"<body>"
      u"  <box name='toolbar' pos='0,0,-0,40'>"
      u"    <button name='toolbar.ok' pos='10,5' width='60' height='30' duimsg='mouseldown'/>"
      u"    <star name='toolbar.star' pos='-40,0,-0,-0' color='FF0000'/>"
      u"  </box>"
      u"  <button name='main.btn' pos='%25,100,%75,150' tip='go'/>"
      u"</body>"));
  // The factory's part, by tag: containers, button-like probes and stars.
  std::function<void(DuiXmlNode, CDuiObject*, CControlBase*)> build = [&](DuiXmlNode node, CDuiObject* parent,
                                                                          CControlBase* owner) {
    // Builds one level and calls itself for the next. The parent is what the control's upward walk
    // follows, while the owner is the container that will delete it; at the top level there is no
    // owner, and the dialog takes the control.
    for (DuiXmlNode child = node.FirstChild(); child.IsValid(); child = child.NextSiblingAny()) {
      CControlBase* control = nullptr;
      if (child.GetName() == u"star") {
        control = new CDuiStar(hwnd, parent);
      } else if (child.GetName() == u"button") {
        auto* probe = new CProbe(hwnd, parent, CRect());
        probe->clicks = true;
        control = probe;
      } else {
        control = new CBox(hwnd, parent);
      }
      // Loading comes before the recursion, so a container already has its rectangle when its
      // children work out positions relative to it.
      control->Load(child);
      if (owner) owner->AddControl(control); else dialog_.Add(control);
      build(child, control, control);
    }
  };
  build(doc.Child(u"body"), &dialog_, nullptr);
  ASSERT_EQ(dialog_.roots_.size(), 2u);
  CControlBase* ok = dialog_.roots_[0]->GetControlByName(u"toolbar.ok");
  CControlBase* star = dialog_.roots_[0]->GetControlByName(u"toolbar.star");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(star, nullptr);
  // Position 10,5 plus 60 by 30 gives the corner 70,35. Below, the star's -40 counts back from the
  // toolbar's right edge, 300 - 40 = 260, and -0 is the edge itself. The percentages give 25 and
  // 75 percent of 300, so 75 and 225.
  EXPECT_EQ(ok->GetRect(), CRect(10, 5, 70, 35));
  EXPECT_EQ(star->GetRect(), CRect(260, 0, 300, 40));
  EXPECT_EQ(dialog_.roots_[1]->GetRect(), CRect(75, 100, 225, 150));

  // Paint the tree into a memory DC, white first.
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
  HBITMAP bitmap = CreateDIB32(CRect(0, 0, 300, 200));
  // The previous bitmap is kept so it can be selected back later; GDI does not delete a bitmap
  // that is still selected into a DC.
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  memory.FillSolidRect(0, 0, 300, 200, RGB(255, 255, 255));
  for (CControlBase* root : dialog_.roots_) root->Draw(memory, CRect(0, 0, 300, 200));
  t::PixelImage pixels;
  ASSERT_TRUE(t::ReadDcPixels(memory, pixels));
  EXPECT_EQ(pixels.ColorAt(40, 20), RGB(0, 0, 255));    // the button
  EXPECT_EQ(pixels.ColorAt(150, 125), RGB(0, 0, 255));  // the lower button
  EXPECT_EQ(pixels.ColorAt(280, 20), RGB(255, 0, 0));   // the star's centre
  EXPECT_EQ(pixels.ColorAt(261, 1), RGB(255, 255, 255));  // outside the star's points
  EXPECT_EQ(pixels.ColorAt(5, 45), RGB(255, 255, 255));
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);

  // Click the toolbar button through the window system.
  t::PumpUntilIdle();
  t::MouseMove(hwnd, {40, 20});
  t::Click(hwnd, {40, 20});
  t::PumpUntilIdle();
  std::vector<UINT> fromOk;
  for (const Call& c : g.handled)
    if (c.name == u"toolbar.ok") fromOk.push_back(c.msg);
  // Subscribed mouse messages go out before the control's own hook runs, so the 9 for the press
  // precedes the probe's 1. The release adds just the hook's 2, as mouselup was not subscribed in
  // the XML.
  EXPECT_EQ(fromOk, (std::vector<UINT>{9, 1, 2}));
  EXPECT_EQ(dialog_.focus_, ok);
  // The tip of the lower button shows when the mouse passes over it.
  t::MouseMove(hwnd, {150, 120});
  t::PumpUntilIdle();
  EXPECT_EQ(dialog_.tip_, CString(u"go"));

  // Cleared before the window goes, so that messages sent during its destruction are not passed to
  // the controls.
  g_window_dialog = nullptr;
  DestroyWindow(hwnd);
  t::PumpUntilIdle();
}

}  // namespace
