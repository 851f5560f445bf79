// "treectrl" (CDuiTreeCtrl): a tree grid. Rows are the nodes of a tree
// that can be collapsed and expanded; each row is divided into cells that
// sit in columns. A row shows, from the left, a toggle indented by the
// node's depth, an optional check box, an optional left image, its cells
// (text, link or image cells, which may host child controls) and an
// optional right image. Columns, nodes, cells and nested nodes come from
// "column", "node" and "item" elements or from the operations below.
//
// Nodes are kept in display order: every node's subtree directly follows
// it. A node is named by its nodeId (1, 2, 3 ... in insertion order) in
// every operation and message; hoverRow and currentRow are indexes into the
// node list, hidden nodes included.
//
// Messages to the parent (and on to the handler): 1 on a left press on a
// row (wParam nodeId, lParam the cell under the point or -1), 3 on a
// double-click outside the check box, toggle and cells, 4 when a check box
// changed (nodeId, new state), 11 on a right press. A press on a link cell
// queues its action as a framework action task with message 2 (nodeId,
// cell); only the actions the row engine's link filter lets through are
// queued. A release on a toggle or a cell collapses or expands the node.
//
// Cell controls are children of the tree (which owns them); a cell holds
// them by weak reference. They are shown only while their row is drawn.
//
// UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "dui/advanced/row_engine_tip.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/color_object.h"
#include "platform/gdiplus/gdiplus.h"

template <typename Self>
struct RowControlAttributes;

struct TreeColumn {
  CRect rect;  // (x, 0, x + width, header height) after layout
  CString title;
  Gdiplus::ARGB textColor = 0;
  int width = -1;  // -1 takes what the other columns leave of the control's width
};

// One cell. The rectangle spans its column horizontally and the node's row
// vertically, in content coordinates.
struct TreeItem {
  CRect rect;
  CString title;
  CString content;
  int imageIndex = -1;  // frame of the control's image strip, -1 none
  std::unique_ptr<Gdiplus::Image> image;
  int imageWidth = 0;  // one frame's width in an image cell
  int imageHeight = 0;
  int frameCount = 0;  // frames of an image cell's picture
  Gdiplus::ARGB textColor = 0;  // 0: not set
  CString link;
  CString linkAction;
  BOOL titleCut = FALSE;
  BOOL contentCut = FALSE;
  BOOL titleFont = FALSE;
  BOOL imageItem = FALSE;  // shows the node's collapse state
  std::vector<DuiWeakRef<CControlBase>> controls;
};

struct TreeNode {
  int parentId = 0;  // 0 for a top-level node
  int nodeId = 0;
  CRect rect;  // valid while the node is not hidden
  CString id;
  int check = -1;  // -1 no check box, 0 clear, 1 ticked
  CRect checkRect;
  int imageIndex = -1;
  std::unique_ptr<Gdiplus::Image> image;
  int imageWidth = 0;
  int imageHeight = 0;
  int rightImageIndex = -1;
  std::unique_ptr<Gdiplus::Image> rightImage;
  int rightImageWidth = 0;
  int rightImageHeight = 0;
  BOOL hasTextColor = FALSE;
  Gdiplus::ARGB textColor = 0;
  BOOL hasBackColor = FALSE;
  Gdiplus::ARGB backColor = 0;
  int hoverItem = -1;
  BOOL collapsed = FALSE;
  BOOL hidden = FALSE;  // an ancestor is collapsed
  std::vector<TreeItem> items;
};

class CDuiTreeCtrl : public CDuiPanel {
 public:
  static constexpr int kDefaultRowHeight = 50;
  static constexpr int kDefaultHeaderHeight = 30;
  static constexpr int kDefaultTitleFontSize = 12;
  static constexpr int kDefaultBackTransparency = 30;
  static constexpr int kCollapseFrames = 8;
  static constexpr int kToggleFrames = 6;
  // Width a fill column ("-1") takes when the other columns leave no room.
  static constexpr int kFillColumnMinimum = 100;

  CDuiTreeCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiTreeCtrl() override;
  static LPCWSTR GetClassNameStatic() { return u"treectrl"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDblClk(UINT flags, CPoint point) override;
  // The wheel: `delta` notches.
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  // One step.
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;
  BOOL OnControlRButtonDown(UINT flags, CPoint point) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The rows apply their own scroll offsets; the panel's virtual-area shift
  // would move the point twice.
  void TransformPoint(CPoint& point) override;

  // Inserts before `index` (appends when below 0 or not below the count),
  // lays the columns out again; returns 1.
  int InsertColumn(int index, const CString& title, int width, Gdiplus::ARGB textColor);
  // Inserts `node` after the last node of its parent's subtree (at the end
  // for a top-level node or an unknown parent) and returns its new nodeId.
  int InsertNode(int parentId, TreeNode node);
  // Cell setters: false for an unknown node or a column out of range. A
  // node with fewer cells is padded with empty ones first.
  BOOL SetItemText(int nodeId, int column, const CString& title, const CString& content, BOOL titleFont,
                   int imageIndex, Gdiplus::ARGB textColor, const CString& imageFile);
  // An image cell: its picture holds `frameCount` frames side by side (0 or
  // less counts as one).
  BOOL SetItemImage(int nodeId, int column, const CString& imageFile, int frameCount);
  BOOL SetItemLink(int nodeId, int column, const CString& link, const CString& linkAction, int imageIndex,
                   Gdiplus::ARGB textColor, const CString& imageFile);

  int FindNodeIndex(int nodeId) const;
  TreeNode* GetNode(int nodeId);
  TreeItem* GetItem(int nodeId, int column);
  BOOL HasChildren(int nodeId) const;
  int GetNodeLevel(int nodeId) const;
  int GetTotalColumnWidth() const;
  // Index of the last node of the subtree of the node at `index`.
  int FindLastDescendant(int index) const;
  // Expands the node's ancestors (and the node when it has children) and
  // scrolls it into view; 0 for an unknown node.
  int EnsureNodeVisible(int nodeId);
  // Hidden flags, row, check and cell rectangles, the scroll bar.
  void LayoutNodes();
  void UpdateHorizontalScroll();

  int GetColumnCount() const { return static_cast<int>(m_vecColumns.size()); }
  const TreeColumn* GetColumn(int column) const;
  int GetNodeCount() const { return static_cast<int>(m_vecNodes.size()); }
  // Null for an index out of range.
  TreeNode* GetNodeAt(int index);
  int GetHoverRow() const { return m_nHoverRow; }
  int GetCurrentRow() const { return m_nCurrentRow; }
  int GetVisibleRowCount() const { return m_nVisibleRowCount; }
  int GetContentHeight() const { return m_nContentHeight; }
  int GetFirstVisibleRow() const { return m_nFirstVisibleRow; }
  int GetScrollTop() const { return m_nScrollTop; }
  int GetScrollLeft() const { return m_nScrollLeft; }
  int GetLeftPos() const { return m_nLeftPos; }
  int GetRowHeight() const { return m_nRowHeight; }
  int GetHeaderHeight() const { return m_nHeaderHeight; }
  BOOL IsDownRow() const { return m_bDownRow; }
  // The cell whose cut text the tooltip shows: node id (0 none) and cell
  // (-1 none).
  int GetTipNode() const { return m_tip.GetRow() < 0 ? 0 : m_tip.GetRow(); }
  int GetTipItem() const { return m_tip.GetColumn(); }
  Gdiplus::Image* GetToggleImage() const { return m_pToggleImage.get(); }
  CSize GetToggleFrameSize() const { return m_sizeToggleFrame; }
  Gdiplus::Image* GetCheckImage() const { return m_pCheckImage.get(); }
  CSize GetCheckFrameSize() const { return m_sizeCheckFrame; }
  Gdiplus::Image* GetCollapseImage() const { return m_pCollapseImage.get(); }
  // Node indexes of the rows (nodes that are not hidden), top to bottom.
  const std::vector<int>& GetVisibleRows() const { return m_vecVisibleRows; }
  // The frame an image cell of this node shows now (hover and collapse
  // state), -1 when the cell is not an image cell.
  int GetImageCellFrame(int nodeIndex, int column) const;

  // Hit tests with the point in the control's coordinates; false for a
  // hidden node.
  BOOL PtInNodeRow(int index, CPoint point) const;
  BOOL PtInNodeCheck(int index, CPoint point) const;
  BOOL PtInNodeToggle(int index, CPoint point) const;
  int HitTestItem(int index, CPoint point) const;

 protected:
  friend struct RowControlAttributes<CDuiTreeCtrl>;
  void LayoutColumns();
  // Marks the descendants of the node at `index` hidden and hides their
  // cell controls.
  void HideChildren(int index);
  bool DrawsToggle(int index) const;
  // The node's cells padded to `column` + 1; null for a bad node or column.
  TreeItem* PrepareItem(int nodeId, int column);
  void LoadNodes(int parentId, const DuiXmlNode& element);
  void LoadItemControls(int nodeId, int column, const DuiXmlNode& element);
  void ShowItemTip(int index, int item);
  void ClearItemTip();
  void UpdateItemTip(int index);
  // The node's hover cell from the point; true when it changed.
  bool UpdateHoverItem(int index, CPoint point);
  int VisiblePosition(int index) const;
  // Moves the vertical bar `rows` steps and repaints; false when the rows
  // fit or the bar did not move.
  bool ScrollRows(int rows);
  // Content coordinates of the rows to the control's, and of the check
  // boxes and toggles (which scroll sideways too).
  POINT RowOffset() const;
  POINT CheckOffset() const;
  void ComputeScroll();
  void DrawRows(CDC& dc, int first, int last, int bitmapWidth, int bitmapHeight);
  // Places the cell's controls by their "pos" inside the cell's text
  // rectangle (bitmap coordinates of the band starting at content y
  // `bandTop`) and shows those that lie within the control.
  void PlaceItemControls(TreeItem& item, const CRect& textRect, int bandTop);
  void HideItemControls(TreeNode& node);
  // Hides the controls of rows outside positions first .. last.
  void HideItemControlsOutside(int first, int last);
  bool ValidIndex(int index) const { return index >= 0 && index < GetNodeCount(); }
  // A cell rectangle in content coordinates moved to the control.
  CRect ItemHitRect(const TreeItem& item, int column) const;

  std::vector<TreeColumn> m_vecColumns;
  std::vector<TreeNode> m_vecNodes;
  std::vector<int> m_vecVisibleRows;
  CString m_strTitleFont;
  int m_nTitleFontSize = kDefaultTitleFontSize;
  int m_nTitleFontStyle = 0;
  CColor m_clrText{DWORD{0xE1404040}};
  CColor m_clrTextHover{DWORD{0xFF800000}};
  CColor m_clrTextPush{DWORD{0xFF0070EB}};
  CColor m_clrTitle{DWORD{0xFF202020}};
  CColor m_clrSeparator{DWORD{0x00000000}};
  CColor m_clrRowHover{DWORD{0x00808080}};
  CColor m_clrRowCurrent{DWORD{0x00808080}};
  int m_nLeftPos = 0;
  int m_nRowHeight = kDefaultRowHeight;
  int m_nHeaderHeight = kDefaultHeaderHeight;
  int m_nContentHeight = 0;
  int m_nVisibleRowCount = 0;
  int m_nBkTransparent = kDefaultBackTransparency;
  BOOL m_bWrap = FALSE;
  int m_nHoverRow = 0;
  int m_nCurrentRow = -1;
  BOOL m_bDownRow = FALSE;
  int m_nFirstVisibleRow = 0;
  int m_nScrollTop = 0;
  int m_nScrollLeft = 0;
  // Positions among the rows of the last drawing.
  int m_nFirstDrawnRow = 0;
  int m_nLastDrawnRow = -1;
  BOOL m_bGridTip = TRUE;
  CRowTip m_tip;
  int m_nNextNodeId = 1;
  BOOL m_bLoadingNodes = FALSE;
  std::unique_ptr<Gdiplus::Image> m_pSepImage;
  CSize m_sizeSep;
  std::unique_ptr<Gdiplus::Image> m_pCheckImage;
  CSize m_sizeCheckFrame;
  std::unique_ptr<Gdiplus::Image> m_pCollapseImage;
  CSize m_sizeCollapseFrame;
  std::unique_ptr<Gdiplus::Image> m_pToggleImage;
  CSize m_sizeToggleFrame;
};
