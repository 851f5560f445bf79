// "star": a decorative control that shows a ten-point star in one colour,
// centred in its rectangle.
#pragma once

#include "dui/core/color_object.h"
#include "dui/core/control_base.h"

class CDuiStar : public CControlBase {
 public:
  CDuiStar(HWND hWnd, CDuiObject* parent);

  ~CDuiStar() override;
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;

  static LPCWSTR GetClassNameStatic() { return u"star"; }
  CColor& GetStarColor() { return m_clr; }
  int GetRadius() const { return m_nRadius; }

 private:
  CColor m_clr;
  int m_nRadius = 0;
};
