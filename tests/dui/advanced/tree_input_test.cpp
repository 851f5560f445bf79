// The tree on a real dialog driven by real input: toggles and cells
// collapse and expand nodes (rows below move up, cell controls hide), the
// messages of presses, double-clicks, right presses and check boxes,
// EnsureNodeVisible, the arrow keys onto a hidden node, the wheel, image
// cells by state, "left-pos", the hover row before the mouse comes, cell
// links through the row engine's filter, and a picture of the tree.
#include "dui/advanced/tree_ctrl.h"

#include "dui/controls/dui_scroll.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

using namespace advtest;

constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRowHover = RGB(0, 200, 0);
const std::vector<COLORREF> kCellFrames = {RGB(0, 0, 50), RGB(0, 0, 100), RGB(0, 0, 150), RGB(0, 0, 200)};
const std::vector<COLORREF> kToggleFrames = {RGB(50, 0, 0), RGB(60, 0, 0), RGB(70, 0, 0),
                                             RGB(80, 0, 0), RGB(90, 0, 0), RGB(100, 0, 0)};

struct Sent {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& s) {
  return out << "{" << s.msg << ", " << static_cast<long long>(s.wParam) << ", " << static_cast<long long>(s.lParam)
             << "}";
}

// Node ids in document order: a 1, a1 2, a2 3, a2x 4, c 5, b 6, l1..l6 7-12,
// z 13, z1 14. Rows with cells are 30 high, rows without 40.
const char kTree[] =
    "<treectrl name='tree' pos='10,10,330,260' row-height='40' header-height='30' img-toggle='toggle.png'"
    " img-check='check.png' bk-transparent='100' crrowhover='FF00C800' down-row='1'>"
    "<column title='Name' width='150'/><column title='Value' width='100'/><column title='Rest'/>"
    "<node id='a'><item title='A'/><item title='1.5'/>"
    "  <node id='a1' check='0'><item title='A1'><text name='cellbox' pos='100,2,140,20' title='x'/></item></node>"
    "  <node id='a2' collapse='1'><item title='A2'/><node id='a2x'><item title='A2x'/></node></node>"
    "</node>"
    "<node id='c'/>"
    "<node id='b' collapse='1'><item collapse='1' image='cells.png' img-count='4'/><item title='B'/></node>"
    "<node id='l1'/><node id='l2'/><node id='l3'/><node id='l4'/><node id='l5'/><node id='l6'/>"
    "<node id='z' collapse='1'><node id='z1'/></node>"
    "</treectrl>";

class TreeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "toggle.png", 12, 12, kToggleFrames);
    WriteStrip(env_.Folder(), "check.png", 10, 10,
               {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5), RGB(6, 6, 6)});
    WriteStrip(env_.Folder(), "cells.png", 9, 9, kCellFrames);
  }
  void Open(const std::string& xml = kTree) {
    dialog_ = MakeBodyDialog(xml, 400, 300);
    hwnd_ = dialog_->m_hWnd;
    tree_ = ControlAs<CDuiTreeCtrl>(*dialog_, u"tree");
    ASSERT_NE(tree_, nullptr);
    Messages().clear();
  }
  std::vector<CString> Rows() {
    std::vector<CString> ids;
    for (int index : tree_->GetVisibleRows()) ids.push_back(tree_->GetNodeAt(index)->id);
    return ids;
  }
  std::vector<Sent> Sent_() {
    std::vector<Sent> out;
    for (const Message& m : Messages())
      if (m.name == u"tree") out.push_back({m.msg, m.wParam, m.lParam});
    return out;
  }
  // A point `dx` from the control's left, `dy` below the top of the node's row.
  CPoint At(int nodeId, int dx, int dy) {
    return CPoint(kLeft + dx, kTop + tree_->GetNode(nodeId)->rect.top - tree_->GetScrollTop() + dy);
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Click(CPoint point, platform::MouseButton button = platform::MouseButton::Left) {
    t::AdvanceTime(1000);
    Move(point);
    t::Click(hwnd_, point, button);
    t::PumpUntilIdle();
  }
  void Key(UINT key) {
    t::KeyPress(key);
    t::PumpUntilIdle();
  }
  // The row of the node lies wholly inside the control.
  bool Shown(int nodeId) {
    const CRect& rect = tree_->GetNode(nodeId)->rect;
    return !tree_->GetNode(nodeId)->hidden && rect.top - tree_->GetScrollTop() >= 0 &&
           rect.bottom - tree_->GetScrollTop() <= 250;
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  CDuiTreeCtrl* tree_ = nullptr;
};

TEST_F(TreeInput, TogglesAndCellsCollapseAndExpand) {
  Open();
  CControlBase* cellBox = tree_->GetControlByName(u"cellbox");
  ASSERT_NE(cellBox, nullptr);
  EXPECT_TRUE(cellBox->GetVisible());  // placed with its row: 100 into the first cell's text
  EXPECT_EQ(cellBox->GetRect().top, kTop + 30 + 1 + 2);
  EXPECT_EQ(tree_->GetNode(5)->rect.top, 90);

  // A release on the toggle of "a" collapses it: its subtree and the cell
  // control in it go, the rows below move up.
  Click(At(1, 5, 15));
  EXPECT_TRUE(tree_->GetNode(1)->collapsed);
  EXPECT_EQ(Rows().front(), u"a");
  EXPECT_EQ(Rows()[1], u"c");
  EXPECT_EQ(tree_->GetNode(5)->rect.top, 30);
  EXPECT_FALSE(cellBox->GetVisible());
  // A release on any cell of the node expands it again.
  Click(At(1, 200, 15));
  EXPECT_FALSE(tree_->GetNode(1)->collapsed);
  EXPECT_EQ(tree_->GetNode(5)->rect.top, 90);
  EXPECT_TRUE(cellBox->GetVisible());
  EXPECT_TRUE(Sent_().empty());  // toggles and cells send nothing
}

TEST_F(TreeInput, CellControlsFollowTheirRowsInAndOutOfView) {
  Open();
  CControlBase* cellBox = tree_->GetControlByName(u"cellbox");
  ASSERT_NE(cellBox, nullptr);
  CDuiScrollVertical* bar = tree_->GetVScrollBar();
  bar->SetScrollCurrentPos(bar->GetScrollMaxRange());
  RepaintAll(*dialog_);
  ASSERT_EQ(tree_->GetScrollTop(), 440 - 250);
  EXPECT_FALSE(cellBox->GetVisible());  // "a1" is above the view
  bar->SetScrollCurrentPos(0);
  RepaintAll(*dialog_);
  EXPECT_TRUE(cellBox->GetVisible());
  EXPECT_EQ(cellBox->GetRect().top, kTop + 30 + 1 + 2);
}

TEST_F(TreeInput, ACutCellIsTheDialogsTooltip) {
  Open("<treectrl name='tree' pos='10,10,330,260'><column width='80'/><column/>"
       "<node><item title='a cell title far too long for eighty pixels'/><item title='ok'/></node></treectrl>");
  RepaintAll(*dialog_);
  ASSERT_TRUE(tree_->GetItem(1, 0)->titleCut);
  Move(At(1, 30, 15));
  EXPECT_EQ(dialog_->GetTooltipText(), u"a cell title far too long for eighty pixels");
  EXPECT_EQ(tree_->GetTipNode(), 1);
  EXPECT_EQ(tree_->GetTipItem(), 0);
  Move(At(1, 200, 15));  // the uncut cell takes the tip down
  EXPECT_EQ(dialog_->GetTooltipText(), u"");
  EXPECT_EQ(tree_->GetTipItem(), -1);
}

TEST_F(TreeInput, MessagesOfRowsWithoutCells) {
  Open();
  Click(At(5, 200, 20));  // "c": no cells, "down-row"
  EXPECT_EQ(Sent_(), (std::vector<Sent>{{1, 5, -1}}));
  EXPECT_EQ(tree_->GetCurrentRow(), tree_->FindNodeIndex(5));
  EXPECT_EQ(tree_->GetHoverRow(), -1);
  Messages().clear();
  Click(At(5, 200, 20));  // the current row again
  EXPECT_EQ(Sent_(), (std::vector<Sent>{{1, 5, -1}}));
  Messages().clear();
  Click(At(7, 200, 20), platform::MouseButton::Right);
  EXPECT_EQ(Sent_(), (std::vector<Sent>{{11, 7, -1}}));
  Messages().clear();
  t::AdvanceTime(1000);
  Move(At(8, 200, 20));
  t::Click(hwnd_, At(8, 200, 20));
  t::Click(hwnd_, At(8, 200, 20));
  t::PumpUntilIdle();
  EXPECT_EQ(Sent_(), (std::vector<Sent>{{1, 8, -1}, {3, 8, -1}}));
  // The check box of "a1" (after the toggle band of level 1).
  Messages().clear();
  const CRect box = tree_->GetNode(2)->checkRect;
  Click(CPoint(kLeft + box.CenterPoint().x, kTop + box.CenterPoint().y));
  EXPECT_EQ(Sent_(), (std::vector<Sent>{{4, 2, 1}}));
  EXPECT_EQ(tree_->GetNode(2)->check, 1);
}

TEST_F(TreeInput, EnsureNodeVisibleExpandsAndScrolls) {
  Open();
  ASSERT_TRUE(tree_->GetVScrollBar()->GetVisible());
  ASSERT_TRUE(tree_->GetNode(14)->hidden);
  EXPECT_EQ(tree_->EnsureNodeVisible(14), 1);
  RepaintAll(*dialog_);
  EXPECT_FALSE(tree_->GetNode(13)->collapsed);
  EXPECT_TRUE(Shown(14));
  // And back up to the first node.
  EXPECT_EQ(tree_->EnsureNodeVisible(1), 1);
  RepaintAll(*dialog_);
  EXPECT_EQ(tree_->GetScrollTop(), 0);
}

TEST_F(TreeInput, ArrowKeysOntoAHiddenNode) {
  Open();
  Click(At(5, 200, 20));  // "c" becomes current and the tree takes the focus
  ASSERT_EQ(tree_->GetCurrentRow(), 4);
  Key(VK_UP);  // onto "a2x", hidden under the collapsed "a2"
  EXPECT_EQ(tree_->GetCurrentRow(), 3);
  EXPECT_FALSE(tree_->GetNode(3)->collapsed);
  EXPECT_TRUE(Shown(4));
  // Down through every node to the hidden last one, which comes into view.
  for (int i = 0; i < 20; ++i) Key(VK_DOWN);
  EXPECT_EQ(tree_->GetCurrentRow(), tree_->GetNodeCount() - 1);
  EXPECT_TRUE(Shown(14));
}

TEST_F(TreeInput, WheelAndScrollStep) {
  Open();
  CDuiScrollVertical* bar = tree_->GetVScrollBar();
  t::Wheel(hwnd_, At(1, 200, 10), -120);
  t::PumpUntilIdle();
  EXPECT_EQ(bar->GetScrollCurrentPos(), 40);
  EXPECT_TRUE(tree_->OnControlScroll(TRUE, 0, At(1, 200, 10)));  // a step up
  EXPECT_EQ(bar->GetScrollCurrentPos(), 0);
  // Rows that fit take no wheel.
  Open("<treectrl name='tree' pos='10,10,330,260'><node id='one'/><node id='two'/></treectrl>");
  EXPECT_FALSE(tree_->OnControlScroll(TRUE, 1, CPoint(50, 50), 3));
  EXPECT_EQ(tree_->GetVScrollBar()->GetScrollCurrentPos(), 0);
}

TEST_F(TreeInput, ImageCellsShowTheCollapseState) {
  Open();
  const auto cellPixel = [&] {
    const TreeNode* b = tree_->GetNode(6);
    return Capture(hwnd_).ColorAt(kLeft + 12 + 4, kTop + b->rect.top - tree_->GetScrollTop() + (30 - 9) / 2 + 4);
  };
  const int b = tree_->FindNodeIndex(6);
  // Collapsed: frame 0, or 1 under the mouse.
  EXPECT_EQ(tree_->GetImageCellFrame(b, 0), 0);
  EXPECT_EQ(cellPixel(), kCellFrames[0]);
  Move(At(6, 200, 15));
  EXPECT_EQ(tree_->GetImageCellFrame(b, 0), 1);
  EXPECT_EQ(cellPixel(), kCellFrames[1]);
  // A click on a cell expands: frame 2, or 3 under the mouse.
  Click(At(6, 200, 15));
  EXPECT_FALSE(tree_->GetNode(6)->collapsed);
  EXPECT_EQ(cellPixel(), kCellFrames[3]);
  Move(At(5, 200, 20));
  EXPECT_EQ(cellPixel(), kCellFrames[2]);
}

TEST_F(TreeInput, TheFirstNodeIsTheHoverRowBeforeTheMouseComes) {
  Open();
  const t::PixelImage shot = Capture(hwnd_);
  EXPECT_EQ(shot.ColorAt(kLeft + 300, kTop + 5), kRowHover);
  EXPECT_EQ(shot.ColorAt(kLeft + 300, kTop + 30 + 5), kWhite);
  // The toggle of "a" (expanded, hovered): frame 1 + 3.
  EXPECT_EQ(shot.ColorAt(kLeft + 6, kTop + (30 - 12) / 2 + 6), kToggleFrames[4]);
  // A top-level node without children has a toggle too ("c", expanded).
  EXPECT_EQ(shot.ColorAt(kLeft + 6, kTop + 90 + (40 - 12) / 2 + 6), kToggleFrames[3]);
}

TEST_F(TreeInput, LeftPosPutsEveryFirstCellAtOneX) {
  Open("<treectrl name='tree' pos='10,10,330,260' left-pos='120' bk-transparent='100' img-toggle='toggle.png'>"
       "<column width='200'/><column/>"
       "<node><item title='Level zero'/><node><item title='Level one'/><node><item title='Level two'/></node>"
       "</node></node></treectrl>");
  const t::PixelImage shot = Capture(hwnd_);
  for (int id = 1; id <= 3; ++id) {
    const CRect row = tree_->GetNode(id)->rect;
    CRect area(kLeft + 40, kTop + row.top, kLeft + 200, kTop + row.bottom);
    int first = -1;
    for (int x = area.left; x < area.right && first < 0; ++x)
      for (int y = area.top; y < area.bottom; ++y)
        if (shot.ColorAt(x, y) != kWhite) {
          first = x;
          break;
        }
    EXPECT_GE(first, kLeft + 120) << id;
    EXPECT_LE(first, kLeft + 124) << id;
  }
}

TEST_F(TreeInput, CellLinksRunOnlyWindowAndWebActions) {
  Open("<treectrl name='tree' pos='10,10,330,260'><column width='150'/><column/>"
       "<node><item title='A'/><item link='tool' linkaction='run:tool.exe'/></node></treectrl>");
  duitest::CapturedLog log(env_.Folder());
  // The press on a link cell of the current row comes back to the tree as
  // its own message 1 with the cell.
  tree_->SendMessage(CTRL_MSG_BUTTON_DOWN, 1, 1);
  EXPECT_EQ(Sent_(), (std::vector<Sent>{{1, 1, 1}}));
  EXPECT_NE(log.Text().find("run:tool.exe"), std::string::npos);
  // Cells and nodes out of range queue nothing and break nothing.
  tree_->SendMessage(CTRL_MSG_BUTTON_DOWN, 1, 7);
  tree_->SendMessage(CTRL_MSG_BUTTON_DOWN, 99, 1);
  tree_->SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(-1), -5);
  EXPECT_EQ(Sent_().size(), 4u);
}

