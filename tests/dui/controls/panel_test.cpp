// The "div" panel on the headless back end: attributes, the handler applied
// after the children, scroll bars and offsets, the wheel, scrolled drawing
// on pixels, layout JSON, loading from files and split pages (a hostile
// title included), the host interface, and a handler that reloads its own
// panel.
#include <rapidjson/document.h>

#include <algorithm>

#include "dui/controls/dui_panel.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/date_time_ctrl.h"
#include "platform/base/codepage.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// Records the panel handlers the panels ask for, and how many children a
// panel had at that moment.
struct HandlerRequest {
  CString name;
  // The panel's own two scroll bars are counted as well, so a panel with two boxes in its XML
  // gives 4 here.
  size_t children;
};
// The list is a static of the function, so it outlives a dialog and a test. The fixture's SetUp
// empties it; without that a test that expects exactly one request would also count those of the
// tests before it.
std::vector<HandlerRequest>& Requests() {
  static std::vector<HandlerRequest> requests;
  return requests;
}

// A handler with visible state: what it was given is kept in public fields, what it saves is
// fixed, and its end is counted outside the object. The tests get at it by a dynamic_cast from the
// panel's GetDuiHandler.
class CStateHandler : public CDuiHandler {
 public:
  ~CStateHandler() override { ++Deleted(); }
  // The count lives outside the handlers because a test asks for it when the handler is already
  // gone. It starts again from 0 in SetUp.
  static int& Deleted() {
    static int deleted = 0;
    return deleted;
  }
  void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) override {
    // The value arrives without a type, and AddMember works on an object alone, so SetObject has
    // to come first.
    value.SetObject();
    value.AddMember("rows", 7, allocator);
  }
  void LoadFromJson(const rapidjson::Value& value) override {
    // Three results can be told apart: 0 means the method was never called, -1 that it was called
    // with a value lacking "rows", and another number is the saved one. The round trip test relies
    // on 0 to show that an absent panel name leads to no call at all.
    restored = value.IsObject() && value.HasMember("rows") ? value["rows"].GetInt() : -1;
  }
  void AddSplitPage(const CString& page) override { pages.push_back(page); }
  void OnSplitPageEvent(UINT code) override { events.push_back(code); }
  LRESULT OnDuiMessage(UINT, const CString&, UINT, WPARAM, LPARAM) override {
    // An empty std::function throws when called, and most tests leave this one empty, so it is
    // checked first.
    if (onMessage) onMessage();
    return 0;
  }
  int restored = 0;
  std::vector<CString> pages;
  std::vector<UINT> events;
  // Being a member, the function lives exactly as long as its handler. If the handler were deleted
  // while the function runs, the running closure and its captures would go with it.
  std::function<void()> onMessage;
};

// The application's dialog: it attaches a state handler for every name.
class CAppDialog : public CDlgBase {
 public:
  CAppDialog() : CDlgBase(kTemplateId, nullptr, TRUE) {}
  void AttachPanelHandler(CControlBase* control, const CString& name) override {
    // The entry is written before the handler is registered, so the child count is that of the
    // moment of the request and owes nothing to what the handler does later.
    Requests().push_back({name, control->GetControls().size()});
    // No test deletes this handler itself. The reload test counts on it being deleted after its
    // panel has dropped it.
    auto* handler = new CStateHandler;
    DuiSystem::Instance()->RegisterHandler(control, handler, CString(), FALSE);
    handler->SetHandlerName(name);
  }
};

// Wraps the body in a "dlg" element and returns the created dialog with its start-up messages
// already handled. The content is set before Create, so that it is there when the window is built.
// The XML is put together in UTF-8 and then converted, which lets the tests use Chinese names and
// titles. The background 202020 is a colour the tests can recognise outside a panel.
std::unique_ptr<CDlgBase> MakeAppDialog(const std::string& body, int width = 400, int height = 300) {
  auto dialog = std::make_unique<CAppDialog>();
  const std::string xml = "<dlg width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                          "\" crbk=\"202020\"><body>" + body + "</body></dlg>";
  dialog->SetXmlContent(CString(platform::Utf8ToUtf16(xml)));
  dialog->Create(kTemplateId, nullptr);
  t::PumpUntilIdle();
  return dialog;
}

class Panel : public ::testing::Test {
 protected:
  // Both records are shared by the whole test program, so each test has to start by emptying them.
  // The test controls are registered here too, before a body that uses "testbox" is loaded.
  void SetUp() override {
    Requests().clear();
    CStateHandler::Deleted() = 0;
    RegisterTestControls();
  }
  CDuiPanel* PanelOf(CDlgBase& dialog, const char16_t* name = u"panel") {
    return ControlAs<CDuiPanel>(dialog, name);
  }
  // The APP_ entries are the answers the host interface test expects. AREA is what "[AREA]" stands
  // for in the attribute test. The xml entry lets a page be asked for by its resource name, and
  // its file is written by the test that loads it.
  ControlsEnvironment env_{"<res type='str' name='APP_NAME' value='TradeShell'/>"
                           "<res type='str' name='APP_VER' value='3.2'/>"
                           "<res type='cfg' name='APP_REGISTRY' value='Software\\TQ'/>"
                           "<res type='str' name='APP_COPYRIGHT' value='(c)'/>"
                           "<res type='str' name='APP_URL_HOME' value='https://home'/>"
                           "<res type='str' name='APP_URL_DOWNLOAD' value='https://down'/>"
                           "<res type='str' name='AREA' value='1,2,3,4'/>"
                           "<res type='xml' name='layout_split_01_trade' file='layout_split_01_trade.xml'/>"};
};

