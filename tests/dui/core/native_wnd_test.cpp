// Native windows inside skinned dialogs: the host before and after it has a
// window, attaching a live, a dead and a replacing window, Enter and Escape
// handed to the hosted window, a window of another module closed by
// message, the date-time field with its font, blank default and key
// reports, and presses in hosted windows reported to the handlers as the
// dialog's own are.
#include "dui/core/date_time_ctrl.h"
#include "platform/mfc/edit.h"
#include "platform/comctl/commctrl.h"
#include "tests/dui/core/fixtures/dialog_support.h"
#include "tests/dui/core/runtime_support.h"

namespace {

namespace t = platform::testing;

// A window procedure has no object to write to, so all recording windows share this list in the
// order of arrival. Tests clear it before the step they check.
std::vector<std::pair<UINT, WPARAM>>& Received() {
  static std::vector<std::pair<UINT, WPARAM>> received;
  return received;
}

// Both messages end here with 1 and never reach DefWindowProcW, so a WM_CLOSE is noted but does
// not destroy the window. The test with another module's window relies on that.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR || msg == WM_CLOSE) {
    Received().emplace_back(msg, wParam);
    return 1;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A child window of `parent` that records WM_CHAR and WM_CLOSE.
CWnd* MakeChild(HWND parent) {
  // A window class can be registered under one name only once in a process, so the static runs
  // this on the first call and skips it later.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = u"NativeHostChild";
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  auto* wnd = new CWnd;
  // The 5 by 5 size differs from the controls' rectangles, so a later move by the host can be
  // seen. The window starts visible, which lets a test see the host hide it.
  wnd->CreateEx(0, u"NativeHostChild", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), CWnd::FromHandle(parent), 0);
  return wnd;
}

// A host whose window belongs to another module.
class CForeignHost : public CDuiNativeWnd {
 public:
  // The flag changes how the host lets go of its window: it posts WM_CLOSE instead of destroying
  // it.
  CForeignHost(HWND hWnd, CDuiObject* parent) : CDuiNativeWnd(hWnd, parent) { m_bExternalOwner = 1; }
  // Also used as the element name when a test registers this class with the control factory.
  static LPCWSTR GetClassNameStatic() { return u"foreignwnd"; }
};

// Another module's view: its object goes with its window, as views do.
class CSelfDeletingView : public CWnd {
 public:
  ~CSelfDeletingView() override { ++Deleted(); }
  static int& Deleted() {
    static int deleted = 0;
    return deleted;
  }
  // This is the last call a CWnd gets for its window, so the object may delete itself here. It
  // therefore has to be created with new, and no pointer to it may be used once the window is
  // destroyed.
  void PostNcDestroy() override { delete this; }
};

class NativeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lists are static and would otherwise still hold what an earlier test recorded.
    Received().clear();
    rttest::ResetLogs();
    auto* entry = new ControlFactoryEntry;
    // The element name is given as a function, so it is the class itself that says which tag
    // creates it.
    entry->tag = &CDuiDateTimeCtrl::GetClassNameStatic;
    entry->create = &DuiCreateControl<CDuiDateTimeCtrl>;
    env_.Dui().AddControlFactory(entry);
  }
  dlgtest::DialogEnvironment env_;
};

TEST_F(NativeHost, WithoutAWindowRectangleVisibilityAndKeysAreIgnored) {
  auto dialog = dlgtest::MakeDialog(u"<dlg width='300' height='200'><body>"
                                    u"<nativewnd name='host' pos='10,10,110,40' title='t'/></body></dlg>");
  auto* host = dynamic_cast<CDuiNativeWnd*>(dialog->GetControl(u"host"));
  ASSERT_TRUE(host);
  EXPECT_EQ(host->GetNativeWnd(), nullptr);
  EXPECT_TRUE(host->GetRect().IsRectEmpty()) << "no window: the rectangle is not taken";
  // There is nothing to show yet, so this only has to do no harm.
  host->SetControlWndVisible(TRUE);
  EXPECT_FALSE(host->OnControlKeyDown(VK_RETURN, 1, 0));
  // An empty value is refused with E_FAIL, while "true" is taken and answered with 1.
  EXPECT_EQ(host->SetAttribute(u"delaycreate", u"", TRUE), E_FAIL);
  EXPECT_EQ(host->SetAttribute(u"delaycreate", u"true", TRUE), 1);
  EXPECT_TRUE(host->GetDelayCreate());
  EXPECT_TRUE(host->MatchClassName(u"control"));
  EXPECT_EQ(CString(host->GetClassName()), CString(u"nativewnd"));
  EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd())) << "the dialog's own window is never taken for the host's";
}

