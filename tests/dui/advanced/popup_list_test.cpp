// The combo box's drop-down list: row layout, the keys, the wheel and the
// messages to its owner, on real popup windows of a real dialog.
#include <gtest/gtest.h>

#include "dui/advanced/popup_list.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/control_message.h"
#include "tests/dui/advanced/advanced_support.h"

using namespace advtest;

namespace {

// Stands in for the combo box: records what the list sends its owner.
class CListOwnerProbe : public CControlBase {
 public:
  CListOwnerProbe(HWND hwnd, CDuiObject* parent) : CControlBase(hwnd, parent) {}
  // Returns 0 without calling the base class, so a message from the list is noted and has no other
  // effect. The control id is dropped; only the message and its two parameters are kept.
  LRESULT HandleControlMessage(UINT, UINT msg, WPARAM wParam, LPARAM lParam) override {
    seen.push_back({msg, wParam, lParam});
    return 0;
  }
  struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    // Lets a test compare the whole vector at once, which checks the number and the order of the
    // messages as well as their contents.
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
};

class PopupListTest : public ::testing::Test {
 protected:
  // The dialog comes first because the probe is built on its window handle and hangs below it in
  // the object tree.
  PopupListTest() {
    dialog_ = MakeRootDialog("", "", 400, 300);
    owner_ = std::make_unique<CListOwnerProbe>(dialog_->m_hWnd, dialog_.get());
  }
  // Takes things down in reverse: the list holds a raw pointer to the probe, and the probe was
  // built with the dialog as its parent. A test may have closed the list already, hence the
  // IsWindow check. The pump after WM_CLOSE lets the closing finish while the owner still exists.
  ~PopupListTest() override {
    if (list_) {
      if (::IsWindow(list_)) ::SendMessageW(list_, WM_CLOSE, 0, 0);
      t::PumpUntilIdle();
    }
    owner_.reset();
    dialog_.reset();
    t::PumpUntilIdle();
  }

