// Input that arrives while the program is still handling earlier input: keys
// typed right after a click that moves the focus, and a release that comes
// while the press is being handled, go where the earlier input put the focus
// and the capture, as a user's fast hands expect; clicks taken in together
// after a hold-up are double clicks only when they happened close together;
// a window disabled for its modal dialog takes no mouse input; a press
// where windows changed under the resting pointer reaches the window there
// after a move; input fed in by another thread (the display's) waits for
// nothing the window's thread does and keeps its order.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"

namespace t = platform::testing;

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  POINT client;
};
std::vector<Seen> g_seen;
// Called while the parent handles a press, after it made the child under
// the pointer and before it takes the capture.
std::function<void()> g_duringPress;
HWND g_child = nullptr;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEMOVE)
    g_seen.push_back({hwnd, msg, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}});
  if (msg == WM_PAINT) {
    ValidateRect(hwnd, nullptr);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// RecordingProc that records the moves too.
LRESULT MoveRecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEMOVE)
    g_seen.push_back({hwnd, msg, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}});
  return RecordingProc(hwnd, msg, wParam, lParam);
}

// As the skinned dialog does: a press puts a child window under the pointer
// and then captures the mouse until the release.
LRESULT CapturingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) {
    g_seen.push_back({hwnd, msg, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}});
    g_child = CreateWindowExW(0, u"RoutingRecorder", u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, hwnd, nullptr,
                              nullptr, nullptr);
    if (g_duringPress) g_duringPress();
    SetCapture(hwnd);
    return 0;
  }
  if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
  return RecordingProc(hwnd, msg, wParam, lParam);
}

// Key messages as a window takes them, and what a window does with a press
// of its own (close a question, hand the focus on) while it takes it.
struct SeenKey {
  HWND hwnd;
  UINT msg;
  WPARAM key;
};
std::vector<SeenKey> g_keys;
std::function<void(HWND)> g_onKeyDown;

LRESULT KeyRecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) {
    g_keys.push_back({hwnd, msg, wParam});
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && g_onKeyDown) g_onKeyDown(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Mouse and key messages in the order one window took them; its top 20
// pixels are its caption.
std::vector<UINT> g_taken;
LRESULT OrderRecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST: {
      RECT r;
      GetWindowRect(hwnd, &r);
      return GET_Y_LPARAM(lParam) < r.top + 20 ? HTCAPTION : HTCLIENT;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP: g_taken.push_back(msg); break;
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class InputRouting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const struct {
      const char16_t* name;
      WNDPROC proc;
      UINT style;
    } classes[] = {{u"RoutingRecorder", RecordingProc, 0},
                   {u"RoutingCapturer", CapturingProc, 0},
                   {u"RoutingDoubleClicks", RecordingProc, CS_DBLCLKS},
                   {u"RoutingMoves", MoveRecordingProc, 0},
                   {u"RoutingKeys", KeyRecordingProc, 0},
                   {u"RoutingOrder", OrderRecordingProc, 0}};
    for (const auto& c : classes) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = c.style;
      wc.lpfnWndProc = c.proc;
      wc.lpszClassName = c.name;
      RegisterClassExW(&wc);
    }
  }
  void SetUp() override {
    t::ResetInput();
    g_seen.clear();
    g_duringPress = nullptr;
    g_child = nullptr;
    g_keys.clear();
    g_onKeyDown = nullptr;
    g_taken.clear();
  }
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    t::PumpUntilIdle();
    t::ResetInput();
  }
  HWND MakeParent(const char16_t* cls) {
    parent_ = CreateWindowExW(0, cls, u"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
    SetForegroundWindow(parent_);
    t::PumpUntilIdle();
    return parent_;
  }
  HWND MakeEdit(int top) {
    return CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, top, 200, 24, parent_, nullptr, nullptr,
                           nullptr);
  }
  static std::u16string Text(HWND e) {
    std::u16string s(static_cast<size_t>(GetWindowTextLengthW(e)) + 1, u'\0');
    s.resize(static_cast<size_t>(GetWindowTextW(e, s.data(), static_cast<int>(s.size()))));
    return s;
  }

  t::FrozenClock clock_;
  HWND parent_ = nullptr;
};