TEST_F(NativeHost, AttachingLiveDeadAndReplacingWindows) {
  auto dialog = dlgtest::MakeDialog(u"<dlg width='300' height='200'><body>"
                                    u"<nativewnd name='host' pos='10,10,110,40'/></body></dlg>");
  auto* host = dynamic_cast<CDuiNativeWnd*>(dialog->GetControl(u"host"));
  ASSERT_TRUE(host);
  HWND parent = dialog->GetSafeHwnd();

  CWnd* first = MakeChild(parent);
  HWND firstHwnd = first->GetSafeHwnd();
  ASSERT_TRUE(host->AttachWindow(first));
  // GetWindowRect gives screen co-ordinates. Mapping the two corners into the dialog's client area
  // makes them comparable with the control's pos.
  RECT rc{};
  ::GetWindowRect(firstHwnd, &rc);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(CRect(rc), CRect(10, 10, 110, 40)) << "moved to the control's rectangle";
  // MakeChild created the window visible, so it is the attaching that hid it.
  EXPECT_FALSE(::IsWindowVisible(firstHwnd)) << "hidden until the control shows it";
  host->SetControlWndVisible(TRUE);
  EXPECT_TRUE(::IsWindowVisible(firstHwnd));

  // A replacing window takes the same place; the first is destroyed.
  CWnd* second = MakeChild(parent);
  HWND secondHwnd = second->GetSafeHwnd();
  ASSERT_TRUE(host->AttachWindow(second));
  // From here on `first` must not be used, as its window went when the second one was attached.
  EXPECT_FALSE(::IsWindow(firstHwnd));
  ::GetWindowRect(secondHwnd, &rc);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(CRect(rc), CRect(10, 10, 110, 40));
  EXPECT_EQ(host->GetHWND(), secondHwnd);

  // An object whose window is already gone: false, after the current one
  // went, and no dead handle kept.
  CWnd* doomed = MakeChild(parent);
  HWND doomedHwnd = doomed->GetSafeHwnd();
  // Detached first, so the object no longer refers to the window and can be deleted later on its
  // own, while the number in doomedHwnd goes stale.
  doomed->Detach();
  ::DestroyWindow(doomedHwnd);
  CWnd dead;
  // Gives the object a handle that is not null but names no window, a case that a mere null check
  // would miss.
  dead.m_hWnd = doomedHwnd;
  EXPECT_FALSE(host->AttachWindow(&dead));
  // Cleared before `dead` goes out of scope, so its destructor does not act on the stale handle.
  dead.m_hWnd = nullptr;
  delete doomed;
  // The failed call still had an effect: the window attached before it is destroyed, and the host
  // is left empty.
  EXPECT_FALSE(::IsWindow(secondHwnd));
  EXPECT_EQ(host->GetNativeWnd(), nullptr);
  EXPECT_EQ(host->GetHWND(), nullptr);
  EXPECT_FALSE(host->AttachWindow(nullptr));
  CWnd empty;
  // Refused like null, as the object has no window at all.
  EXPECT_FALSE(host->AttachWindow(&empty));
}

