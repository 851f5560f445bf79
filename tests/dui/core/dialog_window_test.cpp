// Window management of the skinned dialog on the headless window system:
// hit tests of the sizing border, dragging, the title buttons, the region,
// layering, placement by gravity, the end commands, the desktop session's
// end and what a dialog must release when its window goes.
#include "tests/dui/core/fixtures/dialog_support.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "dui/core/dui_handler.h"
#include "dui/core/task_worker.h"

namespace {

using namespace dlgtest;

class DialogWindow : public ::testing::Test {
 protected:
  DialogEnvironment env_;
};

// The screen point `at` pixels from the window's top-left corner.
POINT WindowPoint(HWND hwnd, POINT at) {
  const RECT window = WindowRectOf(hwnd);
  return POINT{window.left + at.x, window.top + at.y};
}

LRESULT HitTestAt(HWND hwnd, POINT at) {
  const POINT screen = WindowPoint(hwnd, at);
  return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
}

// Points are in window co-ordinates: the sizing bands are measured from the
// window's outer edges, the one-pixel frame included.
TEST_F(DialogWindow, HitTestOfTheSizingBorder) {
  auto dialog = MakeDialog(u"<dlg width='400' height='300' resize='1'/>");
  struct Row {
    POINT at;
    LRESULT code;
  };
  const Row rows[] = {
      {{2, 2}, HTTOPLEFT},    {{3, 297}, HTBOTTOMLEFT},    {{397, 150}, HTRIGHT}, {{200, 150}, HTCLIENT},
      {{397, 2}, HTTOPRIGHT}, {{397, 297}, HTBOTTOMRIGHT}, {{2, 150}, HTLEFT},    {{200, 2}, HTTOP},
      {{200, 297}, HTBOTTOM},
      // One pixel further in than each band.
      {{3, 150}, HTCLIENT},   {{396, 150}, HTCLIENT},      {{200, 3}, HTCLIENT},  {{200, 296}, HTCLIENT},
      {{3, 3}, HTCLIENT},     {{396, 3}, HTCLIENT},        {{396, 296}, HTCLIENT}, {{3, 296}, HTCLIENT},
      // Past the bottom-left corner, one pixel wider than the left edge.
      {{4, 297}, HTBOTTOM},
  };
  for (const Row& row : rows)
    EXPECT_EQ(HitTestAt(dialog->m_hWnd, row.at), row.code) << row.at.x << "," << row.at.y;

  // Without "resize" everything is client area; maximised there is no border.
  auto fixed = MakeDialog(u"<dlg width='400' height='300'/>");
  EXPECT_EQ(HitTestAt(fixed->m_hWnd, POINT{0, 0}), HTCLIENT);
  dialog->ShowWindow(SW_MAXIMIZE);
  t::PumpUntilIdle();
  EXPECT_EQ(dialog->GetBorderWidth(), 0);
  const RECT zoomed = WindowRectOf(dialog->m_hWnd);
  const LONG right = zoomed.right - zoomed.left - 1, bottom = zoomed.bottom - zoomed.top - 1;
  for (const POINT at : {POINT{0, 0}, POINT{0, 100}, POINT{right, bottom}, POINT{0, bottom}, POINT{right, 0}})
    EXPECT_EQ(HitTestAt(dialog->m_hWnd, at), HTCLIENT) << at.x << "," << at.y;
}

// A drag that starts in the sizing band of an edge or a corner sizes the
// window by that edge or those two, at each pixel of the band, also where the
// band lies in the client area; one pixel further in, the press is the
// client's, which drags the whole window.
TEST_F(DialogWindow, APressInTheSizingBandSizesTheWindowAtEveryEdgeAndCorner) {
  constexpr int kBand = 3;
  constexpr LONG kLeft = 100, kTop = 80, kWidth = 400, kHeight = 300;
  struct Edge {
    const char* name;
    bool left, top, right, bottom;
  };
  const Edge edges[] = {
      {"left edge", true, false, false, false},         {"top edge", false, true, false, false},
      {"right edge", false, false, true, false},        {"bottom edge", false, false, false, true},
      {"top-left corner", true, true, false, false},    {"top-right corner", false, true, true, false},
      {"bottom-left corner", true, false, false, true}, {"bottom-right corner", false, false, true, true},
  };
  auto dialog = MakeDialog(u"<dlg width='400' height='300' resize='1'/>");
  HWND hwnd = dialog->m_hWnd;
  for (const Edge& edge : edges) {
    for (int depth = 0; depth <= kBand; ++depth) {
      ::SetWindowPos(hwnd, nullptr, kLeft, kTop, kWidth, kHeight, SWP_NOZORDER);
      t::AdvanceTime(1000);  // the next press is no double click
      t::PumpUntilIdle();
      // `depth` pixels in from the edges the row names; halfway along the
      // others.
      const POINT at{edge.left ? depth : edge.right ? kWidth - 1 - depth : kWidth / 2,
                     edge.top ? depth : edge.bottom ? kHeight - 1 - depth : kHeight / 2};
      // Outwards across the named edges, and along the others, so that a
      // corner taken for an edge (or an edge for a corner) shows.
      const int dx = edge.left ? -24 : 24, dy = edge.top ? -18 : 18;
      t::DragScreen(WindowPoint(hwnd, at), dx, dy);

      RECT want{kLeft, kTop, kLeft + kWidth, kTop + kHeight};
      if (depth < kBand) {
        if (edge.left) want.left += dx;
        if (edge.right) want.right += dx;
        if (edge.top) want.top += dy;
        if (edge.bottom) want.bottom += dy;
      } else {
        ::OffsetRect(&want, dx, dy);
      }
      const RECT got = WindowRectOf(hwnd);
      EXPECT_TRUE(::EqualRect(&got, &want))
          << edge.name << ", " << depth << " px in: window " << got.left << "," << got.top << "-" << got.right
          << "," << got.bottom << ", wanted " << want.left << "," << want.top << "-" << want.right << ","
          << want.bottom;
    }
  }
}

TEST_F(DialogWindow, StylesRegionAndLayering) {
  auto dialog = MakeDialog(u"<dlg width='400' height='300' resize='1'/>");
  const DWORD style = dialog->GetStyle();
  EXPECT_FALSE((style & WS_CAPTION) == WS_CAPTION);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  RECT client{};
  ::GetClientRect(dialog->m_hWnd, &client);
  EXPECT_EQ(client.right, 398);  // one pixel of frame on each side

  auto fixed = MakeDialog(u"<dlg width='400' height='300'/>");
  EXPECT_FALSE(fixed->GetStyle() & WS_THICKFRAME);
  EXPECT_EQ(fixed->GetExStyle() & WS_EX_LAYERED, 0u);
  EXPECT_TRUE(fixed->GetExStyle() & WS_EX_TOOLWINDOW);
  // After a size change the region is the whole window.
  const CRgn& region = fixed->GetRegion();
  EXPECT_TRUE(::PtInRegion(region, 0, 0));
  EXPECT_TRUE(::PtInRegion(region, 399, 299));
  // Three rows cut 3, 2 and 1 pixels at each corner.
  const int widths[] = {3, 2, 1};
  fixed->SetupRegion(widths, 3);
  struct Row {
    int x, y;
    bool inside;
  };
  const Row rows[] = {{0, 0, false}, {2, 0, false}, {3, 0, true},  {1, 1, false}, {2, 1, true},
                      {0, 2, false}, {1, 2, true},  {397, 0, false}, {396, 0, true}, {0, 299, false},
                      {399, 297, false}, {0, 3, true}};
  for (const Row& row : rows)
    EXPECT_EQ(static_cast<bool>(::PtInRegion(fixed->GetRegion(), row.x, row.y)), row.inside) << row.x << "," << row.y;

  auto translucent = MakeDialog(u"<dlg width='200' height='100' translucent='200'/>");
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  EXPECT_TRUE(translucent->GetExStyle() & WS_EX_LAYERED);
  ASSERT_TRUE(::GetLayeredWindowAttributes(translucent->m_hWnd, &key, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
}

TEST_F(DialogWindow, DragByTheCaption) {
  auto dialog = MakeDialog(u"dlg_test");
  const RECT before = WindowRectOf(dialog->m_hWnd);
  const CPoint caption(150, 15);
  t::MouseMove(dialog->m_hWnd, caption);
  t::PumpUntilIdle();
  t::MouseDown(dialog->m_hWnd, caption);
  t::PumpUntilIdle();
  const POINT pressed = t::ClientToScreenPoint(dialog->m_hWnd, caption);
  t::MouseMoveScreen(POINT{pressed.x + 40, pressed.y + 30});
  t::PumpUntilIdle();
  t::MouseUp(dialog->m_hWnd, CPoint(150, 15));
  t::PumpUntilIdle();
  const RECT after = WindowRectOf(dialog->m_hWnd);
  EXPECT_EQ(after.left - before.left, 40);
  EXPECT_EQ(after.top - before.top, 30);
}

TEST_F(DialogWindow, WindowDragWithoutActivationNeedsMoreThanFivePixels) {
  struct Row {
    const char16_t* xml;
    int move;
    int moved;
  };
  const Row rows[] = {
      {u"<dlg width='300' height='200'/>", 4, 0},
      {u"<dlg width='300' height='200'/>", 6, 6},
      {u"<dlg width='300' height='200' wnd-drag='0'/>", 20, 0},
  };
  for (const Row& row : rows) {
    t::ResetInput();
    auto dialog = MakeDialog(row.xml, FALSE);
    const RECT before = WindowRectOf(dialog->m_hWnd);
    t::MouseMove(dialog->m_hWnd, CPoint(100, 100));
    t::PumpUntilIdle();
    t::MouseDown(dialog->m_hWnd, CPoint(100, 100));
    t::PumpUntilIdle();
    const POINT pressed = t::ClientToScreenPoint(dialog->m_hWnd, CPoint(100, 100));
    t::MouseMoveScreen(POINT{pressed.x + row.move, pressed.y});
    t::PumpUntilIdle();
    t::MouseUp(dialog->m_hWnd, CPoint(100, 100));
    t::PumpUntilIdle();
    EXPECT_EQ(WindowRectOf(dialog->m_hWnd).left - before.left, row.moved) << row.move;
  }
}

TEST_F(DialogWindow, TitleButtonsMinimiseMaximiseRestoreClose) {
  auto dialog = MakeDialog(u"dlg_test");
  HWND hwnd = dialog->m_hWnd;
  auto* max = dynamic_cast<CTestBox*>(dialog->GetBaseControl(u"button.max"));
  ASSERT_NE(max, nullptr);
  EXPECT_EQ(max->image, CString(u"max.png"));
  EXPECT_EQ(max->GetTooltip(), CString(u"最大化"));

  ClickAt(hwnd, CenterOf(max));
  t::WindowState state;
  ASSERT_TRUE(t::GetWindowState(hwnd, state));
  EXPECT_TRUE(state.zoomed);
  EXPECT_EQ(state.window.right - state.window.left, 1920);
  EXPECT_EQ(state.window.bottom - state.window.top, 1040);
  EXPECT_EQ(max->image, CString(u"restore.png"));
  EXPECT_EQ(max->GetTooltip(), CString(u"還原"));

  max = dynamic_cast<CTestBox*>(dialog->GetBaseControl(u"button.max"));
  ClickAt(hwnd, CenterOf(max));
  ASSERT_TRUE(t::GetWindowState(hwnd, state));
  EXPECT_FALSE(state.zoomed);
  EXPECT_EQ(state.window.right - state.window.left, 400);
  EXPECT_EQ(max->image, CString(u"max.png"));

  // A double click on the caption maximises and restores as well.
  t::MouseMove(hwnd, CPoint(100, 15));
  t::PumpUntilIdle();
  t::Click(hwnd, CPoint(100, 15));
  t::Click(hwnd, CPoint(100, 15));
  t::PumpUntilIdle();
  ASSERT_TRUE(t::GetWindowState(hwnd, state));
  EXPECT_TRUE(state.zoomed);
  dialog->DoMaximize();
  t::PumpUntilIdle();

  ClickAt(hwnd, CenterOf(dialog->GetBaseControl(u"button.min")));
  ASSERT_TRUE(t::GetWindowState(hwnd, state));
  EXPECT_TRUE(state.iconic);
  dialog->ShowWindow(SW_RESTORE);
  t::PumpUntilIdle();

  // The close button ends a modeless dialog by hiding it.
  ClickAt(hwnd, CenterOf(dialog->GetBaseControl(u"button.close")));
  EXPECT_FALSE(::IsWindowVisible(hwnd));
}

TEST_F(DialogWindow, TaskbarAutoHideNudgesTheMaximisedWindowUp) {
  t::SetTaskbarAutoHide(true);
  auto dialog = MakeDialog(u"dlg_test");
  EXPECT_TRUE(dialog->DoMaximize());
  t::PumpUntilIdle();
  EXPECT_EQ(WindowRectOf(dialog->m_hWnd).top, -2);
  EXPECT_FALSE(dialog->DoMaximize());
  t::SetTaskbarAutoHide(false);
}

TEST_F(DialogWindow, CloseActionsAndAutoClose) {
  auto hide = MakeDialog(
      u"<dlg width='300' height='200'><base><testbox name='button.close' action='hide-window' "
      u"pos='-30,0,-0,30'/></base></dlg>");
  ::SendMessageW(hide->m_hWnd, WM_CLOSE, 0, 0);
  t::PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(hide->m_hWnd));
  // Without a tray icon to bring it back, the window is minimised instead.
  EXPECT_TRUE(::IsIconic(hide->m_hWnd));

  auto other = MakeDialog(u"<dlg width='300' height='200'/>");
  auto autoClose = MakeDialog(u"<dlg width='300' height='200' autoclose='1'/>");
  ASSERT_TRUE(::IsWindowVisible(autoClose->m_hWnd));
  ::SetActiveWindow(other->m_hWnd);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(autoClose->m_hWnd));
}

// Every message of the box "leave", in order.
struct LeaveRecorder : public CDuiHandler {
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name == u"leave") messages.push_back(msg);
    return 0;
  }
  std::vector<UINT> messages;
};