TEST_F(InputRouting, KeysTypedRightAfterAClickReachTheFieldTheClickFocused) {
  const struct {
    const char* what;
    std::function<void()> type;
  } rows[] = {
      {"the desktop's text", [] { t::TypeText(u"demo1234"); }},
      {"keys the program translates", [] {
         for (UINT vk : {'D', 'E', 'M', 'O', '1', '2', '3', '4'}) t::KeyPress(vk);
       }},
      {"keys with their text", [] {
         for (char16_t c : std::u16string(u"demo1234")) {
           platform::InjectKey(c >= u'a' ? c - u'a' + 'A' : c, true, platform::kKeyTextFollows);
           platform::InjectText(std::u16string(1, c));
           platform::InjectKey(c >= u'a' ? c - u'a' + 'A' : c, false);
         }
       }},
  };
  for (const auto& row : rows) {
    MakeParent(u"RoutingRecorder");
    HWND mobile = MakeEdit(10);
    HWND password = MakeEdit(50);
    SetFocus(mobile);
    t::PumpUntilIdle();
    // Nothing is handled between the click and the typing.
    t::Click(password, POINT{20, 10});
    row.type();
    t::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), password) << row.what;
    EXPECT_EQ(Text(password), u"demo1234") << row.what;
    EXPECT_EQ(Text(mobile), u"") << row.what;
    DestroyWindow(parent_);
    parent_ = nullptr;
    t::PumpUntilIdle();
  }
}

TEST_F(InputRouting, ReleaseDuringThePressReachesTheWindowThatCapturedTheMouse) {
  MakeParent(u"RoutingCapturer");
  const POINT press{60, 40};
  // The release arrives when the child is already under the pointer but the
  // capture is not yet taken.
  g_duringPress = [&] { t::MouseUp(parent_, press); };
  t::MouseDown(parent_, press);
  t::PumpUntilIdle();
  ASSERT_NE(g_child, nullptr);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].hwnd, parent_);
  EXPECT_EQ(g_seen[1].msg, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(g_seen[1].client.x, press.x);
  EXPECT_EQ(g_seen[1].client.y, press.y);
  EXPECT_EQ(GetCapture(), nullptr);

  // The next click, on the child now under the pointer, is the child's.
  g_duringPress = nullptr;
  g_seen.clear();
  t::AdvanceTime(1000);
  t::Click(g_child, POINT{5, 5});
  t::PumpUntilIdle();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].hwnd, g_child);
  EXPECT_EQ(g_seen[1].hwnd, g_child);
}

// Return closes a question on its press; its release then meets the window
// the focus went back to, which never had the press: that window takes no
// release (a field that acts on Return's release would act again), while the
// key state knows the key is up. A window that had the press takes its
// release, also when the key was pressed and released before it handled
// either.
TEST_F(InputRouting, AReleaseWhosePressWentToAnotherWindowReachesNoWindow) {
  MakeParent(u"RoutingKeys");
  HWND field = CreateWindowExW(0, u"RoutingKeys", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, parent_, nullptr,
                               nullptr, nullptr);
  const struct {
    const char* what;
    bool questionTakesPress;
    // What the window that takes the press does with it.
    std::function<void(HWND question)> onPress;
    bool fieldTakesRelease;
  } rows[] = {
      {"the question closes on the press", true, [](HWND question) { DestroyWindow(question); }, false},
      {"the question hands the focus back and stays", true, [&](HWND) { SetFocus(field); }, false},
      {"the field keeps the focus", false, [](HWND) {}, true},
      {"the field's press moves the focus to its window", false, [&](HWND) { SetFocus(parent_); }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HWND question = CreateWindowExW(0, u"RoutingKeys", u"", WS_POPUP | WS_VISIBLE, 300, 200, 200, 100, parent_,
                                    nullptr, nullptr, nullptr);
    SetFocus(row.questionTakesPress ? question : field);
    t::PumpUntilIdle();
    g_onKeyDown = [&](HWND) {
      g_keys.clear();
      row.onPress(question);
    };
    // Press and release arrive together, before the press is handled.
    t::KeyPress(VK_RETURN);
    t::PumpUntilIdle();
    g_onKeyDown = nullptr;
    ASSERT_EQ(g_keys.size(), row.fieldTakesRelease ? 1u : 0u);
    if (row.fieldTakesRelease) {
      EXPECT_EQ(g_keys[0].hwnd, field);
      EXPECT_EQ(g_keys[0].msg, static_cast<UINT>(WM_KEYUP));
    }
    EXPECT_GE(GetKeyState(VK_RETURN), 0);
    if (IsWindow(question)) DestroyWindow(question);
    t::PumpUntilIdle();
  }

  // A release alone (its press went to another program) reaches no window;
  // the next press and release in the field are the field's.
  SetFocus(field);
  t::PumpUntilIdle();
  g_keys.clear();
  t::KeyUp(VK_SPACE);
  t::KeyPress(VK_SPACE);
  t::PumpUntilIdle();
  ASSERT_EQ(g_keys.size(), 2u);
  EXPECT_EQ(g_keys[0].msg, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(g_keys[1].msg, static_cast<UINT>(WM_KEYUP));

  // A release taken out of the queue before its press (a filter for releases
  // only) goes where the press goes.
  t::KeyPress('A');
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE));
  EXPECT_EQ(m.hwnd, field);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('A'));
  t::PumpUntilIdle();
}

