// The tab control on a real dialog, with test pages standing in for "div"
// panels (filled boxes): the width rule, hidden and active tabs, selection
// with outlinks, tab buttons and saved layouts, header and button geometry,
// removal, tab files (missing and self-naming ones), the tooltip of a
// clipped title, the page slide tick by tick and on the pixels, and the
// band's looks in "mid" and "extrude" mode.
#include "dui/controls/dui_tab_ctrl.h"

#include <rapidjson/document.h>

#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// Page fills, one per tab index modulo 4. They differ strongly so that a captured pixel tells
// which page is on screen.
constexpr COLORREF kPage[] = {RGB(0xC0, 0x20, 0x20), RGB(0x20, 0xC0, 0x20), RGB(0x20, 0x20, 0xC0),
                              RGB(0xC0, 0xC0, 0x20)};
// Solid looks for the picture strips, in frame order: normal, hovered, selected. The greys have
// equal channels, which the green-title test relies on.
constexpr COLORREF kLook[] = {RGB(0x40, 0x40, 0x40), RGB(0x80, 0x80, 0x80), RGB(0xE0, 0xE0, 0xE0)};

// Takes the channels out one by one because a COLORREF holds red in its lowest byte, so printing
// the integer would swap red and blue. Six digits and the terminator fit in the 8 bytes.
std::string Hex(COLORREF c) {
  char text[8];
  std::snprintf(text, sizeof(text), "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// Markup for one tab. Tab(1) gives name "t1", title "T1" and fill 20C020. The page starts 30 below
// the control's top, matching the tab-height of 30 used with it, and `extra` is pasted in as
// further attributes.
std::string Tab(int i, const std::string& extra = "") {
  return "<tab name=\"t" + std::to_string(i) + "\" title=\"T" + std::to_string(i) + "\" pos=\"0,30,-0,-0\" fill=\"" +
         Hex(kPage[i % 4]) + "\" " + extra + "/>";
}

class Tabs : public ::testing::Test {
 protected:
  // Every expected coordinate below rests on this rectangle: the control is 400 x 250 at (10,10).
  // A second call replaces the dialog, so item references, pages and `tabs_` from an earlier call
  // must not be used after it.
  void Build(const std::string& attributes, const std::string& tabs, int width = 420, int height = 300) {
    dialog_ = MakeBodyDialog("<tabctrl name=\"tabs\" pos=\"10,10,410,260\" " + attributes + ">" + tabs + "</tabctrl>",
                             width, height);
    hwnd_ = dialog_->m_hWnd;
    tabs_ = ControlAs<CDuiTabCtrl>(*dialog_, u"tabs");
    ASSERT_NE(tabs_, nullptr);
  }
  CControlBase* Page(int i) { return tabs_->GetItem(i).page; }
  // One entry per tab in tab order. A tab that has no page counts as not shown instead of being
  // dereferenced.
  std::vector<bool> PagesShown() {
    std::vector<bool> shown;
    for (int i = 0; i < tabs_->GetTabCount(); ++i) shown.push_back(Page(i) && Page(i)->GetVisible());
    return shown;
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }
  // The clock is moved on before the click, so repeated clicks on one header are apart in time.
  // The pointer is moved there first, so the press arrives at a tab that is already hovered.
  void ClickOn(CPoint point) {
    t::AdvanceTime(1000);
    Move(point);
    t::Click(hwnd_, point);
    t::PumpUntilIdle();
  }
  // Headers are in dialog coordinates and can go straight to the mouse helpers. The `button`
  // rectangles are relative to the control and need its top left corner added first.
  CPoint HeaderCenter(int i) { return tabs_->GetItem(i).header.CenterPoint(); }

  // Declared before `dialog_`, hence destroyed after it: the dialog goes while the environment
  // still exists.
  ControlsEnvironment env_{"", false, {}, &UseStandInPages<>};
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  CDuiTabCtrl* tabs_ = nullptr;
};

// The control is 400 wide. Three tabs of 100 fit; six would need 600 and get 400 / 6 = 66; ten
// would get 40 and stop at the minimum of 50. With 20 of padding on both sides, 360 / 6 = 60 is
// left.
TEST_F(Tabs, WidthRule) {
  const struct {
    const char* attributes;
    int tabs;
    int width;
  } rows[] = {
      {"item-width=\"100\" item-width-min=\"50\"", 3, 100},  // room enough
      {"item-width=\"100\" item-width-min=\"50\"", 6, 66},   // 400 / 6 shared
      {"item-width=\"100\" item-width-min=\"50\"", 10, 50},  // never below the minimum
      {"item-width=\"100\"", 10, 100},                       // no minimum: overflows
      {"item-width=\"100\" item-width-min=\"50\" tab-left-pading=\"20\" tab-right-pading=\"20\"", 6, 60},
  };
  for (const auto& row : rows) {
    std::string tabs;
    for (int i = 0; i < row.tabs; ++i) tabs += Tab(i);
    Build(std::string(row.attributes) + " tab-height=\"30\"", tabs);
    EXPECT_EQ(tabs_->GetCurrentItemWidth(), row.width) << row.attributes << " x" << row.tabs;
    // The distance between two left edges equals the width only because no separator picture is
    // set here.
    EXPECT_EQ(tabs_->GetItem(1).header.left - tabs_->GetItem(0).header.left, row.width) << row.attributes;
    EXPECT_EQ(tabs_->GetItem(0).header.Height(), 30);
  }
}

// When the tab marked active is hidden, the selection falls to the last tab that is visible and
// not an outlink. In the second row that is tab 2, in the third tab 1, and in the fourth tab 0,
// since tab 1 is an outlink. visible="0", visible="no" and show="false" all hide a tab.
TEST_F(Tabs, HiddenAndActiveTabs) {
  const struct {
    std::string tabs;
    int selected;
    std::vector<bool> shown;
  } rows[] = {
      {Tab(0) + Tab(1, "active=\"true\"") + Tab(2), 1, {false, true, false}},
      {Tab(0) + Tab(1, "active=\"true\" visible=\"0\"") + Tab(2), 2, {false, false, true}},
      {Tab(0) + Tab(1) + Tab(2, "active=\"true\" show=\"false\""), 1, {false, true, false}},
      {Tab(0) + Tab(1, "outlink=\"1\"") + Tab(2, "active=\"true\" visible=\"no\""), 0, {true, false, false}},
  };
  for (const auto& row : rows) {
    Build("item-width=\"80\" tab-height=\"30\"", row.tabs);
    EXPECT_EQ(tabs_->GetSelectItem(), row.selected) << row.tabs;
    EXPECT_EQ(PagesShown(), row.shown) << row.tabs;
    EXPECT_TRUE(tabs_->IsLoaded());
  }
  // A hidden tab has no header and takes no room.
  EXPECT_TRUE(tabs_->GetItem(2).header.IsRectEmpty());
}

// The steps build on each other: each starts with the selection the previous one left, so their
// order matters. An outlink and a tab button both report to the parent without changing the
// selection, while a click on the selected tab reports nothing.
TEST_F(Tabs, Selection) {
  WriteStrip(env_.Folder(), "btn.png", 10, 10, {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4)});
  Build("item-width=\"80\" tab-height=\"30\" img-tabbtn=\"btn.png\"",
        Tab(0) + Tab(1, "outlink=\"1\" action=\"link:https://example.invalid\"") + Tab(2));
  const struct {
    const char* what;
    // Run later, inside the loop, so header and button positions are looked up at the moment of
    // the click.
    std::function<void()> act;
    int selected;
    std::vector<Message> sent;
  } steps[] = {
      {"a tab", [&] { ClickOn(HeaderCenter(2)); }, 2, {{u"tabs", CTRL_MSG_BUTTON_DOWN, 2, 0}}},
      {"the selected tab again", [&] { ClickOn(HeaderCenter(2)); }, 2, {}},
      {"an outlink", [&] { ClickOn(HeaderCenter(1)); }, 2, {{u"tabs", CTRL_MSG_BUTTON_DOWN, 1, 0}}},
      {"a tab button", [&] { ClickOn(tabs_->GetItem(0).button.CenterPoint() + tabs_->GetRect().TopLeft()); }, 2,
       {{u"tabs", CTRL_MSG_TAB_BUTTON, 0, 0}}},
      {"a saved layout past the tabs",
       [&] {
         rapidjson::Document saved;
         // The layout is keyed by the control's name. With three tabs, 3 is the first index past
         // the end; it is ignored without a message.
         saved.Parse(R"({"tabs":{"select":3}})");
         dialog_->LoadFromJson(saved);
       },
       2, {}},
      {"a saved layout", [&] {
         rapidjson::Document saved;
         // A valid index from a layout selects the tab and sends the same message as a click on
         // it.
         saved.Parse(R"({"tabs":{"select":0}})");
         dialog_->LoadFromJson(saved);
       },
       0, {{u"tabs", CTRL_MSG_BUTTON_DOWN, 0, 0}}},
      {"bad saved layouts",
       [&] {
         // In turn: a string where a number belongs, an array where the control's object belongs,
         // a negative index, and a root that is no object. None may change the selection or send a
         // message.
         for (const char* text : {R"({"tabs":{"select":"1"}})", R"({"tabs":[1]})", R"({"tabs":{"select":-4}})", "[]"}) {
           rapidjson::Document saved;
           saved.Parse(text);
           dialog_->LoadFromJson(saved);
         }
       },
       0, {}},
  };
  for (const auto& step : steps) {
    // Cleared for each step, so `sent` holds only what this step caused.
    Messages().clear();
    step.act();
    t::PumpUntilIdle();
    EXPECT_EQ(tabs_->GetSelectItem(), step.selected) << step.what;
    std::vector<Message> sent;
    for (const Message& m : Messages())
      if (m.name == u"tabs") sent.push_back(m);
    EXPECT_EQ(sent, step.sent) << step.what;
    EXPECT_EQ(PagesShown()[static_cast<size_t>(step.selected)], true) << step.what;
  }
  EXPECT_EQ(tabs_->GetItem(0).buttonState, 2);  // pressed until the next move inside
  // This point is below the control, whose bottom is at 260, so the button keeps its pressed
  // state. The next move, to y = 200, is inside the control but off the button and resets it.
  Move(CPoint(300, 280));
  EXPECT_EQ(tabs_->GetItem(0).buttonState, 2);
  Move(CPoint(300, 200));
  EXPECT_EQ(tabs_->GetItem(0).buttonState, 0);

  rapidjson::Document saved;
  // A new rapidjson document is null; it has to be an object before members can be added or looked
  // up.
  saved.SetObject();
  dialog_->SaveToJson(saved, saved.GetAllocator());
  ASSERT_TRUE(saved.HasMember("tabs"));
  EXPECT_EQ(saved["tabs"]["select"].GetInt(), 0);
}

TEST_F(Tabs, HeaderAndButtonGeometry) {
  // Four button frames of 10 x 12; the button rectangles below take their size from one frame.
  WriteStrip(env_.Folder(), "btn.png", 10, 12, {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4)});
  // The separator's width of 4 is added between headers, which makes the step from one tab to the
  // next 80 + 4 = 84.
  WriteStrip(env_.Folder(), "sep.png", 4, 20, {RGB(9, 9, 9)});
  Build("item-width=\"80\" tab-height=\"30\" img-tabbtn=\"btn.png\" tabbtnpos=\"-15,3\" img-sep=\"sep.png\""
        " tab-left-pading=\"5\" tab-top-pading=\"2\"",
        Tab(0) + Tab(1) + Tab(2));
  const CRect rc = tabs_->GetRect();
  for (int i = 0; i < 3; ++i) {
    const DuiTabItem& item = tabs_->GetItem(i);
    // For tab 1 the left edge is 10 + 5 + 84 = 99 and the right edge 179; the top padding of 2
    // puts the header at 12 to 42.
    EXPECT_EQ(item.header, CRect(rc.left + 5 + i * 84, rc.top + 2, rc.left + 5 + i * 84 + 80, rc.top + 32)) << i;
    // Turns the header's corner into control coordinates, the ones `button` uses.
    const int hx = item.header.left - rc.left, hy = item.header.top - rc.top;
    // A negative first value of "tabbtnpos" counts from the header's right edge. For tab 0 that is
    // 5 + 80 - 15 = 70 to 80 across and 8 to 20 down.
    EXPECT_EQ(item.button, CRect(hx + 80 - 15, hy + 6, hx + 80 - 15 + 10, hy + 6 + 12)) << i;
  }
  // Without a position: 3 from the header's right edge, 6 from its top.
  EXPECT_EQ(tabs_->SetAttribute(u"tabbtnpos", u"7", FALSE), 0);
  tabs_->RefreshTabs();
  // Worked out, the default place is 72 to 82 across and 8 to 20 down.
  EXPECT_EQ(tabs_->GetItem(0).button, CRect(5 + 80 - 10 - 3, 2 + 6, 5 + 80 - 3, 2 + 6 + 12));
  // Clicks on the band between headers are not the pages' to scroll.
  EXPECT_FALSE(tabs_->AcceptChildScroll(TRUE, CPoint(rc.left + 2, rc.top + 10)));
  EXPECT_TRUE(tabs_->AcceptChildScroll(TRUE, HeaderCenter(1)));
  EXPECT_TRUE(tabs_->AcceptChildScroll(TRUE, CPoint(rc.left + 50, rc.top + 100)));
}