TEST_F(Panel, AttributesAndTheirAnswers) {
  env_.Folder().MakeFolder("skins");
  WriteGrid(env_.Folder(), "skins/bar.png", 4, 3, 8, 8, [](int, int) { return RGB(1, 2, 3); });
  // The panel has neither parent nor dialog, so the attributes are shown to work before a window
  // exists.
  CDuiPanel panel(nullptr, nullptr);
  struct Case {
    const char16_t* name;
    const char16_t* value;
    // Compared exactly and not by SUCCEEDED, because 0 and 1 both count as success to that macro
    // and the table tells them apart.
    HRESULT answer;
  } cases[] = {
      {u"swap", u"TRUE", 0}, {u"img-scroll", u"", E_FAIL},          {u"img-scroll", u"skin:NONE", E_FAIL},
      {u"img-scroll", u"skins\\bar.png", 1}, {u"img-scrollh", u"skins\\bar.png", 1}, {u"handler", u"", E_FAIL},
      {u"toast-rect", u"[AREA]", 1}, {u"xml", u"", E_FAIL},           {u"no-such", u"1", E_FAIL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(panel.SetAttribute(c.name, c.value, TRUE), c.answer) << Narrow(c.name);
  // The bracketed name was replaced by the string resource of that name, so the panel holds
  // "1,2,3,4" and not "[AREA]".
  EXPECT_EQ(panel.GetToastRect(), CString(u"1,2,3,4"));
  // The match is by exact spelling: "true" turns the mode on, while "TRUE" and "yes" leave it off.
  // The two rows that give 1 are followed by "0", so that turning it off again is seen as well.
  struct Swap {
    const char16_t* value;
    BOOL swap;
  } swaps[] = {{u"TRUE", 0}, {u"1", 1}, {u"true", 1}, {u"0", 0}, {u"yes", 0}};
  for (const Swap& s : swaps) {
    panel.SetAttribute(u"swap", s.value, TRUE);
    EXPECT_EQ(panel.GetPanelContainer(), s.swap) << Narrow(s.value);
  }
  // This attribute changes the bars' width to 10. The panels in the tests below do without it, and
  // their bars are 8 wide, as in 202 to 210.
  panel.SetAttribute(u"normal_scroll_skin", u"1", TRUE);
  EXPECT_EQ(panel.GetScrollWidth(), 10);
  // One call has to reach both bars, so both are asked.
  panel.SetScrollBarsParam(20);
  EXPECT_EQ(panel.GetVScrollBar()->GetArrowSize(), 20);
  EXPECT_EQ(panel.GetHScrollBar()->GetArrowSize(), 20);
}

TEST_F(Panel, TheHandlerComesAfterTheChildrenWhereverItStands) {
  auto dialog = MakeAppDialog(
      "<div name='panel' handler='PanelHandler' pos='0,0,200,100'><testbox name='a' pos='0,0,10,10'/>"
      "<testbox name='b' pos='0,10,10,20'/></div>");
  // The attribute stands in the opening tag and is read before the children exist, so the panel
  // has to keep the name and ask later. It asks once, not once at each of the two moments.
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].name, CString(u"PanelHandler"));
  EXPECT_EQ(Requests()[0].children, 4u) << "two bars and both boxes";
}

TEST_F(Panel, ScrollBarsFollowTheVirtualSize) {
  struct Case {
    const char* what;
    const char* attributes;
    bool vertical, horizontal;
    // Set on the bar even where it is hidden, to show that a hidden bar does not move the content.
    int position;  // of the vertical bar
    // The offset is (virtual height - view height) x position / range, with the virtual height as
    // range. For the second row that is (400 - 100) x 200 / 400 = 150, for the third 300 x 400 /
    // 400 = 300. In the last row the content is as tall as the view, so the first factor is 0 and
    // so is the offset.
    int top;
  } cases[] = {
      {"virtual height 0 never shows the bar", "scroll='1'", false, false, 100, 0},
      {"taller than the view", "scroll='1' virtual-height='400'", true, false, 200, 150},
      {"wider too", "scroll='1' virtual-height='400' virtual-width='500'", true, true, 400, 300},
      {"not taller", "scroll='1' virtual-height='100'", false, false, 50, 0},
  };
  for (const Case& c : cases) {
    auto dialog = MakeAppDialog(std::string("<div name='panel' pos='10,10,210,110' ") + c.attributes + "/>");
    CDuiPanel* panel = PanelOf(*dialog);
    ASSERT_TRUE(panel) << c.what;
    CDuiScrollVertical* v = panel->GetVScrollBar();
    CDuiScrollHorizontal* h = panel->GetHScrollBar();
    EXPECT_EQ(v->GetVisible() != FALSE, c.vertical) << c.what;
    EXPECT_EQ(h->GetVisible() != FALSE, c.horizontal) << c.what;
    // The rectangles are in the dialog's coordinates and are the same in each row, shown or not.
    // The panel spans 10 to 210, so an 8 pixel bar starts at 202.
    EXPECT_EQ(v->GetRect(), CRect(202, 10, 210, 110)) << c.what;
    // The horizontal bar ends at 202, where the vertical one begins, which leaves the corner to
    // the vertical bar even while that one is hidden.
    EXPECT_EQ(h->GetRect(), CRect(10, 102, 202, 110)) << c.what;
    v->SetScrollCurrentPos(c.position);
    EXPECT_EQ(panel->GetVirtualTop(), c.top) << c.what;
  }
  // A bar without range scrolls nothing.
  auto dialog = MakeAppDialog("<div name='panel' pos='0,0,200,100' scroll='1' virtual-height='400'/>");
  CDuiPanel* panel = PanelOf(*dialog);
  // The range is the divisor in the offset, so a range of 0 needs its own answer, which is 0.
  panel->GetVScrollBar()->SetScrollMaxRange(0);
  EXPECT_EQ(panel->GetVirtualTop(), 0);
}

// The bars are drawn over the content: a press where one shows is the
// bar's, even with a child scrolled beneath it.
TEST_F(Panel, APressOnABarOverContentGoesToTheBar) {
  // The box is as large as the virtual area, 500 by 400, so it lies beneath both bars at whatever
  // offset. A press that missed the bar would be seen as a click on the box.
  auto dialog = MakeAppDialog(
      "<div name='panel' pos='0,0,200,100' scroll='1' virtual-height='400' virtual-width='500'>"
      "<testbox name='under' pos='0,0,500,400'/></div>");
  CDuiPanel* panel = PanelOf(*dialog);
  ASSERT_TRUE(panel);
  HWND hwnd = dialog->GetSafeHwnd();
  ASSERT_TRUE(panel->GetVScrollBar()->GetVisible() && panel->GetHScrollBar()->GetVisible());
  struct Press {
    const char* what;
    // The bars take the last 8 pixels, x from 192 and y from 92, so 196 and 96 are their middles.
    // The presses are far from the bars' start, where the thumb rests at position 0, so they land
    // on the track.
    CPoint at;
    bool vertical, horizontal;  // the bar moved
    size_t clicks;              // on the content
  } presses[] = {
      {"the vertical bar's track", CPoint(196, 80), true, false, 0},
      {"the horizontal bar's track", CPoint(180, 96), false, true, 0},
      {"the content beside them", CPoint(50, 50), false, false, 1},
  };
  for (const Press& p : presses) {
    // A press on a track moves that bar, so both go back to 0 before each row. Otherwise the
    // "greater than 0" checks below would still see the move of the row before.
    panel->GetVScrollBar()->SetScrollCurrentPos(0);
    panel->GetHScrollBar()->SetScrollCurrentPos(0);
    Seen().clicks.clear();
    t::Click(hwnd, p.at);
    t::PumpUntilIdle();
    EXPECT_EQ(panel->GetVScrollBar()->GetScrollCurrentPos() > 0, p.vertical) << p.what;
    EXPECT_EQ(panel->GetHScrollBar()->GetScrollCurrentPos() > 0, p.horizontal) << p.what;
    EXPECT_EQ(Seen().clicks.size(), p.clicks) << p.what;
  }
}

