// The selection grid on a real dialog: its cell geometry, how many items it
// keeps, hover and selection read back from the window, the record a pick
// sends, and grids that cannot hold anything.
#include "dui/advanced/select_box.h"

#include <optional>

#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

// Keeps a copy of the record of every pick while it is valid.
class CPickRecorder : public CDuiHandler {
 public:
  // The fixture registers this handler with `new` and keeps no pointer to it, so what it hears
  // goes into the static list that the tests read.
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM lParam) override {
    // The cast below holds only for a selectbox's record, so each selectbox in the fixture has a
    // name starting with "sel"; a control of another type must not take that prefix.
    if (msg == CTRL_MSG_BUTTON_DOWN && lParam && name.Left(3) == u"sel")
      Picks().push_back(*reinterpret_cast<const SelectBoxSelection*>(lParam));
    return 0;
  }
  // One list for the whole process: it outlives each test, which is why SetUp empties it first.
  static std::vector<SelectBoxSelection>& Picks() {
    static std::vector<SelectBoxSelection> picks;
    return picks;
  }
};

constexpr COLORREF kRed = RGB(0xFF, 0, 0);
// RGB() keeps red in the low byte, as the captured pixels do; the colours in a pick's record are
// 0xAARRGGBB instead, so blue is 0x00FF0000 here and 0xFF0000FF there.
constexpr COLORREF kGreen = RGB(0, 0xFF, 0);
constexpr COLORREF kBlue = RGB(0, 0, 0xFF);

class SelectBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    CPickRecorder::Picks().clear();
    env_.Dui().AddDuiHandler(new CPickRecorder);
    // Must be on disk before the dialog is built: sel_images counts on a.png loading and
    // missing.png failing.
    WriteStrip(env_.Folder(), "a.png", 8, 8, {RGB(0x80, 0x40, 0x20)});
    // sel_colours declares three items for its four cells, which leaves the bottom right one empty
    // for the pick test.
    dialog_ = MakeBodyDialog(
        "<selectbox name=\"sel_colours\" pos=\"10,10,110,110\" col=\"2\" row=\"2\" crhover=\"80000000\""
        " crselect=\"FFFFFFFF\" crframe=\"FF000000\">"
        "<item color=\"FF0000\"/><item color=\"00FF00\"/><item color=\"0000FF\"/></selectbox>"
        "<selectbox name=\"sel_five\" pos=\"120,10,220,110\" col=\"2\" row=\"2\">"
        "<item color=\"FF0000\"/><item color=\"00FF00\"/><item color=\"0000FF\"/><item color=\"FFFFFF\"/>"
        "<item color=\"808080\"/></selectbox>"
        "<selectbox name=\"sel_images\" pos=\"230,10,330,60\" col=\"2\" row=\"1\">"
        "<item image=\"a.png\"/><item image=\"missing.png\"/><item image=\"a.png\"/></selectbox>"
        "<selectbox name=\"sel_three\" pos=\"10,120,110,140\" col=\"3\"/>"
        "<selectbox name=\"sel_wider\" pos=\"10,150,111,170\" col=\"3\"/>"
        "<selectbox name=\"sel_none\" pos=\"120,120,220,220\" col=\"0\" row=\"2\"><item color=\"FF0000\"/></selectbox>",
        400, 260);
    hwnd_ = dialog_->m_hWnd;
  }
  CSelectBox* Box(const char16_t* name) { return ControlAs<CSelectBox>(*dialog_, name); }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Click(CPoint point) {
    // Steps the clock on so that two clicks at the same point do not pair up as a double click.
    t::AdvanceTime(1000);
    Move(point);
    t::MouseDown(hwnd_, point);
    t::MouseUp(hwnd_, point);
    t::PumpUntilIdle();
  }

  // Declared before dialog_, so it is destroyed after it and the environment outlasts the window.
  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(SelectBoxes, GeometryAndCapacity) {
  const struct {
    const char16_t* name;
    CSize cell;
    // Whole-pixel cells leave a remainder, and the offset is half of it rounded down: 100 wide in
    // 3 columns gives 33 and 1 left over, offset 0; 101 wide leaves 2, offset 1.
    CPoint offset;
    int items;
  } rows[] = {
      {u"sel_three", CSize(33, 20), CPoint(0, 0), 0},
      {u"sel_wider", CSize(33, 20), CPoint(1, 0), 0},
      {u"sel_five", CSize(50, 50), CPoint(0, 0), 4},  // five declared, four cells
      {u"sel_images", CSize(50, 50), CPoint(0, 0), 2},  // a picture that does not load is left out
  };
  for (const auto& row : rows) {
    CSelectBox* box = Box(row.name);
    ASSERT_NE(box, nullptr) << Narrow(row.name);
    CSize cell;
    CPoint offset;
    ASSERT_TRUE(box->GetGeometry(cell, offset)) << Narrow(row.name);
    EXPECT_EQ(cell, row.cell) << Narrow(row.name);
    EXPECT_EQ(offset, row.offset) << Narrow(row.name);
    EXPECT_EQ(box->GetItemCount(), row.items) << Narrow(row.name);
  }
  EXPECT_TRUE(Box(u"sel_images")->IsImageGrid());
}

