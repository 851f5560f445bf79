/*
 * Drives live dialogs built from small XML skins: sends them window messages and simulated mouse
 * moves, then checks what they answered, focused, opened or wrote. A test makes its
 * AppDialogEnvironment first and its dialogs after it, so the dialogs are destroyed before the
 * environment they run in. Where modules matter, probe modules stand behind the dialog: their
 * answers are forced before the dialog is made, and their calls are read back from a journal.
 * Drops run through one drag helper, and the windows they open are then looked up in the runtime
 * by name.
 */
#include "app/dialog/tq_dlg.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/module/module_host.h"
#include "app/plugin_abi.h"
#include "app/views/view_registry.h"
#include "dui/core/dui_system.h"
#include "net/vrf_socket_manager.h"
#include "platform/base/utf.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/app_dialog_env.h"
#include "tests/dui/core/fixtures/dialog_support.h"

namespace {

namespace t = platform::testing;
using apptest::AppDialogEnvironment;
using apptest::CallsNamed;
using apptest::DialogXml;
using apptest::MakeTQDialog;
using Lines = std::vector<std::string>;

// With WM_USER at 0x400 this is 0x600, clear of the message numbers handled in the sections below.
// If the dialog ever took this number for itself, the routing tests would no longer test routing.
constexpr UINT kUnknownAppMessage = WM_USER + 0x200;

// ---- routing of the messages the dialog does not handle ---------------------

struct RoutingCase {
  // Becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* label;
  bool trade;           // the trading module is loaded too
  int tradeAnswer;      // KoPlex_DefWindowProc
  int quoteAnswer;      // TQDlg_CreateDialog
  // The exact journal lines in the expected order; an extra, missing or swapped call fails the
  // comparison.
  Lines calls;
  LRESULT result;
};

// gtest finds this through the argument's namespace and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.label; }

class RoutingTest : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(RoutingTest, OffersTheMessageToTheModulesInOrder) {
  const RoutingCase& c = GetParam();
  AppDialogEnvironment env;
  // An empty second name leaves the trading module out.
  env.LoadModules("probe_quote", c.trade ? "probe_trade" : "");
  probe::ForceAnswer("KoPlex_DefWindowProc", c.tradeAnswer);
  probe::ForceAnswer("TQDlg_CreateDialog", c.quoteAnswer);
  auto dialog = MakeTQDialog(DialogXml(""));
  // Drops the calls made while the dialog was being created, so that only the message sent below
  // is judged.
  probe::ClearJournal();
  // 7 and 9 differ, so swapped parameters would show up in the journal text.
  const LRESULT result = ::SendMessageW(dialog->GetSafeHwnd(), kUnknownAppMessage, 7, 9);
  EXPECT_EQ(result, c.result);
  // No row expects TQDlg_DefWindowProc; it is in the filter so that a call to it would fail the
  // test.
  EXPECT_EQ(CallsNamed({"KoPlex_DefWindowProc", "TQDlg_CreateDialog", "TQDlg_DefWindowProc"}), c.calls);
}

// The argument text as the journal writes it: "(1536, 7, 9)".
const std::string kArgs = "(" + std::to_string(kUnknownAppMessage) + ", 7, 9)";

// The trading module is asked first and any nonzero answer ends the round. In
// TradeHandlesQuoteWouldToo both would answer 1, yet only the trading call may appear; in
// QuoteHandlesAfterTrade the 0 passes the message on and the quote module's 1 becomes the result.
INSTANTIATE_TEST_SUITE_P(
    Modules, RoutingTest,
    ::testing::Values(
        RoutingCase{"QuoteOnlyUnhandled", false, 0, 0, {"TQDlg_CreateDialog" + kArgs}, 0},
        RoutingCase{"QuoteOnlyHandles", false, 0, 1, {"TQDlg_CreateDialog" + kArgs}, 1},
        RoutingCase{"BothUnhandled", true, 0, 0, {"KoPlex_DefWindowProc" + kArgs, "TQDlg_CreateDialog" + kArgs}, 0},
        RoutingCase{"QuoteHandlesAfterTrade", true, 0, 1,
                    {"KoPlex_DefWindowProc" + kArgs, "TQDlg_CreateDialog" + kArgs}, 1},
        RoutingCase{"TradeHandles", true, 1, 0, {"KoPlex_DefWindowProc" + kArgs}, 1},
        RoutingCase{"TradeHandlesQuoteWouldToo", true, 1, 1, {"KoPlex_DefWindowProc" + kArgs}, 1}),
    [](const ::testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.label); });

