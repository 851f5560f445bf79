// "listctrl" (CDuiListCtrl): a vertical list of rows of one height. A row
// shows, from the left, an optional check box, an optional left image, its
// title (and, once any row has content, a second line of content), a time
// text, up to two text links and an optional right image. Rows come from
// "row" child elements or from InsertRow; there is no removal.
//
// Messages to the parent (and on to the handler): 1 on a left press on a
// row outside its check box (wParam the row, lParam the link under the
// point: 0, 1 or -1), 3 on a double-click (row, -1), 4 when a check box
// changed (row, new state). A press on a link whose action is set queues
// that action as a framework action task with message 2 (row, link); only
// the actions the row engine's link filter lets through are queued.
//
// Drawing goes into the control's memory bitmap, the height of the visible
// band of rows; the bitmap is drawn again only when the control was marked
// out of date. Mouse and keys follow a hover row (row 0 until the mouse
// first moves) and, with "down-row", a current row. The wheel is the
// panel's: it scrolls the list only with the panel attributes "scroll" and
// "virtual-height"; the scroll bar always works.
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

// One row of the list. Rectangles are in content coordinates (row i starts
// at i x row height); the check and link rectangles are empty until drawn.
struct ListRow {
  CRect rect;
  CString id;
  CString title;
  CString content;
  CString time;
  int check = -1;  // -1 no check box, 0 clear, 1 ticked
  CRect checkRect;
  int imageIndex = -1;  // frame of the control's image strip, -1 none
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
  CString link1;
  CString linkAction1;
  CRect link1Rect;
  CString link2;
  CString linkAction2;
  CRect link2Rect;
  int hoverLink = -1;  // -1 none, 0 link 1, 1 link 2
  BOOL titleCut = FALSE;
  BOOL contentCut = FALSE;
};

class CDuiListCtrl : public CDuiPanel {
 public:
  static constexpr int kDefaultRowHeight = 50;
  static constexpr int kDefaultTitleFontSize = 12;
  static constexpr int kDefaultBackTransparency = 30;

  CDuiListCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiListCtrl() override;
  static LPCWSTR GetClassNameStatic() { return u"listctrl"; }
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
  // The scroll step (the wheel stays the panel's).
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  using CDuiPanel::OnControlScroll;
  // The rows apply their own scroll offset; the panel's virtual-area shift
  // (with "scroll" and "virtual-height") would move the point twice.
  void TransformPoint(CPoint& point) override;

  // Inserts before `index` (appends when it is below 0 or not below the
  // count) and returns the row's index. Colours are ARGB; 0 leaves the
  // row's own colour unset. An image file that does not load leaves the
  // row without that image.
  int InsertRow(int index, const CString& id, const CString& title, const CString& content, const CString& time,
                int imageIndex, Gdiplus::ARGB textColor, const CString& imageFile, int rightImageIndex,
                const CString& rightImageFile, const CString& link1, const CString& linkAction1,
                const CString& link2, const CString& linkAction2, int check, Gdiplus::ARGB backColor);
  // Row rectangles from the control's width, the check and link
  // rectangles emptied, the scroll bar's visibility and range.
  void LayoutRows();
  // Scrolls so that `row` is among the drawn rows.
  void EnsureRowVisible(int row);

  int GetRowCount() const { return static_cast<int>(m_vecRows.size()); }
  // Null for an index out of range.
  ListRow* GetRow(int row);
  int GetHoverRow() const { return m_nHoverRow; }
  int GetCurrentRow() const { return m_nCurrentRow; }
  int GetFirstVisibleRow() const { return m_nFirstVisibleRow; }
  int GetLastVisibleRow() const { return m_nLastVisibleRow; }
  int GetScrollOffset() const { return m_nScrollOffset; }
  int GetRowHeight() const { return m_nRowHeight; }
  BOOL IsSingleLine() const { return m_bSingleLine; }
  BOOL IsSingleCheck() const { return m_bSingleCheck; }
  BOOL IsDownRow() const { return m_bDownRow; }
  BOOL IsWrap() const { return m_bWrap; }
  BOOL IsRowTip() const { return m_bRowTip; }
  int GetBackTransparency() const { return m_nBkTransparent; }
  // The row whose cut text the tooltip shows, -1 none.
  int GetTipRow() const { return m_tip.GetRow(); }
  const CString& GetTitleFontName() const { return m_strTitleFont; }
  int GetTitleFontSize() const { return m_nTitleFontSize; }
  int GetTitleFontStyle() const { return m_nTitleFontStyle; }
  Gdiplus::Image* GetCheckImage() const { return m_pCheckImage.get(); }
  CSize GetCheckFrameSize() const { return m_sizeCheckFrame; }
  Gdiplus::Image* GetSeparatorImage() const { return m_pSepImage.get(); }
  // Width of the rows: the control less the scroll width (also while the
  // bar is hidden).
  int GetContentWidth() const;

 protected:
  friend struct RowControlAttributes<CDuiListCtrl>;
  // Hit tests with the point in the control's coordinates.
  // Content coordinates of the rows to the control's.
  POINT RowOffset() const;
  BOOL PtInRow(int row, CPoint point) const;
  BOOL PtInRowCheck(int row, CPoint point) const;
  // 0 link 1, 1 link 2, -1 none.
  int HitTestRowLink(int row, CPoint point) const;
  void ShowRowTip(int row);
  void ClearRowTip();
  // The tip for the row the mouse is over: its cut title, else its cut
  // content, else none.
  void UpdateRowTip(int row);
  // The row's hover link from the point; true when it changed.
  bool UpdateHoverLink(int row, CPoint point);
  // Visible range and scroll offset from the bar (the first step of every
  // drawing).
  void ComputeVisibleRange();
  void DrawRows(CDC& dc, int width, int height);
  // Sets every row's rectangle; `emptyHits` also empties the check and link
  // rectangles.
  void PlaceRows(bool emptyHits);
  bool ValidRow(int row) const { return row >= 0 && row < GetRowCount(); }

  std::vector<ListRow> m_vecRows;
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
  int m_nRowHeight = kDefaultRowHeight;
  int m_nBkTransparent = kDefaultBackTransparency;
  BOOL m_bSingleLine = TRUE;
  BOOL m_bWrap = FALSE;
  BOOL m_bSingleCheck = FALSE;
  int m_nHoverRow = 0;
  int m_nCurrentRow = -1;
  BOOL m_bDownRow = FALSE;
  int m_nFirstVisibleRow = 0;
  int m_nLastVisibleRow = 0;
  int m_nScrollOffset = 0;
  BOOL m_bRowTip = TRUE;
  CRowTip m_tip;
  BOOL m_bLoadingRows = FALSE;
  std::unique_ptr<Gdiplus::Image> m_pSepImage;
  CSize m_sizeSep;
  std::unique_ptr<Gdiplus::Image> m_pCheckImage;
  CSize m_sizeCheckFrame;
};
