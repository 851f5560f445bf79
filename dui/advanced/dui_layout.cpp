#include "dui/advanced/dui_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dui/controls/dui_panel.h"
#include "dui/controls/image_text.h"
#include "dui/core/control_position.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/input.h"
#include "platform/user/screens.h"

namespace {

// A share is saved with six decimals and turned back into pixels by
// truncation, so the plain quotient can land a pixel short, on screen at
// once or after the layout is restored. Keep the nearest six-decimal share,
// or the next one up when that one falls short of the pixel.
double ShareOfLength(int pixel, int length) {
  double steps = std::round(static_cast<double>(pixel) * 1e8 / length);
  DuiPositionItem share{DuiPositionItem::Percent, FALSE, steps / 1e6};
  if (PositionItemToPixel(share, 0, length) < pixel) share.number = (steps + 1) / 1e6;
  return share.number;
}

}  // namespace

CDuiLayout::CDuiLayout(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {}

CDuiLayout::~CDuiLayout() = default;

BOOL CDuiLayout::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"layout" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiLayout::GetClassName() { return u"layout"; }
LPCWSTR CDuiLayout::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

// ---- attributes and loading ----------------------------------------------------------------------

HRESULT CDuiLayout::LoadDividerImage(const CString& text, std::unique_ptr<Gdiplus::Image>& image, CSize& size) {
  // A picture that cannot be loaded leaves the one there was.
  std::unique_ptr<Gdiplus::Image> loaded(LoadImageText(text, m_bImageUseECM));
  if (!loaded) return E_FAIL;
  size = CSize(static_cast<int>(loaded->GetWidth()), static_cast<int>(loaded->GetHeight()));
  image = std::move(loaded);
  return S_OK;
}

HRESULT CDuiLayout::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiLayout;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"layout-type",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text == u"horizontal") self.m_nLayoutType = Horizontal;
         else if (text == u"vertical") self.m_nLayoutType = Vertical;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::Loading},
      {u"img-split",
       [](Self& self, const CString& text, BOOL) {
         return self.LoadDividerImage(text, self.m_pSplitImage, self.m_sizeSplit);
       },
       DuiResult::Loading},
      {u"img-thumb",
       [](Self& self, const CString& text, BOOL) {
         return self.LoadDividerImage(text, self.m_pThumbImage, self.m_sizeThumb);
       },
       DuiResult::Loading},
      {u"split-width", DuiIntField<&Self::m_nSplitWidth>, DuiResult::Loading},
      {u"split-imm", DuiBoolField<&Self::m_bImmediate>, DuiResult::Loading},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

BOOL CDuiLayout::Load(const DuiXmlNode& node) {
  if (!CControlBaseFont::Load(node)) return FALSE;
  for (DuiXmlNode child = node.Child(u"layout-div"); child.IsValid(); child = child.NextSibling(u"layout-div")) {
    CControlBase* control = DuiSystem::Instance()->CreateControlByName(u"div", m_hWnd, this);
    auto* pane = dynamic_cast<CDuiPanel*>(control);
    if (!pane) {
      delete control;
      continue;
    }
    AddControl(pane);
    pane->Load(child);
    LayoutDivision division;
    ParsePositionItem(child.Attribute(u"div-pos").GetValue(), division.position);
    division.skinPosition = division.position;
    // Without "reset_pos" a reset goes back to "div-pos" rather than
    // closing the pane.
    const CString reset = child.Attribute(u"reset_pos").GetValue();
    if (reset.IsEmpty()) division.resetPosition = division.position;
    else ParsePositionItem(reset, division.resetPosition);
    division.minimum = _wtoi(child.Attribute(u"min-pos").GetValue());
    ParsePositionItem(child.Attribute(u"max-pos").GetValue(), division.maximum);
    division.pane = pane;
    m_vecDivision.push_back(division);
  }
  SetRect(m_rc);
  m_bLoaded = TRUE;
  return TRUE;
}

// ---- layout --------------------------------------------------------------------------------------

int CDuiLayout::Length() const { return m_nLayoutType == Vertical ? m_rc.Width() : m_rc.Height(); }

int CDuiLayout::LongestPane() const {
  return ::GetSystemMetrics(m_nLayoutType == Vertical ? SM_CXMAXTRACK : SM_CYMAXTRACK);
}