// Moving over a bar, pressing the right button on it and turning the wheel
// there find the bar, as a left press does: the content scrolled beneath
// it neither becomes hot nor hears the pointer.
TEST_F(Panel, EveryPointerPathFindsTheBarOverTheContent) {
  // The box has to be able to hear what the test says it does not hear: it takes the wheel, and
  // duimsg names the pointer moves and right presses. Without these the empty logs would prove
  // nothing.
  auto dialog = MakeAppDialog(
      "<div name='panel' pos='0,0,200,100' scroll='1' virtual-height='400' virtual-width='500'>"
      "<testbox name='under' pos='0,0,500,400' wheel='1' duimsg='mousemove|mouserdown'/></div>");
  CDuiPanel* panel = PanelOf(*dialog);
  ASSERT_TRUE(panel);
  CControlBase* under = dialog->GetControl(u"under");
  CDuiScrollVertical* bar = panel->GetVScrollBar();
  ASSERT_TRUE(under && bar && bar->GetVisible());
  HWND hwnd = dialog->GetSafeHwnd();
  const CPoint content(50, 50), track(196, 80);
  const auto moveTo = [&](CPoint at) {
    t::MouseMove(hwnd, at);
    t::PumpUntilIdle();
  };

  // Counts what the box reported since the log was last cleared, which is why each step below
  // clears it first.
  const auto heard = [](UINT msg) {
    const std::vector<UINT> all = MessagesOf(u"under");
    return std::count(all.begin(), all.end(), msg);
  };
  // Starts over the content, so that the box is hot and has something to leave when the pointer
  // goes to the bar.
  moveTo(content);
  EXPECT_GE(heard(MSG_MOUSE_MOVE), 1);
  EXPECT_FALSE(bar->IsHover());

  Messages().clear();
  moveTo(track);
  EXPECT_EQ(panel->GetHotChild(), bar) << "the bar is hot, not the content beneath";
  EXPECT_TRUE(bar->IsHover());
  EXPECT_EQ(heard(MSG_MOUSE_MOVE), 0) << "the content beneath the bar does not see the pointer";
  EXPECT_EQ(heard(MSG_MOUSE_LEAVE), 1) << "it sees the pointer leave";

  Messages().clear();
  t::Click(hwnd, track, platform::MouseButton::Right);
  t::PumpUntilIdle();
  EXPECT_EQ(heard(MSG_MOUSE_RDOWN), 0) << "a right press on the bar is not the content's";

  Seen().wheel.clear();
  t::Wheel(hwnd, track, -120);
  t::PumpUntilIdle();
  EXPECT_TRUE(Seen().wheel.empty()) << "the wheel over the bar is not the content's";
  // The bar stood at 0 until now, so one row further is a position equal to the row step. It also
  // shows that the right press before did not move it.
  EXPECT_EQ(bar->GetScrollCurrentPos(), bar->GetScrollRowRange()) << "the panel scrolls one row";

  // The way back is tested too: the bar has to give up its hover state and the box has to hear the
  // pointer again, or the earlier silence could come from a box cut off for good.
  Messages().clear();
  moveTo(content);
  EXPECT_NE(panel->GetHotChild(), bar);
  EXPECT_FALSE(bar->IsHover());
  EXPECT_GE(heard(MSG_MOUSE_MOVE), 1);
  t::Click(hwnd, content, platform::MouseButton::Right);
  t::PumpUntilIdle();
  EXPECT_EQ(heard(MSG_MOUSE_RDOWN), 1) << "beside the bar the content has the pointer";

  // Content only wider than the panel: the panel takes no wheel, and the
  // content under the horizontal bar does not get it either.
  auto wide = MakeAppDialog(
      "<div name='panel' pos='0,0,200,100' scroll='1' virtual-width='500'>"
      "<testbox name='under' pos='0,0,500,100' wheel='1'/></div>");
  HWND wideHwnd = wide->GetSafeHwnd();
  Seen().wheel.clear();
  // The panel is 100 high and its horizontal bar takes 92 to 100, so y 96 is on the bar.
  t::MouseMove(wideHwnd, CPoint(100, 96));
  t::PumpUntilIdle();
  t::Wheel(wideHwnd, CPoint(100, 96), -120);
  t::PumpUntilIdle();
  EXPECT_TRUE(Seen().wheel.empty()) << "under the horizontal bar";
  t::Wheel(wideHwnd, CPoint(100, 50), -120);
  t::PumpUntilIdle();
  // Exactly one wheel arrives here, which shows that the empty log above comes from the bar and
  // not from a box that is deaf to the wheel.
  EXPECT_EQ(Seen().wheel.size(), 1u) << "beside it";
}

// The bars carry ids 1 and 2. A child with one of those ids, or a panel
// with one inside another, keeps its own messages; the bars keep theirs.
TEST_F(Panel, ChildrenWithTheBarsIdsKeepTheirOwnMessages) {
  auto dialog = MakeAppDialog(
      "<div name='panel' pos='0,0,200,100' scroll='1' virtual-height='400'>"
      "<testbox name='one' id='1' pos='0,0,100,30'/>"
      "<div name='inner' id='2' pos='100,0,180,60' duimsg='mouseldown'/></div>");
  CDuiPanel* panel = PanelOf(*dialog);
  ASSERT_TRUE(panel);
  CDuiScrollVertical* bar = panel->GetVScrollBar();
  HWND hwnd = dialog->GetSafeHwnd();
  struct Press {
    const char* what;
    CPoint at;
    // The control whose name must be on the message. If the panel took a message for its bar's
    // because of the id alone, the name would be missing from the log.
    const char16_t* sender;
    UINT msg;
  } presses[] = {
      {"a box with the vertical bar's id", CPoint(50, 15), u"one", CTRL_MSG_BUTTON_UP},
      {"a panel with the horizontal bar's id", CPoint(140, 30), u"inner", MSG_MOUSE_LDOWN},
  };
  for (const Press& p : presses) {
    Messages().clear();
    ClickAt(hwnd, p.at);
    const std::vector<UINT> heard = MessagesOf(p.sender);
    // The message is searched for and not compared with the whole list, because a click may bring
    // others along with it.
    EXPECT_NE(std::find(heard.begin(), heard.end(), p.msg), heard.end()) << p.what;
    // A panel that mistook the child's message for a report of its own bar could scroll here, so
    // the position is checked after each press.
    EXPECT_EQ(bar->GetScrollCurrentPos(), 0) << p.what;
  }
  // The bar's own report still reaches the handlers.
  Messages().clear();
  ClickAt(hwnd, CPoint(196, 80));
  EXPECT_GT(bar->GetScrollCurrentPos(), 0);
  // The bar is looked up by the name it has, since the XML gives it none. The report is needed by
  // handlers outside the panel, so keeping the ids apart must not swallow it.
  const std::vector<UINT> reports = MessagesOf(bar->GetName());
  EXPECT_NE(std::find(reports.begin(), reports.end(), static_cast<UINT>(CTRL_MSG_SCROLL_POS)), reports.end());
  for (const char16_t* name : {u"one", u"inner"}) EXPECT_TRUE(MessagesOf(name).empty()) << Narrow(name);
}

