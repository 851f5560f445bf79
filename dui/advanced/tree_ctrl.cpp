// The tree's columns, nodes and cells, attributes, XML loading and layout.
#include "dui/advanced/tree_ctrl.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "dui/advanced/list_tree_parts.h"
#include "dui/advanced/row_engine.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/control_position.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/base/wstring.h"

// Builds the tree grid's data from XML or from calls and works out where its columns, rows and
// cells lie. Load fills the columns first, then LoadNodes walks the nested nodes depth first,
// adding each through InsertNode and its cells through the setters. Nodes sit in one flat vector
// linked by parentId, and that vector's order is what the subtree searches rely on. LayoutColumns
// sets column edges from the control's width; LayoutNodes then copies them into the cells and
// rebuilds the hidden flags, the visible rows and the content height. So a change of width or
// columns must run LayoutColumns before LayoutNodes.
CDuiTreeCtrl::CDuiTreeCtrl(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent), m_strTitleFont(DuiSystem::Instance()->GetDefaultFont(u"")) {
  // Double-clicks are the tree's own (message 3), not a second press.
  m_bDblClk = TRUE;
}

CDuiTreeCtrl::~CDuiTreeCtrl() = default;

// Falls back to the panel's match, so code that looks for a panel accepts a tree as well.
BOOL CDuiTreeCtrl::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"treectrl" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CDuiTreeCtrl::GetClassName() { return u"treectrl"; }
LPCWSTR CDuiTreeCtrl::GetBaseClassName() { return CDuiPanel::GetClassName(); }

HRESULT CDuiTreeCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiTreeCtrl;
  // The lambdas capture nothing and receive the tree as a parameter, which lets one constant table
  // serve every instance.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"img-collapse",
       [](Self& self, const CString& text, BOOL loading) {
         return LoadFramedStrip(text, self.m_bImageUseECM, loading, kCollapseFrames, self.m_pCollapseImage,
                                  self.m_sizeCollapseFrame);
       },
       DuiResult::Setter},
      {u"img-toggle",
       [](Self& self, const CString& text, BOOL loading) {
         return LoadFramedStrip(text, self.m_bImageUseECM, loading, kToggleFrames, self.m_pToggleImage,
                                  self.m_sizeToggleFrame);
       },
       DuiResult::Setter},
      {u"header-height", DuiIntField<&Self::m_nHeaderHeight>, DuiResult::One},
      {u"left-pos", DuiIntField<&Self::m_nLeftPos>, DuiResult::One},
      {u"grid-tip", DuiIntField<&Self::m_bGridTip>, DuiResult::One},
  };
  const HRESULT answer = DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
  // Only E_FAIL moves on to the attributes shared by row controls. Any other answer, an error
  // included, ends the search here.
  return answer != E_FAIL ? answer : RowControlAttributes<Self>::Apply(*this, name, value, loading);
}

// ---- XML -------------------------------------------------------------------

namespace {

// Expansion works in place, so it is done on a copy of the attribute's text. Titles, contents and
// links pass through here; numbers, colours and file names are read raw.
CString ExpandedAttribute(const DuiXmlNode& node, LPCWSTR name) {
  CString text = node.Attribute(name).GetValue();
  DuiExpandText(text);
  return text;
}

// Falls back to 0, the value the nodes and cells use for "no colour of its own".
Gdiplus::ARGB ColorAttribute(const DuiXmlNode& node, LPCWSTR name) {
  return ParseColor(node.Attribute(name).GetValue(), 0).GetColor();
}

}  // namespace

// Columns are read before nodes because PrepareItem refuses a cell whose column does not exist
// yet. With the order swapped, the cells would be dropped without an error.
BOOL CDuiTreeCtrl::Load(const DuiXmlNode& node) {
  CDuiPanel::Load(node);
  for (DuiXmlNode column = node.Child(u"column"); column.IsValid(); column = column.NextSibling(u"column")) {
    const CString width = column.Attribute(u"width").GetValue();
    // A missing width becomes -1, a fill column. A width that is present but not a number reads as
    // 0 through _wtoi, which is a column without width.
    InsertColumn(-1, ExpandedAttribute(column, u"title"), width.IsEmpty() ? -1 : _wtoi(width),
                 ColorAttribute(column, u"crtext"));
  }
  // One layout at the end instead of one per node.
  m_bLoadingNodes = TRUE;
  // Parent 0 makes the outermost nodes top-level ones.
  LoadNodes(0, node);
  m_bLoadingNodes = FALSE;
  UpdateHorizontalScroll();
  LayoutNodes();
  return TRUE;
}