TEST_F(NativeHost, EnterAndEscapeReachTheHostedWindowAsCharacters) {
  auto dialog = dlgtest::MakeDialog(u"<dlg width='300' height='200'><body>"
                                    u"<nativewnd name='host' pos='10,10,110,40'/></body></dlg>");
  auto* host = dynamic_cast<CDuiNativeWnd*>(dialog->GetControl(u"host"));
  ASSERT_TRUE(host->AttachWindow(MakeChild(dialog->GetSafeHwnd())));
  // Only Enter and Escape are passed on. For 'A' and Tab the host answers FALSE and the hosted
  // window gets nothing.
  struct Case {
    UINT key;
    BOOL handled;
  } cases[] = {{VK_RETURN, TRUE}, {VK_ESCAPE, TRUE}, {'A', FALSE}, {VK_TAB, FALSE}};
  for (const Case& c : cases) {
    Received().clear();
    EXPECT_EQ(host->OnControlKeyDown(c.key, 1, 0), c.handled) << c.key;
    // Checked without pumping messages, so the character must have arrived before the call
    // returned.
    EXPECT_EQ(Received().size(), c.handled ? 1u : 0u) << c.key;
    if (c.handled) {
      // The key code serves as the character too: 13 is both VK_RETURN and a carriage return, 27
      // both VK_ESCAPE and the escape character.
      EXPECT_EQ(Received()[0], std::make_pair(static_cast<UINT>(WM_CHAR), static_cast<WPARAM>(c.key)));
    }
  }
}

TEST_F(NativeHost, AWindowOfAnotherModuleIsClosedByMessage) {
  auto dialog = dlgtest::MakeDialog(u"<dlg width='300' height='200'/>");
  CWnd* foreign = MakeChild(dialog->GetSafeHwnd());
  HWND hwnd = foreign->GetSafeHwnd();
  {
    // Built directly and not from markup, so that the end of this block ends the host while the
    // dialog and the child still stand.
    CForeignHost host(dialog->GetSafeHwnd(), nullptr);
    ASSERT_TRUE(host.AttachWindow(foreign));
  }
  EXPECT_TRUE(Received().empty()) << "posted, not sent";
  // The posted WM_CLOSE reaches RecordingProc only now.
  t::PumpUntilIdle();
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].first, static_cast<UINT>(WM_CLOSE));
  EXPECT_TRUE(::IsWindow(hwnd)) << "the other module decides";
  // The host left the object alone, so it is up to the test to delete it.
  delete foreign;
}

