// "arrow" (CDuiArrow): a chevron, or a filled triangle, pointing up, down,
// left or right in one of three sizes, with a colour for each mouse state.
// It acts as a small button: a press inside sends message 1, a release
// inside after that press sends 2 (the click). The option combo box uses
// one as its drop-down arrow.
//
// The three state pictures are rendered side by side into the control's
// memory surface once per update, over a copy of what lies beneath; a
// state change only picks which third is copied.
#pragma once

#include "dui/core/color_object.h"
#include "dui/core/control_base.h"
#include "platform/gdiplus/gdiplus.h"

class CDuiArrow : public CControlBase {
 public:
  enum Direction { Up = 0, Down = 1, Left = 2, Right = 3 };
  enum Size { Mini = 0, Default = 1, Big = 2 };
  enum State { Normal = 0, Hover = 1, Pressed = 2 };

  CDuiArrow(HWND hWnd, CDuiObject* parent);
  ~CDuiArrow() override;
  static LPCWSTR GetClassNameStatic() { return u"arrow"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;

  // The chevron's points P0, P1 (the tip), P2 in a width x height box;
  // false for a direction outside the four.
  static bool ComputePoints(int direction, int size, int penWidth, int width, int height, Gdiplus::PointF points[3]);

  int GetDirection() const { return m_nDirection; }
  int GetSize() const { return m_nSize; }
  BOOL GetFilled() const { return m_bFilled; }
  int GetPenWidth() const { return m_nPenWidth; }
  int GetState() const { return m_nState; }
  // Shows the picture of `state` (Normal, Hover, Pressed); false when it
  // was shown already.
  bool SetState(int state);
  // The ARGB colour each state draws with.
  DWORD GetStateColor(int state);
  DWORD GetColor() { return m_clr.GetColor(); }

 private:
  void Render(CDC& dc, int width, int height);

  int m_nDirection = Up;
  CColor m_clr{0xFF000000};
  int m_nSize = Default;
  BOOL m_bFilled = FALSE;
  BOOL m_bHoverColor = FALSE;
  BOOL m_bPressedColor = FALSE;
  CColor m_clrHover{0xFF000000};
  CColor m_clrPressed{0xFF000000};
  int m_nPenWidth = 1;
  int m_nState = Normal;
};