TEST_F(TreeInput, ZeroHeightsDrawAndDivideNothing) {
  Open("<treectrl name='tree' pos='10,10,330,260' row-height='0' header-height='0' down-row='1'"
       " img-toggle='toggle.png'><column width='0'/><column width='-1'/>"
       "<node><item title='A'/><node/></node><node collapse='1'><node/></node></treectrl>");
  RepaintAll(*dialog_);
  EXPECT_EQ(tree_->GetContentHeight(), 0);
  Click(CPoint(100, 12));
  Key(VK_DOWN);
  t::Wheel(hwnd_, CPoint(100, 12), -120);
  EXPECT_EQ(tree_->EnsureNodeVisible(4), 1);
  RepaintAll(*dialog_);
  EXPECT_EQ(tree_->GetVScrollBar()->GetScrollCurrentPos(), 0);
  EXPECT_TRUE(Sent_().empty());
}

TEST_F(TreeInput, PictureOfATree) {
  WriteStrip(env_.Folder(), "folder.png", 16, 14, {RGB(230, 180, 60)});
  Open("<treectrl name='tree' pos='10,10,390,290' row-height='34' header-height='40' img-toggle='toggle.png'"
       " img-check='check.png' img-collapse='cells.png' crrowhover='FFE8F0FF' crsep='FFB0B0B0'>"
       "<column title='Name' width='170'/><column title='Last' width='90'/><column title='Change'/>"
       "<node id='tw' image='folder.png'><item title='上市' font-title='1'/><item title=''/>"
       "  <node id='2330' check='1'><item title='2330 台積電'/><item title='612.00' crtext='FFC00000'/>"
       "    <item title='+1.5%' crtext='FFC00000'/></node>"
       "  <node id='2317' check='0'><item title='2317 鴻海' content='電子'/><item title='103.50'/>"
       "    <item link='news' linkaction='dlg:dlg_news'/></node>"
       "</node>"
       "<node id='otc' collapse='1'><item title='上櫃' font-title='1'/><node><item title='hidden'/></node></node>"
       "<node id='etf'><item collapse='1' img-count='4' image='cells.png'/><item title='ETF'/></node>"
       "<node id='leaf'/>"
       "</treectrl>");
  Move(At(3, 300, 10));
  ASSERT_TRUE(t::WritePng(Capture(hwnd_), PngPath("tree_control.png")));
  EXPECT_EQ(tree_->GetVisibleRowCount(), 6);
}

}  // namespace