TEST(TQDlgTest, SystemAndOwnMessagesNeverReachTheModules) {
  AppDialogEnvironment env;
  env.LoadModules("probe_quote", "probe_trade");
  auto dialog = MakeTQDialog(DialogXml(""));
  probe::ClearJournal();
  // WM_USER - 1 is 0x3FF, the last value below the application's own range, and WM_NULL is 0: the
  // two ends of the system messages.
  HWND hwnd = dialog->GetSafeHwnd();
  ::SendMessageW(hwnd, WM_USER - 1, 0, 0);
  ::SendMessageW(hwnd, WM_NULL, 0, 0);
  // The dialog's own messages answer 1 even with nothing to act on, here a zero window and below a
  // null text.
  EXPECT_EQ(::SendMessageW(hwnd, tqmsg::kFocusView, 0, 0), 1);
  EXPECT_EQ(::SendMessageW(hwnd, tqmsg::kErrorBox, 0, 0), 1);
  // Runs whatever the messages have queued before the journal is read, so that a late call would
  // be seen as well.
  t::PumpUntilIdle();
  EXPECT_TRUE(CallsNamed({"KoPlex_DefWindowProc", "TQDlg_CreateDialog"}).empty());
}

TEST(TQDlgTest, WithoutModulesTheDefaultProcedureAnswers) {
  AppDialogEnvironment env;
  // LoadModules is not called here, so the message has no module to go to; 0 is what DefWindowProc
  // returns for a message it does not know.
  auto dialog = MakeTQDialog(DialogXml(""));
  EXPECT_EQ(::SendMessageW(dialog->GetSafeHwnd(), kUnknownAppMessage, 1, 2), 0);
}

// ---- 0x548: the error box ------------------------------------------------------

TEST(TQDlgTest, ErrorBoxShowsTheTextAndFreesItOnce) {
  AppDialogEnvironment env;
  auto dialog = MakeTQDialog(DialogXml(""));
  // In place before the first box can appear; the texts it has seen are compared at the end.
  dlgtest::BoxCloser closer;
  // Ownership goes over with the message: the dialog deletes the string, so the test neither
  // deletes it nor reads it after the send.
  auto* text = new CString(u"連線中斷，請重新登入");
  EXPECT_EQ(::SendMessageW(dialog->GetSafeHwnd(), tqmsg::kErrorBox, reinterpret_cast<WPARAM>(text), 0), 1);
  // A posted one is the receiver's too.
  ASSERT_TRUE(::PostMessageW(dialog->GetSafeHwnd(), tqmsg::kErrorBox,
                             reinterpret_cast<WPARAM>(new CString(u"第二則")), 0));
  t::PumpUntilIdle();
  // A null text shows nothing.
  EXPECT_EQ(::SendMessageW(dialog->GetSafeHwnd(), tqmsg::kErrorBox, 0, 0), 1);
  t::PumpUntilIdle();
  // Three messages but two texts: the null one must leave no entry, and the order is that of
  // arrival.
  EXPECT_EQ(dlgtest::BoxCloser::Texts(), (std::vector<CString>{CString(u"連線中斷，請重新登入"), CString(u"第二則")}));
}

// ---- 0x556 / 0x562: the connection states -------------------------------------

struct StateCase {
  const char* label;
  // Both messages take the same parameters, a BYTE to fill in WPARAM and an SVRFServerEntry in
  // LPARAM, so one test body serves both.
  UINT message;
};

class ConnectionStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(ConnectionStateTest, SentFillsTheCallersPlacesPostedIsDropped) {
  AppDialogEnvironment env;
  auto dialog = MakeTQDialog(DialogXml(""));
  HWND hwnd = dialog->GetSafeHwnd();
  const UINT message = GetParam().message;
  // No manager exists: an answer writes "not connected".
  BYTE connected = 7;
  SVRFServerEntry address;
  EXPECT_EQ(::SendMessageW(hwnd, message, reinterpret_cast<WPARAM>(&connected), reinterpret_cast<LPARAM>(&address)),
            1);
  // The byte started as 7, so a 0 here can only come from the dialog writing it.
  EXPECT_EQ(connected, 0);

