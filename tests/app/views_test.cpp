/*
 * Checks that view controls built from dialog XML stay paired with the native windows that loaded
 * modules supply for them, and that a price handler places its dialog and logs messages. Most
 * tests build an environment, load modules, and then create a dialog, because a control gets its
 * window from the modules while the dialog is being made. The view registry is shared by all
 * dialogs, so tests read it by index in creation order and some expect it to be empty once the
 * dialog is gone. Message pumping separates what happens at once from what waits for a posted
 * message.
 */
#include <gtest/gtest.h>

#include "app/views/dialog_price.h"
#include "app/views/dui_my_view.h"
#include "app/views/view_registry.h"
#include "dui/core/dui_delete_later.h"
#include "dui/core/dui_system.h"
#include "platform/base/utf.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/app_dialog_env.h"
#include "platform/testing/test_names.h"

namespace {

namespace t = platform::testing;
using apptest::AppDialogEnvironment;
using apptest::DialogXml;
using apptest::MakeTQDialog;
using Lines = std::vector<std::string>;

// The cast gives null when the named control is of another class, so a wrong type shows up as a
// null view. ExpectPaired dereferences its view, so a test that may get null here has to check
// first.
CDuiMyView* ViewNamed(CTQDlg& dialog, const CString& name) {
  return dynamic_cast<CDuiMyView*>(dialog.GetControl(name));
}

// A registry entry pairs a control with the window it hosts.
void ExpectPaired(int index, CDuiMyView* view) {
  // An ASSERT in a helper returns only from the helper: on a bad index the three lookups below are
  // skipped, but the calling test carries on.
  const CViewRegistry& registry = GetViewRegistry();
  ASSERT_LT(index, registry.Count());
  EXPECT_EQ(registry.ControlAt(index), view);
  EXPECT_EQ(registry.WindowAt(index), view->GetNativeWnd());
  // A control without a window must pair with a null handle, so the expectation covers both
  // states.
  EXPECT_EQ(registry.HandleAt(index), view->GetNativeWnd() ? view->GetNativeWnd()->GetSafeHwnd() : nullptr);
}

// Entries close up when one goes: with v1, v2 and v3 at 0, 1 and 2, deleting v1 must leave v2 at 0
// and v3 at 1, each still with its own window and handle. A registry that shifted only one of its
// columns would fail here.
TEST(ViewsTest, DestroyingTheFirstOfThreeKeepsTheOthersPaired) {
  AppDialogEnvironment env;
  env.LoadModules("RIDuzaz");
  auto dialog = MakeTQDialog(DialogXml("<myview name='v1' type='quote_list' pos='0,0,200,100'/>"
                                       "<myview name='v2' type='order_ticket' pos='0,100,200,200'/>"
                                       "<myview name='v3' type='chart' param='2330' pos='200,0,400,200'/>"));
  CDuiMyView* views[] = {ViewNamed(*dialog, u"v1"), ViewNamed(*dialog, u"v2"), ViewNamed(*dialog, u"v3")};
  ASSERT_EQ(GetViewRegistry().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(views[i], nullptr);
    ASSERT_NE(views[i]->GetNativeWnd(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(views[i]->GetNativeWnd()->GetSafeHwnd()));
    ExpectPaired(i, views[i]);
  }
  // The handle is read before the delete, since neither the control nor its window object may be
  // touched afterwards.
  const HWND first = views[0]->GetNativeWnd()->GetSafeHwnd();
  delete views[0];
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(first));
  ASSERT_EQ(GetViewRegistry().Count(), 2);
  ExpectPaired(0, views[1]);
  ExpectPaired(1, views[2]);
  EXPECT_EQ(GetViewRegistry().FindControlOfWindow(first), nullptr);
  // The result counts the windows posted to, here the two that remain.
  EXPECT_EQ(GetViewRegistry().PostToViews(WM_NULL, 0, 0), 2);
  dialog.reset();
  EXPECT_EQ(GetViewRegistry().Count(), 0);
}

// Entries are told apart by control and not by their attributes, so two charts of the same param
// get separate windows.
TEST(ViewsTest, EqualTypeAndParamAreTwoEntries) {
  AppDialogEnvironment env;
  env.LoadModules("RIDuzaz");
  auto dialog = MakeTQDialog(DialogXml("<myview name='a' type='chart' param='2330' pos='0,0,100,100'/>"
                                       "<myview name='b' type='chart' param='2330' pos='100,0,200,100'/>"));
  ASSERT_EQ(GetViewRegistry().Count(), 2);
  ExpectPaired(0, ViewNamed(*dialog, u"a"));
  ExpectPaired(1, ViewNamed(*dialog, u"b"));
  EXPECT_NE(GetViewRegistry().HandleAt(0), GetViewRegistry().HandleAt(1));
}

TEST(ViewsTest, AttributesAreExpandedAndOthersRefused) {
  AppDialogEnvironment env("<res type='str' name='VIEW_PARAM' value='2317'/>");
  CDuiMyView view(nullptr, nullptr);
  EXPECT_EQ(view.SetAttribute(u"type", u"chart", TRUE), 1);
  // The bracketed name is looked up in the string resource given to the environment, so the stored
  // param is 2317 and not the text in brackets.
  EXPECT_EQ(view.SetAttribute(u"param", u"[VIEW_PARAM]", TRUE), 1);
  EXPECT_EQ(view.SetAttribute(u"user_delete", u"1", FALSE), 1);
  EXPECT_EQ(view.SetAttribute(u"no_such_attribute", u"1", TRUE), E_FAIL);
  EXPECT_EQ(view.GetViewType(), CString(u"chart"));
  EXPECT_EQ(view.GetViewParam(), CString(u"2317"));
  EXPECT_EQ(view.GetUserDelete(), CString(u"1"));
  EXPECT_TRUE(view.MatchClassName(u"myview"));
  EXPECT_TRUE(view.MatchClassName(u"nativewnd"));
  EXPECT_FALSE(view.MatchClassName(u"div"));
}

// Who owns the view object: "1" leaves it to the module, which destroys it
// when asked to close; anything else makes it the shell's.
struct OwnerCase {
  // Null leaves the attribute out of the XML altogether, while an empty string writes it with an
  // empty value; both are expected to give the view to the shell.
  const char* userDelete;
  bool external;
};

class ViewOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

// Only the exact text "1" makes the module the owner; "true" counts as the shell's. The delete
// then shows the difference: a module-owned window is still alive right after it and goes during
// the pump, while a shell-owned one is already gone.
TEST_P(ViewOwnerTest, UserDeleteDecidesWhoEndsTheView) {
  const OwnerCase& c = GetParam();
  AppDialogEnvironment env;
  env.LoadModules("RIDuzaz");
  const std::string attribute = c.userDelete ? std::string(" user_delete='") + c.userDelete + "'" : "";
  auto dialog = MakeTQDialog(DialogXml("<myview name='v' type='quote_list' pos='0,0,200,100'" + attribute + "/>"));
  CDuiMyView* view = ViewNamed(*dialog, u"v");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->IsExternalOwner() != 0, c.external);
  const HWND hwnd = view->GetNativeWnd()->GetSafeHwnd();
  ASSERT_TRUE(::IsWindow(hwnd));
  delete view;
  // The module's view closes on the posted WM_CLOSE; the shell's goes at once.
  EXPECT_EQ(::IsWindow(hwnd) != FALSE, c.external);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
}