TEST_F(Panel, TheWheelGoesToTheHotChildFirstThenScrollsOneRow) {
  auto dialog = MakeAppDialog(
      "<div name='panel' pos='0,0,200,100' scroll='1' virtual-height='400'>"
      "<div name='inner' pos='0,0,100,50' scroll='1' virtual-height='300'>"
      "<button name='hover' pos='0,0,100,20'/></div>"
      "<testbox name='box' pos='100,0,200,50' wheel='1'/></div>");
  CDuiPanel* panel = PanelOf(*dialog);
  CDuiPanel* inner = PanelOf(*dialog, u"inner");
  ASSERT_TRUE(panel && inner);
  HWND hwnd = dialog->GetSafeHwnd();
  // One number serves both panels: the inner bar is compared with it too, so the test rests on
  // both bars having the same row step.
  const int row = panel->GetVScrollBar()->GetScrollRowRange();
  struct Step {
    const char* what;
    CPoint at;
    int delta;
    // The positions after the step, and they carry over from row to row. The inner bar moves in
    // the first step and must stay there, while the outer one goes from 0 to one row and back to
    // 0.
    int outer, innerPos;
    // Stays 0 throughout although the box asks for the wheel, because the panel around it scrolls
    // first. The log is not cleared between steps, so a wheel that slipped through would show in
    // the later rows too.
    size_t boxWheels;
  } steps[] = {
      {"over the hot inner panel: it scrolls", CPoint(20, 10), -120, 0, row, 0},
      {"over the box: the panel takes it before the box", CPoint(150, 20), -120, row, row, 0},
      {"back up", CPoint(150, 80), 120, 0, row, 0},
  };
  for (const Step& s : steps) {
    t::MouseMove(hwnd, s.at);
    t::PumpUntilIdle();
    t::Wheel(hwnd, s.at, s.delta);
    t::PumpUntilIdle();
    EXPECT_EQ(panel->GetVScrollBar()->GetScrollCurrentPos(), s.outer) << s.what;
    EXPECT_EQ(inner->GetVScrollBar()->GetScrollCurrentPos(), s.innerPos) << s.what;
    EXPECT_EQ(Seen().wheel.size(), s.boxWheels) << s.what;
  }
}

TEST_F(Panel, APeerFollowsTheScrollPositionsWhereBothBarsShow) {
  auto dialog = MakeAppDialog(
      "<div name='panel' pos='0,0,200,100' scroll='1' virtual-height='400'/>"
      "<div name='peer' pos='200,0,400,100' scroll='1' virtual-height='400'/>"
      "<div name='flat' pos='0,100,200,200' scroll='1'/>");
  CDuiPanel* panel = PanelOf(*dialog);
  CDuiPanel* peer = PanelOf(*dialog, u"peer");
  CDuiPanel* flat = PanelOf(*dialog, u"flat");
  // The wheel is turned over the panel alone. The peer lies beside it, from x 200 on, so a change
  // of its bar can come from the link only.
  panel->LinkPeer(peer);
  HWND hwnd = dialog->GetSafeHwnd();
  t::Wheel(hwnd, CPoint(50, 50), -120);
  t::PumpUntilIdle();
  const int row = panel->GetVScrollBar()->GetScrollRowRange();
  EXPECT_EQ(panel->GetVScrollBar()->GetScrollCurrentPos(), row);
  EXPECT_EQ(peer->GetVScrollBar()->GetScrollCurrentPos(), row);
  // Equal offsets follow from equal positions here because both panels have the same view and
  // virtual height.
  EXPECT_EQ(peer->GetVirtualTop(), panel->GetVirtualTop());
  // A peer without a visible bar keeps its position.
  panel->LinkPeer(flat);
  t::Wheel(hwnd, CPoint(50, 50), -120);
  t::PumpUntilIdle();
  // The panel scrolled once more, but "flat" has no virtual height and therefore no visible bar to
  // move.
  EXPECT_EQ(flat->GetVScrollBar()->GetScrollCurrentPos(), 0);
  // A peer that goes is forgotten.
  delete peer;
  // The deletion also takes the panel out of the dialog, so a search by name finds nothing instead
  // of a dangling pointer.
  EXPECT_EQ(PanelOf(*dialog, u"peer"), nullptr);
}

TEST_F(Panel, ScrolledDrawingShowsTheContentAtTheOffset) {
  auto dialog = MakeAppDialog(
      "<div name='panel' pos='10,10,210,110' scroll='1' virtual-height='100000'>"
      "<testbox name='red' pos='0,0,-0,100' fill='FF0000'/>"
      "<testbox name='green' pos='0,100,-0,200' fill='00FF00'/>"
      "<testbox name='blue' pos='0,99900,-0,100000' fill='0000FF'/></div>");
  CDuiPanel* panel = PanelOf(*dialog);
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->NeedsScrolling());
  HWND hwnd = dialog->GetSafeHwnd();
  ::InvalidateRect(hwnd, nullptr, FALSE);
  t::PumpUntilIdle();
  // The mask drops the top byte. What remains is in the order red, green, blue, the same as in the
  // XML's fill values and the reverse of a COLORREF.
  EXPECT_EQ(t::SurfacePixel(hwnd, 50, 50) & 0xFFFFFF, 0xFF0000u) << "top of the content";
  // The bar's range is the virtual height: position p shows
  // (100000 - 100) * p / 100000 pixels down.
  struct Case {
    int position;
    std::uint32_t atTop;
  } cases[] = {{100, 0x00FF00}, {100000, 0x0000FF}};
  for (const Case& c : cases) {
    panel->GetVScrollBar()->SetScrollCurrentPos(c.position);
    ::InvalidateRect(hwnd, nullptr, FALSE);
    t::PumpUntilIdle();
    EXPECT_EQ(t::SurfacePixel(hwnd, 50, 12) & 0xFFFFFF, c.atTop) << c.position;
  }
  EXPECT_EQ(t::SurfacePixel(hwnd, 5, 5) & 0xFFFFFF, 0x202020u) << "outside the panel";
}

