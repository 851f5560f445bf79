// Dialogs made and shown through the runtime: a modal "dlg:" action run from
// the task worker, the hidden pre-created dialog across Init, broadcasts to
// every listed dialog, and references that name nothing.
#include "dui/core/action_task.h"
#include "tests/dui/core/fixtures/dialog_support.h"
#include "tests/dui/core/runtime_support.h"

namespace {

namespace t = platform::testing;

class RuntimeDialogs : public ::testing::Test {
 protected:
  void SetUp() override { rttest::ResetLogs(); }
  // Pumps until `done` holds; the worker posts on its own time.
  template <typename Done>
  bool PumpUntil(Done done) {
    for (int i = 0; i < 2000; ++i) {
      t::PumpUntilIdle();
      if (done()) return true;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
  }
  dlgtest::DialogEnvironment env_;
};

struct ModalWatch {
  bool seen = false;
  bool ownedByMain = false;
  UINT_PTR timer = 0;
};
ModalWatch g_watch;

// Closes the modal dialog once it is up.
void CALLBACK CloseModal(HWND, UINT, UINT_PTR id, DWORD) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  IDuiSystemDialog* dialog = dui ? dui->FindCreatedSystemDialog(u"dlg_test.xml") : nullptr;
  if (!dialog) return;
  ::KillTimer(nullptr, id);
  g_watch.seen = true;
  g_watch.ownedByMain = ::GetWindow(dialog->GetSystemWindow(), GW_OWNER) ==
                        dui->GetSystemDialogAt(0)->GetSystemWindow();
  dialog->CloseFromSystem();
}

TEST_F(RuntimeDialogs, ModalDialogFromADlgActionEndsAndIsRemoved) {
  auto main = dlgtest::MakeDialog(u"<dlg width='300' height='200'/>");
  env_.Dui().AddDuiDialog(main.get());
  g_watch = ModalWatch{};
  g_watch.timer = ::SetTimer(nullptr, 0, 1, &CloseModal);
  env_.Dui().AddDuiActionTask(1, CTRL_MSG_BUTTON_UP, 0, 0, u"open", u"dlg:dlg_test", main.get());
  ASSERT_TRUE(PumpUntil([] { return g_watch.seen; }));
  ASSERT_TRUE(PumpUntil([&] { return env_.Dui().GetDuiDialogCount() == 1; }));
  EXPECT_TRUE(g_watch.ownedByMain);
  EXPECT_EQ(env_.Dui().FindCreatedSystemDialog(u"dlg_test.xml"), nullptr);
}

TEST_F(RuntimeDialogs, AHandlerFindsTheDialogOfItsOwnControlsOnly) {
  auto own = dlgtest::MakeDialog(u"<dlg width='100' height='50'><body>"
                                 u"<testbox name='mine' id='7101' pos='0,0,20,20'/></body></dlg>");
  auto other = dlgtest::MakeDialog(u"<dlg width='100' height='50'><body>"
                                   u"<testbox name='theirs' id='7102' pos='0,0,20,20'/></body></dlg>");
  env_.Dui().AddDuiDialog(own.get());
  env_.Dui().AddDuiDialog(other.get());
  CDuiHandler handler;
  handler.SetDuiObject(own.get());
  EXPECT_EQ(handler.GetControlDialog(7101), own.get());
  // The runtime's look-up by id falls back on every dialog; the handler's
  // does not: another dialog's control is not one of its own.
  EXPECT_NE(env_.Dui().GetControlById(own.get(), 7102), nullptr);
  EXPECT_EQ(handler.GetControlDialog(7102), nullptr);
}

TEST_F(RuntimeDialogs, HiddenDialogStaysListedAcrossInit) {
  env_.Dui().CreateHiddenDialog(u"dlg_bare", u"main");
  IDuiSystemDialog* first = env_.Dui().GetPreCreatedDialog();
  ASSERT_NE(first, nullptr);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(first->GetSystemWindow()));
  EXPECT_EQ(env_.Dui().GetSystemDialog(u"main"), first);  // the name given replaces the skin's

  // Made again: the old one goes.
  env_.Dui().CreateHiddenDialog(u"dlg_bare", u"main");
  IDuiSystemDialog* second = env_.Dui().GetPreCreatedDialog();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(env_.Dui().GetDuiDialogCount(), 1);
  EXPECT_EQ(env_.Dui().GetSystemDialogAt(0), second);

  // Init forgets it as the kept-ready dialog, and the list still owns it.
  env_.Dui().Init(DuiInitRecord{});
  EXPECT_EQ(env_.Dui().GetPreCreatedDialog(), nullptr);
  EXPECT_EQ(env_.Dui().GetSystemDialogAt(0), second);
}

