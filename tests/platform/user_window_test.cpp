// Windows, classes and the message order of create/show/move/size/destroy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/input_injection.h"
#include "platform/user/user.h"

namespace {

// Checks window creation, styles, destruction, tree lookups, text, subclassing and activation by
// watching which messages a window procedure receives. RecordingProc appends each message that
// Interesting accepts to the global g_log, and the tests compare that list, or a filtered part of
// it, with an exact sequence. A test builds its windows, clears the log and then does the one step
// under test, so setup messages stay out of the comparison. The UserWindow fixture resets the log
// and the two create results before each test, and destroys the windows that Make handed out after
// it.
struct Record {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
};
std::vector<Record> g_log;
// A value other than 0 is returned from WM_CREATE instead of the default answer; -1 makes the
// creation fail. FALSE in g_ncCreateResult refuses the window one step earlier, at WM_NCCREATE.
LRESULT g_createResult = 0;
BOOL g_ncCreateResult = TRUE;

// The messages the tests compare; the rest (cursor, icons, IME) are noise.
bool Interesting(UINT msg) {
  // Tests compare whole lists, so a message added here must also go into the expected sequence of
  // each test whose windows receive it.
  switch (msg) {
    case WM_GETMINMAXINFO: case WM_NCCREATE: case WM_NCCALCSIZE: case WM_CREATE: case WM_SIZE: case WM_MOVE:
    case WM_SHOWWINDOW: case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED: case WM_NCACTIVATE:
    case WM_ACTIVATE: case WM_SETFOCUS: case WM_KILLFOCUS: case WM_NCPAINT: case WM_ERASEBKGND:
    case WM_DESTROY: case WM_NCDESTROY: case WM_PARENTNOTIFY: case WM_QUERYOPEN: case WM_STYLECHANGING:
    case WM_STYLECHANGED: case WM_CAPTURECHANGED:
      return true;
    default: return false;
  }
}

// The message is logged before anything else happens, so a refused WM_NCCREATE or WM_CREATE still
// shows up, and messages that DefWindowProcW sends in turn come after the one that caused them.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (Interesting(msg)) g_log.push_back({hwnd, msg, wParam});
  if (msg == WM_NCCREATE && !g_ncCreateResult) return FALSE;
  if (msg == WM_CREATE && g_createResult) return g_createResult;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}



// Keeps the order of arrival. Null merges the messages of all windows, which is needed when a
// creation failed and there is no handle to filter by.
std::vector<UINT> Messages(HWND only = nullptr) {
  std::vector<UINT> out;
  for (auto& r : g_log)
    if (!only || r.hwnd == only) out.push_back(r.msg);
  return out;
}

class UserWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    // Room for two 8-byte values, at offsets 0 and 8. The read-back test uses 8 as the last valid
    // offset and 16 as the first invalid one.
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"RecordingWindow";
    // The class is not unregistered here, so if the suite is set up again in the same process the
    // name is already taken, and that counts as success.
    ASSERT_TRUE(RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  }
  void SetUp() override {
    platform::testing::ResetInput();
    g_log.clear();
    g_createResult = 0;
    g_ncCreateResult = TRUE;
  }
  void TearDown() override {
    // Destroying a window takes its children and owned windows with it. Handles are in creation
    // order, so a parent goes first and its children further down the list are already dead;
    // IsWindow skips those, and windows a test destroyed itself.
    for (HWND h : created_)
      if (IsWindow(h)) DestroyWindow(h);
    platform::testing::PumpUntilIdle();
  }
  // The rectangle is given as edges and passed on as position and size: the default {100, 100,
  // 500, 400} makes a window of 400 × 300 at (100, 100). The id travels in the menu parameter,
  // which for a child window is its control id. A failed creation returns null and is not
  // remembered.
  HWND Make(DWORD style, HWND parent = nullptr, RECT r = {100, 100, 500, 400}, DWORD ex = 0, int id = 0) {
    HWND h = CreateWindowExW(ex, u"RecordingWindow", u"title", style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                             nullptr);
    if (h) created_.push_back(h);
    return h;
  }
  std::vector<HWND> created_;
};