// Removing the selected last tab moves the selection to the tab before it, and the removed page is
// destroyed. Removing a tab in front shifts the later ones down, so "t1" ends up at index 0.
TEST_F(Tabs, RemovalRepairsTheSelection) {
  Build("item-width=\"80\" tab-height=\"30\"", Tab(0) + Tab(1) + Tab(2, "active=\"true\""));
  // The count is compared with its value before the removal, because building the dialog may
  // already have changed it.
  const int destroyedBefore = dlgtest::Seen().destroyed;
  tabs_->RemoveTab(2);
  EXPECT_EQ(dlgtest::Seen().destroyed, destroyedBefore + 1);
  EXPECT_EQ(tabs_->GetTabCount(), 2);
  EXPECT_EQ(tabs_->GetSelectItem(), 1);
  EXPECT_EQ(PagesShown(), (std::vector<bool>{false, true}));
  // An index past the end, a negative index and an unknown name are all ignored.
  tabs_->RemoveTab(7);
  tabs_->RemoveTab(-1);
  tabs_->RemoveTabByName(u"nothing");
  EXPECT_EQ(tabs_->GetTabCount(), 2);
  tabs_->RemoveTabByName(u"t0");
  EXPECT_EQ(tabs_->GetTabCount(), 1);
  EXPECT_EQ(tabs_->GetItem(0).name, CString(u"t1"));
  EXPECT_EQ(tabs_->GetSelectItem(), 0);  // lowered past the end, then the last visible tab
  tabs_->RemoveTab(0);
  // -1 stands for no selection, and with no tabs left an attempt to select index 0 returns it too.
  EXPECT_EQ(tabs_->GetSelectItem(), -1);
  EXPECT_EQ(tabs_->SetSelectItem(0, TRUE), -1);
  dialog_->Invalidate();
  t::PumpUntilIdle();  // an empty band draws
}

