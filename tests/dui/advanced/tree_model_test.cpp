// The tree's model on a real dialog: nodes in display order with nested
// subtrees, node ids, levels, columns and the fill column, cells and their
// padding, image cells, collapsing with the rows below moving up and the
// cell controls hidden, and indexes out of range.
#include "dui/advanced/tree_ctrl.h"

#include <climits>

#include "dui/controls/dui_scroll.h"
#include "dui/core/control_position.h"
#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

class TreeModel : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "toggle.png", 12, 12,
               {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0), RGB(5, 0, 0), RGB(6, 0, 0)});
    WriteStrip(env_.Folder(), "check.png", 10, 10,
               {RGB(0, 1, 0), RGB(0, 2, 0), RGB(0, 3, 0), RGB(0, 4, 0), RGB(0, 5, 0), RGB(0, 6, 0)});
    WriteStrip(env_.Folder(), "cells.png", 9, 9, {RGB(0, 0, 1), RGB(0, 0, 2), RGB(0, 0, 3), RGB(0, 0, 4)});
    dialog_ = MakeBodyDialog(
        "<treectrl name='tree' pos='10,10,330,260' row-height='40' header-height='24' img-toggle='toggle.png'"
        " img-check='check.png'>"
        "<column title='Name' width='120'/><column title='Value' width='80' crtext='FF0000'/>"
        "<column title='Rest'/>"
        "<node id='a'>"
        "  <item title='A' content='a2'/><item link='more' linkaction='dlg:dlg_more'/>"
        "  <node id='a1' check='0'><item title='A1'><text name='cellbox' pos='0,0,20,10' title='x'/></item></node>"
        "  <node id='a2' collapse='1'><item title='A2'/>"
        "    <node id='a2x'><item title='A2x'/></node>"
        "  </node>"
        "</node>"
        "<node id='b' crtext='00FF00' crback='0000FF'><item collapse='1' image='cells.png' img-count='4'/>"
        "  <item collapse='1' image='cells.png'/></node>"
        "<node id='c'/>"
        "</treectrl>",
        400, 300);
    tree_ = ControlAs<CDuiTreeCtrl>(*dialog_, u"tree");
    ASSERT_NE(tree_, nullptr);
  }
  std::vector<CString> Order() {
    std::vector<CString> ids;
    for (int i = 0; i < tree_->GetNodeCount(); ++i) ids.push_back(tree_->GetNodeAt(i)->id);
    return ids;
  }
  std::vector<CString> Rows() {
    std::vector<CString> ids;
    for (int index : tree_->GetVisibleRows()) ids.push_back(tree_->GetNodeAt(index)->id);
    return ids;
  }
  int Insert(int parent, const CString& id) {
    TreeNode node;
    node.id = id;
    return tree_->InsertNode(parent, std::move(node));
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  CDuiTreeCtrl* tree_ = nullptr;
};

TEST_F(TreeModel, NodesInDisplayOrder) {
  EXPECT_EQ(Order(), (std::vector<CString>{u"a", u"a1", u"a2", u"a2x", u"b", u"c"}));
  // Ids in insertion order; parents by id.
  const struct {
    int index, nodeId, parentId, level;
  } rows[] = {{0, 1, 0, 0}, {1, 2, 1, 1}, {2, 3, 1, 1}, {3, 4, 3, 2}, {4, 5, 0, 0}, {5, 6, 0, 0}};
  for (const auto& row : rows) {
    const TreeNode* node = tree_->GetNodeAt(row.index);
    EXPECT_EQ(node->nodeId, row.nodeId) << row.index;
    EXPECT_EQ(node->parentId, row.parentId) << row.index;
    EXPECT_EQ(tree_->GetNodeLevel(row.nodeId), row.level) << row.index;
  }
  EXPECT_TRUE(tree_->HasChildren(1));
  EXPECT_FALSE(tree_->HasChildren(2));
  EXPECT_EQ(tree_->FindLastDescendant(0), 3);
  EXPECT_EQ(tree_->FindLastDescendant(4), 4);

  // A child goes after the last node of its parent's subtree, a first child
  // right after its parent, a top-level node (or one whose parent is
  // unknown) at the end.
  EXPECT_EQ(Insert(1, u"a3"), 7);
  EXPECT_EQ(Insert(5, u"b1"), 8);
  EXPECT_EQ(Insert(0, u"d"), 9);
  EXPECT_EQ(Insert(4, u"a2x1"), 10);
  EXPECT_EQ(Insert(77, u"orphan"), 11);
  EXPECT_EQ(Order(), (std::vector<CString>{u"a", u"a1", u"a2", u"a2x", u"a2x1", u"a3", u"b", u"b1", u"c", u"d",
                                           u"orphan"}));
  EXPECT_EQ(tree_->GetNode(11)->parentId, 0);
  EXPECT_EQ(tree_->GetNodeLevel(10), 3);
}

