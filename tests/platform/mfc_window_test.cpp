// CWnd routing and lifetime, CDialog modal loops and end codes, the walk
// that offers each message to its window and the parents above it,
// CWinApp and message boxes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/mfc/afx.h"
#include "platform/testing/ui_test_support.h"

namespace {

namespace t = platform::testing;

// Records a few chosen messages and whether the lifetime hooks ran, so that tests can check the
// order of creation, subclassing and destruction.
class Recorder : public CWnd {
 public:
  std::vector<UINT> seen;
  bool preSubclassed = false;
  // Points to a flag outside the object, set when PostNcDestroy runs; null means nobody is
  // watching.
  bool* postNcDestroy = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_USER || msg == WM_NCDESTROY || msg == WM_COMMAND)
      seen.push_back(msg);
    // Adds 5 to what the original window procedure answers. Over PlainProc, which gives 100, the
    // sum 105 proves that both procedures ran.
    if (msg == WM_USER) return 5 + DefWindowProc(msg, wParam, lParam);
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  // Claims command 77 and declines the others.
  BOOL OnCommand(WPARAM wParam, LPARAM) override { return LOWORD(wParam) == 77; }
  void PreSubclassWindow() override { preSubclassed = true; }
  void PostNcDestroy() override {
    if (postNcDestroy) *postNcDestroy = true;
  }
};

LRESULT PlainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) return 100;
  return DefWindowProcW(h, msg, wp, lp);
}

class MfcWindow : public ::testing::Test {
 protected:
  // Clears input, message box log and handler, which are shared by the whole process, so that no
  // test sees what another left behind. Template 102 and class MfcPlain serve the tests below.
  void SetUp() override {
    t::ResetInput();
    platform::ClearMessageBoxLog();
    platform::SetMessageBoxHandler(nullptr);
    platform::DialogTemplate d;
    d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    d.exStyle = WS_EX_APPWINDOW;
    d.cx = 320;
    d.cy = 200;
    platform::RegisterDialogTemplate(102, d);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"MfcPlain";
    RegisterClassExW(&wc);
  }
  void TearDown() override { t::PumpUntilIdle(); }
};