TEST_F(InputRouting, ClicksTakenInTogetherAreJudgedByWhenTheyHappened) {
  const struct {
    DWORD apartMs;  // from the first press to the second
    std::vector<UINT> seen;
  } rows[] = {
      {600, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {200, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
  };
  t::AdvanceTime(10000);
  for (const auto& row : rows) {
    MakeParent(u"RoutingDoubleClicks");
    g_seen.clear();
    const POINT at = t::ClientToScreenPoint(parent_, POINT{50, 50});
    // All four are taken in at one moment, each with how long ago it happened.
    const auto left = platform::MouseButton::Left;
    platform::InjectMouseButton(left, true, at, row.apartMs + 80);
    platform::InjectMouseButton(left, false, at, row.apartMs);
    platform::InjectMouseButton(left, true, at, 80);
    platform::InjectMouseButton(left, false, at, 0);
    t::PumpUntilIdle();
    std::vector<UINT> seen;
    for (const Seen& s : g_seen) seen.push_back(s.msg);
    EXPECT_EQ(seen, row.seen) << row.apartMs << " ms apart";
    DestroyWindow(parent_);
    parent_ = nullptr;
    t::PumpUntilIdle();
  }
}

// While a modal dialog runs, its owner is disabled: no click, move or wheel
// reaches the owner or its child windows (a click there brings the dialog to
// the front instead); enabled again, it takes them as before.
TEST_F(InputRouting, AWindowDisabledForItsModalDialogTakesNoMouseInput) {
  MakeParent(u"RoutingRecorder");
  HWND child = CreateWindowExW(0, u"RoutingRecorder", u"", WS_CHILD | WS_VISIBLE, 200, 150, 100, 80, parent_,
                               nullptr, nullptr, nullptr);
  HWND dialog = CreateWindowExW(0, u"RoutingRecorder", u"", WS_POPUP | WS_VISIBLE, 600, 100, 200, 150, parent_,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  const struct {
    const char* what;
    std::function<void()> act;
  } rows[] = {
      {"click on the owner", [&] { t::Click(parent_, POINT{20, 20}); }},
      {"right click on the owner", [&] { t::Click(parent_, POINT{20, 20}, platform::MouseButton::Right); }},
      {"click on the owner's child window", [&] { t::Click(child, POINT{10, 10}); }},
      {"double click on the owner",
       [&] {
         t::Click(parent_, POINT{30, 30});
         t::Click(parent_, POINT{30, 30});
       }},
      {"wheel over the owner", [&] { t::Wheel(parent_, POINT{20, 20}, -WHEEL_DELTA); }},
  };
  for (const auto& row : rows) {
    EnableWindow(parent_, FALSE);
    SetForegroundWindow(parent_);
    t::PumpUntilIdle();
    g_seen.clear();
    row.act();
    t::PumpUntilIdle();
    EXPECT_TRUE(g_seen.empty() || g_seen.front().hwnd == dialog) << row.what;
    for (const Seen& s : g_seen) EXPECT_NE(s.hwnd, parent_) << row.what;
    for (const Seen& s : g_seen) EXPECT_NE(s.hwnd, child) << row.what;
    EXPECT_EQ(GetCapture(), nullptr) << row.what;
  }
  // A press on the disabled owner brings its dialog to the front.
  SetForegroundWindow(parent_);
  t::PumpUntilIdle();
  t::Click(parent_, POINT{20, 20});
  t::PumpUntilIdle();
  EXPECT_EQ(GetForegroundWindow(), dialog);

  // The dialog ends: the owner is enabled again and takes its clicks.
  EnableWindow(parent_, TRUE);
  DestroyWindow(dialog);
  t::PumpUntilIdle();
  g_seen.clear();
  t::Click(child, POINT{10, 10});
  t::PumpUntilIdle();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].hwnd, child);
  EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
}

// The pointer rests while windows change under it: a modal dialog ends and
// gives its owner back, a window over the pointer is hidden or shown, the
// window under it moves. A press there, with no move in between, reaches
// the window under the pointer after a move, so that the window knows the
// pointer is over it (a skinned window takes a press only on the control it
// last saw the pointer over, and forgets it when deactivated); a press where
// nothing changed comes alone.
TEST_F(InputRouting, APressWhereWindowsChangedUnderTheRestingPointerComesAfterAMove) {
  MakeParent(u"RoutingMoves");
  const POINT rest{150, 150};  // screen: (50, 50) in the parent
  std::vector<HWND> made;
  auto popup = [&](RECT r) {
    HWND w = CreateWindowExW(0, u"RoutingMoves", u"", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent_, nullptr, nullptr, nullptr);
    made.push_back(w);
    return w;
  };
  HWND shown = nullptr;
  const struct {
    const char* what;
    std::function<void()> change;
    std::function<HWND()> under;
    bool moveFirst;
  } rows[] = {
      {"a modal dialog away from the pointer ends",
       [&] {
         EnableWindow(parent_, FALSE);
         HWND dialog = popup(RECT{600, 100, 800, 250});
         t::PumpUntilIdle();
         EnableWindow(parent_, TRUE);
         SetActiveWindow(parent_);
         DestroyWindow(dialog);
       },
       [&] { return parent_; }, true},
      {"a window over the pointer is hidden",
       [&] {
         HWND over = popup(RECT{120, 120, 220, 220});
         t::MouseMoveScreen(rest);
         t::PumpUntilIdle();
         ShowWindow(over, SW_HIDE);
       },
       [&] { return parent_; }, true},
      {"a window is shown under the pointer", [&] { shown = popup(RECT{120, 120, 220, 220}); },
       [&] { return shown; }, true},
      {"the window under the pointer moves",
       [&] { SetWindowPos(parent_, nullptr, 110, 105, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); },
       [&] { return parent_; }, true},
      {"nothing changes", [] {}, [&] { return parent_; }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SetWindowPos(parent_, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetForegroundWindow(parent_);
    t::MouseMoveScreen(rest);
    t::PumpUntilIdle();
    row.change();
    t::PumpUntilIdle();
    g_seen.clear();
    t::ClickScreen(rest);
    t::PumpUntilIdle();
    const HWND under = row.under();
    POINT client = rest;
    ScreenToClient(under, &client);
    std::vector<UINT> seen;
    for (const Seen& s : g_seen) {
      EXPECT_EQ(s.hwnd, under) << s.msg;
      EXPECT_EQ(s.client.x, client.x) << s.msg;
      EXPECT_EQ(s.client.y, client.y) << s.msg;
      seen.push_back(s.msg);
    }
    std::vector<UINT> want{WM_LBUTTONDOWN, WM_LBUTTONUP};
    if (row.moveFirst) want.insert(want.begin(), WM_MOUSEMOVE);
    EXPECT_EQ(seen, want);
    for (HWND w : made)
      if (IsWindow(w)) DestroyWindow(w);
    made.clear();
    t::PumpUntilIdle();
  }
}

// The display's thread feeds input in while the window's thread is busy
// elsewhere: it goes on at once, without waiting for the window's thread to
// hit-test each event and set the cursor, and the window's thread, when it
// comes to its messages, takes them in the order they came. A press on the
// caption and the moves after it all come in before the window's thread
// takes the press: the window is dragged by every move all the same.
TEST_F(InputRouting, InputFedInFromAnotherThreadWaitsForTheWindowsThreadInNothing) {
  using platform::InjectKey;
  using platform::InjectMouseButton;
  using platform::InjectMouseMove;
  using platform::MouseButton;
  const struct {
    const char* what;
    std::function<void()> feed;  // on the other thread
    std::vector<UINT> taken;
    POINT windowAt;
  } rows[] = {
      {"a click and a key typed while the button is held",
       [] {
         InjectMouseMove(POINT{200, 200});
         InjectMouseButton(MouseButton::Left, true, POINT{200, 200});
         InjectKey('A', true);
         InjectKey('A', false);
         InjectMouseMove(POINT{210, 205});
         InjectMouseButton(MouseButton::Left, false, POINT{210, 205});
       },
       {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_KEYDOWN, WM_KEYUP, WM_MOUSEMOVE, WM_LBUTTONUP}, POINT{100, 100}},
      {"a drag by the caption",
       [] {
         InjectMouseMove(POINT{200, 110});
         InjectMouseButton(MouseButton::Left, true, POINT{200, 110});
         for (int i = 1; i <= 5; ++i) InjectMouseMove(POINT{200 + 10 * i, 110 + 4 * i});
         InjectMouseButton(MouseButton::Left, false, POINT{250, 130});
         InjectMouseMove(POINT{260, 140});
       },
       // The moves on the caption and the drag are no client moves; the last
       // move is over the client area of the window where it was dragged to.
       {WM_NCLBUTTONDOWN, WM_MOUSEMOVE}, POINT{150, 120}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    MakeParent(u"RoutingOrder");
    SetFocus(parent_);
    t::PumpUntilIdle();
    g_taken.clear();
    auto fed = std::async(std::launch::async, row.feed);
    const bool fedAlone = fed.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(fedAlone) << "feeding input in waited for the window's thread";
    while (fed.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) t::PumpUntilIdle();
    t::PumpUntilIdle();
    EXPECT_EQ(g_taken, row.taken);
    RECT r;
    GetWindowRect(parent_, &r);
    EXPECT_EQ(r.left, row.windowAt.x);
    EXPECT_EQ(r.top, row.windowAt.y);
    DestroyWindow(parent_);
    parent_ = nullptr;
    t::PumpUntilIdle();
  }
}

}  // namespace