// Recursion adds a node, then its cells, then its children, so every parent is in the list before
// its descendants. An element without "node" children ends the recursion.
void CDuiTreeCtrl::LoadNodes(int parentId, const DuiXmlNode& element) {
  for (DuiXmlNode child = element.Child(u"node"); child.IsValid(); child = child.NextSibling(u"node")) {
    TreeNode node;
    node.id = child.Attribute(u"id").GetValue();
    const CString check = child.Attribute(u"check").GetValue();
    // A missing attribute must stay apart from "0": -1 means no check box, while 0 is a box that
    // is clear.
    node.check = check.IsEmpty() ? -1 : _wtoi(check);
    const CSize strip(m_nPicWidth, m_nPicHeight);
    const RowImageRef left = ParseRowImageRef(child.Attribute(u"image").GetValue());
    node.imageIndex = left.index;
    const CSize leftSize = LoadRowPicture(left.file, left.index, strip, node.image);
    node.imageWidth = leftSize.cx;
    node.imageHeight = leftSize.cy;
    const RowImageRef right = ParseRowImageRef(child.Attribute(u"right-img").GetValue());
    node.rightImageIndex = right.index;
    const CSize rightSize = LoadRowPicture(right.file, right.index, strip, node.rightImage);
    node.rightImageWidth = rightSize.cx;
    node.rightImageHeight = rightSize.cy;
    node.textColor = ColorAttribute(child, u"crtext");
    // The flag follows from the value, so a colour written as 0 counts the same as a missing one.
    // The background below works alike.
    node.hasTextColor = node.textColor != 0;
    node.backColor = ColorAttribute(child, u"crback");
    node.hasBackColor = node.backColor != 0;
    node.collapsed = child.Attribute(u"collapse").GetValue() == u"1";
    // The node is moved away here. From this point on it is reached through its id, since each
    // further insertion may relocate the vector's elements.
    const int nodeId = InsertNode(parentId, std::move(node));

    int column = 0;
    // The item's place among its siblings is its column number, so an empty item still uses up a
    // column.
    for (DuiXmlNode item = child.Child(u"item"); item.IsValid(); item = item.NextSibling(u"item"), ++column) {
      const CString title = ExpandedAttribute(item, u"title");
      const CString content = ExpandedAttribute(item, u"content");
      const CString link = ExpandedAttribute(item, u"link");
      const CString linkAction = ExpandedAttribute(item, u"linkaction");
      const Gdiplus::ARGB color = ColorAttribute(item, u"crtext");
      const RowImageRef image = ParseRowImageRef(item.Attribute(u"image").GetValue());
      // The kind of cell is decided in this order: image, link, text. An item with both
      // collapse="1" and a link becomes an image cell and its link is not stored; a link item's
      // title and content are likewise left out.
      if (item.Attribute(u"collapse").GetValue() == u"1") {
        SetItemImage(nodeId, column, image.file, _wtoi(item.Attribute(u"img-count").GetValue()));
      } else if (!link.IsEmpty()) {
        SetItemLink(nodeId, column, link, linkAction, image.index, color, image.file);
      } else {
        SetItemText(nodeId, column, title, content, item.Attribute(u"font-title").GetValue() == u"1", image.index,
                    color, image.file);
      }
      LoadItemControls(nodeId, column, item);
    }
    LoadNodes(nodeId, child);
  }
}