TEST_F(Tabs, TabFilesAndBadValues) {
  env_.Folder().Write("xml/more_tabs.xml", "<tabctrl>" + Tab(3) + Tab(1) + "</tabctrl>");
  // This file names itself. The inner reference must end without adding tabs or recursing for
  // ever, and the file's own t2 must still arrive.
  env_.Folder().Write("xml/loop_tabs.xml", "<tabctrl><tab tabxml=\"loop_tabs.xml\"/>" + Tab(2) + "</tabctrl>");
  // Tabs from a file take the place of the element that names it: t0, then t3 and t1 from the
  // first file, nothing from the missing one, t2 from the third. The last inline t1 comes too late
  // and is dropped as a duplicate.
  Build("item-width=\"80\" tab-height=\"30\"",
        Tab(0) + "<tab tabxml=\"more_tabs.xml\"/><tab tabxml=\"missing.xml\"/><tab tabxml=\"loop_tabs.xml\"/>" +
            Tab(1, "img-count=\"0\" image=\"nothing.png\""));
  std::vector<std::string> names;
  for (int i = 0; i < tabs_->GetTabCount(); ++i) names.push_back(Narrow(tabs_->GetItem(i).name));
  EXPECT_EQ(names, (std::vector<std::string>{"t0", "t3", "t1", "t2"}));  // duplicates skipped
  EXPECT_EQ(tabs_->GetSelectItem(), 0);
  EXPECT_EQ(PagesShown(), (std::vector<bool>{true, false, false, false}));

  // A result of 1 is S_FALSE, which counts as success, unlike E_FAIL. "Mid" fails although "mid"
  // is a valid mode, so mode names are case-sensitive.
  const struct {
    const char16_t* name;
    const char16_t* value;
    HRESULT result;
  } rows[] = {
      {u"tab-type", u"diagonal", E_FAIL}, {u"tabimg-mode", u"Mid", E_FAIL}, {u"tabbtnpos", u"", E_FAIL},
      {u"img-sep", u"", E_FAIL},          {u"img-hover", u"none.png", E_FAIL}, {u"img-tabbtn", u"skin:none", E_FAIL},
      {u"animate-count", u"0", 1},        {u"animate-count", u"-3", 1},       {u"item-width", u"abc", 1},
      {u"no-such", u"1", E_FAIL},
  };
  for (const auto& row : rows)
    EXPECT_EQ(tabs_->SetAttribute(row.name, row.value, FALSE), row.result) << Narrow(row.name) << "=" << Narrow(row.value);
  // The last row that set the count gave -3, which was raised to 1.
  EXPECT_EQ(tabs_->GetAnimateCount(), 1);
  // A frame count of 0 is the default 3, whatever the picture.
  EXPECT_TRUE(tabs_->InsertTabImageFile(-1, 9, u"t9", u"T9", u"", u"none.png", nullptr, 0, FALSE, 0));
  // Index -1 appends, so the new tab is read back as the last item.
  EXPECT_EQ(tabs_->GetItem(tabs_->GetTabCount() - 1).frameCount, 3);
}