// The other module destroys its view, and with it the object, while the
// control still stands: laying the dialog out, hiding and showing it, keys
// and the control's own end must not reach for the object.
TEST_F(NativeHost, AViewItsModuleDestroyedFirstIsNeverTouchedAgain) {
  // The dialog's markup can create a <foreignwnd> only after this entry is added, so it comes
  // before MakeDialog.
  auto* entry = new ControlFactoryEntry;
  entry->tag = &CForeignHost::GetClassNameStatic;
  entry->create = &DuiCreateControl<CForeignHost>;
  env_.Dui().AddControlFactory(entry);
  auto dialog = dlgtest::MakeDialog(u"<dlg width='300' height='200'><body>"
                                    u"<foreignwnd name='host' pos='10,10,-10,-10'/></body></dlg>");
  auto* host = dynamic_cast<CDuiNativeWnd*>(dialog->GetControl(u"host"));
  ASSERT_TRUE(host);
  HWND parent = dialog->GetSafeHwnd();
  static const bool registered = [] {
    WNDCLASSW wc{};
    // The same recording procedure is used, so that characters and close messages sent to the view
    // would be noted.
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = u"ForeignView";
    return ::RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  auto* view = new CSelfDeletingView;
  ASSERT_TRUE(view->CreateEx(0, u"ForeignView", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5),
                             CWnd::FromHandle(parent), 0));
  // Kept apart because the view object is gone as soon as its window is destroyed.
  const HWND hwnd = view->GetSafeHwnd();
  ASSERT_TRUE(host->AttachWindow(view));
  ASSERT_EQ(host->GetNativeWnd(), view);

  // The counter is static, so it is zeroed right before the one deletion it should see.
  CSelfDeletingView::Deleted() = 0;
  ::DestroyWindow(hwnd);
  ASSERT_EQ(CSelfDeletingView::Deleted(), 1) << "the module's object went with its window";
  // The host must have noticed the end of the window by itself, as nothing here told it.
  EXPECT_EQ(host->GetNativeWnd(), nullptr);

  // Each step below makes the control deal with its window again: a new size, a new position,
  // hiding, showing and a key. The pumping in between lets posted work run too.
  Received().clear();
  ::SetWindowPos(parent, nullptr, 0, 0, 360, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  t::PumpUntilIdle();
  host->SetPosition(u"20,20,-20,-20", FALSE);
  dialog->ShowWindow(SW_HIDE);
  dialog->ShowWindow(SW_SHOW);
  host->SetControlWndVisible(TRUE);
  t::PumpUntilIdle();
  EXPECT_FALSE(host->OnControlKeyDown(VK_RETURN, 1, 0));
  EXPECT_EQ(host->GetNativeWnd(), nullptr);
  // The control ends with the dialog, and that must not reach for the deleted view either.
  dialog.reset();
  t::PumpUntilIdle();
  EXPECT_TRUE(Received().empty()) << "nothing is sent or posted to the gone window";
}

TEST_F(NativeHost, DateTimeFieldWithItsFontBlankDefaultAndKeyReports) {
  env_.Dui().AddDuiHandler(new rttest::CRecordingHandler("all"));
  // Only the first field starts blank and reports its keys. The second has neither attribute and
  // serves as the comparison.
  auto dialog = dlgtest::MakeDialog(
      u"<dlg width='300' height='200'><body>"
      u"<datetimectrl name='date' id='4321' pos='10,10,160,36' default_empty='1' notify_duimsg='1'/>"
      u"<datetimectrl name='plain' pos='10,50,160,76'/></body></dlg>");
  auto* date = dynamic_cast<CDuiDateTimeCtrl*>(dialog->GetControl(u"date"));
  auto* plain = dynamic_cast<CDuiDateTimeCtrl*>(dialog->GetControl(u"plain"));
  ASSERT_TRUE(date && plain);
  CDateTimeCtrlDui* picker = date->GetPicker();
  ASSERT_TRUE(picker);
  HWND hwnd = picker->GetSafeHwnd();
  EXPECT_EQ(::GetParent(hwnd), dialog->GetSafeHwnd());
  // The id from the markup becomes the control id of the native window.
  EXPECT_EQ(::GetDlgCtrlID(hwnd), 4321);
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)), date->GetPickerFont());
  // The font is read back through its handle, which shows what the picker really uses and not just
  // which handle it was given.
  LOGFONTW font{};
  ASSERT_TRUE(::GetObjectW(date->GetPickerFont(), sizeof font, &font));
  EXPECT_EQ(font.lfHeight, 18);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"微軟正黑體");

  EXPECT_TRUE(picker->IsShowingEmpty());
  EXPECT_FALSE(plain->GetPicker()->IsShowingEmpty());

  // Keys that open the calendar, move a day on and pick it: the date
  // shows from the change on, and the parent hears of each key after the
  // picker handled it.
  SYSTEMTIME before{};
  // The date before any key, to compare with the one picked.
  picker->GetTime(&before);
  struct Report {
    SYSTEMTIME time;
    bool empty;
  };
  std::vector<Report> reports;
  auto* watcher = new rttest::CRecordingHandler("watch");
  // Runs while a report is being delivered, so it takes the picker's state at that very moment.
  // Reading it after the loop would show only the final state three times.
  watcher->onMessage = [&] {
    const auto& last = rttest::Deliveries().back();
    // Other messages pass through the same handler and must not add a report.
    if (last.msg != MSG_KEY_DOWN || last.name != "date") return;
    Report report{};
    picker->GetTime(&report.time);
    report.empty = picker->IsShowingEmpty() != 0;
    reports.push_back(report);
  };
  env_.Dui().AddDuiHandler(watcher);
  ::SetFocus(hwnd);
  // F4 opens the calendar, Right moves on by a day and Enter picks it. Pumping after each key lets
  // its report arrive before the next key changes the picker.
  for (const UINT key : {VK_F4, VK_RIGHT, VK_RETURN}) {
    ::SendMessageW(hwnd, WM_KEYDOWN, key, 0);
    t::PumpUntilIdle();
  }
  ASSERT_EQ(reports.size(), 3u);
  // Index 1 is the report for Right: the calendar has moved, but the field has not taken the date
  // yet.
  EXPECT_TRUE(reports[1].empty) << "blank until the date changes";
  EXPECT_FALSE(reports[2].empty) << "the pick changed it before the report";
  // Comparing the day is enough, since one day on always gives another day of the month, even from
  // the 31st to the 1st.
  EXPECT_NE(reports[2].time.wDay, before.wDay);
  EXPECT_FALSE(picker->IsShowingEmpty());
  bool seen = false;
  for (const auto& d : rttest::Deliveries())
    if (d.name == "date" && d.msg == MSG_KEY_DOWN && d.id == 4321) seen = true;
  EXPECT_TRUE(seen);
}