INSTANTIATE_TEST_SUITE_P(Values, ViewOwnerTest,
                         ::testing::Values(OwnerCase{"1", true}, OwnerCase{"0", false}, OwnerCase{"true", false},
                                           OwnerCase{"", false}, OwnerCase{nullptr, false}),
                         [](const auto& info) {
                           // Parameterised test names must be unique and built from a real string,
                           // so the null case is given a name of its own.
                           return info.param.userDelete ? platform::testing::TestNameOf(info.param.userDelete)
                                                        : std::string("missing");
                         });

// ---- the modules asked in order ---------------------------------------------

TEST(ViewsTest, TheTradingModuleIsAskedWhenTheQuoteModuleHasNoView) {
  AppDialogEnvironment env;
  env.LoadModules("probe_quote", "probe_trade");
  // Allocated on the heap because the control takes it over and ends it; the test must not delete
  // it as well.
  auto* tradeView = new CWnd;
  ASSERT_TRUE(tradeView->CreateEx(0, AfxRegisterWndClass(0), u"trade view", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  // A zero answer from the first module is what sends the question on to the second, whose forced
  // answer is the window's pointer passed as an integer.
  probe::ForceAnswer("TQDlg_GetView", 0);
  probe::ForceAnswer("KoPlex_GetView", reinterpret_cast<std::intptr_t>(tradeView));
  auto dialog = MakeTQDialog(DialogXml("<myview name='v' type='account' param='A1' pos='0,0,100,100'/>"));
  // The cast matters for the text: the modules are handed the dialog as a CWnd pointer, and the
  // expected address has to be that of the same base.
  const std::string args = apptest::PointerText(static_cast<CWnd*>(dialog.get())) + ", \"account\", \"A1\"";
  EXPECT_EQ(apptest::CallsNamed({"TQDlg_GetView", "KoPlex_GetView"}),
            (Lines{"TQDlg_GetView(" + args + ")", "KoPlex_GetView(" + args + ")"}));
  CDuiMyView* view = ViewNamed(*dialog, u"v");
  EXPECT_EQ(view->GetNativeWnd(), tradeView);
  ExpectPaired(0, view);
  // The shell owns it (no "user_delete"): it goes with the control.
}

TEST(ViewsTest, AQuoteViewMeansTheTradingModuleIsNotAsked) {
  AppDialogEnvironment env;
  env.LoadModules("probe_quote", "probe_trade");
  auto dialog = MakeTQDialog(DialogXml("<myview name='v' type='quote_list' pos='0,0,100,100'/>"));
  // The trading module is loaded, so an empty call list means it was passed over and not that it
  // was absent.
  EXPECT_EQ(apptest::CallsNamed({"KoPlex_GetView"}), Lines{});
  EXPECT_NE(ViewNamed(*dialog, u"v")->GetNativeWnd(), nullptr);
}

// Covers both a type that no module knows and a control with no type at all. Each still takes an
// entry, which keeps indexes in step with the controls.
TEST(ViewsTest, WithoutAViewTheControlIsRegisteredWithNoWindow) {
  AppDialogEnvironment env;
  env.LoadModules("probe_quote", "probe_trade");
  auto dialog = MakeTQDialog(DialogXml("<myview name='v' type='no_such_view' pos='0,0,100,100'/>"
                                       "<myview name='w' pos='100,0,200,100'/>"));
  ASSERT_EQ(GetViewRegistry().Count(), 2);
  EXPECT_EQ(GetViewRegistry().WindowAt(0), nullptr);
  EXPECT_EQ(GetViewRegistry().HandleAt(1), nullptr);
  EXPECT_EQ(GetViewRegistry().PostToViews(WM_NULL, 0, 0), 0);
  // Both entries hold a null handle, so a plain comparison would match the first one; a null
  // window must find no control.
  EXPECT_EQ(GetViewRegistry().FindControlOfWindow(nullptr), nullptr);
}

TEST(ViewsTest, NoModuleLoadedGivesNoWindow) {
  AppDialogEnvironment env;
  auto dialog = MakeTQDialog(DialogXml("<myview name='v' type='quote_list' pos='0,0,100,100'/>"));
  ASSERT_EQ(GetViewRegistry().Count(), 1);
  EXPECT_EQ(GetViewRegistry().WindowAt(0), nullptr);
}

TEST(ViewsTest, AViewWindowItsModuleDestroyedIsNeverPostedTo) {
  AppDialogEnvironment env;
  env.LoadModules("RIDuzaz");
  auto dialog = MakeTQDialog(DialogXml("<myview name='a' type='quote_list' user_delete='1' pos='0,0,100,100'/>"
                                       "<myview name='b' type='chart' pos='100,0,200,100'/>"));
  // Taken while the window lives, as the later checks need the old handle. SendMessage returns
  // only after the close has been handled, so no pump is needed before the next check.
  const HWND gone = GetViewRegistry().HandleAt(0);
  // The module closes its view on its own; the entry stays until the
  // control goes, and broadcasts pass it by.
  ::SendMessageW(gone, WM_CLOSE, 0, 0);
  ASSERT_FALSE(::IsWindow(gone));
  EXPECT_EQ(GetViewRegistry().Count(), 2);
  EXPECT_EQ(GetViewRegistry().PostToViews(WM_NULL, 0, 0), 1);
  // The module may have deleted the view's object with its window: the
  // control moves, hides and goes without touching it.
  CDuiMyView* view = ViewNamed(*dialog, u"a");
  // These calls go to a control whose window has died beneath it. Each has to notice that before
  // using the stored window object, and the control then reports no window.
  view->SetControlRect(CRect(0, 0, 50, 50));
  view->SetControlWndVisible(FALSE);
  EXPECT_FALSE(view->OnControlKeyDown(VK_RETURN, 1, 0));
  EXPECT_EQ(view->GetNativeWnd(), nullptr);
  dialog.reset();
  EXPECT_EQ(GetViewRegistry().Count(), 0);
}

// A handler removes the panel around a module's view and goes on (a modal
// dialog it opens keeps its turn running): until the panel is freed after
// the turn, the view's window is out of sight, whoever owns it.
TEST(ViewsTest, AViewInAPanelRemovedMidTurnIsHiddenAtOnce) {
  for (const char* userDelete : {"1", "0"}) {
    SCOPED_TRACE(userDelete);
    AppDialogEnvironment env;
    env.LoadModules("RIDuzaz");
    auto dialog = MakeTQDialog(DialogXml(std::string("<div name='panel' pos='0,0,300,200'>"
                                                     "<myview name='v' type='quote_list' pos='0,0,200,100' "
                                                     "user_delete='") +
                                         userDelete + "'/></div>"));
    // IsWindowVisible also looks at the parents, so the dialog must be shown first or the later
    // hidden check would pass for the wrong reason.
    dialog->ShowWindow(SW_SHOW);
    t::PumpUntilIdle();
    const HWND hwnd = GetViewRegistry().HandleAt(0);
    ASSERT_TRUE(::IsWindowVisible(hwnd));
    {
      // While this object lives a message turn is open, so DeleteLater only queues the panel: the
      // window still exists but must already be hidden. The inner scope ends the turn, and the
      // pump after it lets the panel, its view and the registry entry go.
      DuiMessageTurn turn;
      dialog->GetControl(u"panel")->DeleteLater();
      EXPECT_TRUE(::IsWindow(hwnd));
      EXPECT_FALSE(::IsWindowVisible(hwnd));
    }
    t::PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(GetViewRegistry().Count(), 0);
  }
}

// ---- the stand-in quote module's views on the screen ---------------------------

TEST(ViewsTest, TheStandInQuoteViewsPaint) {
  AppDialogEnvironment env;
  env.LoadModules("RIDuzaz");
  auto dialog = MakeTQDialog(DialogXml("<myview name='list' type='quote_list' pos='10,10,390,150'/>"
                                       "<myview name='ticket' type='order_ticket' pos='10,160,190,330'/>"
                                       "<myview name='chart' type='chart' param='2330' pos='200,160,390,330'/>",
                                       400, 340));
  dialog->ShowWindow(SW_SHOW);
  t::PumpUntilIdle();
  t::PixelImage image;
  ASSERT_TRUE(t::ReadWindowPixels(dialog->GetSafeHwnd(), true, image));
  ASSERT_TRUE(t::WritePng(image, std::string(APP_PNG_DIR) + "/app_quote_module_views.png"));
  const COLORREF background = RGB(0x14, 0x18, 0x20);
  const COLORREF rise = RGB(0xFF, 0x40, 0x40);
  const COLORREF fall = RGB(0x20, 0xC0, 0x60);
  // Each view fills its own rectangle; the dialog's own colour stays around.
  EXPECT_EQ(image.ColorAt(5, 5), RGB(0x20, 0x20, 0x20));
  // Both points lie just inside the bottom right corner of their view, the list ending at 390,150
  // and the ticket at 190,330, so they show that the view fills its whole rectangle.
  EXPECT_EQ(image.ColorAt(380, 140), background);
  EXPECT_EQ(image.ColorAt(188, 328), background);
  // Rising rows carry red, falling rows green; the ticket's buttons are solid.
  EXPECT_GT(image.CountColor(rise, RECT{10, 34, 390, 150}), 0);
  EXPECT_GT(image.CountColor(fall, RECT{10, 34, 390, 150}), 0);
  // The ticket spans x 10 to 190, so 100 is its middle: red is counted in the left half and green
  // in the right. The count above 100 asks for filled areas, not a few coloured pixels.
  EXPECT_GT(image.CountColor(rise, RECT{10, 160, 100, 330}), 100);
  EXPECT_GT(image.CountColor(fall, RECT{100, 160, 190, 330}), 100);
  // The chart's price line.
  EXPECT_GT(image.CountColor(rise, RECT{200, 160, 390, 330}), 50);
}

// ---- the quotes-detail window's handler --------------------------------------

TEST(DialogPriceTest, MovesTheWindowOnlyToANonEmptyTarget) {
  AppDialogEnvironment env;
  struct Case {
    CRect target;
    bool moves;
  };
  // The first target is 800 by 420, the dialog's own size. The others are empty in different ways:
  // all zero, zero width (50 to 50), and inverted, where 300 minus 500 gives a width of -200.
  // Those must leave the window where it was.
  const Case cases[] = {{CRect(300, 200, 1100, 620), true},
                        {CRect(0, 0, 0, 0), false},
                        {CRect(50, 60, 50, 200), false},
                        {CRect(500, 400, 300, 300), false}};
  for (const Case& c : cases) {
    auto dialog = MakeTQDialog(DialogXml("", 800, 420));
    // The window's place is read before the handler exists and again after it is registered, so a
    // move made at either step is seen.
    RECT before{};
    ::GetWindowRect(dialog->GetSafeHwnd(), &before);
    auto* handler = new CDialogPrice(c.target, dialog.get());
    handler->SetCode(u"2330");
    env.Dui().RegisterHandler(dialog.get(), handler, CString(), TRUE);
    RECT after{};
    ::GetWindowRect(dialog->GetSafeHwnd(), &after);
    const RECT expected = c.moves ? static_cast<RECT>(c.target) : before;
    EXPECT_EQ(after.left, expected.left);
    EXPECT_EQ(after.top, expected.top);
    EXPECT_EQ(after.right, expected.right);
    EXPECT_EQ(after.bottom, expected.bottom);
    EXPECT_EQ(handler->GetCode(), CString(u"2330"));
    env.Dui().RemoveDuiHandler(handler);
  }
}

TEST(DialogPriceTest, LogsTheMessagesItDoesNotHandleButSeven) {
  AppDialogEnvironment env;
  // Capturing starts before the handler is called, so that both messages fall within the log that
  // is searched.
  duitest::CapturedLog log(env.Modules().Folder());
  CDialogPrice handler;
  // Message 2 must leave a line with all five arguments and message 7 none. Both return 0, so only
  // the log tells them apart.
  EXPECT_EQ(handler.OnDuiMessage(12, u"btn.buy", 2, 3, 4), 0);
  EXPECT_EQ(handler.OnDuiMessage(13, u"area.move", 7, 0, 0), 0);
  const std::string text = log.Text();
  EXPECT_NE(text.find("CDialogPrice::OnDuiMessage:uID=12, name=btn.buy, msg=2, wParam=3, lParam=4"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("area.move"), std::string::npos) << text;
}

}  // namespace