// ---- creation ---------------------------------------------------------------

struct CreateCase {
  const char* what;
  DWORD style;
  bool child;
  // Only what the new window itself receives; the parent's share is checked separately.
  std::vector<UINT> expected;
};

TEST_F(UserWindow, CreationSendsMessagesInWindowsOrder) {
  const std::vector<CreateCase> cases = {
      {"hidden overlapped", WS_OVERLAPPEDWINDOW, false,
       {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
      {"hidden popup", WS_POPUP, false, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
      {"visible popup",
       WS_POPUP | WS_VISIBLE,
       false,
       {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_NCACTIVATE,
        WM_ACTIVATE, WM_SETFOCUS, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED}},
      {"visible child",
       WS_CHILD | WS_VISIBLE,
       true,
       {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_NCPAINT,
        WM_ERASEBKGND, WM_WINDOWPOSCHANGED}},
  };
  // Made before the loop, so that the clear at the start of each turn removes its own creation and
  // activation messages.
  HWND parent = Make(WS_POPUP | WS_VISIBLE);
  for (const auto& c : cases) {
    g_log.clear();
    HWND h = Make(c.style, c.child ? parent : nullptr, {10, 10, 210, 110});
    ASSERT_TRUE(h) << c.what;
    EXPECT_EQ(Messages(h), c.expected) << c.what;
    if (c.child) {
      // The creation of a child tells the parent exactly once, and nothing else reaches the
      // parent.
      EXPECT_EQ(Messages(parent), std::vector<UINT>{WM_PARENTNOTIFY}) << c.what;
    }
    DestroyWindow(h);
  }
}

TEST_F(UserWindow, StylesAndDataReadBackAsStored) {
  // Every bit passed in must read back unchanged, the bare 0x8 included.
  const DWORD style = WS_POPUP | WS_THICKFRAME | WS_CLIPCHILDREN | 0x8;
  const DWORD ex = WS_EX_TOOLWINDOW | WS_EX_LAYERED;
  HWND h = Make(style, nullptr, {0, 0, 300, 200}, ex);
  ASSERT_TRUE(h);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)), style);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)), ex);
  // A plain overlapped window always gets a caption and clips its siblings.
  HWND o = Make(WS_OVERLAPPED);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(o, GWL_STYLE)), WS_OVERLAPPED | WS_CAPTION | WS_CLIPSIBLINGS);

  // The setter returns the previous value, so the first store into a fresh slot gives 0. As 0 can
  // also mean failure, the next line reads the value back.
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 1234);
  EXPECT_EQ(SetWindowLongPtrW(h, 8, 77), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, 8), 77);
  // A stored 0 and a failure look the same in the return value; only the last error tells them
  // apart, so it is cleared first.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(h, 16), 0);  // past the 16 extra bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

  g_log.clear();
  // Changing the style sends just this pair. The frame is not recalculated by the store itself, so
  // no WM_NCCALCSIZE or WM_SIZE appears.
  SetWindowLongPtrW(h, GWL_STYLE, style & ~static_cast<DWORD>(WS_THICKFRAME));
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)), style & ~static_cast<DWORD>(WS_THICKFRAME));

  HWND c = Make(WS_CHILD, h, {0, 0, 10, 10}, 0, 42);
  EXPECT_EQ(GetWindowLongPtrW(c, GWLP_ID), 42);
  EXPECT_EQ(GetDlgCtrlID(c), 42);
  EXPECT_EQ(GetDlgItem(h, 42), c);
}

