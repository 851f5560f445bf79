// "selectbox" (CSelectBox): a grid of colour or picture cells from which
// the user picks one. Its "item" child elements fill the cells row by row
// (at most "col" x "row" of them). It renders three layers into its back
// buffer (normal, every cell hovered, every cell selected) and copies the
// hovered and the selected cell from them, so moves only copy pixels. A
// click on a cell other than the selected one sends message 1 with the
// address of a SelectBoxSelection, valid during the call. A grid of 0
// columns or rows draws nothing and takes no clicks.
#pragma once

#include <memory>
#include <vector>

#include "dui/core/color_object.h"
#include "dui/core/control_base.h"
#include "platform/gdiplus/gdiplus.h"

struct SelectBoxSelection {
  int kind = 0;                // 0 picture grid, 1 colour grid
  DWORD color = 0xFF000000;    // a colour grid's picked colour
  int index = 0;               // a picture grid's picked cell
};

class CSelectBox : public CControlBase {
 public:
  CSelectBox(HWND hWnd, CDuiObject* parent);
  ~CSelectBox() override;
  static LPCWSTR GetClassNameStatic() { return u"selectbox"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;

  // The cell size and the offset that centres the grid; false for a grid
  // of no columns or rows.
  bool GetGeometry(CSize& cell, CPoint& offset) const;
  int GetItemCount() const;
  BOOL IsImageGrid() const { return m_bImage; }
  CPoint GetHover() const { return CPoint(m_nHoverColumn, m_nHoverRow); }
  CPoint GetSelected() const { return CPoint(m_nSelectColumn, m_nSelectRow); }
  int GetSelectedIndex() const { return m_nSelectIndex; }
  DWORD GetSelectedColor() const { return m_clrSelected.GetValue(); }
  // Shows item `index` as the selected cell without reporting it (the
  // current choice when the box opens); false when there is no such item.
  bool MarkItem(int index);
  // The first colour cell of 0xRRGGBB `rgb` (alpha ignored), or -1.
  int FindColor(COLORREF rgb) const;

 private:
  int Capacity() const;
  void RenderLayers(CDC& dc, int width, int height, CSize cell, CPoint offset);
  CRect CellRect(int column, int row, CSize cell, CPoint offset, int inset) const;

  BOOL m_bImage = FALSE;
  std::vector<std::unique_ptr<Gdiplus::Image>> m_vecImage;
  std::vector<CSize> m_vecImageSize;
  std::vector<CColor> m_vecColor;
  int m_nXCount = 1;
  int m_nYCount = 1;
  CColor m_clrFrame{0xFE000000};
  CColor m_clrHover{0x80000000};
  CColor m_clrSelect{0xFEFFFFFF};
  int m_nHoverColumn = -1;
  int m_nHoverRow = -1;
  int m_nSelectColumn = -1;
  int m_nSelectRow = -1;
  int m_nSelectIndex = -1;
  CColor m_clrSelected{DWORD{0x00000000}};
};