TEST_F(Tabs, TooltipOfAClippedTitle) {
  // At a width of 60 the long title cannot fit while "Ok" can. The fourth tab is the active one,
  // so the three tabs under test are hovered but not selected.
  Build("item-width=\"60\" tab-height=\"30\"",
        "<tab name=\"long\" title=\"A title far too long for its header\" pos=\"0,30,-0,-0\"/>"
        "<tab name=\"short\" title=\"Ok\" tip=\"The page's own tip\" pos=\"0,30,-0,-0\"/>"
        "<tab name=\"plain\" title=\"Ok\" pos=\"0,30,-0,-0\"/>"
        "<tab name=\"sel\" title=\"Ok\" pos=\"0,30,-0,-0\" active=\"true\"/>");
  // A paint is forced before `titleClipped` is read.
  dialog_->Invalidate();
  t::PumpUntilIdle();
  EXPECT_TRUE(tabs_->GetItem(0).titleClipped);
  EXPECT_FALSE(tabs_->GetItem(1).titleClipped);
  // A page's own tip is shown even when its title fits, and a fitting title without a tip gives an
  // empty text. The first tab comes again at the end to show that its tip returns after an empty
  // one.
  const struct {
    int tab;
    const char* tip;
  } rows[] = {
      {0, "A title far too long for its header"},
      {1, "The page's own tip"},
      {2, ""},
      {0, "A title far too long for its header"},
  };
  for (const auto& row : rows) {
    // Two different points in the same header: the first move makes the tab hovered, the second
    // arrives with it already hovered.
    Move(HeaderCenter(row.tab) + CPoint(0, 1));
    Move(HeaderCenter(row.tab));  // resting on the hovered tab
    // Read back from the dialog's tooltip window.
    EXPECT_EQ(Narrow(dialog_->GetTooltipText()), row.tip) << row.tab;
    if (row.tip[0]) {
      EXPECT_EQ(CRect(dialog_->GetTooltipRect()), tabs_->GetItem(row.tab).header) << row.tab;
    }
  }
}

