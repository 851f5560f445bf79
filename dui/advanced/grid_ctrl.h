// "gridctrl" (CDuiGridCtrl): the skinned data grid. A header of column
// titles (optionally grouped under bands of group titles, with a sort mark
// and a header check box), rows of equal height with one cell per column;
// a cell shows an image, a title, a second line or a link, and may host
// child controls. Rows carry a check box, left and right images and colours
// of their own. Clicking a title sorts, column edges can be dragged, the
// left columns can stay fixed while the rest scrolls, and long tables split
// into pages with a small pager and the page-number popup (CPopupPageNum).
//
// Files: grid_ctrl.h (records and class), grid_cell.h/.cpp (the cell
// record), grid_model.cpp (attributes, XML, columns, rows, cells, layout),
// grid_draw.cpp (the frame), grid_row_layer.h/.cpp (row looks kept between
// frames), grid_input.cpp (mouse, keys, wheel, messages,
// tips, paging), grid_sort.cpp (sorting).
// The rules shared with the list and the tree are in row_engine.h.
//
// Filling from outside: the quote and trading plug-in modules are built
// with the program from this header and fill grids through the operations
// below and the public record structs; they set the sort routine, the
// columns excluded from sorting and the layout suspension with the named
// setters. No binary layout is promised.
//
// Messages to the parent (CControlBase::SendMessage): 1 left press on a row
// (wParam row, lParam column or -1), 2 left release, 3 double-click, 4 a
// check box changed (wParam row, or -1 for the header box; lParam the new
// state), 11 right press, 12 right release. A cell link's action is queued
// as an action task with message 2 (row, column) when the filter of
// row_engine_links.h lets it through. "sort.default.data" goes to the
// parent's handler (else to every handler) when the default order is asked
// for.
//
// Coordinates: column, row, check and cell rectangles are in content
// coordinates (x from the left of the table, row y = index x row height);
// the pager rectangles are in the dialog's client coordinates.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "dui/advanced/dlg_popup.h"
#include "dui/advanced/grid_cell.h"
#include "dui/advanced/grid_row_layer.h"
#include "dui/advanced/row_engine.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/color_object.h"
#include "platform/gdiplus/gdiplus.h"

class CPopupPageNum;

// An alignment the column does not set (the control's own applies).
inline constexpr UINT kGridAlignUnset = 0xFFFF;

struct GridColumn {
  CRect rect;                          // header cell, content coordinates
  CString title;
  Gdiplus::ARGB textColor = 0;         // 0: the header colour
  int width = -1;                      // -1: the rest of the control width
  UINT align = kGridAlignUnset;        // 0, 0x4000, 0x8000
  UINT valign = kGridAlignUnset;       // 0, 0x1000, 0x2000
  std::vector<CString> groupKeys;      // innermost group first (paths from the outermost)
  BOOL controlSort = FALSE;            // sortable although cells host controls
  CString sepDraw;                     // "1": data separator at the right edge
  BOOL autoWidth = FALSE;              // the width given was not positive
};

struct GridRow {
  CRect rect;                          // content coordinates
  CString id;
  int check = -1;                      // -1 no box, 0 clear, 1 ticked
  CRect checkRect;                     // where the box was drawn; content coordinates
  int imageIndex = -1;
  std::unique_ptr<Gdiplus::Image> image;
  int imageWidth = 0;
  int imageHeight = 0;
  int rightImageIndex = -1;
  std::unique_ptr<Gdiplus::Image> rightImage;
  int rightImageWidth = 0;
  int rightImageHeight = 0;
  BOOL hasTextColor = FALSE;
  Gdiplus::ARGB textColor = 0xFF000000;
  BOOL hasBackColor = FALSE;
  Gdiplus::ARGB backColor = 0xFF000000;
  int hoverColumn = -1;                // cell last under the mouse or clicked
  std::vector<GridCell> cells;         // may be shorter than the columns
  // The grid's layout pass that last placed rect and checkRect: the grid
  // places a row when it is next used, so a sort or an insert does not walk
  // every row.
  std::uint64_t laidOut = 0;
};

