// "flashorder_quotedetail_item" (CDuiFlashOrderQuoteDetailItem): one row of
// the flash-order price ladder, five cells of equal width: "bo" (buy-side
// orders), "bq" (buy quantity), "price", "sq" (sell quantity) and "so"
// (sell-side orders), with two small marks at the price cell's right edge
// and an optional line along the bottom. The owner of the ladder writes the
// texts and colours through the setters below and asks for a repaint; the
// row only draws them.
//
// Messages to the parent (wParam the cell index, lParam 0): 2 when the left
// button is released over the cell it was pressed on, 3 on a double-click
// over a cell, 12 on a right release under the same conditions as 2 (only
// a left press that was not released yet arms it).
#pragma once

#include <array>
#include <vector>

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"

class CDuiFlashOrderQuoteDetailItem : public CControlBaseFont {
 public:
  enum Cell { Bo = 0, Bq = 1, Price = 2, Sq = 3, So = 4 };
  static constexpr int kCells = 5;
  static constexpr UINT kRightClickMessage = 12;

  struct CellRect {
    int cell;
    CRect rect;
  };

  CDuiFlashOrderQuoteDetailItem(HWND hWnd, CDuiObject* parent);
  ~CDuiFlashOrderQuoteDetailItem() override;
  static LPCWSTR GetClassNameStatic() { return u"flashorder_quotedetail_item"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDblClk(UINT flags, CPoint point) override;
  BOOL OnControlRButtonUp(UINT flags, CPoint point) override;

  // ---- the owner's setters (a repaint follows with UpdateControl) ----
  void SetCellText(int cell, const CString& text);
  void SetCellTextColor(int cell, DWORD argb);
  void SetMarks(const CString& upper, DWORD upperArgb, const CString& lower, DWORD lowerArgb);
  const CString& GetCellText(int cell) const;
  DWORD GetCellTextColor(int cell);

  // The cell under a point, from the last paint; -1 for none.
  int HitTestCell(CPoint point) const;
  const std::vector<CellRect>& GetCellRects() const { return m_vecCellRect; }
  // The column edges of a row `width` wide, left of cell k at [k].
  static std::array<int, kCells + 1> ColumnEdges(int width);
  int GetPressedState() const { return m_nPressed; }
  int GetPressedCell() const { return m_nPressedCell; }
  BOOL HasMarkFont() const { return !m_strMarkFont.IsEmpty(); }
  const CString& GetMarkFontFace() const { return m_strMarkFont; }
  int GetLineHeight() const { return m_nLineHeight; }

 private:
  HRESULT SetMarkFont(const CString& name, BOOL loading);
  void Render(CDC& dc, int width, int height);
  void RebuildCellRects();
  // Ends a press: the message when released over the pressed cell.
  BOOL Release(CPoint point, UINT message);

  int m_nSingleLine = 0;
  BOOL m_bBackColor = FALSE;
  CColor m_clrBack;
  int m_nPressed = 0;
  int m_nBkTransparent = 0;
  int m_nEllipsis = 0;
  CColor m_clrBqBack;
  CColor m_clrPriceBack;
  CColor m_clrSqBack;
  std::array<CString, kCells> m_strText;
  std::array<CColor, kCells> m_clrText;
  CString m_strUpperMark;
  CColor m_clrUpperMark;
  CString m_strLowerMark;
  CColor m_clrLowerMark;
  CString m_strMarkFont;
  int m_nMarkFontSize = 0;
  int m_nMarkFontStyle = 0;
  int m_nLineHeight = 0;
  CColor m_clrLine;
  std::vector<CellRect> m_vecCellRect;
  int m_nPressedCell = -1;
};