// Without a close button, a close request (Alt+F4, the desktop's close)
// presses the control that names Escape as Escape does, press and release
// both: a handler that leaves on the press leaves on either.
TEST_F(DialogWindow, ACloseRequestPressesTheEscapeControlAsEscapeDoes) {
  auto dialog = MakeDialog(
      u"<dlg width='300' height='200'><body><testbox name='leave' shortcut='ESC' pos='10,10,80,40'/></body></dlg>");
  LeaveRecorder handler;
  dialog->SetDuiHandler(&handler);
  const std::vector<UINT> pressed{CTRL_MSG_BUTTON_DOWN, CTRL_MSG_BUTTON_UP};
  MSG escape{dialog->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(dialog->PreTranslateMessage(&escape));
  t::PumpUntilIdle();
  EXPECT_EQ(handler.messages, pressed);
  handler.messages.clear();
  ::SendMessageW(dialog->m_hWnd, WM_CLOSE, 0, 0);
  t::PumpUntilIdle();
  EXPECT_EQ(handler.messages, pressed);
  dialog->SetDuiHandler(nullptr);
}

class RefusingHandler : public CDuiHandler {
 public:
  UINT OnOKCheck() override {
    ++checks;
    return allow;
  }
  int checks = 0;
  UINT allow = 0;
};

TEST_F(DialogWindow, RefusedOkKeepsTheDialogAndItsTimers) {
  auto dialog = MakeDialog(u"<dlg width='300' height='200'/>");
  RefusingHandler handler;
  dialog->SetDuiHandler(&handler);
  const size_t timers = dialog->GetDuiTimers().size();
  ASSERT_GT(timers, 0u);
  dialog->DoOK();
  t::PumpUntilIdle();
  EXPECT_EQ(handler.checks, 1);
  EXPECT_TRUE(::IsWindowVisible(dialog->m_hWnd));
  EXPECT_EQ(dialog->GetDuiTimers().size(), timers);
  handler.allow = 1;
  dialog->DoOK();
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(dialog->m_hWnd));
  EXPECT_TRUE(dialog->GetDuiTimers().empty());
  dialog->SetDuiHandler(nullptr);
}