// The embedding module's cell comparison: negative, zero or positive. Both
// cells are always given: a row without the cell passes an empty one.
using GridSortCompare = int (*)(const GridCell* a, const GridCell* b);

class CDuiGridCtrl : public CDuiPanel, public IDuiPopupOwner {
 public:
  // The page-number popup's message id, also the popup's own control id.
  static constexpr UINT kPagePopupMessage = WM_USER + 7;
  static constexpr UINT kPagePopupId = kPagePopupMessage;
  // The pager: a strip this high below the shortened vertical bar, the
  // previous-page box at its top, the page number, the next-page box.
  static constexpr int kPagerHeight = 60;
  static constexpr int kPagerArrowHeight = 15;
  // The page popup: this wide and high, its right edge at the next-page
  // box's left edge, its bottom at that box's bottom.
  static constexpr int kPagePopupWidth = 400;
  static constexpr int kPagePopupHeight = 70;
  // Sort states.
  static constexpr int kSortDescending = 0;
  static constexpr int kSortAscending = 1;
  static constexpr int kSortDefault = 2;
  // Strip frame counts.
  static constexpr int kSortStripFrames = 8;
  // A sort mark moves the title this much to the left.
  static constexpr int kSortMarkTitleShift = 20;
  // Added to a measured title for a column that asked for no width.
  static constexpr int kAutoWidthPadding = 25;
  // Width a -1 column takes when nothing is left of the control.
  static constexpr int kFallbackColumnWidth = 100;

  CDuiGridCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiGridCtrl() override;
  static LPCWSTR GetClassNameStatic() { return u"gridctrl"; }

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
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;
  BOOL OnControlRButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlRButtonUp(UINT flags, CPoint point) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void SetFont(const CString& face, int size, int style) override;
  HRESULT SetFontByName(const CString& name, BOOL loading) override;
  // Out of date (FALSE) for anything but a moved view: the kept row looks
  // go as well.
  void SetUpdate(BOOL update) override;

  // IDuiPopupOwner: the page popup is gone.
  void OnPopupDestroyed(CDlgPopup* popup) override;

  // ---- the table (indexes 0-based; an index outside the table returns 0
  // or null and changes nothing) ----
  // Index -1 or past the end appends. Returns 1.
  int InsertColumn(int index, const CString& title, int width = -1, Gdiplus::ARGB textColor = 0,
                   UINT align = kGridAlignUnset, UINT valign = kGridAlignUnset, const CString& groups = CString(),
                   const CString& sepDraw = CString(), BOOL controlSort = FALSE);
  // Index 0 .. count-1 inserts before it, anything else appends. Returns
  // the new row's index.
  int InsertRow(int index, const CString& id, int imageIndex = -1, Gdiplus::ARGB textColor = 0,
                const CString& imageFile = CString(), int rightImageIndex = -1,
                const CString& rightImageFile = CString(), int check = -1, Gdiplus::ARGB backColor = 0);
  BOOL SetSubItem(int row, int column, const CString& title, const CString& content = CString(),
                  BOOL useTitleFont = FALSE, int imageIndex = -1, Gdiplus::ARGB textColor = 0,
                  const CString& imageFile = CString(), int underline = 0);
  BOOL SetSubItemLink(int row, int column, const CString& link, const CString& linkAction = CString(),
                      int imageIndex = -1, Gdiplus::ARGB textColor = 0, const CString& imageFile = CString());
  GridCell* GetSubItem(int row, int column);
  GridRow* GetRowInfo(int row);
  // A cell's rectangle in content coordinates: its column's across, its
  // row's down (empty for a cell outside the table).
  CRect GetCellRect(int row, int column) const;
  const GridColumn* GetColumnInfo(int column) const;
  int GetColumnCount() const { return static_cast<int>(m_vecColumns.size()); }
  int GetRowCount() const { return static_cast<int>(m_vecRows.size()); }
  // Stores the widths and lays out again; the column's effective width (0
  // for a column outside the table).
  int SetColumnWidth(int column, int width, int nextWidth = -1);
  // A -1 column counts as the control width less the columns before it,
  // 100 when that is not positive.
  int GetTotalColumnWidth();
  int GetColumnEffectiveWidth(int column);
  int EnsureRowVisible(int row);
  // State: 1 ascending, 0 descending, 2 the default order (asked of the
  // handler). The result of the sort (1 for the default order).
  int SortByColumn(int column, int state);
  void LayoutRows();

