// The login announcement box in real dialogs: its built-in children and
// their positions, restyling and extending it from the skin, the title
// height and colour, a filled box scrolled by the wheel; and the mini quote
// strip's element table and handler request.
#include <gtest/gtest.h>

#include "dui/controls/dui_scroll.h"
#include "dui/controls/dui_text.h"
#include "dui/market/login_announcement.h"
#include "dui/market/slider_pane.h"
#include "dui/market/stk_mini.h"
#include "foundation/singleton_manager.h"
#include "foundation/user_setting.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

// Resource names mapped to files that the fixture's constructor writes into the same folder. The
// xml name has to stay equal to the template name the content pane reports, which the first test
// checks, or CreateItem would have no row template to build from.
const char kResourceEntries[] =
    "<res type=\"xml\" name=\"sliderpane_announcemect\" file=\"xml\\notice_item.xml\"/>"
    "<res type=\"img\" name=\"IDB_SCROLL_V_LIGHT\" file=\"skin\\scroll_v.png\"/>";

// One announcement row: a title and a date, as the login handler fills it.
const char kTemplateFile[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><div name=\"notice\">"
    "<rect name=\"notice.line\" pos=\"0,-1,-0,-0\" color=\"2F373C\" response=\"0\"/>"
    "<text name=\"notice.title\" pos=\"32,0,214,-0\" valign=\"middle\" crtext=\"FFE1E1E1\"/>"
    "<text name=\"notice.date\" pos=\"223,0,-0,-0\" valign=\"middle\" crtext=\"FFB4B4B4\"/>"
    "</div>";

// Lists direct children in the order GetControls holds them; the captions inside the title area do
// not appear in the box's own list. Order matters to the callers, which compare whole vectors.
std::vector<CString> ChildNames(CControlBase* control) {
  std::vector<CString> names;
  for (CControlBase* child : control->GetControls()) names.push_back(child->GetName());
  return names;
}

// Gives the position as skin text, not the laid-out rectangle. A child that is not found yields a
// marker string, so the comparison fails with a readable message and no null pointer is followed.
CString PosOf(CControlBase* box, const CString& name) {
  CControlBase* child = box->GetControlByName(name);
  return child ? child->GetPosText() : CString(u"(missing)");
}

// Tells solid red glyph pixels from blended ones. Pure red passes, while red mixed half and half
// with white, about (255, 128, 128), fails on green and blue.
bool Reddish(COLORREF color) { return GetRValue(color) > 150 && GetGValue(color) < 90 && GetBValue(color) < 90; }

class AnnouncementTest : public ::testing::Test {
 protected:
  AnnouncementTest() : env_(kResourceEntries) {
    env_.Folder().Write("xml/notice_item.xml", kTemplateFile);
    // The content pane's bar: track, then the thumb's three looks, each a
    // column of top cap, middle and bottom cap.
    const COLORREF columns[] = {RGB(0x1A, 0x21, 0x25), RGB(0x59, 0x61, 0x66), RGB(0x6A, 0x72, 0x77),
                                RGB(0x7A, 0x82, 0x87)};
    // The callback ignores the row, so the three parts of a column share one colour. A pixel taken
    // from the thumb therefore tells which look was drawn, whichever part it falls in.
    WriteGrid(env_.Folder(), "skin/scroll_v.png", 4, 3, 12, 8, [&](int column, int) { return columns[column]; });
  }
  ~AnnouncementTest() override {
    // Destroying the dialog here, ahead of the members, lets the pump handle what its closing
    // leaves in the queue while env_ still exists.
    dialog_.reset();
    t::PumpUntilIdle();
  }
  // Puts the attributes into the opening tag and the children inside the element. Each call
  // replaces dialog_, so a box pointer from an earlier call dangles afterwards. A failed lookup is
  // reported with EXPECT because the ASSERT macros cannot be used in a function that returns a
  // value.
  CDuiLoginAnnouncement* Make(const std::string& attributes, const std::string& children = "") {
    dialog_ = MakeBodyDialog("<announcement name=\"box\" pos=\"10,10,-10,-10\" " + attributes + ">" + children +
                             "</announcement>");
    auto* box = ControlAs<CDuiLoginAnnouncement>(*dialog_, u"box");
    EXPECT_NE(box, nullptr);
    return box;
  }

  // Declared before dialog_, so it is constructed first and destroyed last; dialogs need the
  // resources it provides.
  MarketEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(AnnouncementTest, TheBoxIsBuiltInDrawingOrderWithItsCaptions) {
  CDuiLoginAnnouncement* box = Make("");
  const std::vector<CString> top = ChildNames(box);
  // Fatal on purpose: the next comparison starts at begin() + 2, which is valid just when the two
  // leading entries exist.
  ASSERT_EQ(top.size(), 8u);  // the two scroll bars first
  EXPECT_EQ(std::vector<CString>(top.begin() + 2, top.end()),
            (std::vector<CString>{u"rect.frame", u"rect.bk", u"rect.title_color", u"div.title_area",
                                  u"line.sperate", u"panel.announcement"}));
  ASSERT_NE(box->GetTitleArea(), nullptr);
  const std::vector<CString> title = ChildNames(box->GetTitleArea());
  EXPECT_EQ(std::vector<CString>(title.begin() + 2, title.end()),
            (std::vector<CString>{u"text.title", u"line.title", u"text.date"}));
  EXPECT_EQ(dynamic_cast<CDuiText*>(box->GetControlByName(u"text.title"))->GetTitle(), u"公告訊息");
  EXPECT_EQ(dynamic_cast<CDuiText*>(box->GetControlByName(u"text.date"))->GetTitle(), u"日期");
  CSliderPane* pane = box->GetContentPane();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetTemplateXml(), u"sliderpane_announcemect");
  EXPECT_TRUE(pane->GetFitItemSize());
  EXPECT_EQ(pane->GetScrollWidth(), 12);
  EXPECT_EQ(pane->GetVScrollBar()->GetArrowSize(), 12);
  // With a bar 12 wide, an inset of 4 on both sides leaves a thumb 4 pixels wide.
  EXPECT_EQ(pane->GetVScrollBar()->ThumbInset(), 4);
  // Laid out in the box at 10,10 .. 390,290.
  EXPECT_EQ(box->GetTitleArea()->GetRect(), CRect(11, 11, 389, 39));
  // Follows from the default title height of 29 and the position 1,29,-1,-1: left 10 + 1, top 10 +
  // 29, right 390 - 1, bottom 290 - 1.
  EXPECT_EQ(pane->GetRect(), CRect(11, 39, 389, 289));
}

// The coloured band and the separator line keep their positions at 29 whatever the attribute says,
// so a skin that changes title_height has to restyle those two by name if they should follow.
TEST_F(AnnouncementTest, TheTitleHeightMovesTheTitleAreaAndTheContentOnly) {
  struct Case {
    const char* value;
    const char16_t* titleArea;
    const char16_t* content;
    int height;
  };
  const Case cases[] = {
      {"40", u"1,1,-1,40", u"1,40,-1,-1", 40},
      // Read as a number: text after it cannot add items to the positions.
      {"40,5", u"1,1,-1,40", u"1,40,-1,-1", 40},
      {"29", u"1,1,-1,29", u"1,29,-1,-1", 29},
  };
  // Builds a fresh dialog per value, so no case inherits the height set by the one before it.
  for (const Case& c : cases) {
    CDuiLoginAnnouncement* box = Make(std::string("title_height=\"") + c.value + "\"");
    EXPECT_EQ(box->GetTitleHeight(), c.height) << c.value;
    EXPECT_EQ(PosOf(box, u"div.title_area"), c.titleArea) << c.value;
    EXPECT_EQ(PosOf(box, u"panel.announcement"), c.content) << c.value;
    EXPECT_EQ(PosOf(box, u"rect.title_color"), u"0,0,-0,29") << c.value;
    EXPECT_EQ(PosOf(box, u"line.sperate"), u"0,28,-0,29") << c.value;
    // Checks the real layout as well as the position text: the box starts at 10, so a title height
    // of 40 puts the pane's top at 50.
    EXPECT_EQ(box->GetContentPane()->GetRect().top, 10 + c.height) << c.value;
  }
  CDuiLoginAnnouncement* box = Make("");
  // The last argument tells whether the skin is still loading. The same name and value answer 0
  // outside loading and 1 during it, while an unknown name answers E_FAIL.
  EXPECT_EQ(box->SetAttribute(u"title_height", u"50", FALSE), 0);
  EXPECT_EQ(box->SetAttribute(u"title_height", u"50", TRUE), 1);
  EXPECT_EQ(box->SetAttribute(u"no_such_name", u"1", TRUE), E_FAIL);
}

TEST_F(AnnouncementTest, SkinElementsRestyleBuiltInChildrenByNameAndAddTheRest) {
  // Capturing has to start before Make, because the message about the unknown tag is written while
  // the skin is being loaded.
  duitest::CapturedLog log(env_.Folder());
  // One element for each path: a caption nested in the title area, a direct child, a new name of a
  // known type, and a tag no control answers to. The first shows that the name lookup reaches
  // below the box's direct children.
  CDuiLoginAnnouncement* box =
      Make("", "<text name=\"text.title\" title=\"Notices\"/>"
               "<rect name=\"rect.frame\" pos=\"0,0,-0,-2\"/>"
               "<text name=\"box.extra\" pos=\"5,5,60,20\" title=\"extra\"/>"
               "<nosuchtag name=\"box.unknown\"/>");
  EXPECT_EQ(dynamic_cast<CDuiText*>(box->GetControlByName(u"text.title"))->GetTitle(), u"Notices");
  EXPECT_EQ(PosOf(box, u"rect.frame"), u"0,0,-0,-2");
  const std::vector<CString> top = ChildNames(box);
  // Eight built-in children plus box.extra. The two restyled names and the unknown tag add
  // nothing, and the new child goes to the end, after the content pane.
  ASSERT_EQ(top.size(), 9u);
  EXPECT_EQ(top.back(), u"box.extra");
  EXPECT_EQ(box->GetControlByName(u"box.unknown"), nullptr);
  // Restyled, not added again.
  EXPECT_EQ(ChildNames(box->GetTitleArea()).size(), 5u);
  EXPECT_NE(log.Text().find("nosuchtag"), std::string::npos) << log.Text();
}

TEST_F(AnnouncementTest, TheTitleColourReachesBothCaptions) {
  // The band behind the captions is turned white so that red text stands out and the background
  // itself cannot count as red.
  CDuiLoginAnnouncement* box = Make("title_clr=\"FF0000\"", "<rect name=\"rect.title_color\" color=\"FFFFFF\"/>");
  RepaintAll(*dialog_);
  const t::PixelImage shot = Capture(dialog_->m_hWnd);
  for (const char16_t* name : {u"text.title", u"text.date"}) {
    const CRect area = box->GetControlByName(name)->GetRect();
    // Counts pixels over the caption's whole rectangle, since where the strokes fall depends on
    // the font. More than 10 is enough to show that the colour arrived.
    int red = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) red += Reddish(shot.ColorAt(x, y)) ? 1 : 0;
    EXPECT_GT(red, 10) << Narrow(name);
  }
  EXPECT_EQ(box->SetAttribute(u"title_clr", u"00FF00", TRUE), 1);
}