  // A shown list of `count` rows ("row0", ...; values "v0", ...) at screen
  // (100, 100), `height` high (0: as high as its rows).
  CPopupList* Open(int count, int height, bool descriptions = false) {
    auto* list = new CPopupList;
    list->SetOwnerControl(owner_.get());
    list->SetListWidth(150);
    list->SetListHeight(height);
    // With height 0 the rectangle gets a provisional 50; the rows then decide the real height, for
    // example 3 * 24 + 4 = 76 for three plain rows.
    EXPECT_TRUE(list->Create(dialog_->m_hWnd, 100, 100, 250, 100 + (height ? height : 50), kPopupListMessage));
    for (int i = 0; i < count; ++i) {
      const std::u16string n = platform::Utf8ToUtf16(std::to_string(i));
      list->AddItem(CString(u"row" + n), descriptions ? CString(u"desc") : CString(), CString(u"v" + n), 0, CString(),
                    0xFF000000, 0xFF808080);
    }
    list->SetItemPoint(true);
    ::ShowWindow(list->m_hWnd, SW_SHOW);
    t::PumpUntilIdle();
    // Key and the destructor act on this handle, so after a second Open they work on the newer
    // list.
    list_ = list->m_hWnd;
    return list;
  }
  // Sends the key straight to the list's window, whatever has the focus, then pumps so that a
  // close caused by the key is complete on return. The list pointer may be dead by then; check
  // list_ with IsWindow first.
  LRESULT Key(UINT key) {
    const LRESULT result = ::SendMessageW(list_, WM_KEYDOWN, key, 1);
    t::PumpUntilIdle();
    return result;
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  std::unique_ptr<CListOwnerProbe> owner_;
  HWND list_ = nullptr;
};

std::vector<int> RowHeights(const CPopupList& list) {
  std::vector<int> heights;
  for (int i = 0; i < list.GetItemCount(); ++i) heights.push_back(list.GetItem(i).rect.Height());
  return heights;
}

// A plain row is 24 high. Once descriptions are in use a row takes 33 and the hover row 44. The
// content adds 4 to the rows: the first case gives 33 + 44 + 33 + 4 = 114, the third 3 * 24 + 4 =
// 76.
TEST_F(PopupListTest, RowsGrowAroundTheHoverRowOnlyWhenSomeRowHasADescription) {
  struct Case {
    std::vector<const char16_t*> descriptions;
    const char16_t* hoverValue;
    std::vector<int> heights;
    int content;
  };
  const Case cases[] = {
      {{u"a", u"b", u"c"}, u"1", {33, 44, 33}, 114},
      {{u"a"}, u"0", {44}, 48},
      {{u"", u"", u""}, u"1", {24, 24, 24}, 76},
      {{u"", u"x", u"", u""}, u"3", {24, 24, 33, 44}, 4 * 24 + 4 + 38},
  };
  for (const Case& c : cases) {
    // No window is created here: the row layout is worked out from the items and the hover row
    // alone.
    CPopupList list;
    for (size_t i = 0; i < c.descriptions.size(); ++i)
      list.AddItem(u"name", c.descriptions[i], CString(platform::Utf8ToUtf16(std::to_string(i))), 0, CString(),
                   0xFF000000, 0xFF000000);
    // The values are the row indices as text, so the value "1" picks the second row.
    list.SetCurItemByValue(c.hoverValue);
    EXPECT_EQ(RowHeights(list), c.heights) << c.content;
    EXPECT_EQ(list.GetContentHeight(), c.content);
    EXPECT_EQ(list.GetItem(0).rect.top, 2);
  }
}

// A 16 pixel picture moves the text from 5 to 25. A picture file that cannot be found counts as no
// picture, so the "broken" row keeps the plain indent of 5.
TEST_F(PopupListTest, ARowImageIndentsTheTextBySingleLineOrNot) {
  WritePicture(env_.Folder(), "row.png", 16, 16, [](int, int) { return RGB(0, 200, 0); });
  CPopupList list;
  list.AddItem(u"with", u"", u"a", 0, u"row.png", 0xFF000000, 0xFF000000);
  list.AddItem(u"without", u"", u"b", 0, u"", 0xFF000000, 0xFF000000);
  list.AddItem(u"broken", u"", u"c", 0, u"missing.png", 0xFF000000, 0xFF000000);
  EXPECT_EQ(list.GetTextIndent(0), 25);
  EXPECT_EQ(list.GetTextIndent(1), 5);
  EXPECT_EQ(list.GetTextIndent(2), 5);
  // One described row ends the single-line layout for the whole list: row 0 has no description
  // itself, yet its indent goes from 25 to 47.
  list.AddItem(u"described", u"desc", u"d", 0, u"", 0xFF000000, 0xFF000000);
  EXPECT_EQ(list.GetTextIndent(0), 47);
}

TEST_F(PopupListTest, RightTextsEndAtTheRowsRightAndTheHeadFrameMarksTheHoverRow) {
  constexpr COLORREF kBack = RGB(255, 255, 255);
  constexpr COLORREF kHover = RGB(0x20, 0x60, 0xA0);
  constexpr COLORREF kHeadNormal = RGB(200, 160, 40), kHeadHover = RGB(40, 200, 160);
  WritePicture(env_.Folder(), "row.png", 16, 16, [](int, int) { return RGB(0, 0, 200); });
  // The frames lie side by side, normal first and hover second. Two colours found nowhere else in
  // the list tell the frames apart in the capture.
  WriteStrip(env_.Folder(), "head.png", 12, 12, {kHeadNormal, kHeadHover});
  // Built by hand instead of through Open, because the colours, the head image and the right texts
  // must be in place before the list is shown and captured.
  auto* list = new CPopupList;
  list->SetOwnerControl(owner_.get());
  list->SetListWidth(200);
  list->SetListHeight(0);
  list->SetBackColor(kBack);
  list->SetHoverColor(0xFF2060A0);  // ARGB of kHover
  ASSERT_TRUE(list->Create(dialog_->m_hWnd, 100, 100, 300, 180, kPopupListMessage));
  list_ = list->m_hWnd;
  EXPECT_TRUE(list->SetHeadImage(u"head.png"));
  // This overload takes the right text after the description and its colour last. Each right text
  // has its own colour, so its ink can be searched for apart from the black name.
  list->AddItem(u"\u53f0", u"", u"RIGHT", u"a", 0, u"row.png", 0xFF000000, 0xFF000000, 0xFFD00000);
  list->AddItem(u"two", u"", u"b", 0, u"row.png", 0xFF000000, 0xFF000000);
  list->AddItem(u"three", u"", u"TEXT", u"c", 0, u"", 0xFF000000, 0xFF000000, 0xFF00A000);
  list->SetItemPoint(true);
  ::ShowWindow(list_, SW_SHOW);
  t::PumpUntilIdle();
  // The pixel checks below expect the hover frame and the hover colour on row 0, so they mean
  // nothing if another row is hovered.
  ASSERT_EQ(list->GetHoverItem(), 0);
  const t::PixelImage shot = Capture(list_);
  const CRect first = list->GetItem(0).rect, second = list->GetItem(1).rect, third = list->GetItem(2).rect;
  // The head frame over each row picture: the hover frame on the hover row.
  EXPECT_EQ(shot.ColorAt(first.left + 10, (first.top + first.bottom) / 2), kHeadHover);
  EXPECT_EQ(shot.ColorAt(second.left + 10, (second.top + second.bottom) / 2), kHeadNormal);
  // The right texts end at the row's right, the names start at the indent.
  const CRect hoverInk = BoundsOf(shot, RGB(0xD0, 0, 0), first);
  // Without this an empty rectangle, meaning no text was drawn, would go on to the position
  // checks.
  ASSERT_FALSE(hoverInk.IsRectEmpty());
  EXPECT_GT(hoverInk.left, first.left + first.Width() / 2);
  EXPECT_GE(hoverInk.right, first.right - 12);
  // One pixel below the row's top, at mid width, lies between the name and the right text, so it
  // shows the bare row background.
  EXPECT_EQ(shot.ColorAt(first.left + first.Width() / 2, first.top + 1), kHover);
  const CRect plainInk = BoundsOf(shot, RGB(0, 0xA0, 0), third);
  ASSERT_FALSE(plainInk.IsRectEmpty());
  EXPECT_GT(plainInk.left, third.left + third.Width() / 2);
  EXPECT_GE(plainInk.right, third.right - 12);
  EXPECT_EQ(shot.ColorAt(third.left + third.Width() / 2, third.top + 1), kBack);
  EXPECT_GT(InkCount(shot, kBack, CRect(third.left + 5, third.top, third.left + 40, third.bottom)), 0);
}

// Three cases: a window taller than its 76 of content keeps its 200, one of 100 with 484 of
// content gets a scroll bar, and height 0 fits the window to the rows.
TEST_F(PopupListTest, AHeightAboveTheContentGivesTheWindowThatHeightAndNoScrollBar) {
  CPopupList* list = Open(3, 200);
  const RECT rc = WindowRectOf(list->m_hWnd);
  EXPECT_EQ(rc.bottom - rc.top, 200);
  EXPECT_EQ(rc.right - rc.left, 150);
  EXPECT_FALSE(list->GetScrollBar()->GetVisible());
  CPopupList* tall = Open(20, 100);
  EXPECT_TRUE(tall->GetScrollBar()->GetVisible());
  // The scroll range is the full content height, 20 * 24 + 4 = 484, not the part that lies outside
  // the window.
  EXPECT_EQ(tall->GetScrollBar()->GetScrollMaxRange(), 20 * 24 + 4);
  CPopupList* fitted = Open(3, 0);
  const RECT fit = WindowRectOf(fitted->m_hWnd);
  EXPECT_EQ(fit.bottom - fit.top, 3 * 24 + 4);
}

TEST_F(PopupListTest, DeletingTheHoveredLastRowMovesTheHoverToTheNewLastRow) {
  CPopupList list;
  for (const char16_t* value : {u"a", u"b", u"c"}) list.AddItem(u"n", u"d", value, 0, u"", 0xFF000000, 0xFF000000);
  list.SetCurItemByValue(u"c");
  ASSERT_EQ(list.GetHoverItem(), 2);
  // The hover index would point past the end after this, so it steps back to row 1, which then
  // takes the hover height of 44.
  EXPECT_TRUE(list.DeleteItem(2));
  EXPECT_EQ(list.GetHoverItem(), 1);
  EXPECT_EQ(RowHeights(list), (std::vector<int>{33, 44}));
  // Two rows are left, so index 2 is now out of range and the call is refused.
  EXPECT_FALSE(list.DeleteItem(2));
  CString text;
  EXPECT_FALSE(list.GetItemName(5, text));
  EXPECT_FALSE(list.GetItemValue(-1, text));
  // Index 0 is deleted twice because the remaining row moves down to it. With the list empty the
  // hover row becomes -1.
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetHoverItem(), -1);
}

TEST_F(PopupListTest, ArrowKeysMoveTheHoverRowAndUpOnTheFirstRowCloses) {
  CPopupList* list = Open(3, 0);
  EXPECT_EQ(list->GetHoverItem(), 0);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(list->GetHoverItem(), 2);
  Key(VK_DOWN);  // the last row: nothing
  EXPECT_EQ(list->GetHoverItem(), 2);
  Key(VK_UP);
  EXPECT_EQ(list->GetHoverItem(), 1);
  Key(VK_RETURN);
  // The message carries the id given to Create and the hover row's index. Choosing does not close
  // the list by itself: the window is still there for the next keys.
  EXPECT_EQ(owner_->seen, (std::vector<CListOwnerProbe::Seen>{{CTRL_MSG_LIST_SELECT, kPopupListMessage, 1}}));
  Key(VK_UP);
  ASSERT_TRUE(::IsWindow(list_));
  Key(VK_UP);
  EXPECT_FALSE(::IsWindow(list_));
}

// With no rows there is no hover row, and Enter reports that as -1 instead of staying silent.
TEST_F(PopupListTest, EnterOnAnEmptyListSendsMinusOne) {
  Open(0, 0);
  Key(VK_RETURN);
  EXPECT_EQ(owner_->seen, (std::vector<CListOwnerProbe::Seen>{{CTRL_MSG_LIST_SELECT, kPopupListMessage, -1}}));
}

// A step is rows / pages - 1, so with 4 pages it is 20 / 4 - 1 = 4: from 10 up to 6. Results are
// held inside the list: 3 - 4 becomes 0 and 18 + 4 becomes 19. A page of 1000 gives 484 / 1000 = 0
// pages, which cannot be divided by, and the key goes to the end.
TEST_F(PopupListTest, PageKeysStepByThePageOrGoToTheEnds) {
  struct Case {
    int rows, height, page;
    int start;
    UINT key;
    int hover;
  };
  const Case cases[] = {
      {5, 0, 20, 2, VK_NEXT, 4},     // as high as its rows: the last row
      {5, 0, 20, 2, VK_PRIOR, 0},    // and the first row
      {20, 100, 100, 0, VK_NEXT, 4},     // 484 / 100 = 4 pages: steps of 20 / 4 - 1
      {20, 100, 100, 10, VK_PRIOR, 6},
      {20, 100, 100, 3, VK_PRIOR, 0},
      {20, 100, 100, 18, VK_NEXT, 19},
      {20, 100, 1000, 5, VK_NEXT, 19},  // a page above the whole range
  };
  for (const Case& c : cases) {
    CPopupList* list = Open(c.rows, c.height);
    // Sets the page on the scroll bar directly, so that it can differ from the window's height as
    // in the last case.
    list->GetScrollBar()->SetScrollSize(c.page);
    list->SetCurItemByValue(CString(u"v" + platform::Utf8ToUtf16(std::to_string(c.start))));
    ASSERT_EQ(list->GetHoverItem(), c.start);
    Key(c.key);
    EXPECT_EQ(list->GetHoverItem(), c.hover) << c.rows << " " << c.page << " " << c.start;
    ::SendMessageW(list_, WM_CLOSE, 0, 0);
    t::PumpUntilIdle();
  }
}

TEST_F(PopupListTest, TheWheelClampsAtBothEnds) {
  CPopupList* list = Open(20, 100);
  CDuiScrollVertical* scroll = list->GetScrollBar();
  ASSERT_TRUE(scroll->GetVisible());
  // Position 10 is less than one notch up would take away, so the result must stop at 0 and not go
  // negative.
  scroll->SetScrollCurrentPos(10);
  ::SendMessageW(list_, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(120, 120));
  EXPECT_EQ(scroll->GetScrollCurrentPos(), 0);
  ::SendMessageW(list_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-30000)), MAKELPARAM(120, 120));
  // A delta of -30000 is 250 notches in one message, far past the 484 of range. The cast to WORD
  // keeps its sign bits in the high half of wParam.
  EXPECT_EQ(scroll->GetScrollCurrentPos(), scroll->GetScrollMaxRange());
  ::SendMessageW(list_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(120, 120));
  EXPECT_EQ(scroll->GetScrollCurrentPos(), scroll->GetScrollMaxRange());
}