  // Sent from another thread, as a worker asks.
  connected = 7;
  // A message sent from another thread is handled by the thread that owns the window, and the
  // sender blocks until then. This thread must therefore keep pumping: joining the worker straight
  // away would leave both waiting for each other. The loop ends once the handler, running inside
  // the pump, has replaced the 7.
  std::thread worker([&] {
    ::SendMessageW(hwnd, message, reinterpret_cast<WPARAM>(&connected), reinterpret_cast<LPARAM>(&address));
  });
  while (connected == 7) t::PumpUntilIdle();
  worker.join();
  EXPECT_EQ(connected, 0);

  // Posted: the places may be gone by the time it arrives; nothing is
  // written.
  auto posted = std::make_unique<BYTE>(7);
  // The byte is on the heap and outlives the message here only so that the test can look at it
  // afterwards.
  ASSERT_TRUE(::PostMessageW(hwnd, message, reinterpret_cast<WPARAM>(posted.get()),
                             reinterpret_cast<LPARAM>(&address)));
  t::PumpUntilIdleAsMessageLoop();
  // A 0 would mean that the posted message was answered as if a sender were still waiting.
  EXPECT_EQ(*posted, 7);

  // Null places are not written through.
  EXPECT_EQ(::SendMessageW(hwnd, message, 0, reinterpret_cast<LPARAM>(&address)), 1);
  // Each place is left out in turn; the message still counts as handled and answers 1.
  EXPECT_EQ(::SendMessageW(hwnd, message, reinterpret_cast<WPARAM>(&connected), 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Messages, ConnectionStateTest,
                         ::testing::Values(StateCase{"Platform", tqmsg::kVrfTcpState},
                                           StateCase{"MemberCentre", tqmsg::kKestoTcpState}),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.label); });

// ---- 0x521: focus to a view ---------------------------------------------------

TEST(TQDlgTest, FocusGoesToTheControlOfAViewWindow) {
  AppDialogEnvironment env;
  env.LoadModules("RIDuzaz");
  // Two views, so that focus on the second one shows that the window handle was matched and not
  // just the first view taken.
  auto dialog = MakeTQDialog(DialogXml("<myview name='v1' type='quote_list' pos='0,0,200,100'/>"
                                       "<myview name='v2' type='chart' pos='0,100,200,200'/>"));
  CControlBase* second = dialog->GetControl(u"v2");
  ASSERT_NE(second, nullptr);
  HWND view = second->GetHWND();
  ASSERT_TRUE(::IsWindow(view));
  EXPECT_EQ(::SendMessageW(dialog->GetSafeHwnd(), tqmsg::kFocusView, reinterpret_cast<WPARAM>(view), 0), 1);
  EXPECT_EQ(dialog->GetFocusControl(), second);
  // A window that is no view moves nothing.
  EXPECT_EQ(::SendMessageW(dialog->GetSafeHwnd(), tqmsg::kFocusView, reinterpret_cast<WPARAM>(dialog->GetSafeHwnd()),
                           0),
            1);
  EXPECT_EQ(dialog->GetFocusControl(), second);
}

// ---- panel handlers -----------------------------------------------------------

class CountingHandler : public CDuiHandler {
 public:
  void OnInit() override { ++inits; }
  // Tells one initialisation from none or from a repeated one.
  int inits = 0;
};

// Compares pointers without following them and adds 1 for each match, so a handler listed twice
// gives 2.
int CountInRuntime(CDuiHandler* handler) {
  DuiSystem* dui = DuiSystem::Instance();
  int count = 0;
  for (int i = 0; i < dui->GetDuiHandlerCount(); ++i) count += dui->GetDuiHandlerAt(i) == handler;
  return count;
}

struct PanelCase {
  const char* label;
  bool trade;
  bool fromQuote;  // the quote module gives the handler, else the trading module (when loaded)
  // Function names only, in the order in which the modules are asked.
  Lines asked;
};

void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.label; }

class PanelHandlerTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelHandlerTest, QuoteModuleFirstRegisteredOnceNamedAndInitialised) {
  const PanelCase& c = GetParam();
  AppDialogEnvironment env;
  env.LoadModules("probe_quote", c.trade ? "probe_trade" : "");
  auto* handler = new CountingHandler;
  // Without the trading module its forced answer is out of reach, so NoneGivesIt ends up with no
  // handler even though one was prepared.
  const bool given = c.fromQuote || c.trade;
  probe::ForceAnswer(c.fromQuote ? "TQDlg_GetPanelHandler" : "KoPlex_GetPanelHandler",
                     reinterpret_cast<std::intptr_t>(handler));
  // The other module answers 0, meaning no handler, which is what makes the dialog go on from the
  // quote module to the trading module.
  probe::ForceAnswer(c.fromQuote ? "KoPlex_GetPanelHandler" : "TQDlg_GetPanelHandler", 0);
  // The handler attribute is resolved while the dialog is being made, so the answers have to be
  // set by now and the journal must not be cleared afterwards.
  auto dialog = MakeTQDialog(DialogXml("<div name='panel.quotes' pos='0,0,200,200' handler='QuotePanelHandler'/>"));
  CControlBase* panel = dialog->GetControl(u"panel.quotes");
  ASSERT_NE(panel, nullptr);
  Lines asked;
  // Cuts each journal line at its bracket, leaving the bare function name to compare with the row.
  for (const std::string& call : CallsNamed({"TQDlg_GetPanelHandler", "KoPlex_GetPanelHandler"}))
    asked.push_back(call.substr(0, call.find('(')));
  EXPECT_EQ(asked, c.asked);
  EXPECT_EQ(apptest::ArgumentsOf(asked.front()), apptest::PointerText(panel) + ", \"QuotePanelHandler\"");
  // Nothing has taken the handler in this row, so the test still owns it and must delete it. The
  // other rows leave it with the panel and the runtime.
  if (!given) {
    EXPECT_EQ(panel->GetDuiHandler(), nullptr);
    EXPECT_EQ(CountInRuntime(handler), 0);
    delete handler;
    return;
  }
  EXPECT_EQ(panel->GetDuiHandler(), handler);
  // CountingHandler sets no name itself; it has to come from the dialog, taken from the XML
  // attribute.
  EXPECT_EQ(handler->GetHandlerName(), CString(u"QuotePanelHandler"));
  EXPECT_EQ(handler->inits, 1);
  EXPECT_EQ(CountInRuntime(handler), 1);
  // Asked again for the same panel, the module hands the same handler: it
  // stays listed once.
  dialog->AttachPanelHandler(panel, u"QuotePanelHandler");
  EXPECT_EQ(CountInRuntime(handler), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, PanelHandlerTest,
    ::testing::Values(PanelCase{"QuoteGivesIt", true, true, {"TQDlg_GetPanelHandler"}},
                      PanelCase{"TradeGivesIt", true, false, {"TQDlg_GetPanelHandler", "KoPlex_GetPanelHandler"}},
                      PanelCase{"NoneGivesIt", false, false, {"TQDlg_GetPanelHandler"}}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.label); });

// ---- drag cursors and icon -------------------------------------------------------

TEST(TQDlgTest, TheDragCursorFollowsTheTabTitle) {
  AppDialogEnvironment env;
  auto dialog = MakeTQDialog(DialogXml("<testbox name='tab.account' title='帳務' pos='0,0,80,30'/>"
                                       "<testbox name='tab.stock_account' title='證券帳務' pos='80,0,160,30'/>"
                                       "<testbox name='tab.quotes' title='報價列表' pos='160,0,240,30'/>"
                                       "<testbox name='tab.other' title='自訂頁面' pos='240,0,320,30'/>"));
  HCURSOR accounts = dialog->DragCursorOfResource(158);
  HCURSOR quotes = dialog->DragCursorOfResource(150);
  ASSERT_NE(accounts, nullptr);
  ASSERT_NE(quotes, nullptr);
  // If the two were equal, the cases below could not tell an account tab from a quote tab.
  EXPECT_NE(accounts, quotes);
  for (const CTQDlg::DragCursor& entry : CTQDlg::kDragCursors)
    EXPECT_NE(dialog->DragCursorOfResource(entry.resource), nullptr) << entry.resource;

  struct Case {
    const char16_t* control;
    // The cursor set just before the drag, which a title without an entry must leave alone.
    HCURSOR before;
    HCURSOR expected;
  };
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  // The last tab is tried twice because its title has no cursor of its own: quotes stays quotes
  // and arrow stays arrow. With the arrow case alone, a reset to the arrow would pass unnoticed.
  const Case cases[] = {{u"tab.account", arrow, accounts},
                        {u"tab.stock_account", arrow, accounts},
                        {u"tab.quotes", arrow, quotes},
                        {u"tab.other", quotes, quotes},
                        {u"tab.other", arrow, arrow}};
  HWND hwnd = dialog->GetSafeHwnd();
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.control));
    CControlBase* tab = dialog->GetControl(c.control);
    ASSERT_NE(tab, nullptr);
    ::SetCursor(c.before);
    dialog->StartDragControl(tab, CString(), CString(), CString(), CString());
    // Below every tab, as they all end at y = 30, and far enough from them for the drag to begin.
    t::MouseMove(hwnd, POINT{100, 150});
    t::PumpUntilIdle();
    EXPECT_EQ(::GetCursor(), c.expected);
    ::ReleaseCapture();
    // Lets the release be handled, so that the next case does not start inside the old drag.
    t::PumpUntilIdle();
  }
}