// A tick moves the slide by width / count, at least 1, and it ends once the whole width is
// covered. For 402 / 4 the step is 100, four ticks reach only 400, and a fifth is needed. For 5 /
// 10 the step would be 0 and becomes 1, giving 5 ticks. The offset is negative towards a lower
// tab.
TEST_F(Tabs, SlideTable) {
  const struct {
    int width;  // of the control
    const char* count;
    int from, to;
    int ticks;  // until the slide ends
    int firstOffset;
  } rows[] = {
      {400, "4", 2, 0, 4, -100},  // to a lower tab: rightwards
      {400, "4", 0, 2, 4, 100},   // to a higher tab: leftwards
      {402, "4", 2, 0, 5, -100},  // not a multiple: one tick more
      {400, "0", 0, 1, 1, 400},   // a count below 1 is 1
      {5, "10", 0, 1, 5, 1},      // at least a pixel per tick
  };
  for (const auto& row : rows) {
    // Made here rather than through Build, which fixes the width at 400. The loop drives the
    // control directly and sends no mouse input.
    dialog_ = MakeBodyDialog("<tabctrl name=\"tabs\" pos=\"10,10," + std::to_string(10 + row.width) +
                                 ",260\" item-width=\"20\" tab-height=\"30\" animate=\"1\" animate-count=\"" +
                                 row.count + "\">" + Tab(0) + Tab(1) + Tab(2) + "</tabctrl>",
                             440, 300);
    tabs_ = ControlAs<CDuiTabCtrl>(*dialog_, u"tabs");
    // Brings the control to the starting tab and lets that slide run out, so the ticks counted
    // below belong to the second change only.
    tabs_->SetSelectItem(row.from, FALSE);
    while (tabs_->IsAnimating()) tabs_->OnControlTimer();
    tabs_->SetSelectItem(row.to, FALSE);
    ASSERT_TRUE(tabs_->IsAnimating());
    int ticks = 0;
    // The cap turns a slide that never ends into a failed tick count instead of a hang.
    while (tabs_->IsAnimating() && ticks < 1000) {
      tabs_->OnControlTimer();
      if (ticks == 0) {
        EXPECT_EQ(tabs_->GetSlideOffsetX(), row.firstOffset) << row.width << " " << row.count;
      }
      ++ticks;
    }
    EXPECT_EQ(ticks, row.ticks) << row.width << " " << row.count << " " << row.from << "->" << row.to;
    // With no slide left, the timer handler returns false.
    EXPECT_FALSE(tabs_->OnControlTimer());
  }
  // Without "animate" the page switches at once.
  Build("item-width=\"20\" tab-height=\"30\"", Tab(0) + Tab(1));
  tabs_->SetSelectItem(1, FALSE);
  EXPECT_FALSE(tabs_->IsAnimating());
  EXPECT_EQ(PagesShown(), (std::vector<bool>{false, true}));
}