// A button keeps its drawn picture until it is marked out of date; a
// panel that asks for its repaint, or scrolls it, must not leave the old
// picture in place.
TEST_F(Panel, ChildrenWithACachedPictureAreDrawnAgain) {
  // These are COLORREF values, as ColorAt returns them, so they are written with RGB and not as
  // the numbers SurfacePixel is compared with.
  constexpr COLORREF kRed = RGB(0xFF, 0, 0);
  constexpr COLORREF kGreen = RGB(0, 0xFF, 0);
  // One frame for each button state, all in the same colour, so the checks do not depend on the
  // state the button happens to be in.
  WriteStrip(env_.Folder(), "red.png", 20, 20, {kRed, kRed, kRed, kRed});
  WriteStrip(env_.Folder(), "green.png", 20, 20, {kGreen, kGreen, kGreen, kGreen});
  // Four clear state pictures: the button shows what lies under it.
  t::PixelImage clear;
  clear.width = 80;
  clear.height = 20;
  // 80 by 20 is four frames of 20 by 20, and a pixel of 0 has no alpha.
  clear.pixels.assign(80 * 20, 0u);
  ASSERT_TRUE(t::WritePng(clear, env_.Folder().LinuxPath() + "/clear.png"));

  // A new picture asked for through the panel's repaint, in a plain and in
  // a scrolled panel.
  for (const char* scroll : {"", "scroll='1' virtual-height='400'"}) {
    auto dialog = MakeAppDialog(std::string("<div name='panel' pos='10,10,210,110' ") + scroll +
                                "><button name='btn' pos='10,10,60,40' image='red.png'/></div>");
    HWND hwnd = dialog->GetSafeHwnd();
    ::InvalidateRect(hwnd, nullptr, FALSE);
    t::PumpUntilIdle();
    // The point is at 20, 20 inside the panel, within the button. The check also makes sure the
    // red picture has been drawn, and so kept, before the new one is set.
    ASSERT_EQ(Capture(hwnd).ColorAt(30, 30), kRed) << scroll;
    CControlBase* button = dialog->GetControl(u"btn");
    ASSERT_TRUE(button);
    button->SetAttribute(u"image", u"green.png", FALSE);
    button->UpdateControl(TRUE);
    // The window is not invalidated by the test this time. The repaint has to come from
    // UpdateControl, by way of the panel, and has to discard the kept picture.
    t::PumpUntilIdle();
    EXPECT_EQ(Capture(hwnd).ColorAt(30, 30), kGreen) << scroll;
  }

  // A clear button scrolled from over green to over red shows red.
  auto dialog = MakeAppDialog(
      "<testbox pos='10,10,210,60' fill='FF0000'/><testbox pos='10,60,210,110' fill='00FF00'/>"
      "<div name='panel' pos='10,10,210,110' scroll='1' virtual-height='400'>"
      "<button name='btn' pos='10,60,60,90' image='clear.png'/></div>");
  HWND hwnd = dialog->GetSafeHwnd();
  CDuiPanel* panel = PanelOf(*dialog);
  ::InvalidateRect(hwnd, nullptr, FALSE);
  t::PumpUntilIdle();
  // Before the scroll the button spans 70 to 100 in the dialog, wholly over the green box that
  // starts at 60.
  ASSERT_EQ(Capture(hwnd).ColorAt(30, 80), kGreen);
  // (400 - 100) x 50 / 400: 37 pixels down; the button now spans 33 to
  // 63, mostly over red.
  panel->GetVScrollBar()->SetScrollCurrentPos(50);
  t::PumpUntilIdle();
  // 300 x 50 / 400 is 37.5, and the fraction is cut off.
  ASSERT_EQ(panel->GetVirtualTop(), 37);
  const t::PixelImage shot = Capture(hwnd);
  EXPECT_EQ(shot.ColorAt(30, 43), kRed);
  // The ground changes from red to green at 60, so the button's last rows, 60 to 62, still show
  // green. A picture moved along with the button would be green at 43 too.
  EXPECT_EQ(shot.ColorAt(30, 62), kGreen);
}

TEST_F(Panel, ASwapPanelFramesItselfWhileADragIsOverIt) {
  auto dialog = MakeAppDialog(
      "<testbox name='source' pos='300,10,350,40'/>"
      "<div name='panel' swap='1' pos='10,10,210,110'><testbox name='content' pos='0,0,-0,-0' fill='FF0000'/></div>");
  CDuiPanel* panel = PanelOf(*dialog);
  HWND hwnd = dialog->GetSafeHwnd();
  const std::uint32_t frame = 0x0D90D6;  // COLORREF 0xD6900D: blue D6, green 90, red 0D
  ::InvalidateRect(hwnd, nullptr, FALSE);
  t::PumpUntilIdle();
  // The baseline: the content fills the panel to its edge, so a frame seen at the same pixel later
  // is drawn over the content.
  EXPECT_EQ(t::SurfacePixel(hwnd, 10, 50) & 0xFFFFFF, 0xFF0000u) << "no drag: the content's edge";
  dialog->SetDragStartPoint(CPoint(320, 20));
  dialog->StartDragControl(dialog->GetControl(u"source"), CString(), u"a", u"b", u"c");
  // The first point is still outside the panel, which ends at 210. The other two are over it, and
  // the second of them gives the panel a move while the drag is already there.
  for (const CPoint at : {CPoint(300, 30), CPoint(100, 60), CPoint(110, 60)}) {
    t::MouseMove(hwnd, at);
    t::PumpUntilIdle();
  }
  ASSERT_TRUE(dialog->GetControlDrag().IsMoving());
  ::InvalidateRect(hwnd, nullptr, FALSE);
  t::PumpUntilIdle();
  EXPECT_EQ(t::SurfacePixel(hwnd, 10, 50) & 0xFFFFFF, frame) << "left edge";
  // The right edge 210 is exclusive, so 209 is the panel's last column.
  EXPECT_EQ(t::SurfacePixel(hwnd, 209, 50) & 0xFFFFFF, frame) << "right edge";
  EXPECT_EQ(t::SurfacePixel(hwnd, 100, 50) & 0xFFFFFF, 0xFF0000u) << "inside";
  EXPECT_TRUE(panel->GetPanelContainer());
}