TEST_F(MfcWindow, CreatedObjectSeesEveryMessageAndLetsGoAtNcDestroy) {
  bool posted = false;
  {
    Recorder w;
    w.postNcDestroy = &posted;
    ASSERT_TRUE(w.CreateEx(0, u"MfcPlain", u"x", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_GE(w.seen.size(), 2u);
    EXPECT_EQ(w.seen[0], static_cast<UINT>(WM_NCCREATE)) << "attached before the first message";
    EXPECT_EQ(w.seen[1], static_cast<UINT>(WM_CREATE));
    EXPECT_TRUE(w.preSubclassed);
    EXPECT_EQ(CWnd::FromHandle(w.m_hWnd), &w);
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    // DefWindowProc reaches the class procedure that was subclassed.
    EXPECT_EQ(w.SendMessage(WM_USER), 105);
    EXPECT_EQ(w.SendMessage(WM_COMMAND, 77), 0);
    // Kept aside because DestroyWindow clears m_hWnd, and the lookup below needs the old handle.
    HWND h = w.m_hWnd;
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_TRUE(posted);
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    EXPECT_EQ(w.seen.back(), static_cast<UINT>(WM_NCDESTROY));
  }
  // An object that goes out of scope takes its window with it.
  HWND h;
  {
    Recorder w;
    w.CreateEx(0, u"MfcPlain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    h = w.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(MfcWindow, AttachSubclassAndTemporaryObjects) {
  HWND h = CreateWindowExW(0, u"MfcPlain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWnd* temp = CWnd::FromHandle(h);
  ASSERT_TRUE(temp);
  EXPECT_EQ(temp->m_hWnd, h);
  // FromHandle made a temporary wrapper, which the permanent map does not list.
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  // Deletes the temporary wrapper, so temp is dead from here on.
  CWnd::DeleteTempMap();
  Recorder sub;
  ASSERT_TRUE(sub.SubclassWindow(h));
  EXPECT_TRUE(sub.preSubclassed);
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 105);
  EXPECT_FALSE(sub.Attach(h)) << "already attached";
  EXPECT_EQ(sub.UnsubclassWindow(), h);
  // Back to the bare 100: the object is no longer in the path, and the window itself is still
  // alive.
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 100);
  CWnd plain;
  EXPECT_TRUE(plain.Attach(h));
  // Detach gives up the handle without destroying the window, so the test destroys it below.
  EXPECT_EQ(plain.Detach(), h);
  EXPECT_FALSE(plain.Attach(nullptr));
  DestroyWindow(h);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
}

// ---- dialogs ----------------------------------------------------------------

class EndingDialog : public CDialog {
 public:
  // A dialog that ends itself with a given code as soon as its loop runs, after noting whether its
  // owner was enabled. With nested set it first runs a second dialog, owned by itself, from inside
  // its own message handler.
  EndingDialog(CWnd* parent, int code) : CDialog(102, parent), code_(code) {}
  BOOL OnInitDialog() override {
    // Posted rather than handled here, so that the work is done by the modal loop, after the owner
    // has been disabled.
    PostMessage(WM_USER + 1);
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_USER + 1) {
      // Without a parent the left side is null and the flag becomes false.
      ownerEnabled = m_pParentWnd && ::IsWindowEnabled(m_pParentWnd->m_hWnd);
      if (nested) {
        EndingDialog inner(this, 7);
        innerResult = inner.DoModal();
        innerSawOwnerEnabled = inner.ownerEnabled;
        // Taken right after the inner loop returns: this dialog must be usable again by then.
        innerOwnerEnabledAfter = ::IsWindowEnabled(m_hWnd);
      }
      // An inner result is added to the code, so 100 with an inner 7 returns 107. Without nesting
      // innerResult is still 0 and the code goes out unchanged, negative ones included. A code of
      // 0 does not end the dialog here.
      if (code_ != 0) EndDialog(code_ + static_cast<int>(innerResult > 0 ? innerResult : 0));
      return 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
  }
  int code_;
  bool nested = false;
  // Starts as true, so the test fails if the handler that clears it never runs.
  bool ownerEnabled = true;
  INT_PTR innerResult = 0;
  bool innerOwnerEnabledAfter = false;
  bool innerSawOwnerEnabled = true;
};

TEST_F(MfcWindow, ModalLoopDisablesOwnerAndReturnsAnyCode) {
  Recorder owner;
  ASSERT_TRUE(owner.CreateEx(0, u"MfcPlain", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
  struct Case {
    int code;
    bool nested;
    INT_PTR expected;
  };
  for (const Case& c : {Case{42, false, 42}, Case{-5, false, -5}, Case{100, true, 107}}) {
    EndingDialog dlg(&owner, c.code);
    dlg.nested = c.nested;
    EXPECT_EQ(dlg.DoModal(), c.expected);
    EXPECT_FALSE(dlg.ownerEnabled) << "the owner is disabled while the dialog runs";
    EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    if (c.nested) {
      EXPECT_EQ(dlg.innerResult, 7);
      EXPECT_FALSE(dlg.innerSawOwnerEnabled) << "the outer dialog is disabled while the inner one runs";
      EXPECT_TRUE(dlg.innerOwnerEnabledAfter);
    }
  }
  EndingDialog missing(&owner, 1);
  // Points the dialog at a template id that is not registered by this fixture. DoModal must answer
  // -1 and leave the owner enabled.
  missing.m_nIDHelp = 9999;
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
}

// The window that opened a modal dialog gets the keyboard back when the
// dialog ends, also with other windows of the program on the screen.
TEST_F(MfcWindow, AnEndedModalDialogHandsActivationBackToItsOwner) {
  Recorder other;
  ASSERT_TRUE(other.CreateEx(0, u"MfcPlain", u"", WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, nullptr, nullptr));
  Recorder owner;
  ASSERT_TRUE(owner.CreateEx(0, u"MfcPlain", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "a dialog ended from inside another" : "one dialog");
    ::SetActiveWindow(owner.m_hWnd);
    EndingDialog dlg(&owner, 3);
    dlg.nested = nested;
    dlg.DoModal();
    EXPECT_EQ(::GetActiveWindow(), owner.m_hWnd);
  }
  other.DestroyWindow();
}

// A dialog asked for without an owner (and with no main window, as during
// start-up) holds the dialog the user works in: the active window, or the
// dialog that owns the active popup (a menu), which lives on.
TEST_F(MfcWindow, AModalDialogWithoutAnOwnerHoldsTheActiveDialog) {
  // Asks for no owner and, once its loop runs, records whether the watched window is enabled. The
  // watched handle is used for that question alone and is not passed to CDialog.
  struct Probe : CDialog {
    explicit Probe(HWND watched) : CDialog(102), watched_(watched) {}
    BOOL OnInitDialog() override {
      PostMessage(WM_USER + 1);
      return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg != WM_USER + 1) return CDialog::WindowProc(msg, wParam, lParam);
      watchedEnabled = ::IsWindowEnabled(watched_) != FALSE;
      EndDialog(IDOK);
      return 0;
    }
    HWND watched_;
    bool watchedEnabled = true;
  };
  // A main window left set would be a candidate for the owner and spoil the case being tested.
  ASSERT_EQ(AfxGetMainWnd(), nullptr);
  CDialog working(102);
  ASSERT_TRUE(working.Create(102));
  // A popup created with the dialog as its owner stands in for an open menu.
  Recorder menu;
  ASSERT_TRUE(menu.CreateEx(WS_EX_TOOLWINDOW, u"MfcPlain", u"", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50,
                            working.m_hWnd, nullptr));
  for (const bool fromMenu : {false, true}) {
    SCOPED_TRACE(fromMenu ? "the menu is active" : "the dialog is active");
    ::SetActiveWindow(fromMenu ? menu.m_hWnd : working.m_hWnd);
    Probe question(working.m_hWnd);
    EXPECT_EQ(question.DoModal(), IDOK);
    EXPECT_FALSE(question.watchedEnabled);
    // Both windows must outlive the question, and the dialog must accept input again, or the
    // second round could not reuse them.
    EXPECT_TRUE(::IsWindowEnabled(working.m_hWnd));
    EXPECT_TRUE(::IsWindow(menu.m_hWnd));
  }
  menu.DestroyWindow();
}

TEST_F(MfcWindow, EscapeCancelsAndQuitEndsTheModalLoop) {
  // Depending on quit, presses Escape or posts WM_QUIT from inside its own running loop.
  struct KeyDialog : CDialog {
    KeyDialog() : CDialog(102) {}
    BOOL OnInitDialog() override {
      PostMessage(WM_USER + 2);
      return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg == WM_USER + 2) {
        ::SetFocus(m_hWnd);
        if (quit)
          ::PostQuitMessage(9);
        else
          t::KeyPress(VK_ESCAPE);
        return 0;
      }
      return CDialog::WindowProc(msg, wParam, lParam);
    }
    bool quit = false;
  };
  KeyDialog esc;
  EXPECT_EQ(esc.DoModal(), IDCANCEL);
  KeyDialog q;
  q.quit = true;
  q.DoModal();
  MSG m;
  // The modal loop consumed the quit message to end itself, so it must have posted it again with
  // the same code. Taking it out here also keeps it from ending a later test's loop.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT)) << "the quit goes on to the outer loop";
  EXPECT_EQ(m.wParam, 9u);
}

TEST_F(MfcWindow, ModelessDialogHidesOnOk) {
  struct Modeless : CDialog {
    BOOL OnInitDialog() override {
      inited = true;
      return TRUE;
    }
    bool inited = false;
  } dlg;
  ASSERT_TRUE(dlg.Create(102));
  EXPECT_TRUE(dlg.inited);
  EXPECT_TRUE(dlg.IsWindowVisible());
  RECT r;
  dlg.GetClientRect(&r);
  // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
  // height. With a 6 by 13 base, 320 * 6 / 4 is 480 and 200 * 13 / 8 is 325.
  EXPECT_EQ(r.right, 480);
  EXPECT_EQ(r.bottom, 325);
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_FALSE(dlg.IsWindowVisible());
  // OK on a dialog outside a modal loop hides the window but leaves it in existence.
  EXPECT_TRUE(IsWindow(dlg.m_hWnd));
}

// ---- the message loops' walk up the parents -------------------------------------

// The presses the walk offered, and those that reached a window, by window.
struct PressLog {
  std::vector<std::string> offered;
  std::vector<std::string> delivered;
};

// Logs a press twice over: when the walk offers it and when it is delivered to the window.
// Comparing the two lists shows whether an offer that was taken stopped the delivery.
class PressWatcher : public CWnd {
 public:
  PressWatcher(std::string label, PressLog* log) : label_(std::move(label)), log_(log) {}
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_LBUTTONDOWN) return FALSE;
    log_->offered.push_back(label_);
    // The offer is logged before this call, as the callback may destroy windows. TRUE takes the
    // press; with no callback it is declined.
    return onPress ? onPress() : FALSE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_LBUTTONDOWN) log_->delivered.push_back(label_);
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  std::function<BOOL()> onPress;  // the answer to the offer of a press

 private:
  std::string label_;
  PressLog* log_;
};

// A modal dialog holding a child window with a grandchild inside; once its
// loop runs, a click lands on the grandchild, and the release ends it.
class NestingDialog : public CDialog {
 public:
  NestingDialog(CWnd* owner, PressLog* log) : CDialog(102, owner), log_(log) {}
  BOOL OnInitDialog() override {
    middle = std::make_unique<PressWatcher>("middle", log_);
    middle->CreateEx(0, u"MfcPlain", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, m_hWnd, nullptr);
    inner = std::make_unique<PressWatcher>("inner", log_);
    inner->CreateEx(0, u"MfcPlain", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, middle->m_hWnd, nullptr);
    // Runs when both children exist, so a row may set callbacks on either of them.
    if (arrange) arrange(*this);
    PostMessage(WM_USER + 3);
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_USER + 3) {
      // The middle of the 100 x 50 inner window, so the press is aimed at the deepest one.
      t::Click(inner->m_hWnd, POINT{50, 25});
      return 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_LBUTTONDOWN) log_->offered.push_back("dialog");
    // The watchers decline a release, so it climbs to the dialog and ends it. If the inner window
    // is gone the release does not come this way, and the row must end the dialog itself.
    if (msg->message == WM_LBUTTONUP) EndDialog(IDOK);
    return CDialog::PreTranslateMessage(msg);
  }
  std::function<void(NestingDialog&)> arrange;
  // Declared before inner, so that on destruction the inner object goes before the one whose
  // window contains it.
  std::unique_ptr<PressWatcher> middle;
  std::unique_ptr<PressWatcher> inner;

 private:
  PressLog* log_;
};