TEST(TQDlgTest, EveryDialogDragsWithOneSetOfCursorsThatOutlivesEachDialog) {
  AppDialogEnvironment env;
  auto first = MakeTQDialog(DialogXml(""));
  auto second = MakeTQDialog(DialogXml("<testbox name='tab.quotes' title='報價列表' pos='160,0,240,30'/>"));
  // Equal handles, not just equal pictures: the dialogs share one loaded set.
  for (const CTQDlg::DragCursor& entry : CTQDlg::kDragCursors)
    EXPECT_EQ(first->DragCursorOfResource(entry.resource), second->DragCursorOfResource(entry.resource))
        << entry.resource;
  const HCURSOR quotes = second->DragCursorOfResource(150);
  ASSERT_NE(quotes, nullptr);
  // Ends one dialog while another still needs the cursors; the drag below then shows the shared
  // handle still in use.
  first.reset();
  t::PumpUntilIdle();
  // The first dialog's end leaves the set to the other dialogs.
  HWND hwnd = second->GetSafeHwnd();
  CControlBase* tab = second->GetControl(u"tab.quotes");
  ASSERT_NE(tab, nullptr);
  ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  second->StartDragControl(tab, CString(), CString(), CString(), CString());
  t::MouseMove(hwnd, POINT{100, 150});
  t::PumpUntilIdle();
  EXPECT_EQ(::GetCursor(), quotes);
  ::ReleaseCapture();
  t::PumpUntilIdle();
  // Made after the first dialog has gone, it must still get the same handle, so the set was
  // neither freed nor loaded again.
  auto third = MakeTQDialog(DialogXml(""));
  EXPECT_EQ(third->DragCursorOfResource(150), quotes);
}

TEST(TQDlgTest, TheApplicationIconIsTheWindowIcon) {
  AppDialogEnvironment env;
  auto dialog = MakeTQDialog(DialogXml(""));
  ASSERT_NE(dialog->GetAppIcon(), nullptr);
  HWND hwnd = dialog->GetSafeHwnd();
  // The big and the small icon are asked for separately and must both give the one handle.
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)), dialog->GetAppIcon());
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)), dialog->GetAppIcon());
}

// ---- activation and minimising -----------------------------------------------

