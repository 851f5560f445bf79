// Reflection: a control's object sees its own WM_COMMAND notifications,
// WM_NOTIFY and WM_CTLCOLOR* before its parent; and the dialog keys (Tab,
// Enter, Escape), which the window they are for may claim by WM_GETDLGCODE.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/afx.h"
#include "platform/testing/ui_test_support.h"

namespace {

namespace t = platform::testing;

// Stands for a control that records each reflected message. With claim set it answers with its own
// result; otherwise it returns FALSE and leaves the message to the parent.
class Child : public CWnd {
 public:
  bool claim = false;
  LRESULT answer = 0;
  std::vector<UINT> reflected;
  BOOL OnChildNotify(UINT msg, WPARAM, LPARAM, LRESULT* result) override {
    reflected.push_back(msg);
    if (!claim) return FALSE;
    *result = answer;
    return TRUE;
  }
};

class Parent : public CWnd {
 public:
  std::vector<UINT> seen;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The WM_CTLCOLOR* messages are numbered consecutively, so a range test covers them. Recording
    // happens on entry, before the base class decides between reflection and the parent's
    // handlers.
    if (msg == WM_COMMAND || msg == WM_NOTIFY || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC))
      seen.push_back(msg);
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  // The fixed answer 7 shows that the parent's handler ran, as the tests give the child other
  // answers.
  BOOL OnNotify(WPARAM, LPARAM, LRESULT* result) override {
    *result = 7;
    return TRUE;
  }
};

class Reflection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent_.CreateEx(0, nullptr, u"parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    ASSERT_TRUE(child_.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent_.m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(41))));
  }
  // The parent is declared first, so the child object is destroyed before it.
  Parent parent_;
  Child child_;
};

struct Notice {
  const char* name;
  UINT msg;
};

// Sends the parent a message about a child in the form that message needs. WM_NOTIFY carries the
// control in an NMHDR, WM_COMMAND carries the id in the low word and the notification code in the
// high word, and the colour messages carry the control's handle in lParam.
LRESULT SendAbout(HWND parent, HWND child, UINT msg) {
  if (msg == WM_NOTIFY) {
    // The header lives on the stack, which is enough because SendMessageW returns only after the
    // message has been handled.
    NMHDR head{child, 41, 0xFFFFFFF0u};
    return SendMessageW(parent, WM_NOTIFY, 41, reinterpret_cast<LPARAM>(&head));
  }
  if (msg == WM_COMMAND)
    return SendMessageW(parent, WM_COMMAND, MAKEWPARAM(41, 0x0300), reinterpret_cast<LPARAM>(child));
  return SendMessageW(parent, msg, 0, reinterpret_cast<LPARAM>(child));
}

TEST_F(Reflection, TheControlAnswersFirstAndMayLeaveItToItsParent) {
  const Notice notices[] = {
      {"WM_COMMAND", WM_COMMAND},           {"WM_NOTIFY", WM_NOTIFY},
      {"WM_CTLCOLOREDIT", WM_CTLCOLOREDIT}, {"WM_CTLCOLORSTATIC", WM_CTLCOLORSTATIC},
      {"WM_CTLCOLORBTN", WM_CTLCOLORBTN},   {"WM_CTLCOLORLISTBOX", WM_CTLCOLORLISTBOX},
      {"WM_CTLCOLORSCROLLBAR", WM_CTLCOLORSCROLLBAR}, {"WM_CTLCOLORDLG", WM_CTLCOLORDLG},
      {"WM_CTLCOLORMSGBOX", WM_CTLCOLORMSGBOX},
  };
  for (const Notice& n : notices) {
    SCOPED_TRACE(n.name);
    // Claimed: the control's answer, and the parent never handles it.
    child_.reflected.clear();
    parent_.seen.clear();
    child_.claim = true;
    child_.answer = 1234;
    EXPECT_EQ(SendAbout(parent_.m_hWnd, child_.m_hWnd, n.msg), 1234);
    // Exactly one entry, so the message is reflected once and not again on its way through the
    // parent.
    EXPECT_EQ(child_.reflected, std::vector<UINT>{n.msg});
    // The parent's procedure is entered (it is the parent's message), but its
    // handlers are not: OnNotify would have answered 7.
    // Declined: the parent handles it as before.
    child_.claim = false;
    const LRESULT parentAnswer = SendAbout(parent_.m_hWnd, child_.m_hWnd, n.msg);
    // The list was not cleared after the claimed round: one entry comes from that round and one
    // from this.
    EXPECT_EQ(child_.reflected.size(), 2u);
    // Only WM_NOTIFY has a handler with a recognisable answer in Parent, so the other messages are
    // checked by the reflection count alone.
    if (n.msg == WM_NOTIFY) {
      EXPECT_EQ(parentAnswer, 7);
    }
  }
}