TEST_F(Panel, PictureOfAScrolledPanelWithADateTimeField) {
  auto* entry = new ControlFactoryEntry;
  entry->tag = &CDuiDateTimeCtrl::GetClassNameStatic;
  // The entry is filled in by field: the tag function tells which element it answers to, and the
  // template makes the control. It is added before the dialog is made, as the XML already uses
  // "datetimectrl".
  entry->create = &DuiCreateControl<CDuiDateTimeCtrl>;
  env_.Dui().AddControlFactory(entry);
  auto dialog = MakeAppDialog(
      "<div name='panel' pos='10,10,310,210' scroll='1' virtual-height='600' normal_scroll_skin='0'>"
      "<testbox pos='0,0,-0,150' fill='3070C0'/><testbox pos='0,150,-0,300' fill='30A060'/>"
      "<testbox pos='0,300,-0,600' fill='C06030'/></div>"
      "<datetimectrl name='date' pos='20,230,200,256'/>",
      400, 300);
  CDuiPanel* panel = PanelOf(*dialog);
  ASSERT_TRUE(panel);
  panel->GetVScrollBar()->SetScrollCurrentPos(300);
  ::InvalidateRect(dialog->GetSafeHwnd(), nullptr, FALSE);
  t::PumpUntilIdle();
  auto* date = dynamic_cast<CDuiDateTimeCtrl*>(dialog->GetControl(u"date"));
  ASSERT_TRUE(date && date->GetPicker());
  // The picker is a window of its own and is shown here so that it gets into the picture. It
  // starts at 230, below the panel's end at 210, and so covers none of the pixels checked.
  date->SetControlWndVisible(TRUE);
  t::PumpUntilIdle();
  EXPECT_TRUE(t::WriteWindowPng(dialog->GetSafeHwnd(), PngPath("panel_scrolled_with_date.png")));
  // (600 - 200) x 300 / 600 = 200 pixels down: the second box's end.
  EXPECT_EQ(panel->GetVirtualTop(), 200);
  EXPECT_EQ(t::SurfacePixel(dialog->GetSafeHwnd(), 100, 30) & 0xFFFFFF, 0x30A060u);
  EXPECT_EQ(t::SurfacePixel(dialog->GetSafeHwnd(), 100, 150) & 0xFFFFFF, 0xC06030u);
}

TEST_F(Panel, LayoutJsonRoundTrip) {
  auto dialog = MakeAppDialog("<div name='面板' handler='H' pos='0,0,200,100'/>");
  CDuiPanel* panel = PanelOf(*dialog, u"面板");
  ASSERT_TRUE(panel);
  rapidjson::Document document(rapidjson::kObjectType);
  panel->SaveToJson(document, document.GetAllocator());
  const std::string key = "\xAD\xB1\xAA\x4F";  // 面板 in code page 950
  // The key is the name in code page 950, not in UTF-8. Layouts are found again by these bytes, so
  // the test spells them out instead of converting the name.
  ASSERT_TRUE(document.HasMember(key.c_str()));
  const rapidjson::Value& saved = document[key.c_str()];
  ASSERT_TRUE(saved.HasMember("xml"));
  // The panel was written inline and loaded no file, so the member is there but empty.
  EXPECT_STREQ(saved["xml"].GetString(), "");
  ASSERT_TRUE(saved.HasMember("handler"));
  // What the handler wrote in its own SaveToJson is nested under the panel's entry.
  EXPECT_EQ(saved["handler"]["rows"].GetInt(), 7);

  auto* handler = dynamic_cast<CStateHandler*>(panel->GetDuiHandler());
  ASSERT_TRUE(handler);
  rapidjson::Document other(rapidjson::kObjectType);
  other.AddMember("another", rapidjson::Value(rapidjson::kObjectType), other.GetAllocator());
  panel->LoadFromJson(other);
  // The handler answers -1 to a value without "rows", so 0 proves that it was not called, and not
  // merely that it found nothing.
  EXPECT_EQ(handler->restored, 0) << "a name that is absent changes nothing";
  panel->LoadFromJson(document);
  EXPECT_EQ(handler->restored, 7);
}