  // ---- the embedding module's setters ----
  void SetSortCompare(GridSortCompare compare) { m_pfnSortCompare = compare; }
  void SetNoSortColumns(std::vector<int> columns) { m_vecNoSortColumns = std::move(columns); }
  void SetLayoutSuspended(BOOL suspended) { m_bLayoutSuspended = suspended ? 1 : 0; }
  void SetCurrentRow(int row) { m_nCurrentRow = row; }
  void SetHeaderCheck(int check) { m_nHeaderCheck = check; }

  // ---- state ----
  int GetHoverRow() const { return m_nHoverRow; }
  int GetCurrentRow() const { return m_nCurrentRow; }
  int GetSortColumn() const { return m_nSortColumn; }
  int GetSortState() const { return m_nSortState; }
  int GetHeaderCheck() const { return m_nHeaderCheck; }
  int GetHeaderHeight() const { return m_nHeaderHeight; }
  int GetRowHeight() const { return m_nRowHeight; }
  int GetCurrentPage() const { return m_nCurrentPage; }
  int GetPageCount() const;
  // Paging is on: a positive page size below the row count.
  bool IsPaging() const;
  CRect GetPrevPageRect() const { return m_rcPrevPage; }
  CRect GetPageNumberRect() const { return m_rcPageNumber; }
  CRect GetNextPageRect() const { return m_rcNextPage; }
  RowRange GetVisibleRows() const { return m_visible; }
  int GetScrollX() const { return m_nScrollX; }
  int GetScrollY() const { return m_nScrollY; }
  int GetResizeState() const { return m_nResizeState; }
  BOOL IsOverColumnEdge() const { return m_bOverColumnEdge; }
  CRect GetHeaderCheckRect() const { return m_rcHeaderCheck; }
  // The open page popup's window (null when none).
  HWND GetPagePopupWindow() const { return m_hPagePopup; }
  const Gdiplus::Font* GetTitleFont() const { return m_pTitleFont.get(); }
  const Gdiplus::Font* GetContentFont() const { return m_pContentFont.get(); }

  // Fonts from the title font fields and the control font.
  void RebuildFonts();

 private:
  // ---- model (grid_model.cpp) ----
  HRESULT SetGridImage(int which, const CString& value);
  void LoadColumn(const DuiXmlNode& node);
  void LoadRow(const DuiXmlNode& node);
  void LoadCellControls(int row, int column, const DuiXmlNode& item);
  void LayoutColumns();
  void UpdateHorizontalBar();
  // Rows moved (or the geometry changed): every row is placed again when it
  // is next used. `clearChecks`: the check boxes' rectangles go as well.
  void NewLayoutPass(bool clearChecks);
  // The scroll bar and the pager for the row count.
  void LayoutBarAndPager();
  // Row `index` (in range), placed for the current layout pass. Placing is a
  // cache of what the index and the geometry give, so const users may ask.
  GridRow& PlacedRow(int index) const;
  GridCell* PadCells(int row, int column, BOOL useTitleFont);
  void SetCellImage(GridCell& cell, int imageIndex, const CString& imageFile);
  void TakeStripFrameSize(int imageIndex, const CString& file, int& width, int& height);
  int PageFirstRow() const;
  int PageRowCount() const;