TEST_F(Tabs, SlideCopiesBothPagesOnThePixels) {
  // With the clock frozen, pumping messages does not advance the slide; only the explicit
  // OnControlTimer calls do.
  t::FrozenClock clock;
  Build("item-width=\"40\" tab-height=\"30\" animate=\"1\" animate-count=\"4\"", Tab(0) + Tab(1) + Tab(2));
  tabs_->SetSelectItem(2, FALSE);
  while (tabs_->IsAnimating()) tabs_->OnControlTimer();
  t::PumpUntilIdle();
  tabs_->SetSelectItem(0, FALSE);  // 2 -> 0: the pages move right
  tabs_->OnControlTimer();         // 100 pixels
  ASSERT_EQ(tabs_->GetSlideOffsetX(), -100);
  dialog_->Invalidate();
  t::PumpUntilIdle();
  const t::PixelImage image = Capture(hwnd_);
  const CRect rc = tabs_->GetRect();
  // 100 below the control's top, well inside the page area, which starts at 30.
  const int y = rc.top + 100;
  EXPECT_EQ(image.ColorAt(rc.left + 50, y), kPage[0]);    // the new page comes in from the left
  // With 100 pixels slid, columns 99 and 100 are the two sides of the seam between the pages.
  EXPECT_EQ(image.ColorAt(rc.left + 99, y), kPage[0]);
  EXPECT_EQ(image.ColorAt(rc.left + 100, y), kPage[2]);   // the old page, moved right
  EXPECT_EQ(image.ColorAt(rc.right - 1, y), kPage[2]);
  EXPECT_EQ(image.ColorAt(rc.left + 50, rc.top + 10) == kPage[0], false);  // the band is not slid
  // Only the new page is marked visible, although the old one still fills 300 of the 400 columns
  // in the capture.
  EXPECT_EQ(PagesShown(), (std::vector<bool>{true, false, false}));
  while (tabs_->IsAnimating()) tabs_->OnControlTimer();
  dialog_->Invalidate();
  t::PumpUntilIdle();
  EXPECT_EQ(Capture(hwnd_).ColorAt(rc.right - 1, y), kPage[0]);
}