TEST_F(TreeModel, ColumnsAndTheFillColumn) {
  ASSERT_EQ(tree_->GetColumnCount(), 3);
  EXPECT_EQ(tree_->GetColumn(1)->textColor, 0xFFFF0000u);
  EXPECT_EQ(tree_->GetColumn(3), nullptr);

  // Columns side by side without gaps or overlaps in a tree 320 wide; a
  // fill column ("-1", here 0) takes what the others leave, 100 when they
  // leave nothing. The total is where the last column ends.
  constexpr int F = -1;
  const struct {
    std::vector<int> widths;
    std::vector<int> edges;  // left of each column, then the total
    bool bar;                // the horizontal bar shows
  } rows[] = {
      {{120, 80, F}, {0, 120, 200, 320}, false},
      {{F, 50}, {0, 270, 320}, false},
      {{100, F, 100}, {0, 100, 220, 320}, false},
      {{F, F, 100}, {0, 220, 220, 320}, false},
      {{-7, 50, F}, {0, 0, 50, 320}, false},
      {{300, F, 100}, {0, 300, 400, 500}, true},
      {{400, 120, 80, F}, {0, 400, 520, 600, 700}, true},
      {{100, 100}, {0, 100, 200}, false},
  };
  for (const auto& row : rows) {
    std::string xml = "<treectrl name='t' pos='10,10,330,260' header-height='24'>";
    for (int width : row.widths)
      xml += width == F ? "<column/>" : "<column width='" + std::to_string(width) + "'/>";
    xml += "<node><item title='a'/><item title='b'/><item title='c'/><item title='d'/></node></treectrl>";
    auto dialog = MakeBodyDialog(xml, 400, 300);
    auto* tree = ControlAs<CDuiTreeCtrl>(*dialog, u"t");
    ASSERT_NE(tree, nullptr);
    const std::string what = ::testing::PrintToString(row.widths);
    ASSERT_EQ(tree->GetColumnCount(), static_cast<int>(row.widths.size())) << what;
    for (size_t i = 0; i < row.widths.size(); ++i) {
      const CRect expected(row.edges[i], 0, row.edges[i + 1], 24);
      EXPECT_EQ(tree->GetColumn(static_cast<int>(i))->rect, expected) << what << " column " << i;
      // Cells lie in their columns.
      EXPECT_EQ(tree->GetItem(1, static_cast<int>(i))->rect.left, expected.left) << what << " cell " << i;
      EXPECT_EQ(tree->GetItem(1, static_cast<int>(i))->rect.right, expected.right) << what << " cell " << i;
    }
    EXPECT_EQ(tree->GetTotalColumnWidth(), row.edges.back()) << what;
    EXPECT_EQ(tree->GetHScrollBar()->GetVisible(), row.bar) << what;
    if (row.bar) {
      EXPECT_EQ(tree->GetHScrollBar()->GetScrollMaxRange(), row.edges.back()) << what;
    }
  }

  // Columns put in later, and a new width: the fill column follows.
  tree_->InsertColumn(0, u"Wide", 100, 0);
  EXPECT_EQ(tree_->GetColumn(3)->rect, CRect(300, 0, 320, 24));
  tree_->SetControlRect(CRect(10, 10, 510, 260));
  EXPECT_EQ(tree_->GetColumn(3)->rect, CRect(300, 0, 500, 24));
  EXPECT_EQ(tree_->GetTotalColumnWidth(), 500);
}

