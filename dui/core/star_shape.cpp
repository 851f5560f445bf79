/*
 * Paints a star polygon off screen and copies the finished picture to the target, so that no
 * half-drawn state shows. SetAttribute stores the colour that DrawControl later uses for both fill
 * and outline. Drawing copies the background in, puts the polygon over it and copies the whole
 * rectangle out, at the size of m_rc.
 */
#include "dui/core/star_shape.h"

#include <cmath>

#include "platform/base/wstring.h"
#include "platform/gdiplus/gdiplus.h"

CDuiStar::CDuiStar(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
CDuiStar::~CDuiStar() = default;

BOOL CDuiStar::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"star" || CControlBase::MatchClassName(name);
}

LPCWSTR CDuiStar::GetClassName() { return u"star"; }

HRESULT CDuiStar::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  static constexpr DuiAttribute<CDuiStar> kAttributes[] = {
      {u"color", [](CDuiStar& self, const CString& text, BOOL) { self.m_clr = ParseColor(text); }, DuiResult::Zero},
      {u"radius", DuiIntField<&CDuiStar::m_nRadius>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

void CDuiStar::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  UpdateMemDC(dc, width, height);
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  // Start from what lies under the control so that only the star changes.
  ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
  {
    // The enclosing block destroys the Graphics before the last BitBlt, so that GDI+ is done with
    // the memory DC when GDI reads from it.
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const double outer = std::min(width, height) / 2.0;
    const double inner = outer / 2.0;
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    constexpr double kPi = 3.14159265358979323846;
    Gdiplus::PointF points[10];
    for (int i = 0; i < 10; ++i) {
      // Ten points 36 degrees apart alternate between tip and notch. For a 40 x 20 control outer
      // is 10, inner 5 and the centre (20, 10): point 0 lands on (20, 0), point 5 on (20, 15).
      const double radius = i % 2 == 0 ? outer : inner;
      const double angle = -kPi / 2 + i * kPi / 5;  // the first point straight up
      points[i] = Gdiplus::PointF(static_cast<Gdiplus::REAL>(cx + radius * std::cos(angle)),
                                  static_cast<Gdiplus::REAL>(cy + radius * std::sin(angle)));
    }
    const Gdiplus::Color color(m_clr.GetColor());
    Gdiplus::SolidBrush brush(color);
    Gdiplus::Pen pen(color, 2.0f);
    graphics.FillPolygon(&brush, points, 10);
    graphics.DrawPolygon(&pen, points, 10);
  }
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}