int CDuiLayout::GetDivisionPos(const LayoutDivision& division) {
  if (division.pixelPosition != -1) return division.pixelPosition;
  return PositionItemToPixel(division.position, 0, Length());
}

void CDuiLayout::SetControlRect(const CRect& rect) {
  m_rc = rect;
  const bool vertical = m_nLayoutType == Vertical;
  if (m_nSplitWidth == 0) m_nSplitWidth = vertical ? m_sizeSplit.cx : m_sizeSplit.cy;
  // Along the layout: near (x) and far (r) edges; across it: t and b.
  const int nearEdge = vertical ? rect.left : rect.top;
  const int farEdge = vertical ? rect.right : rect.bottom;
  const int top = vertical ? rect.top : rect.left;
  const int bottom = vertical ? rect.bottom : rect.right;
  const int thumbAlong = vertical ? m_sizeThumb.cx : m_sizeThumb.cy;
  const int thumbAcross = vertical ? m_sizeThumb.cy : m_sizeThumb.cx;
  auto across = [vertical](int alongNear, int acrossNear, int alongFar, int acrossFar) {
    return vertical ? CRect(alongNear, acrossNear, alongFar, acrossFar) : CRect(acrossNear, alongNear, acrossFar, alongFar);
  };

  int x = nearEdge;
  for (size_t i = 0; i < m_vecDivision.size(); ++i) {
    LayoutDivision& division = m_vecDivision[i];
    // A negative size (a "-" item past the length, a restored layout)
    // makes an empty pane rather than one turned inside out.
    const int size = std::max(GetDivisionPos(division), 0);
    const bool last = i + 1 == m_vecDivision.size();
    const int paneEnd = last ? farEdge : DuiOffsetCoordinate(x, static_cast<std::int64_t>(size) - 1);
    if (CDuiPanel* pane = division.pane) {
      pane->SetRect(across(x, top, std::max(paneEnd, x), bottom));
      pane->OnPositionChange();
    }
    x = DuiOffsetCoordinate(x, size);
    const int barEnd = DuiOffsetCoordinate(x, m_nSplitWidth);
    division.barRect = across(x, top, barEnd, bottom);
    const int thumbNear = DuiOffsetCoordinate(x, (static_cast<std::int64_t>(m_nSplitWidth) - thumbAlong) / 2);
    const int thumbTop = DuiOffsetCoordinate(top, (static_cast<std::int64_t>(bottom) - top - thumbAcross) / 2);
    division.thumbRect = across(thumbNear, thumbTop, DuiOffsetCoordinate(thumbNear, thumbAlong),
                                DuiOffsetCoordinate(thumbTop, thumbAcross));
    x = barEnd;
  }
}

void CDuiLayout::OnPositionChange() {
  if (!m_strPos.IsEmpty()) SetPosition(m_strPos, FALSE);
  CallDuiHandler(MSG_CONTROL_SIZE, static_cast<WPARAM>(m_rc.Width()), static_cast<LPARAM>(m_rc.Height()));
}

void CDuiLayout::SetControlVisible(BOOL visible) {
  m_bIsVisible = visible;
  SetControlWndVisible(visible);
}

void CDuiLayout::SetControlWndVisible(BOOL) {
  // Each child's own visibility, which includes this layout's.
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl))
    if (child) child->SetControlWndVisible(child->IsControlVisible());
}

void CDuiLayout::ResetPosition() {
  for (LayoutDivision& division : m_vecDivision) {
    division.position = division.resetPosition;
    division.pixelPosition = -1;
    CDuiPanel* pane = division.pane;
    if (!pane) continue;
    for (CControlBase* child : DuiWeakSnapshot(pane->GetControls())) {
      if (auto* nested = dynamic_cast<CDuiLayout*>(child)) nested->ResetPosition();
    }
  }
  SetRect(m_rc);
}

// ---- moving a divider ----------------------------------------------------------------------------

int CDuiLayout::MaximumOf(const LayoutDivision& division) const {
  const DuiPositionItem& item = division.maximum;
  if (item.number == 0 || !m_pParent) return 0;
  const CRect parent = m_pParent->GetRect();
  const double span = m_nLayoutType == Vertical ? parent.Width() : parent.Height();
  double limit = 0;
  switch (item.kind) {
    case DuiPositionItem::Percent: limit = std::trunc(item.number / 100.0 * span); break;
    case DuiPositionItem::Plain: limit = item.farEdge ? span - item.number : item.number; break;
    default: return 0;  // an offset from the centre sets no limit
  }
  return static_cast<int>(std::clamp(limit, static_cast<double>(-kDuiMaxCoordinate),
                                     static_cast<double>(kDuiMaxCoordinate)));
}