TEST_F(UserWindow, CreateFailuresReturnNullAndClean) {
  g_ncCreateResult = FALSE;
  EXPECT_EQ(Make(WS_POPUP), nullptr);
  g_ncCreateResult = TRUE;

  g_log.clear();
  // At WM_CREATE the window already exists, so a refusal has to tear it down again: the log must
  // end with WM_DESTROY and WM_NCDESTROY.
  g_createResult = -1;
  EXPECT_EQ(Make(WS_POPUP), nullptr);
  auto msgs = Messages();
  // Keeps the size() - 2 below from wrapping around on a short log.
  ASSERT_GE(msgs.size(), 2u);
  EXPECT_EQ(msgs[msgs.size() - 2], static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(msgs.back(), static_cast<UINT>(WM_NCDESTROY));
  g_createResult = 0;

  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  EXPECT_EQ(Make(WS_CHILD, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"recordingwindow";  // names compare without case
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
}

// ---- destruction ------------------------------------------------------------

TEST_F(UserWindow, DestroyOrderIsDestroyTopDownThenNcDestroyBottomUp) {
  HWND top = Make(WS_POPUP | WS_VISIBLE);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 50});
  HWND grandchild = Make(WS_CHILD | WS_VISIBLE, child, {0, 0, 10, 10});
  HWND owned = Make(WS_POPUP, top);
  platform::testing::PumpUntilIdle();
  // Puts the focus inside the tree that is about to go, so that its release becomes part of the
  // sequence checked below.
  SetFocus(child);
  g_log.clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> seq;
  for (auto& r : g_log)
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) seq.emplace_back(r.hwnd, r.msg);
  // The owned popup is destroyed completely before its owner hears WM_DESTROY. The children then
  // follow inside the owner's own pair: WM_DESTROY runs top, child, grandchild, and WM_NCDESTROY
  // runs back up.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY},        {owned, WM_NCDESTROY},    {top, WM_DESTROY},    {child, WM_DESTROY},
      {grandchild, WM_DESTROY},   {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seq, expected);
  // Hidden and deactivated first; the focus was released before WM_DESTROY.
  auto all = Messages();
  EXPECT_EQ(all[0], static_cast<UINT>(WM_WINDOWPOSCHANGING));
  EXPECT_EQ(all[1], static_cast<UINT>(WM_WINDOWPOSCHANGED));
  EXPECT_EQ(all[2], static_cast<UINT>(WM_NCACTIVATE));
  EXPECT_EQ(all[3], static_cast<UINT>(WM_ACTIVATE));
  EXPECT_EQ(all[4], static_cast<UINT>(WM_KILLFOCUS));
  for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(UserWindow, DestroyedAndNullHandlesFailLikeWindows) {
  HWND h = Make(WS_POPUP);
  PostMessageW(h, WM_USER, 0, 0);
  DestroyWindow(h);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE)) << "posted messages go with the window";
  struct Call {
    const char* what;
    // One return type for all calls, so that a single loop can compare each failure value.
    std::function<LONG_PTR(HWND)> call;
  };
  const std::vector<Call> calls = {
      {"SendMessageW", [](HWND w) { return SendMessageW(w, WM_USER, 0, 0); }},
      {"PostMessageW", [](HWND w) { return static_cast<LONG_PTR>(PostMessageW(w, WM_USER, 0, 0)); }},
      {"DestroyWindow", [](HWND w) { return static_cast<LONG_PTR>(DestroyWindow(w)); }},
      {"ShowWindow", [](HWND w) { return static_cast<LONG_PTR>(ShowWindow(w, SW_SHOW)); }},
      {"SetWindowPos", [](HWND w) { return static_cast<LONG_PTR>(SetWindowPos(w, nullptr, 0, 0, 1, 1, 0)); }},
      {"GetWindowLongPtrW", [](HWND w) { return GetWindowLongPtrW(w, GWL_STYLE); }},
      {"SetWindowTextW", [](HWND w) { return static_cast<LONG_PTR>(SetWindowTextW(w, u"x")); }},
      {"GetWindowRect", [](HWND w) { RECT r; return static_cast<LONG_PTR>(GetWindowRect(w, &r)); }},
      {"InvalidateRect", [](HWND w) { return static_cast<LONG_PTR>(InvalidateRect(w, nullptr, TRUE) ? 1 : 0) - 1; }},
      {"SetTimer", [](HWND w) { return static_cast<LONG_PTR>(SetTimer(w, 1, 10, nullptr)); }},
      {"SetParent", [](HWND w) { return reinterpret_cast<LONG_PTR>(SetParent(w, nullptr)); }},
      {"GetParent", [](HWND w) { return reinterpret_cast<LONG_PTR>(GetParent(w)); }},
      {"SetFocus", [](HWND w) { return reinterpret_cast<LONG_PTR>(SetFocus(w)); }},
      {"SetCapture", [](HWND w) { return reinterpret_cast<LONG_PTR>(SetCapture(w)); }},
      {"BeginPaint", [](HWND w) { PAINTSTRUCT ps; return reinterpret_cast<LONG_PTR>(BeginPaint(w, &ps)); }},
  };
  // Three kinds of bad handle: one that was valid until just now, null, and a made-up value.
  for (HWND bad : {h, static_cast<HWND>(nullptr), reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x1234))}) {
    for (const auto& c : calls) {
      if (!bad && (std::string(c.what) == "PostMessageW" || std::string(c.what) == "InvalidateRect" ||
                   std::string(c.what) == "SetTimer" || std::string(c.what) == "SetFocus"))
        continue;  // null means "the thread" / "all windows" / "no focus" for these
      // Without this, the error left by the previous call in the loop would let a call pass that
      // sets none.
      SetLastError(0);
      if (std::string(c.what) == "InvalidateRect") {
        // The table's lambda maps success to 0 and failure to -1, so this too checks for failure.
        EXPECT_EQ(c.call(bad), -1) << c.what;
      } else {
        EXPECT_EQ(c.call(bad), 0) << c.what;
      }
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << c.what;
    }
  }
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(IsWindow(nullptr));
}