// Without "crhover" and "crpush" the hovered and the selected tab keep the
// normal title colour (their defaults are 0, "not set"), not black.
TEST_F(Tabs, HoverAndSelectedTitlesKeepTheNormalColourByDefault) {
  WriteStrip(env_.Folder(), "looks.png", 20, 30, {kLook[0], kLook[1], kLook[2]});
  Build("item-width=\"80\" tab-height=\"30\" image=\"looks.png\" crtext=\"FF00FF00\"",
        "<tab name=\"a\" title=\"WWW\" pos=\"0,30,-0,-0\" img-index=\"0\"/>"
        "<tab name=\"b\" title=\"WWW\" pos=\"0,30,-0,-0\" img-index=\"0\"/>"
        "<tab name=\"c\" title=\"WWW\" pos=\"0,30,-0,-0\" img-index=\"0\"/>");
  Move(HeaderCenter(1));  // tab 0 selected, tab 1 hovered, tab 2 normal
  dialog_->Invalidate();
  t::PumpUntilIdle();
  const t::PixelImage image = Capture(hwnd_);
  for (int i = 0; i < 3; ++i) {
    const CRect header = tabs_->GetItem(i).header;
    int green = 0;
    for (int y = header.top; y < header.bottom; ++y)
      for (int x = header.left; x < header.right; ++x) {
        const COLORREF c = image.ColorAt(x, y);
        // The looks behind the titles are grey, with green equal to red, so only title pixels can
        // exceed the margin of 60. A black title would give none.
        if (GetGValue(c) > GetRValue(c) + 60) ++green;
      }
    EXPECT_GT(green, 0) << "tab " << i;
  }
}

// Both modes must show the selected look on tab 0, the hovered one on tab 1 and the normal one on
// tab 2, whether the picture is shared by the control or belongs to the tab.
TEST_F(Tabs, BandLooksOnThePixels) {
  // A shared strip of three solid looks, and a tab picture of three.
  WriteStrip(env_.Folder(), "looks.png", 20, 30, {kLook[0], kLook[1], kLook[2]});
  // Frames are 10 wide here and 20 in the shared strip, against headers of 80, so matching colours
  // near both edges mean the picture was stretched.
  WriteStrip(env_.Folder(), "own.png", 10, 30, {kLook[0], kLook[1], kLook[2]});
  const struct {
    const char* mode;
    const char* tabExtra;
  } rows[] = {
      {"mid", "img-index=\"0\""},
      {"extrude", "image=\"own.png\""},
  };
  for (const auto& row : rows) {
    Build(std::string("item-width=\"80\" tab-height=\"30\" image=\"looks.png\" tabimg-mode=\"") + row.mode + "\"",
          "<tab name=\"a\" pos=\"0,30,-0,-0\" " + std::string(row.tabExtra) + "/>"
          "<tab name=\"b\" pos=\"0,30,-0,-0\" " + row.tabExtra + "/>"
          "<tab name=\"c\" pos=\"0,30,-0,-0\" " + row.tabExtra + "/>");
    Move(HeaderCenter(1));  // tab 0 selected, tab 1 hovered, tab 2 normal
    dialog_->Invalidate();
    t::PumpUntilIdle();
    const t::PixelImage image = Capture(hwnd_);
    for (int i = 0; i < 3; ++i) {
      const CRect header = tabs_->GetItem(i).header;
      const COLORREF expected = kLook[i == 0 ? 2 : (i == 1 ? 1 : 0)];
      // The whole header width: stretched, not drawn at the picture's size.
      EXPECT_EQ(image.ColorAt(header.left + 2, header.top + 15), expected) << row.mode << " tab " << i;
      EXPECT_EQ(image.ColorAt(header.right - 3, header.top + 15), expected) << row.mode << " tab " << i;
    }
    // Taken after the first paint. The two moves change the hovered tab twice, and the band must
    // not be rendered again for either.
    const int renders = tabs_->GetBandRenders();
    Move(HeaderCenter(2));  // a hover move copies from the rows
    Move(HeaderCenter(1));
    EXPECT_EQ(tabs_->GetBandRenders(), renders) << row.mode;
    if (std::string(row.mode) == "mid") {
      EXPECT_TRUE(t::WriteWindowPng(hwnd_, PngPath("tab_band.png")));
    }
  }
}

}  // namespace