TEST_F(RuntimeDialogs, ReferencesThatNameNothingMakeNothing) {
  duitest::CapturedLog log(env_.Folder());
  // An open dialog built from XML text has no template name either; an
  // unknown name must not bring it up.
  auto text = dlgtest::MakeDialog(u"<dlg width='100' height='50'/>");
  text->ShowWindow(SW_HIDE);
  const int before = env_.Dui().GetDuiDialogCount();
  EXPECT_EQ(env_.Dui().CreateDuiDialog(u"dlg_nothing", nullptr, CString(), TRUE, 0, TRUE, TRUE, 0, CString()),
            nullptr);
  EXPECT_EQ(env_.Dui().CreateDuiDialog(u"", nullptr, CString(), FALSE, 0, TRUE, TRUE, 0, CString()), nullptr);
  EXPECT_EQ(env_.Dui().CreateDuiDialog(nullptr, nullptr, CString(), FALSE, 0, TRUE, TRUE, 0, CString()), nullptr);
  EXPECT_EQ(env_.Dui().ShowDuiDialog(u"dlg_nothing", nullptr, CString(), TRUE, 999), 0);
  EXPECT_EQ(env_.Dui().ShowDuiDialog(u"dlg_nothing", nullptr, CString(), FALSE, 999), 0);
  EXPECT_EQ(env_.Dui().GetDuiDialogCount(), before);
  EXPECT_FALSE(::IsWindowVisible(text->m_hWnd));
  EXPECT_NE(log.Text().find("ShowDuiDialog dlg_nothing: no such dialog template"), std::string::npos) << log.Text();
}

// Every open dialog is reused by its template name when shown by name;
// "only_one" also keeps a second one from being made any other way.
TEST_F(RuntimeDialogs, OnlyOneOpenDialogOfATemplateThatSaysSo) {
  DuiSystem& dui = env_.Dui();
  IDuiSystemDialog* first = dui.CreateDuiDialog(u"dlg_single", nullptr, CString(), FALSE, 0, TRUE, TRUE, 0, CString());
  ASSERT_NE(first, nullptr);
  t::PumpUntilIdle();
  ::ShowWindow(first->GetSystemWindow(), SW_HIDE);
  EXPECT_EQ(dui.CreateDuiDialog(u"dlg_single", nullptr, u"other", FALSE, 0, TRUE, TRUE, 0, CString()), nullptr);
  EXPECT_TRUE(::IsWindowVisible(first->GetSystemWindow()));  // shown instead
  EXPECT_EQ(dui.ShowDuiDialog(u"dlg_single", nullptr, CString(), FALSE, 999), 0);
  EXPECT_EQ(dui.GetDuiDialogCount(), 1);
  // Without the flag the application may make several of one template.
  IDuiSystemDialog* a = dui.CreateDuiDialog(u"dlg_bare", nullptr, u"a", FALSE, 0, TRUE, TRUE, 0, CString());
  IDuiSystemDialog* b = dui.CreateDuiDialog(u"dlg_bare", nullptr, u"b", FALSE, 0, TRUE, TRUE, 0, CString());
  EXPECT_TRUE(a && b && a != b);
  EXPECT_EQ(dui.GetDuiDialogCount(), 3);
  // Once it is gone, the template may open again.
  dui.RemoveDuiDialog(first);
  EXPECT_NE(dui.CreateDuiDialog(u"dlg_single", nullptr, CString(), FALSE, 0, TRUE, TRUE, 0, CString()), nullptr);
}

std::vector<HWND>& Broadcasts() {
  static std::vector<HWND> seen;
  return seen;
}

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 9) Broadcasts().push_back(hwnd);
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(RuntimeDialogs, BroadcastReachesEveryListedDialogInOrder) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &CountingProc;
  wc.lpszClassName = u"RuntimeBroadcastTarget";
  ::RegisterClassW(&wc);
  Broadcasts().clear();
  rttest::CStandInDialog first(u"first");
  rttest::CStandInDialog windowless(u"windowless");
  rttest::CStandInDialog second(u"second");
  HWND a = ::CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND b = ::CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  first.SetWindow(a);
  second.SetWindow(b);
  for (IDuiSystemDialog* d : {static_cast<IDuiSystemDialog*>(&first), static_cast<IDuiSystemDialog*>(&windowless),
                              static_cast<IDuiSystemDialog*>(&second)})
    env_.Dui().AddDuiDialog(d);
  env_.Dui().BroadcastToDialogs();
  EXPECT_EQ(Broadcasts(), (std::vector<HWND>{a, b}));
  for (IDuiSystemDialog* d : {static_cast<IDuiSystemDialog*>(&first), static_cast<IDuiSystemDialog*>(&windowless),
                              static_cast<IDuiSystemDialog*>(&second)})
    env_.Dui().ForgetDialog(d);
  ::DestroyWindow(a);
  ::DestroyWindow(b);
}

}  // namespace