// ---- tree -------------------------------------------------------------------

TEST_F(UserWindow, TreeNavigationAndEnumeration) {
  HWND top = Make(WS_POPUP);
  HWND a = Make(WS_CHILD, top, {0, 0, 10, 10}, 0, 1);
  HWND b = Make(WS_CHILD, top, {0, 0, 10, 10}, 0, 2);
  // The tree is now top with children a and b, and a1 below a.
  HWND a1 = Make(WS_CHILD, a, {0, 0, 5, 5}, 0, 3);
  HWND owned = Make(WS_POPUP, a);  // owner is the top-level window of a
  EXPECT_EQ(GetWindow(top, GW_CHILD), a) << "children are created at the bottom: the first stays first";
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_EQ(GetParent(owned), top) << "GetParent of a popup is its owner";
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_FALSE(IsChild(top, owned));
  SetLastError(0);
  EXPECT_EQ(GetWindow(top, 99), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_GW_COMMAND));

  std::vector<HWND> kids;
  EnumChildWindows(
      top, [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
      reinterpret_cast<LPARAM>(&kids));
  // The walk goes depth first: a1 comes right after its parent a and before a's sibling b. The
  // owned popup is no child and stays out.
  EXPECT_EQ(kids, (std::vector<HWND>{a, a1, b}));
  int seen = 0;
  // A callback that returns FALSE stops the enumeration, which then returns FALSE itself; hence
  // exactly one window is seen.
  EXPECT_FALSE(EnumWindows([](HWND, LPARAM p) { ++*reinterpret_cast<int*>(p); return FALSE; },
                           reinterpret_cast<LPARAM>(&seen)));
  EXPECT_EQ(seen, 1);

  SetWindowTextW(top, u"Find Me");
  EXPECT_EQ(FindWindowW(u"recordingWINDOW", u"find me"), top);
  EXPECT_EQ(FindWindowW(nullptr, u"nobody"), nullptr);

  // Returns the previous parent, which for b was top.
  EXPECT_EQ(SetParent(b, a), top);
  EXPECT_EQ(GetParent(b), a);
  SetLastError(0);
  EXPECT_EQ(SetParent(a, a1), nullptr) << "a window cannot move below its own child";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(UserWindow, TextRoundTripAndTruncation) {
  HWND h = Make(WS_POPUP);
  EXPECT_EQ(GetWindowTextLengthW(h), 5);
  ASSERT_TRUE(SetWindowTextW(h, u"台股行情"));
  char16_t buf[3];
  // The count includes the terminator: a buffer of 3 takes 2 of the 4 characters, and 2 is
  // returned. The window keeps its full text.
  EXPECT_EQ(GetWindowTextW(h, buf, 3), 2);
  EXPECT_EQ(std::u16string(buf), u"台股");
  EXPECT_EQ(GetWindowTextLengthW(h), 4);
}

// ---- subclassing ------------------------------------------------------------

WNDPROC g_previous = nullptr;
int g_subclassHits = 0;
// Adds 70 to the previous procedure's answer. That answer is 0 for this message, so a result of 70
// together with one hit shows that the call went through the chain once.
LRESULT Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 7) {
    ++g_subclassHits;
    return 70 + CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
  }
  return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
}