TEST_F(Panel, LoadXmlFileLogsFailuresAndKeepsThePreviousContent) {
  env_.Folder().Write("xml/page_ok.xml", "<?xml version='1.0' encoding='utf-8'?><div><testbox name='first'/></div>");
  env_.Folder().Write("xml/layout_split_01_trade.xml",
                      "<?xml version='1.0' encoding='utf-8'?><div><testbox name='trade'/></div>");
  env_.Folder().Write("xml/no_div.xml", "<?xml version='1.0' encoding='utf-8'?><page/>");
  env_.Folder().Write("xml/broken.xml", "<div <<");
  auto dialog = MakeAppDialog("<div name='panel' pos='0,0,200,100'/>");
  CDuiPanel* panel = PanelOf(*dialog);
  ASSERT_TRUE(panel->LoadXmlFile(CString(u"page_ok.xml")));
  EXPECT_TRUE(panel->GetControlByName(u"first"));
  // Capturing starts after the good load. The log is not emptied between the cases, but each
  // expected line names its own file, so an earlier failure cannot stand in for a later one.
  duitest::CapturedLog log(env_.Folder());
  struct Case {
    const char16_t* file;
    const char* line;
  } cases[] = {
      {u"missing.xml", "CDuiPanel::LoadXmlFile missing.xml failed"},
      {u"broken.xml", "CDuiPanel::LoadXmlFile broken.xml failed"},
      {u"no_div.xml", "CDuiPanel::LoadXmlFile no_div.xml failed, not found div node"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(panel->LoadXmlFile(CString(c.file)));
    EXPECT_NE(log.Text().find(c.line), std::string::npos) << c.line;
    // A failed load has to be noticed before the old children are removed, or the panel would be
    // left empty. The file name has to stay as well, since it describes the content still shown.
    EXPECT_TRUE(panel->GetControlByName(u"first")) << "the previous content stays";
    EXPECT_EQ(panel->GetXmlFileName(), CString(u"page_ok.xml"));
  }
  ASSERT_TRUE(panel->LoadXmlFile(CString(u"layout_split_01_trade.xml")));
  EXPECT_EQ(panel->GetXmlFileName(), CString(u"layout_split_01_trade.xml"));
  // The same page by its resource name, which the fixture maps to the file. The panel then reports
  // the name without its last part, "_trade", while the name given with ".xml" above is reported
  // whole.
  ASSERT_TRUE(panel->LoadXmlFile(CString(u"layout_split_01_trade")));
  EXPECT_EQ(panel->GetXmlFileName(), CString(u"layout_split_01"));
}

TEST_F(Panel, ContentFilesThatNameThemselvesStopAtTheNestingLimit) {
  const std::string head = "<?xml version='1.0' encoding='utf-8'?>";
  // The file's own div, a child div, two files naming each other, and a
  // chain as deep as the limit, which loads whole.
  env_.Folder().Write("xml/own.xml", head + "<div xml='own.xml'><testbox name='leaf'/></div>");
  env_.Folder().Write("xml/child.xml", head + "<div><testbox name='leaf'/><div name='next' xml='child.xml'/></div>");
  env_.Folder().Write("xml/ping.xml", head + "<div><testbox name='leaf'/><div name='next' xml='pong.xml'/></div>");
  env_.Folder().Write("xml/pong.xml", head + "<div><testbox name='leaf'/><div name='next' xml='ping.xml'/></div>");
  // Each file names the next one, and the eighth names none. That makes eight levels, the deepest
  // nesting that loads without a refusal.
  for (int level = 1; level <= 8; ++level) {
    const std::string next = level < 8 ? "<div name='next' xml='chain" + std::to_string(level + 1) + ".xml'/>" : "";
    env_.Folder().Write("xml/chain" + std::to_string(level) + ".xml",
                        head + "<div><testbox name='leaf'/>" + next + "</div>");
  }
  struct Case {
    const char* file;
    int leaves;  // panels along the chain that got their content
    // Whether the refusal is logged under the name of the first file. In the ping and pong pair
    // the odd levels are ping.xml, so the ninth, the one refused, is ping.xml again.
    bool refused;
  } cases[] = {{"own.xml", 1, true}, {"child.xml", 8, true}, {"ping.xml", 8, true}, {"chain1.xml", 8, false}};
  duitest::CapturedLog log(env_.Folder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto dialog = MakeAppDialog(std::string("<div name='panel' pos='0,0,200,100' xml='") + c.file + "'/>");
    int leaves = 0;
    // Goes down one "next" panel at a time and ends at the first that has none. A refused panel
    // exists but has no leaf, so it is visited without being counted. own.xml has no "next" and
    // gives 1.
    for (CControlBase* panel = PanelOf(*dialog); panel != nullptr; panel = panel->GetControlByName(u"next"))
      if (panel->GetControlByName(u"leaf")) ++leaves;
    EXPECT_EQ(leaves, c.leaves);
    const std::string line = std::string("CDuiPanel::LoadXml ") + c.file + " refused, content files nested too deep";
    EXPECT_EQ(log.Text().find(line) != std::string::npos, c.refused) << log.Text();
  }
}

TEST_F(Panel, SplitPagesAreBuiltWithEscapedTitlesAndFiles) {
  env_.Folder().Write("xml/page.xml",
                      "<?xml version='1.0' encoding='utf-8'?><div title='報價'><testbox name='quote'/></div>");
  env_.Folder().Write("xml/hostile.xml",
                      "<?xml version='1.0' encoding='utf-8'?><div title='a&quot;&gt;&lt;testbox name=&quot;evil&quot;/&gt;&amp;'>"
                      "<testbox name='inner'/></div>");
  env_.Folder().Write("xml/untitled.xml", "<?xml version='1.0' encoding='utf-8'?><div/>");
  struct Case {
    const char16_t* file;
    // Three different words, one of them made up, all lead to the plain split page with a single
    // view.
    const char16_t* mode;
    // The title as text, after the entities are decoded. It is written into the XML of the new
    // page, where an unescaped quote would end the attribute and the rest would become a real
    // "evil" box.
    CString title;
  } cases[] = {
      {u"page.xml", u"dosplitpage", u"報價"},
      {u"hostile.xml", u"clickbtn", u"a\"><testbox name=\"evil\"/>&"},
      {u"untitled.xml", u"other", CDuiPanel::kDefaultPageTitle},
  };
  for (const Case& c : cases) {
    auto dialog = MakeAppDialog("<div name='panel' swap='1' pos='0,0,300,200'><testbox name='old'/></div>");
    CDuiPanel* panel = PanelOf(*dialog);
    ASSERT_TRUE(panel->LoadXmlFile(CString(c.file), CString(c.mode)));
    EXPECT_FALSE(panel->GetControlByName(u"old")) << "the old children went";
    EXPECT_FALSE(panel->GetControlByName(u"evil")) << "a title stays text";
    EXPECT_EQ(panel->GetTitle(), c.title);
    auto* view = dynamic_cast<CDuiPanel*>(panel->GetControlByName(u"split.view.panel"));
    ASSERT_TRUE(view);
    // The file name passes through the generated XML as well and has to come out unchanged.
    EXPECT_EQ(view->GetXmlFileName(), CString(c.file));
    EXPECT_EQ(panel->GetControls().size(), 3u) << "two bars and the view";
    EXPECT_EQ(view->GetRect(), CRect(0, 0, 300, 200));
  }
}

TEST_F(Panel, TabModeBuildsTheSplitTabPageOrHandsTheFileToIt) {
  env_.Folder().Write("xml/page.xml", "<?xml version='1.0' encoding='utf-8'?><div title='報價'/>");
  auto dialog = MakeAppDialog("<div name='panel' swap='1' pos='0,0,300,200'/>");
  CDuiPanel* panel = PanelOf(*dialog);
  ASSERT_TRUE(panel->LoadXmlFile(CString(u"page.xml"), CString(u"tab")));
  // In tab mode the panel does not take over the page's own title, unlike the split page above.
  EXPECT_EQ(panel->GetTitle(), CString(CDuiPanel::kDefaultPageTitle));
  // The panel has no handler attribute in this dialog, so the one request comes from the page that
  // was built into it.
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].name, CString(u"DuiHandlerSplitTab"));
  // Places 0 and 1 are the panel's scroll bars, so the first real child is at 2.
  CControlBase* tabPage = panel->GetControls().at(2);
  ASSERT_TRUE(tabPage->MatchClassName(u"div"));
  EXPECT_EQ(tabPage->GetRect(), CRect(0, 0, 300, 200));
  EXPECT_TRUE(panel->GetControlByName(u"split.tab.add.btn")) << "the add button";
  auto* handler = dynamic_cast<CStateHandler*>(tabPage->GetDuiHandler());
  ASSERT_TRUE(handler);
  // A second page goes to the split-tab handler; the panel is not rebuilt.
  ASSERT_TRUE(panel->LoadXmlFile(CString(u"second.xml"), CString(u"tab")));
  EXPECT_EQ(panel->GetControls().at(2), tabPage);
  // The first page is not in the list. It came in while the tab page was built, and AddSplitPage
  // is used for those that follow.
  EXPECT_EQ(handler->pages, std::vector<CString>{CString(u"second.xml")});
  EXPECT_EQ(handler->events, std::vector<UINT>{5});
}

TEST_F(Panel, AHandlerThatReloadsItsOwnPanelIsDeletedAfterItsCall) {
  env_.Folder().Write("xml/page.xml", "<?xml version='1.0' encoding='utf-8'?><div title='p'/>");
  auto dialog = MakeAppDialog("<div name='panel' swap='1' handler='H' pos='0,0,300,200'/>");
  CDuiPanel* panel = PanelOf(*dialog);
  auto* handler = dynamic_cast<CStateHandler*>(panel->GetDuiHandler());
  ASSERT_TRUE(handler);
  bool finished = false;
  // Runs inside the handler's own OnDuiMessage, as a button's reaction would. The reload replaces
  // the panel's content and drops its handler, which is the very object whose function is running.
  handler->onMessage = [&] {
    panel->LoadXmlFile(CString(u"page.xml"), CString(u"view"));
    // Still alive: its own call has not returned.
    handler->restored = 42;
    finished = true;
  };
  // Called directly, so that the test knows exactly when the handler's call has returned and no
  // message turn has passed yet.
  handler->OnDuiMessage(1, u"x", 2, 0, 0);
  EXPECT_TRUE(finished);
  EXPECT_EQ(CStateHandler::Deleted(), 0);
  // The panel lets go of the handler at once; it is the deletion alone that waits. In between, no
  // new message can reach the old handler through the panel.
  EXPECT_EQ(panel->GetDuiHandler(), nullptr);
  t::AdvanceTimeAndPump(20);
  EXPECT_EQ(CStateHandler::Deleted(), 1) << "deleted in a later message turn";
}