void CDuiTreeCtrl::LoadItemControls(int nodeId, int column, const DuiXmlNode& element) {
  DuiSystem::EnumXmlChildren(element, [&](const DuiXmlNode& child) {
    CControlBase* control = CreateChildControl(child.GetName());
    if (!control) return;
    control->Load(child);
    // Starts hidden, because a cell's control may show only once its row is drawn at a known
    // place.
    control->SetControlVisible(FALSE);
    // The tree takes the control as its child; the cell's reference added below does not keep it
    // alive.
    AddControl(control);
    // The look-up comes after the control's own loading, which may have
    // added nodes through a handler.
    if (TreeItem* item = GetItem(nodeId, column)) item->controls.emplace_back(control);
  });
}

// ---- columns ---------------------------------------------------------------

int CDuiTreeCtrl::InsertColumn(int index, const CString& title, int width, Gdiplus::ARGB textColor) {
  TreeColumn column;
  column.title = title;
  column.width = width;
  column.textColor = textColor;
  if (index < 0 || index >= GetColumnCount()) m_vecColumns.push_back(column);
  else m_vecColumns.insert(m_vecColumns.begin() + index, column);
  // Order matters: the nodes' layout takes the cells' left and right edges from the column
  // rectangles set here.
  LayoutColumns();
  UpdateHorizontalScroll();
  LayoutNodes();
  return 1;
}

namespace {

// Where each column goes in a control `controlWidth` wide, left to right
// without gaps: `place`(column, left, right) for each, and the total width.
// A column takes its own width (a negative one, which only a fault in a
// skin or module gives, takes none); a fill column takes what the control
// leaves after every other column, or CDuiTreeCtrl::kFillColumnMinimum when
// nothing is left. Widths come from skins and modules unchecked: sums stay
// within the control coordinate bound, however large they are.
template <typename Columns, typename Place>
int PlaceTreeColumns(Columns& columns, int controlWidth, Place place) {
  // First pass: the total of the columns with a width of their own. It must be complete before
  // placing starts, because a fill column also yields to columns on its right. The sum is 64-bit
  // so that large widths cannot overflow it.
  std::int64_t fixed = 0;
  for (const TreeColumn& column : columns)
    if (column.width != -1) fixed += std::max(column.width, 0);
  std::int64_t filled = 0;  // by the fill columns before
  int x = 0;
  for (auto& column : columns) {
    std::int64_t width = std::max(column.width, 0);
    if (column.width == -1) {
      // In a control 500 wide, widths 100, -1, 150 give fixed = 250 and a rest of 250, so the
      // columns span 0-100, 100-350 and 350-500. A second fill column would find a rest of 0. In a
      // control 200 wide, widths 150, 100, -1 leave -50, so the fill column takes 100 and the
      // total is 350.
      const std::int64_t rest = std::int64_t{controlWidth} - fixed - filled;
      width = rest < 0 ? CDuiTreeCtrl::kFillColumnMinimum : rest;
      filled += width;
    }
    const int right = DuiOffsetCoordinate(x, width);
    place(column, x, right);
    x = right;
  }
  return x;
}

}  // namespace

// The rectangles start at x = 0 whatever the control's position, so scrolling and the control's
// origin have to be added by whoever uses them.
void CDuiTreeCtrl::LayoutColumns() {
  PlaceTreeColumns(m_vecColumns, m_rc.Width(), [this](TreeColumn& column, int left, int right) {
    column.rect = CRect(left, 0, right, m_nHeaderHeight);
  });
}

const TreeColumn* CDuiTreeCtrl::GetColumn(int column) const {
  return column >= 0 && column < GetColumnCount() ? &m_vecColumns[static_cast<size_t>(column)] : nullptr;
}

// Runs the same placement without storing anything. The result therefore depends only on the
// widths and m_rc, and is right even before LayoutColumns has run.
int CDuiTreeCtrl::GetTotalColumnWidth() const {
  return PlaceTreeColumns(m_vecColumns, m_rc.Width(), [](const TreeColumn&, int, int) {});
}

void CDuiTreeCtrl::UpdateHorizontalScroll() {
  CDuiScrollHorizontal* bar = GetHScrollBar();
  if (!bar) return;
  const int total = GetTotalColumnWidth();
  // Strictly less: when a fill column takes up the rest exactly, the total equals the width and no
  // bar appears.
  const bool visible = m_rc.Width() < total;
  bar->SetVisible(visible);
  bar->SetScrollMaxRange(total);
  if (visible) bar->SetRect(CRect(m_rc.left, m_rc.bottom - m_nScrollWidth, m_rc.right - m_nScrollWidth, m_rc.bottom));
}