namespace {

// Vertical counterpart of the band and slide tests: headers stack downwards and pages start right
// of the 60 pixel band. The step is 25 + 5 = 30 per tab, and two frames over a height of 250 give
// 125 pixels per tick.
TEST_F(Tabs, VerticalBandOnThePixels) {
  // The slide advances only when the clock is moved, so its state between
  // ticks does not depend on how fast the test runs.
  t::FrozenClock clock;
  WriteStrip(env_.Folder(), "looks.png", 60, 25, {kLook[0], kLook[1], kLook[2]});
  Build("tab-type=\"vertical\" tab-width=\"60\" item-height=\"25\" space=\"5\" image=\"looks.png\""
        " tabimg-mode=\"mid\" animate=\"1\" animate-count=\"2\"",
        "<tab name=\"a\" pos=\"60,0,-0,-0\" img-index=\"0\" fill=\"" + Hex(kPage[0]) + "\"/>"
        "<tab name=\"b\" pos=\"60,0,-0,-0\" img-index=\"0\" fill=\"" + Hex(kPage[1]) + "\"/>"
        "<tab name=\"c\" pos=\"60,0,-0,-0\" img-index=\"0\" fill=\"" + Hex(kPage[2]) + "\"/>");
  const CRect rc = tabs_->GetRect();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(tabs_->GetItem(i).header, CRect(rc.left, rc.top + i * 30, rc.left + 60, rc.top + i * 30 + 25)) << i;
  Move(HeaderCenter(2));
  dialog_->Invalidate();
  t::PumpUntilIdle();
  t::PixelImage image = Capture(hwnd_);
  // 12, 42 and 72 are the middles of the headers at 0 to 25, 30 to 55 and 60 to 85.
  EXPECT_EQ(image.ColorAt(rc.left + 30, rc.top + 12), kLook[2]);  // selected
  EXPECT_EQ(image.ColorAt(rc.left + 30, rc.top + 42), kLook[0]);  // normal
  EXPECT_EQ(image.ColorAt(rc.left + 30, rc.top + 72), kLook[1]);  // hovered
  // A slide to a higher tab moves the pages up: after one tick of the
  // dialog's animation timer (half the height) the new page fills the lower
  // half.
  ClickOn(HeaderCenter(2));
  ASSERT_TRUE(tabs_->IsAnimating());
  // ClickOn moves the clock before it clicks, not after, so no tick has happened yet.
  EXPECT_EQ(tabs_->GetSlideOffsetY(), 0);
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(tabs_->GetSlideOffsetY(), rc.Height() / 2);
  dialog_->Invalidate();
  t::PumpUntilIdle();
  image = Capture(hwnd_);
  // 100 across is past the 60 pixel band, so this reads page pixels. At offset 125 the old page
  // still covers the upper half.
  EXPECT_EQ(image.ColorAt(rc.left + 100, rc.top + 10), kPage[0]);
  EXPECT_EQ(image.ColorAt(rc.left + 100, rc.bottom - 10), kPage[2]);
  // The second tick brings the offset to the full height, which ends the slide.
  t::AdvanceTimeAndPump(30);
  EXPECT_FALSE(tabs_->IsAnimating());
}

}  // namespace