// Presses that reach a hosted edit: offered to it on the way up to the
// dialog, and delivered to it.
struct PressCounts {
  // Counted in PreTranslateMessage, before the message is dispatched.
  int offered = 0;
  // Counted in WindowProc, when the message arrives at the window.
  int delivered = 0;
};

bool IsPress(UINT msg) { return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN; }

// Counts a press at both stages and otherwise behaves as a plain edit, as both overrides hand the
// message on to CEdit.
class CPressCountingEdit : public CEdit {
 public:
  explicit CPressCountingEdit(PressCounts* counts) : counts_(counts) {}
  BOOL PreTranslateMessage(MSG* msg) override {
    // The handle is compared because a window is also offered messages meant for its children.
    // Only those addressed to the edit itself count.
    if (msg && msg->hwnd == m_hWnd && IsPress(msg->message)) ++counts_->offered;
    return CEdit::PreTranslateMessage(msg);
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (IsPress(msg)) ++counts_->delivered;
    return CEdit::WindowProc(msg, wParam, lParam);
  }

 private:
  // The counts belong to the test and not to the edit, so they can still be read after the edit
  // was destroyed.
  PressCounts* counts_;
};

const char16_t kHostingDialog[] =
    u"<dlg name='hosting' width='300' height='200'><body>"
    u"<nativewnd name='host' pos='10,10,150,40'/>"
    u"<datetimectrl name='date' pos='10,60,160,86'/></body></dlg>";

// The dialog's edit: a real edit window in the "host" control, shown.
HWND HostEdit(CDlgBase& dialog, PressCounts* counts) {
  auto* host = dynamic_cast<CDuiNativeWnd*>(dialog.GetControl(u"host"));
  if (!host) return nullptr;
  auto* edit = new CPressCountingEdit(counts);
  // The window must exist before it is attached, because the host refuses an object without one.
  // The || stops at a failed Create.
  if (!edit->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &dialog, 0) || !host->AttachWindow(edit)) return nullptr;
  // Attaching hides the window, and a hidden one would not be hit by the mouse.
  host->SetControlWndVisible(TRUE);
  return edit->GetSafeHwnd();
}

// The dialog messages the handlers heard from the dialog named `name`.
std::vector<UINT> DialogMessages(const char* name) {
  // Reports from controls carry the control's name, so filtering by the dialog's name leaves only
  // what was reported as the dialog's own.
  std::vector<UINT> out;
  for (const rttest::Delivery& d : rttest::Deliveries())
    if (d.name == name) out.push_back(d.msg);
  return out;
}