void CDuiTreeCtrl::SetControlRect(const CRect& rect) {
  // Must come first, as the total width and both layouts below read m_rc.
  m_rc = rect;
  const int total = GetTotalColumnWidth();
  // The bars themselves, not whatever children carry their ids.
  if (CDuiScrollVertical* bar = GetVScrollBar())
    bar->SetRect(CRect(m_rc.right - m_nScrollWidth, m_rc.top, m_rc.right, m_rc.bottom));
  if (CDuiScrollHorizontal* bar = GetHScrollBar(); bar && m_rc.Width() < total)
    bar->SetRect(CRect(m_rc.left, m_rc.bottom - m_nScrollWidth, m_rc.right - m_nScrollWidth, m_rc.bottom));
  // A fill column follows the control's width.
  LayoutColumns();
  UpdateHorizontalScroll();
  LayoutNodes();
}

void CDuiTreeCtrl::TransformPoint(CPoint&) {}

// ---- nodes -----------------------------------------------------------------

int CDuiTreeCtrl::FindNodeIndex(int nodeId) const {
  for (int i = 0; i < GetNodeCount(); ++i)
    if (m_vecNodes[static_cast<size_t>(i)].nodeId == nodeId) return i;
  return -1;
}

// The pointer leads into the node vector, so it must not be kept across InsertNode. An unknown id
// gives index -1, which GetNodeAt turns into null.
TreeNode* CDuiTreeCtrl::GetNode(int nodeId) { return GetNodeAt(FindNodeIndex(nodeId)); }

TreeNode* CDuiTreeCtrl::GetNodeAt(int index) {
  return ValidIndex(index) ? &m_vecNodes[static_cast<size_t>(index)] : nullptr;
}

TreeItem* CDuiTreeCtrl::GetItem(int nodeId, int column) {
  TreeNode* node = GetNode(nodeId);
  // A column may exist while this node has fewer cells, so both bounds are checked. PrepareItem is
  // the variant that adds the missing cells.
  if (!node || column < 0 || column >= GetColumnCount() || column >= static_cast<int>(node->items.size()))
    return nullptr;
  return &node->items[static_cast<size_t>(column)];
}

BOOL CDuiTreeCtrl::HasChildren(int nodeId) const {
  // 0 is no node's id but the parent id of all top-level nodes; without this test they would count
  // as its children.
  if (nodeId == 0) return FALSE;
  for (const TreeNode& node : m_vecNodes)
    if (node.parentId == nodeId) return TRUE;
  return FALSE;
}

// Counts the steps up to a top-level node. With 2 under 1 and 3 under 2, node 3 has level 2 and
// node 1 level 0. An unknown id also gives 0.
int CDuiTreeCtrl::GetNodeLevel(int nodeId) const {
  int level = 0;
  int index = FindNodeIndex(nodeId);
  // Parents always come before their children, so the walk ends; the bound
  // only guards a list a module filled by hand.
  while (index >= 0 && level <= GetNodeCount()) {
    const int parent = m_vecNodes[static_cast<size_t>(index)].parentId;
    if (parent == 0) break;
    index = FindNodeIndex(parent);
    if (index >= 0) ++level;
  }
  return level;
}

int CDuiTreeCtrl::FindLastDescendant(int index) const {
  if (!ValidIndex(index)) return -1;
  // Collects the subtree's ids while walking forward, and stops at the first node whose parent is
  // not among them. For ids 1, 2 (under 1), 3 (under 2), 4 (top level), index 0 collects 1, 2, 3
  // and returns index 2. A leaf returns its own index. This works only while a subtree is stored
  // without gaps.
  std::unordered_set<int> subtree{m_vecNodes[static_cast<size_t>(index)].nodeId};
  int last = index;
  for (int i = index + 1; i < GetNodeCount(); ++i) {
    const TreeNode& node = m_vecNodes[static_cast<size_t>(i)];
    if (!subtree.count(node.parentId)) break;
    subtree.insert(node.nodeId);
    last = i;
  }
  return last;
}