TEST_F(Reflection, MenuCommandsAndWindowsWithoutObjectsAreNotReflected) {
  // The child would claim whatever reached it, so a message reflected by mistake shows up both in
  // the list and as the answer 99.
  child_.claim = true;
  child_.answer = 99;
  // A menu command (no control) is the parent's.
  SendMessageW(parent_.m_hWnd, WM_COMMAND, 41, 0);
  EXPECT_TRUE(child_.reflected.empty());
  // A control with no C++ object: the parent answers.
  HWND bare = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 5, 5, parent_.m_hWnd, nullptr, nullptr, nullptr);
  // Falls back to a class registered here when no window of class Static can be created.
  if (!bare) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ReflectBare";
    RegisterClassExW(&wc);
    bare = CreateWindowExW(0, u"ReflectBare", u"", WS_CHILD, 0, 0, 5, 5, parent_.m_hWnd, nullptr, nullptr, nullptr);
  }
  ASSERT_TRUE(bare);
  NMHDR head{bare, 5, 1};
  EXPECT_EQ(SendMessageW(parent_.m_hWnd, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&head)), 7);
  // A null NMHDR is passed on, not read.
  EXPECT_EQ(SendMessageW(parent_.m_hWnd, WM_NOTIFY, 5, 0), 7);
  EXPECT_TRUE(child_.reflected.empty());
  // A control that went away.
  HWND gone = child_.m_hWnd;
  // The handle is kept from before this call, since destroying the window clears the object's own.
  // The message then names a window with no object, and the answer is 0.
  child_.DestroyWindow();
  EXPECT_EQ(SendAbout(parent_.m_hWnd, gone, WM_CTLCOLOREDIT), 0);
  EXPECT_TRUE(child_.reflected.empty());
}

// ---- dialog keys --------------------------------------------------------------

// A child that claims keys by WM_GETDLGCODE and records the keys it gets.
LRESULT KeyChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The claim is kept in the window's user data, so one class serves controls with different
  // wishes.
  if (msg == WM_GETDLGCODE) return GetWindowLongPtrW(h, GWLP_USERDATA);
  if (msg == WM_KEYDOWN) {
    // The log is found through a window property; keys that arrive before AddChild has set it are
    // dropped.
    auto* log = reinterpret_cast<std::vector<WPARAM>*>(GetPropW(h, u"keys"));
    if (log) log->push_back(wp);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Sets up a dialog template without controls and a window class for key-recording children; each
// test adds the children it needs.
class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetInput();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = KeyChildProc;
    wc.lpszClassName = u"DialogKeyChild";
    // Runs before each test. Once the class exists a further registration fails, which does no
    // harm as the result is not used.
    RegisterClassExW(&wc);
    platform::DialogTemplate d;
    d.style = WS_POPUP | WS_VISIBLE;
    d.cx = 200;
    d.cy = 100;
    platform::RegisterDialogTemplate(0x4B1, d);
  }
  void TearDown() override { t::PumpUntilIdle(); }

  // OnOK and OnCancel do not call the base class, so the dialog stays open and ended tells which
  // of them ran; 0 means neither.
  class Dialog : public CDialog {
   public:
    Dialog() : CDialog(0x4B1) {}
    int ended = 0;
    void OnOK() override { ended = IDOK; }
    void OnCancel() override { ended = IDCANCEL; }
  };

  // Creates a child that answers WM_GETDLGCODE with the given code. Tab order follows the order of
  // creation, so the order of these calls matters to the Tab test.
  HWND AddChild(Dialog& d, int id, DWORD style, LONG_PTR code) {
    HWND h = CreateWindowExW(0, u"DialogKeyChild", u"", WS_CHILD | WS_VISIBLE | style, 0, id * 20, 50, 18,
                             d.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SetWindowLongPtrW(h, GWLP_USERDATA, code);
    // The property holds a plain pointer to the fixture's member. That works because the dialogs
    // are locals of the test bodies and are gone before the fixture.
    SetPropW(h, u"keys", reinterpret_cast<HANDLE>(&keys_));
    return h;
  }
  // The modal loop's filtering: each message goes through the dialog's
  // PreTranslateMessage first.
  void Press(UINT vk) {
    t::KeyPress(vk);
    t::PumpUntilIdleAsMessageLoop();
  }
  std::vector<WPARAM> keys_;
};

