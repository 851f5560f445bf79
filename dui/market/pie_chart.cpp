/*
 * Turns percentages into angles and paints them as a pie or a ring. BuildSlices has to run after
 * the entries change, because drawing reads the slices and not the entries. DrawControl renders
 * into a memory bitmap while the update flag is clear and then copies it to the screen; otherwise
 * it copies the image it already has. The setters do not clear that flag, so a change shows only
 * after the caller asks for a repaint.
 */
#include "dui/market/pie_chart.h"

#include <algorithm>

#include "dui/core/color_object.h"
#include "platform/base/wstring.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr float kFullCircle = 360.0f;
constexpr float kPercentTotal = 100.0f;

}  // namespace

CDuiPieChart::CDuiPieChart(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
CDuiPieChart::~CDuiPieChart() = default;

BOOL CDuiPieChart::MatchClassName(LPCWSTR name) {
  if (!name) return FALSE;
  const std::u16string_view text = DuiClassName(name);
  return text == u"pie_chart" || text == u"control";
}
LPCWSTR CDuiPieChart::GetClassName() { return u"pie_chart"; }
LPCWSTR CDuiPieChart::GetBaseClassName() { return u"control"; }

HRESULT CDuiPieChart::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiPieChart;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"normalize-percentage",
       [](Self& self, const CString& text, BOOL) {
         // Only the exact text "1" turns normalising on. The slices are rebuilt at once because
         // the switch changes the sweep of entries already set.
         self.m_bNormalize = text == u"1";
         self.BuildSlices();
       },
       DuiResult::Loading},
      {u"inner-width", DuiExpandedTextField<&Self::m_strInnerWidth>, DuiResult::Zero},
      {u"inner-clr", [](Self& self, const CString& text, BOOL) { self.m_clrInner = ParseColor(text).GetColor(); },
       DuiResult::Zero},
      {u"select-frame-width", [](Self& self, const CString& text, BOOL) { self.m_nSelectFrameWidth = StrToIntW(text); },
       DuiResult::Zero},
      {u"select-clr", [](Self& self, const CString& text, BOOL) { self.m_clrSelect = ParseColor(text).GetColor(); },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

// Entries of 30 and 10 give sweeps of 108 and 36 degrees, leaving the rest of the circle empty.
// With normalising the total is 40, so they give 270 and 90 and close the circle.
void CDuiPieChart::BuildSlices() {
  m_vecSlice.clear();
  float total = kPercentTotal;
  if (m_bNormalize) {
    total = 0;
    for (const PieEntry& entry : m_vecEntry) total += std::max(entry.percentage, 0.0f);
    // Returning here also keeps the division below from having a zero total.
    if (total <= 0) return;  // nothing to share out
  }
  float angle = 0;
  for (const PieEntry& entry : m_vecEntry) {
    const float percentage = std::max(entry.percentage, 0.0f);
    const float sweep = percentage / total * kFullCircle;
    // An entry of zero still gets a slice, with no sweep, so slice and entry indexes stay equal
    // and the selected index means the same in both lists.
    m_vecSlice.push_back(PieSlice{entry.clr, percentage, angle, sweep});
    angle += sweep;
  }
}

// Centres the largest square that fits. For 200 by 100 the side is 100, x is 50, y is 0 and the
// diameter is 99. An inner width of 50 percent then gives 49.5, cut to a hole of 49, with an
// offset of 24 that puts it at 74,24.
CDuiPieChart::Layout CDuiPieChart::ComputeLayout(int width, int height) const {
  Layout layout;
  const int side = std::min(width, height);
  layout.x = width / 2 - side / 2;
  layout.y = height / 2 - side / 2;
  // One less than the side, so that the right and bottom edges of the curve stay inside the
  // square.
  layout.diameter = side - 1;
  if (m_strInnerWidth.IsEmpty()) return layout;
  DuiPositionItem item;
  ParsePositionItem(m_strInnerWidth.GetString(), item);
  const double d = layout.diameter;
  double size = 0;
  // A plain number is the hole's diameter in pixels and a percentage is taken of the pie's
  // diameter. Any other form leaves the pie without a hole.
  if (item.kind == DuiPositionItem::Plain) size = item.number;
  else if (item.kind == DuiPositionItem::Percent) size = item.number * d / 100.0;
  else return layout;
  layout.hasHole = true;
  layout.holeSize = static_cast<int>(size);
  const int offset = static_cast<int>((d - size) * 0.5);
  layout.holeX = layout.x + offset;
  layout.holeY = layout.y + offset;
  return layout;
}

void CDuiPieChart::Render(CDC& dc, int width, int height) {
  UpdateMemDC(dc, width, height);
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  // Drawn over what lies beneath, so the corners and the hole's edge show
  // the background.
  ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
  if (m_vecSlice.empty()) return;
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  const Layout layout = ComputeLayout(width, height);
  const Gdiplus::Rect square(layout.x, layout.y, layout.diameter, layout.diameter);
  // The order matters: the slices come first, the outline lies over them, and the hole is filled
  // last to cover the slices' points and the outline's lines towards the centre.
  for (const PieSlice& slice : m_vecSlice) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(slice.clr)};
    graphics.FillPie(&brush, square, slice.startAngle, slice.sweepAngle);
  }
  if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_vecSlice.size())) {
    const PieSlice& slice = m_vecSlice[static_cast<size_t>(m_nSelected)];
    // The pen is centred on its path, so the outer outline is moved in by half its width and the
    // hole's arc out by half. With a width of 4 both strokes stay on the ring, and filling the
    // hole does not cut into the arc.
    const int f = m_nSelectFrameWidth;
    Gdiplus::Pen pen(Gdiplus::Color(m_clrSelect), static_cast<Gdiplus::REAL>(f));
    graphics.DrawPie(&pen, layout.x + f / 2, layout.y + f / 2, layout.diameter - f, layout.diameter - f,
                     slice.startAngle, slice.sweepAngle);
    if (layout.hasHole)
      graphics.DrawArc(&pen, layout.holeX - f / 2, layout.holeY - f / 2, layout.holeSize + f, layout.holeSize + f,
                       slice.startAngle, slice.sweepAngle);
  }
  if (layout.hasHole) {
    Gdiplus::SolidBrush inner{Gdiplus::Color(m_clrInner)};
    graphics.FillEllipse(&inner, layout.holeX, layout.holeY, layout.holeSize, layout.holeSize);
  }
}

void CDuiPieChart::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) Render(dc, width, height);
  // Tested again because Render returns without drawing when the memory bitmap could not be made.
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}
