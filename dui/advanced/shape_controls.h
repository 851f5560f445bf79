// Shape controls that draw with GDI and GDI+ and take no input: "area" (a
// colour laid over the background through a transparency ramp), "rect" (a
// filled rectangle with an outline, dash style, rounded corners and an
// opacity ramp), "circle" (a filled ellipse, optionally outlined) and
// "line" (a horizontal or vertical line). The star is the core's.
//
// A ramp runs one-pixel strips from top to bottom ("vertical") or left to
// right ("horizontal"), the constant alpha of each strip moving linearly
// from the begin percentage to the end one.
#pragma once

#include "dui/core/color_object.h"
#include "dui/core/control_base.h"

class CArea : public CControlBase {
 public:
  CArea(HWND hWnd, CDuiObject* parent);
  ~CArea() override;
  static LPCWSTR GetClassNameStatic() { return u"area"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // The percentages are the colour's transparency: 0 the pure colour, 100
  // the background alone.
  void DrawControl(CDC& dc, CRect rcUpdate) override;

 private:
  int m_nTransparentType = 1;  // 0 horizontal, 1 vertical
  int m_nBeginTransparent = 50;
  int m_nEndTransparent = 50;
  CColorRef m_clr{COLORREF(0xFFFFFF)};
};

class CRectangle : public CControlBase {
 public:
  CRectangle(HWND hWnd, CDuiObject* parent);
  // The popup menu's separators: id, rectangle, flags and fill given.
  CRectangle(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible, BOOL disable, BOOL response,
             DWORD fillArgb);
  ~CRectangle() override;
  static LPCWSTR GetClassNameStatic() { return u"rect"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Not rounded, the percentages are the rectangle's opacity: 100 the
  // rectangle alone, 0 the background alone.
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlTimer() override;

  // The outline colour; the outline is on when `on` is non-zero. No
  // repaint. Returns 1 when on, else 0.
  int SetFrameColor(const CString& color, int on);

  DWORD GetFillColor() { return m_clr.GetColor(); }
  DWORD GetFrameColor() { return m_clrFrame.GetColor(); }
  BOOL IsFrameOn() const { return m_bFrame; }
  int GetDashStyle() const { return m_nDashStyle; }

 private:
  int m_nTransparentType = 1;
  int m_nBeginTransparent = 100;
  int m_nEndTransparent = 100;
  int m_nFrameWidth = 1;
  int m_nDashStyle = 0;
  CColor m_clr{0xFEFFFFFF};
  CColor m_clrFrame{DWORD{0x00000000}};
  BOOL m_bFrame = FALSE;
  BOOL m_bRound = FALSE;
  int m_nRoundRadius = 10;
  int m_nRoundCorners = 15;
  CString m_strDefaultColor;  // "defclr": a string naming RRGGBB, used at the first paint
};

class CDuiCircle : public CControlBase {
 public:
  CDuiCircle(HWND hWnd, CDuiObject* parent);
  ~CDuiCircle() override;
  static LPCWSTR GetClassNameStatic() { return u"circle"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // The corners outside the ellipse are cleared to transparent black, for
  // layered popups.
  void DrawControl(CDC& dc, CRect rcUpdate) override;

 private:
  DWORD m_clr = 0x00000000;
  DWORD m_clrFrame = 0xFF000000;
  BOOL m_bFrame = FALSE;
};

class CDuiLine : public CControlBase {
 public:
  CDuiLine(HWND hWnd, CDuiObject* parent);
  ~CDuiLine() override;
  static LPCWSTR GetClassNameStatic() { return u"line"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // A line of zero width or height never meets an update rectangle, so it
  // is drawn whenever it is visible.
  void Draw(CDC& dc, CRect rcUpdate) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  // Two items: the corner, with "width" and "height" (when non-zero) giving
  // the far corner, set whatever its size. Four items: the corners within
  // the parent's layout area (its rectangle when that is empty), set when
  // the width or the height is above 0. Other counts set nothing.
  HRESULT SetPosition(const CString& pos, BOOL loading) override;

 private:
  DWORD m_clr = 0x00000000;
  int m_nDashStyle = 0;
  int m_nDirection = 0;  // 0 vertical, 1 horizontal
  int m_nLineWidth = 1;
};