TEST_F(DialogKeys, EnterAndEscapeEndTheDialogUnlessTheFocusWindowWantsThem) {
  struct Case {
    const char* name;
    LONG_PTR code;
    UINT key;
    int ended;
    bool reachesControl;
  };
  // Only DLGC_WANTALLKEYS keeps Enter and Escape from the dialog. Wanting characters, arrows or
  // Tab is not enough, as the plain rows and the last row show.
  const Case cases[] = {
      {"enter, plain control", DLGC_WANTCHARS, VK_RETURN, IDOK, false},
      {"escape, plain control", DLGC_WANTCHARS | DLGC_WANTARROWS, VK_ESCAPE, IDCANCEL, false},
      {"enter, wants all keys", DLGC_WANTALLKEYS | DLGC_WANTCHARS, VK_RETURN, 0, true},
      {"escape, wants all keys", DLGC_WANTALLKEYS, VK_ESCAPE, 0, true},
      {"enter, wants only tab", DLGC_WANTTAB, VK_RETURN, IDOK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d;
    ASSERT_TRUE(d.Create(0x4B1));
    HWND edit = AddChild(d, 10, WS_TABSTOP, c.code);
    SetFocus(edit);
    keys_.clear();
    Press(c.key);
    EXPECT_EQ(d.ended, c.ended);
    // The first key recorded is compared, so a control that got nothing and one that got some
    // other key both count as not reached.
    EXPECT_EQ(!keys_.empty() && keys_[0] == c.key, c.reachesControl);
  }
}

TEST_F(DialogKeys, TabWalksTheTabStopsUnlessTheFocusWindowWantsIt) {
  Dialog d;
  ASSERT_TRUE(d.Create(0x4B1));
  HWND a = AddChild(d, 1, WS_TABSTOP, 0);
  AddChild(d, 2, 0, 0);                           // not a tab stop
  HWND hidden = AddChild(d, 3, WS_TABSTOP, 0);    // hidden
  ShowWindow(hidden, SW_HIDE);
  HWND disabled = AddChild(d, 4, WS_TABSTOP, 0);  // disabled
  EnableWindow(disabled, FALSE);
  HWND b = AddChild(d, 5, WS_TABSTOP, 0);
  HWND wantsTab = AddChild(d, 6, WS_TABSTOP, DLGC_WANTTAB);
  SetFocus(a);
  // From child 1 the walk passes over 2 (no tab stop), 3 (hidden) and 4 (disabled) and lands on 5.
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), b);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), wantsTab);
  // Empties the log so that it holds just the next Tab, which must arrive as an ordinary key while
  // the focus stays put.
  keys_.clear();
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), wantsTab) << "the window that wants Tab keeps it";
  EXPECT_EQ(keys_, std::vector<WPARAM>{VK_TAB});
  // Shift+Tab from the first wraps to the last.
  SetFocus(a);
  // Shift is held down as real key state around the Tab press and released afterwards, so it can't
  // leak into later presses.
  t::KeyDown(VK_SHIFT);
  Press(VK_TAB);
  t::KeyUp(VK_SHIFT);
  t::PumpUntilIdle();
  EXPECT_EQ(GetFocus(), wantsTab);
  EXPECT_EQ(GetNextDlgTabItem(d.m_hWnd, a, FALSE), b);
  // With no starting control the search gives the first tab stop going forward and the last one
  // going backward.
  EXPECT_EQ(GetNextDlgTabItem(d.m_hWnd, nullptr, FALSE), a);
  EXPECT_EQ(GetNextDlgTabItem(d.m_hWnd, nullptr, TRUE), wantsTab);
  EXPECT_EQ(GetNextDlgTabItem(nullptr, a, FALSE), nullptr);
}

TEST_F(DialogKeys, ADialogWithoutTabStopsGetsTheTabItself) {
  // The skinned dialogs move their own focus on Tab.
  class Own : public Dialog {
   public:
    int tabs = 0;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg == WM_KEYDOWN && wParam == VK_TAB) ++tabs;
      return Dialog::WindowProc(msg, wParam, lParam);
    }
  } d;
  ASSERT_TRUE(d.Create(0x4B1));
  SetFocus(d.m_hWnd);
  Press(VK_TAB);
  // There is no child to move to, so the key reaches the dialog's own procedure, exactly once.
  EXPECT_EQ(d.tabs, 1);
  Press(VK_ESCAPE);
  EXPECT_EQ(d.ended, IDCANCEL);
  // The message names no window, so it does not belong to the dialog and must be left alone, as
  // must a null pointer.
  MSG outside{nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_FALSE(IsDialogMessageW(d.m_hWnd, &outside));
  EXPECT_FALSE(IsDialogMessageW(d.m_hWnd, nullptr));
}

}  // namespace