// A plug-in that counts the ticks the panel hands it.
class CTickPlugin : public IDuiPanelPlugin {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    // COM asks for a null pointer along with a refusal, so the pointer is cleared before the error
    // is returned.
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Counts without deleting, because the plug-in is a local variable of the test.
  ULONG Release() override { return --refs; }
  void Reserved4() override {}
  void Reserved5() override {}
  void OnPositionChange(int, int, int, int) override {}
  void OnVisible(BOOL) override {}
  void OnDisable(BOOL) override {}
  BOOL OnFocus(BOOL) override { return FALSE; }
  void OnDraw(HDC, const RECT&) override {}
  BOOL OnTimer(int, LPCWSTR) override {
    ++ticks;
    return TRUE;
  }
  LRESULT OnMessage(UINT, UINT, WPARAM, LPARAM) override { return 0; }
  BOOL TransformPoint(POINT&) override { return FALSE; }
  BOOL IsMouseTarget() override { return TRUE; }
  BOOL OnMouseMove(UINT, POINT) override { return FALSE; }
  BOOL OnLButtonDown(UINT, POINT) override { return FALSE; }
  BOOL OnLButtonUp(UINT, POINT) override { return FALSE; }
  BOOL OnScroll(BOOL, UINT, POINT, int) override { return FALSE; }
  BOOL OnKeyDown(UINT, UINT, UINT) override { return FALSE; }
  BOOL OnLButtonDblClk(UINT, POINT) override { return FALSE; }
  void SetUpdate(int, int) override {}
  BOOL OnRButtonDown(UINT, POINT) override { return FALSE; }
  BOOL OnRButtonUp(UINT, POINT) override { return FALSE; }
  BOOL OnRButtonDblClk(UINT, POINT) override { return FALSE; }
  // Starts at 1 for the test's own reference, so a panel that releases what it took brings the
  // count back to 1.
  ULONG refs = 1;
  int ticks = 0;
};

TEST_F(Panel, APlugInGetsTheDialogsTickFromTheTickAfterItIsAttached) {
  // With the clock frozen, time passes only where the test advances it, which is what makes the
  // exact tick counts possible.
  t::FrozenClock clock;
  auto dialog = MakeAppDialog("<div name='panel' pos='10,20,200,100'/>");
  CDuiPanel* panel = PanelOf(*dialog);
  // A tick before the plug-in is attached. It must not be made up for afterwards, so the first
  // count below is 1 and not 2.
  t::AdvanceTimeAndPump(30);
  CTickPlugin plugin;
  panel->AttachPlugin(&plugin);
  for (int tick = 1; tick <= 3; ++tick) {
    t::AdvanceTimeAndPump(30);
    EXPECT_EQ(plugin.ticks, tick);
  }
  // Attaching null detaches the plug-in. This has to happen before the test ends, since the
  // plug-in is destroyed before the dialog that would go on ticking it.
  panel->AttachPlugin(nullptr);
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(plugin.ticks, 3);
  EXPECT_EQ(plugin.refs, 1u);
}

TEST_F(Panel, HostInterfaceSlots) {
  auto dialog = MakeAppDialog("<div name='panel' pos='10,20,200,100'><testbox name='inner' pos='0,0,10,10'/></div>");
  CDuiPanel* panel = PanelOf(*dialog);
  IDuiHostWnd* host = panel->GetHostWnd();
  EXPECT_EQ(host->GetAppName(), CString(u"TradeShell"));
  EXPECT_EQ(host->GetAppPath(), DuiSystem::GetExePath());
  EXPECT_EQ(host->GetAppVersion(), CString(u"3.2"));
  EXPECT_EQ(host->GetLanguageId(), env_.Dui().GetLanguageId());
  EXPECT_EQ(host->GetRegistryKey(), CString(u"Software\\TQ"));
  EXPECT_EQ(host->GetNoticeText(), CString(u"(c)"));
  EXPECT_EQ(host->GetHomeUrl(), CString(u"https://home"));
  EXPECT_EQ(host->GetDownloadUrl(), CString(u"https://down"));
  EXPECT_EQ(host->Reserved12() + host->Reserved13() + host->Reserved14() + host->Reserved15(), 0);
  EXPECT_EQ(host->GetDialogWnd(), dialog->GetSafeHwnd());
  CPoint point(5, 5), expected(5, 5);
  ::ClientToScreen(dialog->GetSafeHwnd(), &expected);
  // The point is converted in place, so it is compared with a second one that the system function
  // has converted.
  EXPECT_TRUE(host->ClientToScreen(point));
  EXPECT_EQ(point, expected);
  host->SetTooltipCtrlID(77);
  EXPECT_EQ(host->GetTooltipCtrlID(), 77);
  int kind = 0;
  EXPECT_EQ(host->QuerySkinType(kind, 0, 0, 0), 0) << "no main handler answers";
  void* same = nullptr;
  EXPECT_EQ(host->QueryInterface(IID_IUnknown, &same), 0);
  // The pointer is compared too, because a QueryInterface that succeeds with a different object
  // would pass the check on the result alone.
  EXPECT_EQ(same, static_cast<void*>(host));
  // A panel its parent owns survives a balanced AddRef and Release.
  EXPECT_EQ(host->AddRef(), 1u);
  EXPECT_EQ(host->Release(), 0u);
  EXPECT_EQ(PanelOf(*dialog), panel);
  // The controls inside reach the host when there is no dialog.
  CDuiPanel loose(nullptr, nullptr);
  // The child is given no dialog, just the loose panel as its parent, so the host can be found
  // only by way of the parent.
  auto* child = new CControlBase(nullptr, &loose);
  loose.AddControl(child);
  EXPECT_EQ(child->GetPanelHost(), loose.GetHostWnd());
  // A panel nobody owns goes with its last reference.
  auto* alone = new CDuiPanel(nullptr, nullptr);
  alone->GetHostWnd()->AddRef();
  // The panel has deleted itself by the time Release returns. The test neither deletes it nor uses
  // the pointer again.
  EXPECT_EQ(alone->GetHostWnd()->Release(), 0u);
}

}  // namespace