// Widths from a skin or a module near the ends of int: no edge and no sum
// leaves the coordinate bound (none wraps round to the other end).
TEST_F(TreeModel, HugeColumnWidthsStayWithinTheCoordinateBound) {
  struct Case {
    const char* what;
    int width;  // of a column put in front of the three of the skin (a negative one takes none)
    std::vector<CRect> rects;
    int total;
  } cases[] = {
      {"INT_MAX",
       INT_MAX,
       {CRect(0, 0, kDuiMaxCoordinate, 24), CRect(kDuiMaxCoordinate, 0, kDuiMaxCoordinate, 24),
        CRect(kDuiMaxCoordinate, 0, kDuiMaxCoordinate, 24), CRect(kDuiMaxCoordinate, 0, kDuiMaxCoordinate, 24)},
       kDuiMaxCoordinate},
      {"INT_MIN", INT_MIN, {CRect(0, 0, 0, 24), CRect(0, 0, 120, 24), CRect(120, 0, 200, 24), CRect(200, 0, 320, 24)},
       320},
  };
  for (const Case& c : cases) {
    dialog_.reset();
    t::PumpUntilIdle();
    SetUp();
    tree_->InsertColumn(0, u"Huge", c.width, 0);
    ASSERT_EQ(tree_->GetColumnCount(), 4) << c.what;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tree_->GetColumn(i)->rect, c.rects[static_cast<size_t>(i)]) << c.what << i;
    EXPECT_EQ(tree_->GetTotalColumnWidth(), c.total) << c.what;
  }
}

TEST_F(TreeModel, CellsAndImageCells) {
  const TreeItem* first = tree_->GetItem(1, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->title, u"A");
  EXPECT_EQ(first->content, u"a2");
  const TreeItem* link = tree_->GetItem(1, 1);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->link, u"more");
  EXPECT_EQ(link->linkAction, u"dlg:dlg_more");
  EXPECT_EQ(tree_->GetItem(1, 2), nullptr);  // not padded yet

  // Image cells: "img-count" 4 gives a quarter of the picture per frame; a
  // missing count counts one frame.
  const TreeItem* four = tree_->GetItem(5, 0);
  ASSERT_NE(four, nullptr);
  EXPECT_TRUE(four->imageItem);
  EXPECT_EQ(four->frameCount, 4);
  EXPECT_EQ(CSize(four->imageWidth, four->imageHeight), CSize(9, 9));
  const TreeItem* one = tree_->GetItem(5, 1);
  EXPECT_EQ(one->frameCount, 1);
  EXPECT_EQ(one->imageWidth, 36);
  EXPECT_TRUE(tree_->SetItemImage(5, 1, u"cells.png", 0));
  EXPECT_EQ(tree_->GetItem(5, 1)->imageWidth, 36);

  // A setter pads the node's cells up to the column, each spanning its
  // column and the node's row.
  ASSERT_TRUE(tree_->SetItemText(6, 2, u"C", u"", TRUE, -1, 0xFF123456, u""));
  TreeNode* c = tree_->GetNode(6);
  ASSERT_EQ(c->items.size(), 3u);
  EXPECT_EQ(c->items[0].imageIndex, -1);
  EXPECT_EQ(c->items[1].rect.left, 120);
  EXPECT_EQ(c->items[1].rect.right, 200);
  EXPECT_TRUE(c->items[2].titleFont);
  EXPECT_EQ(c->items[2].textColor, 0xFF123456u);

  // Unknown nodes and columns out of range change nothing.
  EXPECT_FALSE(tree_->SetItemText(99, 0, u"x", u"", FALSE, -1, 0, u""));
  EXPECT_FALSE(tree_->SetItemText(1, 3, u"x", u"", FALSE, -1, 0, u""));
  EXPECT_FALSE(tree_->SetItemLink(1, -1, u"x", u"", -1, 0, u""));
  EXPECT_FALSE(tree_->SetItemImage(0, 0, u"cells.png", 2));
  EXPECT_EQ(tree_->GetItem(1, 3), nullptr);
  EXPECT_EQ(tree_->GetNode(0), nullptr);
  EXPECT_EQ(tree_->GetNodeAt(6), nullptr);
  EXPECT_EQ(tree_->FindNodeIndex(42), -1);
  EXPECT_EQ(tree_->EnsureNodeVisible(42), 0);

  // A cell picture that does not load leaves a working cell without one.
  EXPECT_TRUE(tree_->SetItemLink(2, 1, u"go", u"", -1, 0, u"missing.png"));
  EXPECT_EQ(tree_->GetItem(2, 1)->image, nullptr);
  EXPECT_EQ(tree_->GetItem(2, 1)->imageWidth, 0);
}