int CDuiLayout::MoveDivision(int index, int position) {
  if (m_bIsDisable || index < 0 || index >= static_cast<int>(m_vecDivision.size())) return position;
  LayoutDivision& division = m_vecDivision[static_cast<size_t>(index)];
  const int length = Length();
  // Each test looks at the asked position; a later one wins.
  int pixel = position;
  if (position > length) pixel = length;
  if (position < 0) pixel = 0;
  if (division.minimum != 0 && position < division.minimum) pixel = division.minimum;
  if (const int maximum = MaximumOf(division); maximum != 0 && maximum < position) pixel = maximum;
  division.pixelPosition = pixel;
  SetRect(m_rc);
  if (division.position.kind == DuiPositionItem::Percent) {
    // A layout of no length (hidden, collapsed) has no share to give: the
    // pane keeps the one it had.
    if (length > 0) division.position.number = ShareOfLength(pixel, length);
    division.pixelPosition = -1;
  }
  return division.pixelPosition;
}

// ---- mouse ---------------------------------------------------------------------------------------

int CDuiLayout::DistanceFromPane(int index, CPoint point) {
  CDuiPanel* pane = m_vecDivision[static_cast<size_t>(index)].pane;
  if (!pane) return 0;
  const CRect rc = pane->GetRect();
  return m_nLayoutType == Vertical ? point.x - rc.left : point.y - rc.top;
}

int CDuiLayout::DivisionAt(CPoint point, BOOL thumbsToo) const {
  for (size_t i = 0; i < m_vecDivision.size(); ++i) {
    const LayoutDivision& division = m_vecDivision[i];
    if ((thumbsToo && division.thumbRect.PtInRect(point)) || division.barRect.PtInRect(point))
      return static_cast<int>(i);
  }
  return -1;
}

HCURSOR CDuiLayout::DividerCursor() const {
  return ::LoadCursorW(nullptr, m_nLayoutType == Vertical ? IDC_SIZEWE : IDC_SIZENS);
}

void CDuiLayout::SetDividerCursor(HCURSOR cursor) {
  // The base shows the control's cursor before the move reaches here; the
  // new one is shown at once rather than at the next move.
  if (cursor == m_hCursor) return;
  m_hCursor = cursor;
  ::SetCursor(cursor);
}

BOOL CDuiLayout::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int old = m_nDividerState;
  const int index = DivisionAt(point, TRUE);
  if (index < 0) return FALSE;
  m_nDragIndex = index;
  m_nDividerState = Dragging;
  m_hCursor = DividerCursor();
  ::SetCursor(m_hCursor);
  MoveDivision(index, DistanceFromPane(index, point));
  return m_nDividerState != old;
}

BOOL CDuiLayout::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  if (m_nDividerState == Dragging) {
    if (m_bImmediate && m_nDragIndex >= 0) MoveDivision(m_nDragIndex, DistanceFromPane(m_nDragIndex, point));
    return TRUE;
  }
  const int oldState = m_nDividerState;
  const BOOL oldOver = m_bOverDivider;
  if (!m_bMouseDown) {
    const int index = DivisionAt(point, FALSE);
    if (index >= 0) {
      m_bOverDivider = TRUE;
      m_nDividerState = m_vecDivision[static_cast<size_t>(index)].thumbRect.PtInRect(point) ? OverThumb : NoDivider;
      SetDividerCursor(DividerCursor());
    } else {
      m_bOverDivider = FALSE;
      m_nDividerState = NoDivider;
      SetDividerCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
  }
  if (m_nDividerState == oldState && m_bOverDivider == oldOver && m_bUpdate) return FALSE;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiLayout::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int old = m_nDividerState;
  m_nDividerState = DivisionAt(point, TRUE) >= 0 ? OverThumb : NoDivider;
  if (!m_bImmediate && m_nDragIndex != -1) MoveDivision(m_nDragIndex, DistanceFromPane(m_nDragIndex, point));
  m_nDragIndex = -1;
  return m_nDividerState != old;
}

// ---- drawing ------------------------------------------------------------------------------------