TEST_F(MfcWindow, TheModalLoopOffersAPressToItsWindowAndEachParentUpToTheTop) {
  PressLog log;
  // The owner is a watcher too, so a walk that went past the dialog would show up as "owner" in
  // the log.
  PressWatcher owner("owner", &log);
  ASSERT_TRUE(owner.CreateEx(0, u"MfcPlain", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr));
  struct Row {
    const char* what;
    std::function<void(NestingDialog&)> arrange;
    std::vector<std::string> offered;
    std::vector<std::string> delivered;
  };
  const Row rows[] = {
      {"nobody takes it", nullptr, {"inner", "middle", "dialog"}, {"inner"}},
      {"the child takes it",
       [](NestingDialog& d) { d.middle->onPress = [] { return TRUE; }; },
       {"inner", "middle"},
       {}},
      // Its parent's window, and its own with it, go under its own call:
      // nothing above it is offered the press, and no window gets it.
      {"the grandchild destroys its parent",
       [](NestingDialog& d) {
         d.inner->onPress = [&d] {
           // Deletes the middle object and its window, which takes the inner window with it. The
           // inner C++ object, whose callback is running at this moment, survives because the
           // dialog holds it separately.
           d.middle.reset();
           d.EndDialog(IDOK);  // the release has no window of its own to go to
           return FALSE;
         };
       },
       {"inner"},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Emptied in place, because the owner and the dialog's watchers hold pointers to this very
    // object.
    log = PressLog{};
    NestingDialog dialog(&owner, &log);
    dialog.arrange = row.arrange;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(log.offered, row.offered) << "once each, up to the dialog and not to its owner";
    EXPECT_EQ(log.delivered, row.delivered);
  }
}

// ---- application and message boxes --------------------------------------------

TEST_F(MfcWindow, AppObjectAndMessageBoxes) {
  // Constructing a CWinApp makes it the current application, so the Afx functions below answer
  // from this local object.
  struct App : CWinApp {
    App() : CWinApp(u"TradeShell") {}
    BOOL InitInstance() override { return FALSE; }
    int ExitInstance() override { return 3; }
  } app;
  EXPECT_EQ(AfxGetApp(), &app);
  Recorder main;
  main.CreateEx(0, u"MfcPlain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  app.m_pMainWnd = &main;
  // An arbitrary handle value, which is merely compared here and not used to load anything.
  app.m_hInstance = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x400000));
  EXPECT_EQ(AfxGetMainWnd(), &main);
  EXPECT_EQ(AfxGetInstanceHandle(), app.m_hInstance);
  EXPECT_EQ(AfxGetResourceHandle(), app.m_hInstance);
  EXPECT_EQ(AfxWinMain(), 3) << "a failed InitInstance goes straight to ExitInstance";

  struct Case {
    UINT type;
    int answer;
  };
  // With no handler set, a box answers with its default button: the first one, unless
  // MB_DEFBUTTON2 or MB_DEFBUTTON3 names another. So MB_YESNO with the second gives IDNO.
  for (const Case& c : {Case{MB_OK, IDOK}, Case{MB_YESNO | MB_DEFBUTTON2, IDNO}, Case{MB_OKCANCEL, IDOK},
                        Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}, Case{MB_RETRYCANCEL, IDRETRY}}) {
    EXPECT_EQ(AfxMessageBox(u"訊息", c.type), c.answer) << c.type;
  }
  auto log = platform::MessageBoxLog();
  // SetUp cleared the log, so it holds just the five boxes of the loop.
  ASSERT_EQ(log.size(), 5u);
  // AfxMessageBox was given neither caption nor owner; they come from the application's name and
  // its main window.
  EXPECT_EQ(log[0].caption, u"TradeShell");
  EXPECT_EQ(log[0].owner, main.m_hWnd);
  platform::SetMessageBoxHandler([](const platform::MessageBoxRecord& r) { return r.text == u"quit?" ? IDYES : IDNO; });
  EXPECT_EQ(MessageBoxW(nullptr, u"quit?", u"c", MB_YESNO), IDYES);
  // The handler and the main window are shared state. The window object is also destroyed before
  // app, so the pointer is cleared while it is still valid.
  platform::SetMessageBoxHandler(nullptr);
  app.m_pMainWnd = nullptr;
}

}  // namespace