  // ---- drawing (grid_draw.cpp) ----
  void ComputeScroll();
  void RenderFrame(CDC& dc);
  void DrawHeader(Gdiplus::Graphics& graphics, int drawWidth);
  // The top of a shown row in the memory surface.
  int RowTop(int row) const;
  // The rows shown whose looks the layer does not keep, drawn into it.
  void DrawRowsOnLayer(int drawWidth);
  // How far a row's separator reaches below the row.
  int RowSeparatorDepth();
  bool PictureFitsRow(int height) const;
  // No row shown draws outside its own band (and its separator's).
  bool RowsStayInTheirSlots() const;
  // Where the first cell of a row begins (after its check box and left
  // picture, or at "left-pos"); the text span of cell `column` beginning at
  // x (top and bottom 0); where the next cell begins.
  int RowCellsLeft(const GridRow& row) const;
  CRect CellTextSpan(size_t column, int x, int drawWidth) const;
  int NextCellLeft(size_t column, int x) const;
  // The right edge of the fixed columns in the rows; 0 when no row shown
  // reaches it.
  int FixedRowsRight() const;
  void DrawRow(Gdiplus::Graphics& graphics, int row, int top, int drawWidth);
  void PlaceRowControls(GridRow& row, int top, int drawWidth);
  void PlaceCellControls(GridCell& cell, int column, const CRect& area, int drawWidth);
  void HideControlsOutside();
  void DrawColumnSeparators(Gdiplus::Graphics& graphics, int memoryHeight);
  void CopyToTarget(CDC& dc);
  void DrawEdges(CDC& dc);
  void DrawPager(CDC& dc);

  // ---- input (grid_input.cpp) ----
  CPoint RowOffset() const;
  CPoint CellOffset(int column) const;
  bool PtInRow(int row, CPoint point) const;
  // The first row whose rectangle holds the point, -1 when none.
  int RowAtPoint(CPoint point) const;
  bool PtInRowCheck(int row, CPoint point) const;
  int HitTestCell(int row, CPoint point) const;
  int HitTestColumnEdge(CPoint point) const;
  int HitTestTitle(CPoint point) const;
  void UpdateCellTip(int row, int column);
  void ShowCellTip(int row, int column, const CString& text);
  void ClearCellTip();
  void DragColumnTo(int column, int x);
  void OnTitleClicked(int column);
  bool PagerPress(CPoint point);
  void OpenPagePopup();
  void ShowPage(int page);
  void Repaint();
  // A repaint for a view that moved over rows that did not change: the
  // looks of the rows that stay in view are kept.
  void RepaintMovedView();

  // ---- sorting (grid_sort.cpp) ----
  bool ColumnHostsControls(int column) const;
  int SortRowsByNumber(int column, int lo, int hi, bool ascending);
  int SortRowsByText(int column, int lo, int hi, bool ascending);
  int SortRowsByCompare(int column, int lo, int hi, bool ascending);
  void AskForDefaultOrder();