std::vector<CRect> CDuiLayout::DividerStrips() const {
  std::vector<CRect> strips;
  if (!m_pSplitImage && !m_pThumbImage) return strips;
  // The bar after the last pane is not drawn.
  for (size_t i = 0; i + 1 < m_vecDivision.size(); ++i) {
    CRect strip;
    if (m_pSplitImage) strip = m_vecDivision[i].barRect;
    if (m_pThumbImage) strip.UnionRect(&strip, &m_vecDivision[i].thumbRect);
    strip.IntersectRect(&strip, &m_rc);
    strips.push_back(strip);
  }
  return strips;
}

CPoint CDuiLayout::StripOrigin(size_t index) const {
  // One after the other along the layout: the strips of a "vertical"
  // layout are columns, those of a "horizontal" one rows.
  CPoint origin(0, 0);
  for (size_t i = 0; i < index; ++i) {
    if (m_nLayoutType == Vertical) origin.x += m_vecCachedStrip[i].Width();
    else origin.y += m_vecCachedStrip[i].Height();
  }
  return origin;
}

void CDuiLayout::BuildDividerCache(CDC& dc) {
  CSize size(0, 0);
  for (const CRect& strip : m_vecCachedStrip) {
    if (m_nLayoutType == Vertical) {
      size.cx += strip.Width();
      size.cy = std::max<LONG>(size.cy, strip.Height());
    } else {
      size.cx = std::max<LONG>(size.cx, strip.Width());
      size.cy += strip.Height();
    }
  }
  m_bUpdate = TRUE;
  if (size.cx <= 0 || size.cy <= 0) return;
  UpdateMemDC(dc, size.cx, size.cy);
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  const size_t bars = m_vecCachedStrip.size();
  for (size_t i = 0; i < bars; ++i) {
    const CRect& strip = m_vecCachedStrip[i];
    if (strip.IsRectEmpty()) continue;
    const CPoint origin = StripOrigin(i);
    ::BitBlt(m_memDC, origin.x, origin.y, strip.Width(), strip.Height(), dc, strip.left, strip.top, SRCCOPY);
    // Whatever of the other dividers meets this strip too (bars a pane of
    // no size apart, a thumb thicker than its bar), in the order the
    // layout draws them: all bars, then all thumbs.
    graphics.SetClip(Gdiplus::Rect(origin.x, origin.y, strip.Width(), strip.Height()));
    auto inCache = [&](const CRect& rc) {
      return Gdiplus::Rect(rc.left - strip.left + origin.x, rc.top - strip.top + origin.y, rc.Width(), rc.Height());
    };
    CRect meet;
    if (m_pSplitImage) {
      for (size_t j = 0; j < bars; ++j)
        if (meet.IntersectRect(&strip, &m_vecDivision[j].barRect))
          graphics.DrawImage(m_pSplitImage.get(), inCache(m_vecDivision[j].barRect), 0, 0, m_sizeSplit.cx,
                             m_sizeSplit.cy, Gdiplus::UnitPixel);
    }
    if (m_pThumbImage) {
      // One thumb picture, the whole image, on every divider.
      for (size_t j = 0; j < bars; ++j)
        if (meet.IntersectRect(&strip, &m_vecDivision[j].thumbRect))
          graphics.DrawImage(m_pThumbImage.get(), inCache(m_vecDivision[j].thumbRect), 0, 0, m_sizeThumb.cx,
                             m_sizeThumb.cy, Gdiplus::UnitPixel);
    }
  }
}

void CDuiLayout::DrawControl(CDC& dc, CRect rcUpdate) {
  // The layout draws nothing but its dividers: its look is kept strip by
  // strip, what lies under each bar and thumb with them drawn over it, and
  // made again when it is out of date. Dividers move only through SetRect,
  // which marks the layout out of date, as does a change of anything drawn
  // under it. The panes and everything under them are left as their own
  // controls draw them.
  if (!m_bUpdate) {
    m_vecCachedStrip = DividerStrips();
    BuildDividerCache(dc);
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  for (size_t i = 0; i < m_vecCachedStrip.size(); ++i) {
    CRect shown;
    if (!shown.IntersectRect(&m_vecCachedStrip[i], &rcUpdate)) continue;
    const CPoint origin = StripOrigin(i);
    ::BitBlt(dc, shown.left, shown.top, shown.Width(), shown.Height(), m_memDC,
             origin.x + shown.left - m_vecCachedStrip[i].left, origin.y + shown.top - m_vecCachedStrip[i].top,
             SRCCOPY);
  }
}