// Both messages name the hover row, so the mouse has to move onto row 1 before each click.
TEST_F(PopupListTest, AClickOnARowChoosesItAndTheDeleteButtonDeletesIt) {
  WriteStrip(env_.Folder(), "del.png", 10, 10, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)});
  CPopupList* list = Open(3, 0);
  ASSERT_TRUE(list->SetDeleteImage(u"del.png"));
  // Hover row 1 through the mouse.
  const CPoint row1(40, list->GetItem(1).rect.CenterPoint().y);
  t::MouseMove(list_, row1);
  t::PumpUntilIdle();
  ASSERT_EQ(list->GetHoverItem(), 1);
  const CPoint button = list->GetDeleteRect().CenterPoint();
  t::MouseMove(list_, button);
  t::PumpUntilIdle();
  // State 1 is hovered and 2 is pressed. The state also picks the frame of the strip, counted from
  // 0, so state 1 shows the green one.
  EXPECT_EQ(list->GetDeleteState(), 1);
  // The hovered delete button is drawn in its second frame.
  EXPECT_EQ(t::SurfacePixel(list_, button.x, button.y) & 0xFFFFFF, 0x00FF00u);
  t::MouseDown(list_, button);
  t::PumpUntilIdle();
  EXPECT_EQ(list->GetDeleteState(), 2);
  t::MouseUp(list_, button);
  t::PumpUntilIdle();
  t::MouseMove(list_, row1);
  t::PumpUntilIdle();
  // The row's rectangle is read again here, and the click lands near its top left, away from the
  // delete button.
  t::Click(list_, CPoint(40, list->GetItem(list->GetHoverItem()).rect.top + 3));
  t::PumpUntilIdle();
  EXPECT_EQ(owner_->seen, (std::vector<CListOwnerProbe::Seen>{{CTRL_MSG_LIST_DELETE, kPopupListMessage, 1},
                                                               {CTRL_MSG_LIST_SELECT, kPopupListMessage, 1}}));
}