TEST(TQDlgTest, LosingActivationClearsTheKeyboardFocus) {
  AppDialogEnvironment env;
  auto dialog = MakeTQDialog(DialogXml("<testbox name='box' pos='0,0,80,30'/>"));
  CControlBase* box = dialog->GetControl(u"box");
  dialog->SetFocusControl(box);
  ASSERT_EQ(dialog->GetFocusControl(), box);
  ::SendMessageW(dialog->GetSafeHwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
  // Gaining activation must keep the focus; only the WA_INACTIVE message that follows clears it.
  EXPECT_EQ(dialog->GetFocusControl(), box);
  ::SendMessageW(dialog->GetSafeHwnd(), WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(dialog->GetFocusControl(), nullptr);
}

TEST(TQDlgTest, MinimiseShowsTheWindowMinimised) {
  AppDialogEnvironment env;
  auto dialog = MakeTQDialog(DialogXml(""));
  dialog->ShowWindow(SW_SHOW);
  dialog->DoMinimize();
  EXPECT_TRUE(::IsIconic(dialog->GetSafeHwnd()));
}

// ---- the drop of a dragged tab ---------------------------------------------------

class NoticeHandler : public CDuiHandler {
 public:
  // Matches on the name alone, whatever the message number or parameters, and returns 0 for every
  // message.
  LRESULT OnDuiMessage(UINT, const CString& name, UINT, WPARAM, LPARAM) override {
    if (name == u"visibleRect") ++notices;
    return 0;
  }
  int notices = 0;
};

// The skin names are in lower case while the order test looks up "Win_Stock_order", so the lookup
// has to ignore case.
const std::string kFloatResources =
    "<res type='xml' name='dlg_float' file='dlg_float.xml'/>"
    "<res type='xml' name='win_stock_order' file='win_stock_order.xml'/>";
// The floating window has exactly two body controls: the drop renames the second, "root", after
// the view and leaves "first" alone.
const std::vector<std::pair<std::string, std::string>> kFloatFiles = {
    {"dlg_float",
     "<?xml version='1.0' encoding='utf-8'?><dlg name='dlg_float' width='300' height='200'><body>"
     "<testbox name='first' pos='0,0,10,10'/><div name='root' pos='0,20,-0,-0'/></body></dlg>"},
    {"win_stock_order",
     "<?xml version='1.0' encoding='utf-8'?><dlg name='win_stock_order' width='300' height='200'/>"},
};

// Drags the tab past the threshold to `to` and lets it go there.
void DragAndDrop(CTQDlg& dialog, CControlBase* tab, const CString& content, const CString& view, POINT to) {
  // The start point decides whether the move counts as a drag: to (300, 250) it is 280 and 235
  // pixels away, to (21, 16) a single pixel each way.
  dialog.SetDragStartPoint(CPoint(20, 15));
  dialog.StartDragControl(tab, content, view, u"type", u"0pc_v0000");
  t::MouseMove(dialog.GetSafeHwnd(), to);
  t::PumpUntilIdle();
  ::ReleaseCapture();
  t::PumpUntilIdle();
}

TEST(TQDlgDropTest, AViewDroppedOutsideOpensItsWindowWithTheViewsName) {
  AppDialogEnvironment env(kFloatResources, kFloatFiles);
  // Handed to the runtime and not deleted here; the pointer is kept to read the count.
  auto* notices = new NoticeHandler;
  env.Dui().AddDuiHandler(notices);
  auto dialog = MakeTQDialog(DialogXml("<testbox name='tab' title='報價列表' pos='0,0,80,30'/>"));
  DragAndDrop(*dialog, dialog->GetControl(u"tab"), u"dlg_float", u"view_quotes", POINT{300, 250});
  EXPECT_EQ(notices->notices, 1);
  CDlgBase* floating = env.Dui().GetDuiDialog(u"dlg_float");
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(::IsWindowVisible(floating->GetSafeHwnd()));
  // Index 1 was "root" in the skin, so finding it under the view's name proves the renaming.
  EXPECT_EQ(floating->GetControl(u"view_quotes"), floating->GetBodyControls()[1]);
  EXPECT_EQ(floating->GetControl(u"first"), floating->GetBodyControls()[0]);
  EXPECT_FALSE(dialog->GetControlDrag().InProgress());
}

TEST(TQDlgDropTest, TheOrderViewShowsItsOwnWindow) {
  AppDialogEnvironment env(kFloatResources, kFloatFiles);
  auto dialog = MakeTQDialog(DialogXml("<testbox name='tab' title='下單' pos='0,0,80,30'/>"));
  // Not made yet: it is made from its skin entry and shown.
  DragAndDrop(*dialog, dialog->GetControl(u"tab"), u"dlg_float", u"view_main_order", POINT{300, 250});
  CDlgBase* order = env.Dui().GetDuiDialog(u"Win_Stock_order");
  ASSERT_NE(order, nullptr);
  EXPECT_TRUE(::IsWindowVisible(order->GetSafeHwnd()));
  // The drag carried "dlg_float" as its content, but for this view the order window takes its
  // place.
  EXPECT_EQ(env.Dui().GetDuiDialog(u"dlg_float"), nullptr);
  // Hidden again and dropped again: the same window comes back.
  order->ShowWindow(SW_HIDE);
  DragAndDrop(*dialog, dialog->GetControl(u"tab"), u"dlg_float", u"view_main_order", POINT{300, 250});
  // The same pointer as before: the second drop shows the existing window instead of making
  // another.
  EXPECT_EQ(env.Dui().GetDuiDialog(u"Win_Stock_order"), order);
  EXPECT_TRUE(::IsWindowVisible(order->GetSafeHwnd()));
}

TEST(TQDlgDropTest, ADragThatNeverMovedTearsNothingOff) {
  AppDialogEnvironment env(kFloatResources, kFloatFiles);
  auto* notices = new NoticeHandler;
  env.Dui().AddDuiHandler(notices);
  auto dialog = MakeTQDialog(DialogXml("<testbox name='tab' title='報價列表' pos='0,0,80,30'/>"));
  DragAndDrop(*dialog, dialog->GetControl(u"tab"), u"dlg_float", u"view_quotes", POINT{21, 16});
  // The notice still comes once when the drag ends, although no window is opened.
  EXPECT_EQ(notices->notices, 1);
  EXPECT_EQ(env.Dui().GetDuiDialog(u"dlg_float"), nullptr);
}

}  // namespace