TEST_F(UserWindow, SubclassingChainsThroughCallWindowProc) {
  HWND h = Make(WS_POPUP);
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  EXPECT_EQ(g_previous, RecordingProc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC)), Subclass);
  g_subclassHits = 0;
  EXPECT_EQ(SendMessageW(h, WM_USER + 7, 0, 0), 70);
  EXPECT_EQ(g_subclassHits, 1);
  // With the old procedure back, the same message answers a plain 0 and the hit count stays at 1.
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
  EXPECT_EQ(SendMessageW(h, WM_USER + 7, 0, 0), 0);
  EXPECT_EQ(g_subclassHits, 1);
  EXPECT_EQ(CallWindowProcW(nullptr, h, WM_USER, 0, 0), 0);
}

}  // namespace

// ---- activation taken by the desktop ------------------------------------------

TEST_F(UserWindow, TheDesktopTakingTheActivationDeactivatesTheActiveWindowAndTakesItsFocus) {
  HWND top = Make(WS_POPUP | WS_VISIBLE);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 50});
  platform::testing::PumpUntilIdle();
  ASSERT_TRUE(SetForegroundWindow(top));
  // Activation sits on top and the focus on its child, so the sequence below must reach two
  // different windows.
  SetFocus(child);
  g_log.clear();
  platform::InjectActivationLeft();
  // Checked without pumping: the change has to be complete when the injection returns.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  std::vector<std::pair<HWND, UINT>> seq;
  for (auto& r : g_log)
    if (r.msg == WM_NCACTIVATE || r.msg == WM_ACTIVATE || r.msg == WM_KILLFOCUS) seq.emplace_back(r.hwnd, r.msg);
  const std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_NCACTIVATE}, {top, WM_ACTIVATE}, {child, WM_KILLFOCUS}};
  EXPECT_EQ(seq, expected);
  for (auto& r : g_log) {
    if (r.msg == WM_NCACTIVATE) {
      // FALSE means the window is turning inactive, so this rules out a reactivation hidden in the
      // sequence.
      EXPECT_EQ(r.wParam, static_cast<WPARAM>(FALSE));
    }
  }
  // A click gives it back, as after another program was in front.
  g_log.clear();
  // The top window starts at (100, 100) and has no border, so (120, 120) falls on the child, which
  // covers 100 to 150 both ways. The click activates the top-level window above it.
  platform::InjectMouseButton(platform::MouseButton::Left, true, POINT{120, 120});
  platform::InjectMouseButton(platform::MouseButton::Left, false, POINT{120, 120});
  platform::testing::PumpUntilIdle();
  EXPECT_EQ(GetForegroundWindow(), top);
  // With nothing active it does nothing.
  platform::InjectActivationLeft();
  // The call before this one took the activation away again and logged messages for it; only the
  // second call must leave the log empty.
  g_log.clear();
  platform::InjectActivationLeft();
  EXPECT_TRUE(g_log.empty());
}