  std::vector<GridColumn> m_vecColumns;
  // The rows as they were inserted (which owns them and is the order they
  // lie in memory), where each of them stands in the table, and the table:
  // m_vecRows[m_vecRowPosition[i]] is m_vecRowStore[i]. A sort walks the
  // rows in memory order and moves only pointers and positions.
  std::vector<std::unique_ptr<GridRow>> m_vecRowStore;
  std::vector<int> m_vecRowPosition;
  std::vector<GridRow*> m_vecRows;
  CString m_strTitleFontName;
  int m_nTitleFontSize = 12;
  int m_nTitleFontStyle = 0;
  std::unique_ptr<Gdiplus::Font> m_pTitleFont;
  std::unique_ptr<Gdiplus::Font> m_pContentFont;
  UINT m_uHeaderAlign = kDuiAlignCenter;
  UINT m_uHeaderVAlign = kDuiVAlignMiddle;
  BOOL m_bUseColumnAlignInHeader = FALSE;
  CColor m_clrHeader{DWORD{0xFF202020}};
  CColor m_clrHeaderBack{DWORD{0xFFFFFFFF}};
  CColor m_clrText{DWORD{0xE1404040}};
  CColor m_clrHover{DWORD{0xFF800000}};
  CColor m_clrPush{DWORD{0xFF0070EB}};
  CColor m_clrTitle{DWORD{0xFF202020}};
  CColor m_clrSep{DWORD{0x00000000}};
  CColor m_clrRowHover{DWORD{0x00808080}};
  CColor m_clrRowCurrent{DWORD{0x00808080}};
  BOOL m_bHasHeaderBack = FALSE;
  Gdiplus::ARGB m_clrRowSep = 0xFF000000;
  Gdiplus::ARGB m_clrRowOdd = 0xFF000000;
  Gdiplus::ARGB m_clrRowEven = 0xFF000000;
  int m_nLeftPos = 0;
  int m_nRowHeight = 50;
  int m_nHeaderHeight = 0;
  int m_nBkTransparent = 30;
  BOOL m_bWrap = FALSE;
  BOOL m_bColumnSeparators = FALSE;
  BOOL m_bDataSeparators = FALSE;
  BOOL m_bSingleCheck = FALSE;
  BOOL m_bDownRow = FALSE;
  BOOL m_bGridTip = TRUE;
  BOOL m_bModifyColumnWidth = FALSE;
  BOOL m_bSortClick = FALSE;
  int m_nHeaderCheck = -1;
  CRect m_rcHeaderCheck;  // relative to the control's top-left corner
  BOOL m_bHeaderCheckHover = FALSE;
  int m_nHoverRow = 0;
  int m_nCurrentRow = -1;
  RowRange m_visible;
  // How much of the memory surface the last frame drew (header and rows);
  // the surface may be taller (see RenderFrame).
  int m_nFrameHeight = 0;
  int m_nScrollY = 0;
  int m_nScrollX = 0;
  CRowTip m_tip;
  int m_nResizeState = 0;  // 0 idle, 1 released over an edge, 2 dragging
  BOOL m_bOverColumnEdge = FALSE;
  int m_nDragColumn = -1;
  BOOL m_bHeaderClicked = FALSE;
  int m_nSortState = kSortAscending;
  int m_nSortColumn = -1;
  GridSortCompare m_pfnSortCompare = nullptr;
  std::vector<int> m_vecNoSortColumns;
  int m_nPageRowSize = 0;
  int m_nCurrentPage = 1;
  CRect m_rcPageNumber;
  CRect m_rcPrevPage;
  CRect m_rcNextPage;
  // The open page popup: its window, which answers null once it is gone.
  HWND m_hPagePopup = nullptr;
  int m_nFixedColumnCount = 0;
  int m_nFixedHeaderRight = 0;
  int m_nFixedRowsRight = 0;
  BYTE m_bLayoutSuspended = 0;
  // Rows are placed lazily: a row whose laidOut is not the current pass is
  // placed (row i at i x row height) when next used. A pass is for one row
  // height and row width; a change of either starts a new one. Rows placed
  // in a pass numbered from m_nChecksClearedPass on lose their check boxes'
  // rectangles as a full layout asks; others only when they moved.
  mutable std::uint64_t m_nLayoutPass = 1;
  mutable std::uint64_t m_nChecksClearedPass = 1;
  mutable int m_nPassRowHeight = 0;
  mutable int m_nPassRowWidth = 0;
  BYTE m_bHeaderRowSep = 0;
  BYTE m_bGridEdge = 0;
  BYTE m_bGridHeaderEdge = 0;
  BYTE m_bGridRowColor = 0;

  // The six pictures: header, sort strip, column separator, row
  // separator, check strip, data separator; each with its frame width.
  enum GridImage { kImageHeader, kImageSort, kImageColSep, kImageSep, kImageCheck, kImageColSepData, kImageCount };
  struct Picture {
    std::unique_ptr<Gdiplus::Image> image;
    int width = 0;  // one frame
    int height = 0;
  };
  Picture m_images[kImageCount];
  // The looks of the rows shown, kept while only the view moves; set while
  // the grid asks for a frame because only its view moved.
  CGridRowLayer m_rowLayer;
  bool m_bViewMoveOnly = false;
  // Hosted controls the last frame showed, and those this frame shows.
  std::vector<DuiWeakRef<CControlBase>> m_vecShownControls;
  std::vector<CControlBase*> m_vecFrameControls;
};