TEST_F(SelectBoxes, HoverSelectionAndTheRecordOfAPick) {
  CSelectBox* box = Box(u"sel_colours");
  // The centre of column 1, row 0: the box starts at (10, 10) and its cells are 50 x 50, so 75 is
  // 50 + 25.
  const CPoint green(10 + 75, 10 + 25);
  EXPECT_EQ(Capture(hwnd_).ColorAt(green.x, green.y), kGreen);
  // Hover darkens the cell with the half-transparent black.
  Move(green);
  EXPECT_EQ(box->GetHover(), CPoint(1, 0));
  // Black at alpha 0x80 leaves 127 of 255 of the green, which is 0x7F.
  EXPECT_EQ(Capture(hwnd_).ColorAt(green.x, green.y), RGB(0, 0x7F, 0));

  // Emptied after the hover, so the list checked below holds just what the click sends.
  Messages().clear();
  Click(green);
  ASSERT_EQ(CPickRecorder::Picks().size(), 1u);
  EXPECT_EQ(CPickRecorder::Picks()[0].kind, 1);
  EXPECT_EQ(CPickRecorder::Picks()[0].color, 0xFF00FF00u);
  EXPECT_EQ(MessagesOf(u"sel_colours"), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN}));
  EXPECT_EQ(box->GetSelected(), CPoint(1, 0));
  EXPECT_EQ(box->GetSelectedColor(), 0xFF00FF00u);
  // The selected cell: its outline in the selection colour, no hover over it.
  const t::PixelImage shot = Capture(hwnd_);
  // One pixel in from the cell's left edge at 10 + 50, and well away from its corners.
  EXPECT_EQ(shot.ColorAt(10 + 51, 10 + 30), RGB(255, 255, 255));
  EXPECT_EQ(shot.ColorAt(green.x, green.y), kGreen);
  Move(CPoint(green.x + 3, green.y + 3));
  // (-1, -1) means no cell: the pointer is still inside the selected cell, which takes no hover.
  // Clicking that cell again sends no second record either.
  EXPECT_EQ(box->GetHover(), CPoint(-1, -1));
  Click(green);
  EXPECT_EQ(CPickRecorder::Picks().size(), 1u);

  // A cell without a colour picks nothing.
  Click(CPoint(10 + 75, 10 + 75));
  EXPECT_EQ(CPickRecorder::Picks().size(), 1u);
  EXPECT_EQ(box->GetSelected(), CPoint(1, 0));
  // Another coloured cell does.
  Click(CPoint(10 + 25, 10 + 75));
  ASSERT_EQ(CPickRecorder::Picks().size(), 2u);
  // Items fill the grid row by row, so the third one, blue, is at column 0, row 1.
  EXPECT_EQ(CPickRecorder::Picks()[1].color, 0xFF0000FFu);

  // A picture grid reports the cell's index and opaque black.
  Click(CPoint(230 + 75, 10 + 25));
  ASSERT_EQ(CPickRecorder::Picks().size(), 3u);
  EXPECT_EQ(CPickRecorder::Picks()[2].kind, 0);
  EXPECT_EQ(CPickRecorder::Picks()[2].color, 0xFF000000u);
  // The index counts the items that were kept: missing.png was dropped, so the third declared item
  // has index 1.
  EXPECT_EQ(CPickRecorder::Picks()[2].index, 1);
  EXPECT_EQ(Box(u"sel_images")->GetSelectedIndex(), 1);
}

TEST_F(SelectBoxes, AGridOfNoColumnsDrawsAndPicksNothing) {
  CSelectBox* none = Box(u"sel_none");
  EXPECT_EQ(none->GetItemCount(), 0);
  CSize cell;
  CPoint offset;
  EXPECT_FALSE(none->GetGeometry(cell, offset));
  // Counts the pixels that differ from the dialog's background, so 0 means the grid painted
  // nothing, not even a frame.
  EXPECT_EQ(InkCount(Capture(hwnd_), kDialogBack, none->GetRect()), 0);
  Click(CenterOf(none));
  EXPECT_TRUE(CPickRecorder::Picks().empty());
  EXPECT_EQ(none->GetSelected(), CPoint(-1, -1));
}

}  // namespace