TEST_F(DialogWindow, EnterAsksTheHandlerAsTheEndMessageDoes) {
  auto dialog = MakeDialog(u"<dlg width='300' height='200'/>");
  RefusingHandler handler;
  dialog->SetDuiHandler(&handler);
  // Enter as a modal loop hands it over: to the dialog manager first.
  auto pressEnter = [&] {
    MSG msg{dialog->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    if (!dialog->PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    t::PumpUntilIdle();
  };
  pressEnter();
  EXPECT_EQ(handler.checks, 1);
  EXPECT_TRUE(::IsWindowVisible(dialog->m_hWnd));
  handler.allow = 1;
  pressEnter();
  EXPECT_FALSE(::IsWindowVisible(dialog->m_hWnd));
  dialog->SetDuiHandler(nullptr);
}

struct CloseCheckCounter : public CDuiHandler {
  void OnCloseCheck() override { ++checks; }
  std::atomic<int> checks{0};
};

BOOL CALLBACK CollectVisible(HWND hwnd, LPARAM list) {
  if (::IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// The desktop session's end as the window system tells it, from a thread
// of its own, to every top-level window: a dialog that runs modally saves
// what its closing saves and ends as cancelled, asking nothing; a dialog
// shown without a loop of its own stays; an end that does not happen
// (WM_ENDSESSION with FALSE) changes nothing.
TEST_F(DialogWindow, TheSessionsEndEndsAModalDialogAsCancelledAfterItsCloseCheck) {
  auto shown = MakeDialog(u"<dlg width='300' height='200'/>");
  CloseCheckCounter shownHandler, modalHandler;
  shown->SetDuiHandler(&shownHandler);
  CDlgBase modal(kTemplateId, nullptr);
  modal.SetXmlContent(u"<dlg width='200' height='150'/>");
  modal.SetDuiHandler(&modalHandler);

  std::vector<DWORD_PTR> answers;
  std::atomic<int> checksBeforeTheEnd{-1};
  std::atomic<bool> ended{false}, told{false};
  std::thread desktop([&] {
    using namespace std::chrono;
    std::vector<HWND> windows;
    for (const auto end = steady_clock::now() + seconds(10); windows.size() < 2 && steady_clock::now() < end;) {
      windows.clear();
      ::EnumWindows(&CollectVisible, reinterpret_cast<LPARAM>(&windows));
      std::this_thread::sleep_for(milliseconds(2));
    }
    auto tellAll = [&](UINT msg, WPARAM ending) {
      for (HWND hwnd : windows) {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(hwnd, msg, ending, ENDSESSION_CRITICAL, SMTO_BLOCK, 5000, &answer);
        if (msg == WM_QUERYENDSESSION) answers.push_back(answer);
      }
    };
    tellAll(WM_QUERYENDSESSION, 0);
    tellAll(WM_ENDSESSION, FALSE);
    checksBeforeTheEnd = modalHandler.checks.load();
    tellAll(WM_ENDSESSION, TRUE);
    told = true;
    // A dialog that stays is ended otherwise, with a code that fails the
    // test, rather than hang it.
    for (const auto end = steady_clock::now() + seconds(5); !ended && steady_clock::now() < end;)
      std::this_thread::sleep_for(milliseconds(5));
    if (!ended)
      for (HWND hwnd : windows) ::PostMessageW(hwnd, WM_DUI_END, 99, 0);
  });
  const INT_PTR result = modal.DoModal();
  ended = true;
  // The windows left to be told are served here.
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !told && std::chrono::steady_clock::now() < end;)
    t::PumpUntilIdle();
  desktop.join();
  t::PumpUntilIdle();
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(answers, (std::vector<DWORD_PTR>{TRUE, TRUE}));
  EXPECT_EQ(checksBeforeTheEnd, 0);
  EXPECT_EQ(modalHandler.checks, 1);
  EXPECT_EQ(shownHandler.checks, 0);
  EXPECT_TRUE(::IsWindowVisible(shown->m_hWnd));
  modal.SetDuiHandler(nullptr);
  shown->SetDuiHandler(nullptr);
}

TEST_F(DialogWindow, FrameworkOwnedModelessDialogGoesAfterItsWindow) {
  IDuiSystemDialog* created =
      env_.Dui().CreateDuiDialog(u"<?xml version='1.0'?><dlg width='300' height='200'/>", nullptr, CString(), FALSE,
                                 kTemplateId, TRUE, TRUE, 0, CString());
  ASSERT_NE(created, nullptr);
  CDlgBase* dialog = created->GetSystemDlgBase();
  ASSERT_NE(dialog, nullptr);
  HWND hwnd = dialog->m_hWnd;
  ASSERT_TRUE(::IsWindow(hwnd));
  const int listed = env_.Dui().GetDuiDialogCount();
  dialog->DoCancel();
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(env_.Dui().GetDuiDialogCount(), listed - 1);
}

class CountingTask : public DuiFrame::IBaseTask {
 public:
  explicit CountingTask(std::vector<int>* statuses, int* deleted) : statuses_(statuses), deleted_(deleted) {}
  ~CountingTask() override { ++*deleted_; }
  void OnTaskDone(DuiFrame::DuiTaskMgr*, int status) override { statuses_->push_back(status); }
  int Run(DuiFrame::DuiTaskMgr*) override { return 1; }

 private:
  std::vector<int>* statuses_;
  int* deleted_;
};

TEST_F(DialogWindow, TasksAndSkinChoicesStillQueuedAreReleasedWithTheWindow) {
  std::vector<int> statuses;
  int deleted = 0;
  DuiFrame::DuiTaskMgr manager;
  auto dialog = MakeDialog(u"<dlg width='300' height='200'/>");
  auto* ran = new CountingTask(&statuses, &deleted);
  ran->AddRef();
  ::PostMessageW(dialog->m_hWnd, WM_DUI_UI_TASK, reinterpret_cast<WPARAM>(ran), reinterpret_cast<LPARAM>(&manager));
  t::PumpUntilIdle();
  EXPECT_EQ(statuses, std::vector<int>({DuiFrame::kTaskDoneResult}));
  EXPECT_EQ(deleted, 1);

  statuses.clear();
  auto* queued = new CountingTask(&statuses, &deleted);
  queued->AddRef();
  ::PostMessageW(dialog->m_hWnd, WM_DUI_UI_TASK, reinterpret_cast<WPARAM>(queued),
                 reinterpret_cast<LPARAM>(&manager));
  ::PostMessageW(dialog->m_hWnd, WM_DUI_SKIN_CHOICE, kSkinChoicePicked,
                 reinterpret_cast<LPARAM>(new DuiSkinChoice{1, 0x112233, 0}));
  dialog->DestroyWindow();
  EXPECT_EQ(statuses, std::vector<int>({DuiFrame::kTaskDropped}));
  EXPECT_EQ(deleted, 2);
  t::PumpUntilIdle();
}

TEST_F(DialogWindow, SkinColourChoiceIsOwnedByTheReceiver) {
  auto dialog = MakeDialog(u"<dlg width='300' height='200'/>");
  ::PostMessageW(dialog->m_hWnd, WM_DUI_SKIN_CHOICE, kSkinChoicePicked,
                 reinterpret_cast<LPARAM>(new DuiSkinChoice{1, 0x112233, 0}));
  t::PumpUntilIdle();
  EXPECT_EQ(dialog->GetBackgroundColor(), RGB(0x11, 0x22, 0x33));
  EXPECT_FALSE(dialog->HasBackground());
  ::PostMessageW(dialog->m_hWnd, WM_DUI_SKIN_CHOICE, kSkinChoiceFile, 0);
  t::PumpUntilIdle();
}

TEST_F(DialogWindow, PlacementByGravity) {
  // Two monitors; the primary one has its taskbar at the bottom.
  t::SetMonitors({platform::MonitorDesc{RECT{0, 0, 1600, 900}, RECT{0, 0, 1600, 860}, 96},
                  platform::MonitorDesc{RECT{1600, 0, 3520, 1080}, RECT{1600, 0, 3520, 1080}, 96}});
  auto owner = MakeDialog(u"<dlg width='600' height='400'/>");
  owner->SetWindowPos(nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  t::PumpUntilIdle();
  CControlBase anchor(nullptr, nullptr, 1, CRect(50, 60, 150, 90));
  CControlBase low(nullptr, nullptr, 2, CRect(50, 800, 150, 830));  // near the work area's bottom
  struct Row {
    int gravity;
    CControlBase* anchor;
    POINT at;
  };
  // Window 200 x 100 owned by a 600 x 400 window at (200, 100).
  const Row rows[] = {
      {0, nullptr, {400, 250}},  // centred on the owner
      {1, nullptr, {400, 400}},  // centred, above the owner's bottom edge
      {2, nullptr, {400, 0}},    // above the owner, kept below the work-area top
      {3, &anchor, {50, 140}},   // centred on the anchor's bottom edge
      {3, &low, {50, 400}},      // would pass the work area: above the owner's bottom
      {4, &anchor, {50, 60}},    // above the anchor
      {6, &anchor, {50, 90}},    // under the anchor
      {5, &anchor, {-50, 60}},   // right edges aligned, above the anchor
      {7, nullptr, {200, 100}},  // the owner's left, the reference is the window's own height
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gravity);
    auto dialog = std::make_unique<CDlgBase>(kTemplateId, owner.get(), TRUE);
    dialog->SetXmlContent(u"<dlg width='200' height='100'/>");
    dialog->SetGravity(row.gravity);
    if (row.anchor) dialog->SetAnchorObject(row.anchor);
    dialog->Create(kTemplateId, owner.get());
    t::PumpUntilIdle();
    // Modes that add the anchor to the window's own left start from 0.
    if (row.gravity >= 3 && row.gravity <= 6) {
      dialog->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      dialog->PlaceByGravity();
    }
    const RECT rc = WindowRectOf(dialog->m_hWnd);
    EXPECT_EQ(rc.left, row.at.x);
    EXPECT_EQ(rc.top, row.at.y);
  }

  // Without an owner the reference is the primary work area.
  auto alone = MakeDialog(u"<dlg width='400' height='200'/>");
  const RECT rc = WindowRectOf(alone->m_hWnd);
  EXPECT_EQ(rc.left, 600);
  EXPECT_EQ(rc.top, 330);
}

}  // namespace