TEST_F(AnnouncementTest, AFilledLoginBoxScrollsWithTheWheel) {
  dialog_ = MakeBodyDialog(
      "<rect name=\"login.bk\" pos=\"0,0,-0,-0\" color=\"1A2125\" response=\"0\"/>"
      "<announcement name=\"box\" pos=\"20,20,-20,-20\" title_clr=\"FFE1E1E1\">"
      "<rect name=\"rect.frame\" color=\"596166\"/><rect name=\"rect.bk\" color=\"1A2125\"/>"
      "<rect name=\"rect.title_color\" color=\"2B3338\"/>"
      "</announcement>",
      420, 320);
  auto* box = ControlAs<CDuiLoginAnnouncement>(*dialog_, u"box");
  ASSERT_NE(box, nullptr);
  CSliderPane* pane = box->GetContentPane();
  ASSERT_NE(pane, nullptr);
  // What the login handler does with twelve announcements of 30 pixels.
  constexpr int kRows = 12;
  constexpr int kRowHeight = 30;
  // Rows are stacked by hand: row i covers i * 30 to (i + 1) * 30 in content coordinates, so the
  // third row lies at 60 to 90. The two text names looked up in each item come from kTemplateFile.
  for (int i = 0; i < kRows; ++i) {
    CControlBase* item = pane->CreateItem();
    ASSERT_NE(item, nullptr);
    CString pos;
    pos.Format(u"0,%d,-0,%d", i * kRowHeight, (i + 1) * kRowHeight);
    item->SetAttribute(u"pos", pos, FALSE);
    CString title;
    title.Format(u"系統公告 %d", i + 1);
    dynamic_cast<CDuiText*>(item->GetControlByName(u"notice.title"))->SetTitle(title);
    dynamic_cast<CDuiText*>(item->GetControlByName(u"notice.date"))->SetTitle(u"2026/12/13");
  }
  ASSERT_EQ(pane->GetItemObjectCount(), kRows);
  CString height;
  height.Format(u"%d", kRows * kRowHeight);
  // The scroll range is set explicitly to 12 * 30 = 360. Setting the unchanged rectangle
  // afterwards runs the layout again with that height. The pane is 250 high here (49 to 299), so
  // the content overflows and the bar must show.
  pane->SetAttribute(u"virtual-height", height, FALSE);
  pane->SetRect(pane->GetRect());
  ASSERT_TRUE(pane->NeedsScrolling());
  ASSERT_TRUE(pane->GetVScrollBar()->GetVisible());

  const CPoint inside = CenterOf(pane);
  // The pointer is moved over the pane and the queue drained first, so the wheel messages arrive
  // with hovering already settled.
  t::MouseMove(dialog_->m_hWnd, inside);
  t::PumpUntilIdle();
  // A delta of -120 is one standard notch towards the user, which scrolls down. Pumping after each
  // notch lets the first take effect before the second is sent.
  for (int notch = 0; notch < 2; ++notch) {
    t::Wheel(dialog_->m_hWnd, inside, -120);
    t::PumpUntilIdle();
  }
  const int top = pane->GetVirtualTop();
  EXPECT_GT(top, 0);
  // The largest possible offset is 360 - 250 = 110. Staying strictly between 0 and that limit
  // keeps the later thumb and separator checks away from both ends.
  EXPECT_LT(top, kRows * kRowHeight - pane->GetRect().Height());
  // The row under the pointer is the one the offset brought there.
  CPoint scrolled = inside;
  // Changes the point in place from window to content coordinates, which HitTestItem expects; the
  // untransformed point would find the row that was there before scrolling.
  pane->TransformPoint(scrolled);
  CSliderPaneItem* hit = pane->HitTestItem(scrolled);
  ASSERT_NE(hit, nullptr);
  // Integer division rounds down to the start of a row. With an offset of 60, for example, the
  // pane's centre at y 174 becomes 234, which is 185 below the pane's top and gives 180, the
  // seventh row.
  EXPECT_EQ(hit->GetControl()->GetRect().top - pane->GetRect().top, (scrolled.y - pane->GetRect().top) / 30 * 30);

  RepaintAll(*dialog_);
  const t::PixelImage shot = Capture(dialog_->m_hWnd);
  ASSERT_TRUE(t::WritePng(shot, PngPath("login_announcement.png")));
  // The bar's thumb, inset 4 on each side, part way down.
  const CRect thumb = pane->GetVScrollBar()->GetThumbRect();
  EXPECT_EQ(thumb.left, pane->GetVScrollBar()->GetRect().left + 4);
  // The arrow button takes the first 12 pixels of the bar, so an unscrolled thumb could start
  // right there; a larger top proves that it moved.
  EXPECT_GT(thumb.top, pane->GetRect().top + 12);
  EXPECT_EQ(shot.ColorAt((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), RGB(0x59, 0x61, 0x66));
  // The rows' separators (2F373C) moved up with the content.
  const CRect view = pane->GetRect();
  // A row's separator is its last pixel line. At an offset of 40 the first visible one is 49 + 29
  // - 10 = 68, which is the second row's line, 59 pixels into the content.
  const int firstLine = view.top + kRowHeight - 1 - top % kRowHeight;
  // Five pixels in is left of the title text, which starts at 32, so no glyph can cover the line.
  EXPECT_EQ(shot.ColorAt(view.left + 5, firstLine), RGB(0x2F, 0x37, 0x3C));
}

// ---- the mini quote strip -------------------------------------------------------

class StkMiniTest : public ::testing::Test {
 protected:
  // The setting lives in a shared service and not in the dialog, so it is put back to 0 for
  // whichever test runs next.
  ~StkMiniTest() override {
    dialog_.reset();
    GetService<CUserSetting>()->m_nLargeNoteD = 0;
    t::PumpUntilIdle();
  }
  // The dialog records handler requests, and a new one is made on each call, so its list holds
  // just what this strip asked for.
  CDuiStkMini* Make(const std::string& attributes) {
    dialog_ = MakeRequestDialog("<stkmini name=\"strip\" pos=\"0,0,-0,30\" " + attributes + "/>");
    auto* strip = ControlAs<CDuiStkMini>(*dialog_, u"strip");
    EXPECT_NE(strip, nullptr);
    return strip;
  }

  MarketEnvironment env_;
  std::unique_ptr<CHandlerRequestDialog> dialog_;
};

TEST_F(StkMiniTest, InitTypesMarkTheNamedElementsShown) {
  using Table = std::map<int, int>;
  // Maps an element's number to its shown flag. Number 7 is missing, not 0, and comparing maps
  // tells the two apart.
  const Table fresh{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {8, 0}, {9, 0}};
  // Works on a copy, so the cases stay independent. Assigning through the index also inserts a
  // missing number, which the cases with 7 rely on.
  const auto with = [&](std::initializer_list<std::pair<const int, int>> changes) {
    Table table = fresh;
    for (const auto& [id, shown] : changes) table[id] = shown;
    return table;
  };
  const Table all = with({{0, 1}, {2, 1}, {5, 1}, {6, 1}, {8, 1}, {9, 1}});
  struct Case {
    const char* value;
    int largeNoteD;
    Table expected;
  };
  // Names are separated by bars and matched with case, so Addbtn changes nothing. The word bigger
  // adds element 7 when the setting is 1 and has no effect when it is 0, even next to all.
  const Case cases[] = {
      {"addbtn|timetxt", 0, with({{0, 1}, {9, 1}})},
      // Empty pieces match nothing.
      {"addbtn||timetxt|", 0, with({{0, 1}, {9, 1}})},
      {"updntxt|volumetxt|totaltxt|infobtn", 0, with({{5, 1}, {6, 1}, {8, 1}, {2, 1}})},
      {"nothing|Addbtn", 0, fresh},
      {"", 0, fresh},
      {"all|bigger", 0, all},
      {"all|bigger", 1, with({{0, 1}, {2, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}})},
      {"bigger", 1, with({{7, 1}})},
  };
  for (const Case& c : cases) {
    // Has to precede Make, because inittyps is read while the element loads and looks at the
    // setting then.
    GetService<CUserSetting>()->m_nLargeNoteD = c.largeNoteD;
    CDuiStkMini* strip = Make(std::string("inittyps=\"") + c.value + "\"");
    EXPECT_EQ(strip->GetElements(), c.expected) << c.value << " LargeNoteD " << c.largeNoteD;
    // The handler is asked for whatever the value named.
    ASSERT_EQ(dialog_->requests.size(), 1u) << c.value;
    // A value that matches no element, even an empty one, still leads to a single request; the
    // presence of the attribute is what counts.
    EXPECT_EQ(dialog_->requests[0].first, strip);
    EXPECT_EQ(dialog_->requests[0].second, u"DuiHandlerStkMini");
  }
}

TEST_F(StkMiniTest, SettingsAreStoredWithTheirAnswers) {
  CDuiStkMini* strip = Make("shares=\"1000\" id_response=\"0\" win_bigger=\"2\" stkmini_font=\"big-20\" "
                            "editid_width=\"80\"");
  EXPECT_EQ(strip->GetShares(), 1000);
  EXPECT_EQ(strip->GetIdResponse(), 0);
  EXPECT_EQ(strip->GetWinBigger(), 2);
  EXPECT_EQ(strip->GetStripFont(), u"big-20");
  EXPECT_EQ(strip->GetEditIdWidth(), 80);
  // Without inittyps no handler is asked for, however many other attributes are given.
  EXPECT_TRUE(dialog_->requests.empty());
  struct Answer {
    const char16_t* name;
    HRESULT loading;
    HRESULT notLoading;
  };
  const Answer answers[] = {{u"inittyps", 1, 0},     {u"shares", 1, 1},       {u"id_response", 0, 0},
                            {u"win_bigger", 1, 1},   {u"stkmini_font", 1, 1}, {u"editid_width", 1, 1},
                            {u"no_such", E_FAIL, E_FAIL}};
  // Runs after the getters have been checked, because it overwrites the stored settings with 1.
  for (const Answer& a : answers) {
    EXPECT_EQ(strip->SetAttribute(a.name, u"1", TRUE), a.loading) << Narrow(a.name);
    EXPECT_EQ(strip->SetAttribute(a.name, u"1", FALSE), a.notLoading) << Narrow(a.name);
  }
  EXPECT_TRUE(strip->MatchClassName(u"div"));
  EXPECT_TRUE(strip->MatchClassName(u"control"));
  EXPECT_FALSE(strip->MatchClassName(u"text"));
}

}  // namespace