int CDuiTreeCtrl::InsertNode(int parentId, TreeNode node) {
  // Ids come from a counter, not from the position, and replace whatever id the caller left in the
  // node.
  node.nodeId = m_nNextNodeId++;
  const int parent = parentId == 0 ? -1 : FindNodeIndex(parentId);
  // A node whose parent does not exist is a top-level node.
  node.parentId = parent >= 0 ? parentId : 0;
  const int nodeId = node.nodeId;
  // Inserting behind the parent's whole subtree keeps it in one piece. With ids 1, 2 (under 1), 3
  // (top level), a new child of 1 goes to index 2 and the order becomes 1, 2, 4, 3.
  if (parent >= 0) m_vecNodes.insert(m_vecNodes.begin() + FindLastDescendant(parent) + 1, std::move(node));
  else m_vecNodes.push_back(std::move(node));
  if (!m_bLoadingNodes) LayoutNodes();
  return nodeId;
}

// ---- cells -----------------------------------------------------------------

TreeItem* CDuiTreeCtrl::PrepareItem(int nodeId, int column) {
  TreeNode* node = GetNode(nodeId);
  if (!node || column < 0 || column >= GetColumnCount()) return nullptr;
  // Adds cells up to the wanted column. The column was checked above, so the index into
  // m_vecColumns stays in range.
  while (static_cast<int>(node->items.size()) <= column) {
    const TreeColumn& owner = m_vecColumns[node->items.size()];
    TreeItem item;
    item.rect = CRect(owner.rect.left, node->rect.top, owner.rect.right, node->rect.bottom);
    node->items.push_back(std::move(item));
  }
  TreeItem& item = node->items[static_cast<size_t>(column)];
  const TreeColumn& owner = m_vecColumns[static_cast<size_t>(column)];
  // Repeated for a cell that already existed, whose column may have moved since. The pointer
  // returned stays valid only until cells or nodes are added.
  item.rect = CRect(owner.rect.left, node->rect.top, owner.rect.right, node->rect.bottom);
  return &item;
}