// Clicks differ from Enter on an empty list: neither the row area nor the delete button sends
// anything, not even -1.
TEST_F(PopupListTest, NoMessageWithoutAHoverRow) {
  WriteStrip(env_.Folder(), "del.png", 10, 10, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)});
  CPopupList* list = Open(0, 40);
  list->SetDeleteImage(u"del.png");
  t::MouseMove(list_, CPoint(20, 10));
  t::Click(list_, CPoint(20, 10));
  t::Click(list_, list->GetDeleteRect().CenterPoint());
  t::PumpUntilIdle();
  EXPECT_TRUE(owner_->seen.empty());
}

TEST_F(PopupListTest, RowsFromThePopupDocumentFollowTheAddedRows) {
  env_.Folder().Write("xml/list.xml",
                      "<popup><item name=\"x\" desc=\"dx\" value=\"vx\"/><item name=\"y\" value=\"vy\" "
                      "crtext=\"FF0000\"/></popup>");
  CPopupList list;
  list.AddItem(u"first", u"", u"v0", 0, u"", 0xFF000000, 0xFF000000);
  // Loading appends to the rows already there, so "first" stays at index 0 and the document's rows
  // become 1 and 2.
  list.LoadXmlFile(u"xml\\list.xml");
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItem(1).strName, u"x");
  EXPECT_EQ(list.GetItem(1).strDesc, u"dx");
  // The first document row names no colours, so these two are the defaults the loader gives to the
  // text and the description.
  EXPECT_EQ(list.GetItem(1).clrText, 0xFF001423u);
  EXPECT_EQ(list.GetItem(1).clrDesc, 0xFFFFFFFFu);
  EXPECT_EQ(list.GetItem(2).strValue, u"vy");
  // The attribute has six digits and no alpha, so only the colour part is compared.
  EXPECT_EQ(list.GetItem(2).clrText & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