TEST_F(TreeModel, CollapsingHidesRowsAndTheirControls) {
  // "a2" was loaded collapsed: its child has no row.
  EXPECT_EQ(Rows(), (std::vector<CString>{u"a", u"a1", u"a2", u"b", u"c"}));
  EXPECT_TRUE(tree_->GetNode(4)->hidden);
  // Rows with cells are "header-height" high, rows without "row-height".
  const struct {
    int nodeId, top, bottom;
  } layout[] = {{1, 0, 24}, {2, 24, 48}, {3, 48, 72}, {5, 72, 96}, {6, 96, 136}};
  for (const auto& row : layout) {
    EXPECT_EQ(tree_->GetNode(row.nodeId)->rect.top, row.top) << row.nodeId;
    EXPECT_EQ(tree_->GetNode(row.nodeId)->rect.bottom, row.bottom) << row.nodeId;
  }
  EXPECT_EQ(tree_->GetContentHeight(), 136);
  EXPECT_EQ(tree_->GetVisibleRowCount(), 5);
  // A node with children starts its first cell after its toggle; the check
  // box of "a1" sits after the toggle band of level 1 (no toggle of its own).
  EXPECT_EQ(tree_->GetItem(1, 0)->rect.left, 12);
  EXPECT_EQ(tree_->GetNode(2)->checkRect, CRect(12, 24 + 3, 22, 24 + 13));

  CControlBase* cellBox = tree_->GetControlByName(u"cellbox");
  ASSERT_NE(cellBox, nullptr);
  ASSERT_EQ(tree_->GetItem(2, 0)->controls.size(), 1u);
  EXPECT_EQ(static_cast<CControlBase*>(tree_->GetItem(2, 0)->controls[0]), cellBox);

  // Collapsing "a" hides its whole subtree and the cell controls in it; the
  // rows below move up.
  tree_->GetNode(1)->collapsed = TRUE;
  tree_->LayoutNodes();
  EXPECT_EQ(Rows(), (std::vector<CString>{u"a", u"b", u"c"}));
  EXPECT_FALSE(cellBox->GetVisible());
  EXPECT_EQ(tree_->GetNode(5)->rect.top, 24);
  EXPECT_EQ(tree_->GetItem(5, 0)->rect.top, 24);
  EXPECT_EQ(tree_->GetContentHeight(), 88);

  // Making a hidden node visible expands its ancestors (and itself).
  EXPECT_EQ(tree_->EnsureNodeVisible(4), 1);
  EXPECT_EQ(Rows(), (std::vector<CString>{u"a", u"a1", u"a2", u"a2x", u"b", u"c"}));
  EXPECT_FALSE(tree_->GetNode(1)->collapsed);
  EXPECT_FALSE(tree_->GetNode(3)->collapsed);
}

TEST_F(TreeModel, AttributeAnswers) {
  const struct {
    const char16_t* name;
    const char16_t* value;
    BOOL loading;
    HRESULT result;
  } rows[] = {
      {u"img-collapse", u"cells.png", TRUE, 1},
      {u"img-toggle", u"toggle.png", FALSE, 0},
      {u"img-toggle", u"missing.png", TRUE, E_FAIL},
      {u"font-title", u"nope", TRUE, E_FAIL},
      {u"left-pos", u"120", FALSE, 1},
      {u"grid-tip", u"0", FALSE, 1},
      {u"crsep", u"FF000000", FALSE, 1},
      {u"no-such-attribute", u"1", FALSE, E_FAIL},
  };
  for (const auto& row : rows)
    EXPECT_EQ(tree_->SetAttribute(row.name, row.value, row.loading), row.result)
        << Narrow(row.name) << "=" << Narrow(row.value);
  EXPECT_EQ(tree_->GetToggleImage(), nullptr);
  EXPECT_EQ(tree_->GetLeftPos(), 120);
  // Without a toggle strip nothing is indented.
  tree_->LayoutNodes();
  EXPECT_EQ(tree_->GetNode(2)->checkRect.left, 0);
}

}  // namespace