TEST_F(NativeHost, PressesInHostedWindowsReachTheHandlersOnceAsTheDialogsOwn) {
  env_.Dui().AddDuiHandler(new rttest::CRecordingHandler("all"));
  auto dialog = dlgtest::MakeDialog(kHostingDialog);
  PressCounts counts;
  const HWND edit = HostEdit(*dialog, &counts);
  ASSERT_TRUE(edit);
  auto* date = dynamic_cast<CDuiDateTimeCtrl*>(dialog->GetControl(u"date"));
  ASSERT_TRUE(date && date->GetPicker());
  // The picker starts hidden too, and without this a press at its place would land on the dialog.
  date->SetControlWndVisible(TRUE);
  const HWND picker = date->GetPicker()->GetSafeHwnd();
  const HWND self = dialog->GetSafeHwnd();

  struct Row {
    const char* what;
    POINT at;  // dialog client co-ordinates
    platform::MouseButton button;
    HWND target;
    UINT reported;
  };
  // With the rectangles in the markup, (80, 25) lies in the edit, (80, 73) in the picker and (250,
  // 150) outside both.
  const Row rows[] = {
      {"left press in the edit", {80, 25}, platform::MouseButton::Left, edit, MSG_DIALOG_LBUTTON},
      {"right press in the edit", {80, 25}, platform::MouseButton::Right, edit, MSG_DIALOG_RBUTTON},
      {"left press in the picker", {80, 73}, platform::MouseButton::Left, picker, MSG_DIALOG_LBUTTON},
      {"right press in the picker", {80, 73}, platform::MouseButton::Right, picker, MSG_DIALOG_RBUTTON},
      {"left press on the dialog", {250, 150}, platform::MouseButton::Left, self, MSG_DIALOG_LBUTTON},
      {"right press on the dialog", {250, 150}, platform::MouseButton::Right, self, MSG_DIALOG_RBUTTON},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Makes sure the point really hits the intended window, so that a row cannot pass by pressing
    // something else.
    ASSERT_EQ(::WindowFromPoint(t::ClientToScreenPoint(self, row.at)), row.target);
    rttest::Deliveries().clear();
    // Assigned in place, as the edit holds a pointer to this very object.
    counts = PressCounts{};
    t::MouseMove(self, row.at);
    t::MouseDown(self, row.at, row.button);
    t::MouseUp(self, row.at, row.button);
    // Pumped as a message loop does it, so a press goes through PreTranslateMessage before it is
    // dispatched.
    t::PumpUntilIdleAsMessageLoop();
    // The whole list is compared, so a press reported twice fails as well as one not reported.
    EXPECT_EQ(DialogMessages("hosting"), std::vector<UINT>{row.reported});
    if (row.target == edit) {
      EXPECT_EQ(counts.offered, 1) << "offered to the edit before the dialog";
      EXPECT_EQ(counts.delivered, 1) << "and still the edit's";
    }
  }
}

// A handler that closes the dialog on the press in its edit: the press goes
// no further, and nothing touches the dialog or the edit again.
TEST_F(NativeHost, AHandlerThatClosesTheDialogOnAPressInItsEditEndsThePress) {
  // The dialog ends in one of two ways: the test owns it and deletes it, or the runtime owns it
  // and removes it.
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "removed from the runtime" : "deleted");
    auto dialog = dlgtest::MakeDialog(kHostingDialog);
    PressCounts counts;
    const HWND edit = HostEdit(*dialog, &counts);
    ASSERT_TRUE(edit);
    const HWND self = dialog->GetSafeHwnd();
    // Also tells the handler whether the dialog is still open, as it is set to null on closing.
    CDlgBase* raw = dialog.get();
    // After the release the local pointer is empty, so the dialog has just one owner.
    if (deferred) env_.Dui().AddDuiDialog(dialog.release());
    auto* closer = new rttest::CRecordingHandler("closer");
    // Runs in the middle of the press, so the code that called the handler comes back to a dialog
    // that is being closed or already gone.
    closer->onMessage = [&] {
      // Everything but the left press is ignored, and so is anything heard after the dialog was
      // closed.
      if (rttest::Deliveries().back().msg != MSG_DIALOG_LBUTTON || !raw) return;
      if (deferred) env_.Dui().RemoveDuiDialog(raw);
      else dialog.reset();
      raw = nullptr;
    };
    env_.Dui().AddDuiHandler(closer);
    rttest::Deliveries().clear();
    t::MouseMove(self, CPoint(80, 25));
    t::Click(self, CPoint(80, 25));
    t::PumpUntilIdleAsMessageLoop();
    EXPECT_EQ(raw, nullptr) << "the handler heard the press";
    EXPECT_EQ(DialogMessages("hosting"), std::vector<UINT>{MSG_DIALOG_LBUTTON});
    // The edit saw the press before the handler closed the dialog, which is why it is offered once
    // and yet never delivered.
    EXPECT_EQ(counts.offered, 1);
    EXPECT_EQ(counts.delivered, 0) << "the press went to no window of the closed dialog";
    EXPECT_FALSE(::IsWindow(edit));
    EXPECT_FALSE(::IsWindow(self));
    // The handler refers to this round's local variables, so it must be gone before they are.
    env_.Dui().RemoveDuiHandler(closer);
  }
}

}  // namespace