BOOL CDuiTreeCtrl::SetItemText(int nodeId, int column, const CString& title, const CString& content,
                               BOOL titleFont, int imageIndex, Gdiplus::ARGB textColor, const CString& imageFile) {
  TreeItem* item = PrepareItem(nodeId, column);
  if (!item) return FALSE;
  item->title = title;
  item->content = content;
  item->titleFont = titleFont;
  item->imageIndex = imageIndex;
  item->textColor = textColor;
  const CSize size = LoadRowPicture(imageFile, imageIndex, CSize(m_nPicWidth, m_nPicHeight), item->image);
  item->imageWidth = size.cx;
  item->imageHeight = size.cy;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiTreeCtrl::SetItemImage(int nodeId, int column, const CString& imageFile, int frameCount) {
  TreeItem* item = PrepareItem(nodeId, column);
  if (!item) return FALSE;
  // At least one frame, since the picture's width is divided by it below. A missing img-count
  // reads as 0 and ends up here as 1.
  item->frameCount = std::max(frameCount, 1);
  item->imageItem = TRUE;
  const CSize size = LoadRowPicture(imageFile, -1, CSize(), item->image);
  // A picture 160 wide with 8 frames gives cells that are 20 wide; a remainder is cut off.
  item->imageWidth = size.cx / item->frameCount;
  item->imageHeight = size.cy;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiTreeCtrl::SetItemLink(int nodeId, int column, const CString& link, const CString& linkAction,
                               int imageIndex, Gdiplus::ARGB textColor, const CString& imageFile) {
  TreeItem* item = PrepareItem(nodeId, column);
  if (!item) return FALSE;
  item->link = link;
  item->linkAction = linkAction;
  item->imageIndex = imageIndex;
  item->textColor = textColor;
  const CSize size = LoadRowPicture(imageFile, imageIndex, CSize(m_nPicWidth, m_nPicHeight), item->image);
  item->imageWidth = size.cx;
  item->imageHeight = size.cy;
  UpdateControl(TRUE);
  return TRUE;
}

// ---- layout ----------------------------------------------------------------

bool CDuiTreeCtrl::DrawsToggle(int index) const {
  if (!m_pToggleImage || !ValidIndex(index)) return false;
  const TreeNode& node = m_vecNodes[static_cast<size_t>(index)];
  // A top-level node has a toggle even without children. LayoutNodes applies the same rule from
  // its own table, so the two must change together.
  return node.parentId == 0 || HasChildren(node.nodeId);
}

// A control destroyed in the meantime leaves an empty reference, which is skipped.
void CDuiTreeCtrl::HideItemControls(TreeNode& node) {
  for (TreeItem& item : node.items)
    for (const DuiWeakRef<CControlBase>& ref : item.controls)
      if (CControlBase* control = ref) control->SetControlVisible(FALSE);
}

// The node at `index` itself stays visible. Its descendants keep their own collapsed flags, so a
// nested branch is still collapsed when this one opens again.
void CDuiTreeCtrl::HideChildren(int index) {
  const int last = FindLastDescendant(index);
  for (int i = index + 1; i <= last; ++i) {
    TreeNode& node = m_vecNodes[static_cast<size_t>(i)];
    node.hidden = TRUE;
    HideItemControls(node);
  }
}

void CDuiTreeCtrl::LayoutNodes() {
  // The hidden flags are rebuilt from the collapsed flags on each layout, so expanding a node
  // takes no more than clearing its flag and coming here.
  for (TreeNode& node : m_vecNodes) node.hidden = FALSE;
  for (int i = 0; i < GetNodeCount(); ++i)
    if (m_vecNodes[static_cast<size_t>(i)].collapsed) HideChildren(i);

  // Levels and children in one pass (parents come before their children),
  // so that a long tree lays out in linear time.
  const size_t count = m_vecNodes.size();
  std::unordered_map<int, size_t> indexOf;
  indexOf.reserve(count);
  for (size_t i = 0; i < count; ++i) indexOf.emplace(m_vecNodes[i].nodeId, i);
  std::vector<int> levels(count, 0);
  std::vector<char> parents(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const auto parent = indexOf.find(m_vecNodes[i].parentId);
    // A parent id that is not in the list leaves the node at level 0.
    if (m_vecNodes[i].parentId == 0 || parent == indexOf.end()) continue;
    // The parent's level is already final here because it stands earlier in the list. For 1, 2
    // under 1 and 3 under 2 the levels become 0, 1, 2. Hidden nodes take part too; otherwise a
    // collapsed parent would seem to have no children and lose its toggle.
    levels[i] = levels[parent->second] + 1;
    parents[parent->second] = 1;
  }

  const int toggleWidth = m_pToggleImage ? m_sizeToggleFrame.cx : 0;
  // The scroll bar's strip is left free whether or not the bar shows, so rows keep their width
  // when it appears.
  const int width = m_rc.right - m_nScrollWidth - m_rc.left;
  m_vecVisibleRows.clear();
  int y = 0;
  for (size_t i = 0; i < count; ++i) {
    TreeNode& node = m_vecNodes[i];
    if (node.hidden) continue;
    m_vecVisibleRows.push_back(static_cast<int>(i));
    // A node without cells gets the row height, one with cells the header height. With the
    // defaults, one of each gives rows at 0-50 and 50-80 and a content height of 80.
    const int height = node.items.empty() ? m_nRowHeight : m_nHeaderHeight;
    node.rect = CRect(0, y, width, y + height);
    const bool toggle = m_pToggleImage && (node.parentId == 0 || parents[i]);
    // The check box goes behind the toggle when there is one. With a toggle 16 wide, a level 1
    // node with children has it at 32, and a level 1 leaf at 16.
    const int indent = (levels[i] + (toggle ? 1 : 0)) * toggleWidth;
    if (node.check != -1 && m_pCheckImage) {
      const int offset = RowImageOffset(height, m_sizeCheckFrame.cy, m_uVAlignment);
      node.checkRect = CRect(indent, y + offset, indent + m_sizeCheckFrame.cx, y + offset + m_sizeCheckFrame.cy);
    }
    for (size_t c = 0; c < node.items.size(); ++c) {
      TreeItem& item = node.items[c];
      // Cells follow their columns, which a fill column moves with the width.
      if (c < m_vecColumns.size()) {
        item.rect.left = m_vecColumns[c].rect.left;
        item.rect.right = m_vecColumns[c].rect.right;
      }
      item.rect.top = y;
      item.rect.bottom = y + height;
    }
    // Makes room for the toggle in the first cell. It has to follow the loop above, which resets
    // the left edge to the column's.
    if (m_pToggleImage && !node.items.empty() && parents[i]) node.items[0].rect.left = (levels[i] + 1) * toggleWidth;
    y += height;
  }
  m_nVisibleRowCount = static_cast<int>(m_vecVisibleRows.size());
  m_nContentHeight = y;
  if (CDuiScrollVertical* bar = GetVScrollBar()) {
    bar->SetVisible(m_rc.Height() < m_nContentHeight);
    bar->SetScrollMaxRange(m_nContentHeight);
  }
  UpdateControl(TRUE);
}

// Turns an index into the node list into a position among the visible rows; -1 for a hidden node.
int CDuiTreeCtrl::VisiblePosition(int index) const {
  const auto it = std::find(m_vecVisibleRows.begin(), m_vecVisibleRows.end(), index);
  return it == m_vecVisibleRows.end() ? -1 : static_cast<int>(it - m_vecVisibleRows.begin());
}

int CDuiTreeCtrl::EnsureNodeVisible(int nodeId) {
  const int index = FindNodeIndex(nodeId);
  if (index < 0) return 0;
  // Opens the ancestors from the parent upwards. It stops at a top-level node, or at a parent id
  // that is not found.
  for (int parent = m_vecNodes[static_cast<size_t>(index)].parentId; parent != 0;) {
    TreeNode* ancestor = GetNode(parent);
    if (!ancestor) break;
    ancestor->collapsed = FALSE;
    parent = ancestor->parentId;
  }
  if (HasChildren(nodeId)) m_vecNodes[static_cast<size_t>(index)].collapsed = FALSE;
  // Needed before the lines below, which read the visible rows and rectangles of the expanded
  // state. The layout does not reorder nodes, so `index` still holds.
  LayoutNodes();

  const int position = VisiblePosition(index);
  if (position < 0) return 0;
  const CRect& rect = m_vecNodes[static_cast<size_t>(index)].rect;
  const int height = m_rc.Height();
  // Only a first estimate, kept when no row from the target on reaches past the control's height.
  int rowsFit = m_nRowHeight > 0 ? height / m_nRowHeight : 0;
  for (int p = position; p < m_nVisibleRowCount; ++p) {
    if (m_vecNodes[static_cast<size_t>(m_vecVisibleRows[static_cast<size_t>(p)])].rect.bottom > rect.top + height) {
      // Counts the rows that fit whole from the target on, as heights may differ. In a control 100
      // high with rows of 30, a target at 60 meets the first bottom beyond 160 at the row 150-180,
      // three rows on, so rowsFit is 3.
      rowsFit = p - position;
      break;
    }
  }
  if (position >= m_nFirstVisibleRow && position < m_nFirstVisibleRow + rowsFit) return 1;
  // A target above the view is scrolled to the top edge.
  int top = rect.top;
  if (position >= m_nFirstVisibleRow + rowsFit) {
    // A target below the view keeps some rows above it. At position 5 with rowsFit 3, the first
    // row becomes 4; with rows of 30 the view then starts at 120 and the target lies at 150-180.
    // When fewer than two rows fit, `first` would pass the target, so the minimum below holds it
    // there.
    const int first = std::max(position - rowsFit + 2, 0);
    top = m_vecNodes[static_cast<size_t>(m_vecVisibleRows[static_cast<size_t>(std::min(first, position))])].rect.top;
  }
  if (CDuiScrollVertical* bar = GetVScrollBar())
    bar->SetScrollCurrentPos(ScrollPosForOffset(*bar, top, m_nContentHeight, m_rc.Height()));
  UpdateControl(TRUE);
  return 1;
}
