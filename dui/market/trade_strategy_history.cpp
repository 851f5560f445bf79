/*
 * Turns a list of records into a polyline with trade markers, grid and labels, and scrolls it
 * sideways beside a fixed column of values. UpdatePoints links data and picture: it derives the
 * step, the virtual width, the bar's visibility and the points, and painting works from these
 * stored results. It runs whenever the control is given a rectangle; after a change to the records
 * or the value range the caller has to run it. Grid and history are drawn in chart co-ordinates on
 * a memory surface shifted by the scroll offsets, while the value labels go straight to the target
 * and stay put.
 */
#include "dui/market/trade_strategy_history.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "dui/controls/dui_scroll.h"
#include "dui/core/color_object.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/draw_helpers.h"
#include "platform/base/wstring.h"

namespace {

constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kGreen = 0xFF00C800;
constexpr DWORD kAmber = 0xFFFFB600;
constexpr float kMarkerRadius = 3.0f;
constexpr float kSelectedRadius = 4.0f;
// Grid lines below the plot's top: four equal bands.
constexpr int kBands = 4;
// Time labels are centred this far below the plot's bottom.
constexpr float kTimeLabelOffset = 17.0f;
// A plotted y beyond this lies far outside any view; larger values would
// not survive the conversion to single precision.
constexpr double kFarOff = 1.0e6;

Gdiplus::Color Opaque(const char16_t* hex) { return Gdiplus::Color(ParseHexColor(hex)); }

// True only for a shared area: boxes that merely touch, such as 0..20 and 20..40, give a width of
// 0 and do not overlap. An empty box at the origin overlaps nothing, so it can stand for "no label
// yet".
bool Overlaps(const Gdiplus::RectF& a, const Gdiplus::RectF& b) {
  const float width = std::min(a.X + a.Width, b.X + b.Width) - std::max(a.X, b.X);
  const float height = std::min(a.Y + a.Height, b.Y + b.Height) - std::max(a.Y, b.Y);
  return width > 0 && height > 0;
}

}  // namespace

CDuiTradeStrategyBuySellHistory::CDuiTradeStrategyBuySellHistory(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent) {}
CDuiTradeStrategyBuySellHistory::~CDuiTradeStrategyBuySellHistory() = default;

BOOL CDuiTradeStrategyBuySellHistory::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"tradestrategy_buysell_history" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CDuiTradeStrategyBuySellHistory::GetClassName() { return u"tradestrategy_buysell_history"; }
LPCWSTR CDuiTradeStrategyBuySellHistory::GetBaseClassName() { return u"div"; }

// "data_space" lands in the step, which the next layout computes again.
HRESULT CDuiTradeStrategyBuySellHistory::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiTradeStrategyBuySellHistory;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"data_space",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // Empty text is refused and leaves the step as it was.
         if (text.IsEmpty()) return E_FAIL;
         self.m_fStep = static_cast<float>(_wtof(text));
         return S_OK;
       },
       DuiResult::Loading},
  };
  return DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
}

// The chart scrolls with the normal bar skin and draws in the default font,
// whatever the skin says.
BOOL CDuiTradeStrategyBuySellHistory::LoadControls(const DuiXmlNode& node) {
  // The panel loads first, so the settings below overwrite what the node has set; its result is
  // what the caller gets.
  const BOOL result = CDuiPanel::LoadControls(node);
  m_nScrollEnabled = 1;
  SetAttribute(u"normal_scroll_skin", u"1", TRUE);
  SetAttribute(u"font", u"default", TRUE);
  return result;
}

// The rectangle has to be in place first, because UpdatePoints measures m_rc.
void CDuiTradeStrategyBuySellHistory::SetControlRect(const CRect& rect) {
  CDuiPanel::SetControlRect(rect);
  UpdatePoints();
}

BOOL CDuiTradeStrategyBuySellHistory::HorizontalBarShown() const {
  CDuiScrollHorizontal* bar = GetHScrollBar();
  return bar && bar->GetVisible();
}

// The bar's thickness is its height here. The answer follows the bar's current visibility, so
// UpdatePoints sets that before it asks.
int CDuiTradeStrategyBuySellHistory::BarHeight() const { return HorizontalBarShown() ? m_nScrollWidth : 0; }

// The steps depend on each other: the step gives the virtual width, this decides whether the bar
// shows, and the bar's height reduces the plot that scales the points.
void CDuiTradeStrategyBuySellHistory::UpdatePoints() {
  m_vecPoints.clear();
  const size_t n = m_vecRecords.size();
  const long long room = static_cast<long long>(m_rc.Width()) - kValueBand;
  // With a width of 440 the room is 400: 100 records get a step of 4, while 400 records are not
  // fewer than the room and get 2, which makes the chart 800 wide. The comparison is signed, so a
  // control narrower than the value band also ends at the default step.
  m_fStep = n > 0 && room > static_cast<long long>(n) ? static_cast<float>(room) / static_cast<float>(n)
                                                      : kDefaultStep;
  const double virtualWidth = std::ceil(static_cast<double>(n) * m_fStep);
  // Capped while still a double, since a value above INT_MAX has no defined conversion to int.
  m_nVirtualWidth = static_cast<int>(std::min(virtualWidth, static_cast<double>(INT_MAX)));
  if (CDuiScrollHorizontal* bar = GetHScrollBar()) {
    bar->SetVisible(m_nVirtualWidth > m_rc.Width());
    bar->SetScrollMaxRange(m_nVirtualWidth);
  }
  // The margin of 38 is the plot's top of 3 plus the time band of 35, so the minimum falls on the
  // bottom line that DrawGrid draws.
  const double plot = m_rc.Height() - kPlotMargin - BarHeight();
  const double span = m_dValueMax - m_dValueMin;
  m_vecPoints.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // A range of no width has no scale: the history runs flat through the
    // middle, and so does a value that cannot be placed.
    double y = plot * 0.5 + kPlotTop;
    if (span != 0) {
      // For a range of 10 to 20 and a plot of 200, the value 20 lands at y 3, 15 at 103 and 10 at
      // 203. Values outside the range are placed beyond the plot, not pulled back to its edge.
      const double placed = plot - (m_vecRecords[i].value - m_dValueMin) / span * plot + kPlotTop;
      if (std::isfinite(placed)) y = std::clamp(placed, -kFarOff, kFarOff);
    }
    // Point i belongs to record i; the markers' pointIndex relies on this.
    m_vecPoints.emplace_back(static_cast<float>(i) * m_fStep, static_cast<float>(y));
  }
}

// The chart may be scrolled 50 pixels past its virtual width.
int CDuiTradeStrategyBuySellHistory::GetVirtualLeft() {
  CDuiScrollHorizontal* bar = GetHScrollBar();
  if (!bar || bar->GetScrollMaxRange() <= 0 || m_nVirtualWidth <= m_rc.Width()) return 0;
  // For a chart of 800 in a control of 440 the span is 410, so position 400 in a range of 800
  // gives an offset of 205. The product is formed in 64 bits because span times position can
  // exceed an int.
  const long long span = static_cast<long long>(m_nVirtualWidth) - m_rc.Width() + kOverscroll;
  return static_cast<int>(span * bar->GetScrollCurrentPos() / bar->GetScrollMaxRange());
}

BOOL CDuiTradeStrategyBuySellHistory::OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) {
  // A chart narrower than the control leaves the notch to others.
  if (m_nVirtualWidth < m_rc.Width()) return FALSE;
  if (CDuiScrollHorizontal* bar = GetHScrollBar()) {
    const DuiWeakRef<CDuiTradeStrategyBuySellHistory> self(this);
    // The limit message may reach a handler that deletes the chart.
    const bool moved = bar->ScrollRow(flags == 1 ? 1 : -1);
    if (!self) return TRUE;
    // The bar is fetched anew, since the handler may have changed the chart's bars even if the
    // chart itself survived.
    if (moved) {
      UpdateControl(TRUE);
      if (CDuiScrollHorizontal* still = GetHScrollBar()) still->UpdateControl(TRUE);
    }
  }
  CDuiPanel::OnControlScroll(vertical, flags, point, delta);
  // Taken here: offered on to others, the notch would move the bar twice.
  return TRUE;
}

// ---- drawing -------------------------------------------------------------------

void CDuiTradeStrategyBuySellHistory::DrawSubControls(CDC& dc, CRect rcUpdate) {
  const int ox = GetVirtualLeft();
  const int oy = GetVirtualTop();
  // Both strips are judged by size, not by the bars' visibility, and are kept out of the surface
  // so that copying it does not cover the bars drawn before.
  const int vbar = m_rc.Height() < m_nVirtualHeight ? m_nScrollWidth : 0;
  const int hbar = m_rc.Width() < m_nVirtualWidth ? m_nScrollWidth : 0;
  // A surface the size of the view, the chart drawn with the offsets as
  // origin; of it the view without the value band goes to the target.
  const int width = m_rc.Width() - vbar;
  const int height = m_rc.Height() - hbar;
  CDC memory;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  // Without a visible area no surface is made; old then stays null and the copy below is skipped.
  if (width > 0 && height > 0) {
    memory.CreateCompatibleDC(&dc);
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    old = memory.SelectObject(&bitmap);
    // The target's present content goes in first, so the chart is drawn over its background
    // instead of an uninitialised bitmap.
    memory.BitBlt(0, 0, width, height, &dc, m_rc.left, m_rc.top, SRCCOPY);
    Gdiplus::Graphics graphics(memory.m_hDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    graphics.TranslateTransform(static_cast<Gdiplus::REAL>(-ox), static_cast<Gdiplus::REAL>(-oy));
    DrawGrid(graphics);
    DrawHistory(graphics);
  }
  for (CControlBase* bar : {static_cast<CControlBase*>(GetVScrollBar()), static_cast<CControlBase*>(GetHScrollBar())})
    if (bar && bar->GetVisible()) bar->Draw(dc, bar->GetRect());
  m_nLastVirtualTop = oy;
  m_nLastVirtualLeft = ox;
  if (old) {
    // At a width of 440 without a vertical bar, 400 columns are copied and the last 40 remain for
    // the value labels.
    const int shown = std::min(m_rc.Width() - kValueBand, width);
    if (shown > 0) dc.BitBlt(m_rc.left, m_rc.top, shown, height, &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the memory DC, being declared after it, and GDI does not
    // delete a bitmap that is still selected.
    memory.SelectObject(old);
  }
  DrawValueLabels(dc);
  (void)rcUpdate;
}

void CDuiTradeStrategyBuySellHistory::DrawValueLabels(CDC& dc) {
  if (m_vecValueLabels.empty()) return;
  Gdiplus::Graphics graphics(dc.m_hDC);
  Gdiplus::FontFamily family(m_strFont.GetString());
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::SolidBrush brush{Opaque(u"A3AEB2")};
  // Whole pixels: a height of 241 without a bar gives 203 / 4 = 50, which puts the labels 3, 53,
  // 103, 153 and 203 below the top.
  const int band = (m_rc.Height() - BarHeight() - kPlotMargin) / kBands;
  const float x = static_cast<float>(m_rc.right - kValueBand / 2);
  for (size_t k = 0; k < m_vecValueLabels.size(); ++k) {
    const float y = static_cast<float>(m_rc.top) + kPlotTop + static_cast<float>(k) * static_cast<float>(band);
    DrawStringCentered(graphics, m_vecValueLabels[k], Gdiplus::PointF(x, y), font, &brush);
  }
}

void CDuiTradeStrategyBuySellHistory::DrawGrid(Gdiplus::Graphics& graphics) {
  Gdiplus::FontFamily family(m_strFont.GetString());
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::SolidBrush brush{Opaque(u"A3AEB2")};
  const float bottom = static_cast<float>(m_rc.Height()) - kTimeBand - static_cast<float>(BarHeight());
  const float right = static_cast<float>(m_nVirtualWidth);
  Gdiplus::Pen pen(Opaque(u"1A2125"), 1.0f);
  graphics.DrawLine(&pen, 0.0f, kPlotTop, right, kPlotTop);
  graphics.DrawLine(&pen, 0.0f, bottom, right, bottom);
  // One pixel inside the virtual width, so that the closing line is still part of the chart.
  graphics.DrawLine(&pen, right - 1, kPlotTop, right - 1, bottom);
  const float band = (bottom - kPlotTop) * 0.25f;
  for (int k = 1; k <= kBands; ++k) {
    const float y = kPlotTop + static_cast<float>(k) * band;
    graphics.DrawLine(&pen, 0.0f, y, right, y);
  }
  // Carries the box of the last label drawn from call to call. Only that one is compared, so
  // labels are kept apart reliably only when the list runs in record order.
  Gdiplus::RectF last(0, 0, 0, 0);
  for (const TradeHistoryLabel& label : m_vecTimeLabels) {
    // A label for a record that does not exist has no place on the chart.
    if (label.recordIndex < 0 || static_cast<size_t>(label.recordIndex) >= m_vecRecords.size()) continue;
    DrawTimeLabel(graphics, font, brush, pen, bottom, label, last);
  }
}

// The first record's label starts at the left edge; the others are centred
// on their record unless they overlap the last one drawn, and the last
// ones end at the chart's right end instead of running past it.
void CDuiTradeStrategyBuySellHistory::DrawTimeLabel(Gdiplus::Graphics& graphics, const Gdiplus::Font& font,
                                                    const Gdiplus::Brush& brush, const Gdiplus::Pen& pen,
                                                    float bottom, const TradeHistoryLabel& label,
                                                    Gdiplus::RectF& last) {
  const float x = static_cast<float>(label.recordIndex) * m_fStep;
  // Drawn before the overlap test: a record whose text is dropped still keeps its vertical line.
  graphics.DrawLine(&pen, x, kPlotTop, x, bottom);
  const CString text = m_bShowPrefix ? label.prefix + label.text : label.text;
  if (label.recordIndex == 0) {
    Gdiplus::RectF box;
    graphics.MeasureString(text.GetString(), -1, &font, Gdiplus::PointF(0, 0), &box);
    const Gdiplus::PointF origin(0, bottom + (kTimeBand - box.Height) * 0.5f);
    graphics.DrawString(text.GetString(), -1, &font, origin, &brush);
    last = Gdiplus::RectF(origin.X, origin.Y, box.Width, box.Height);
    return;
  }
  const float y = bottom + kTimeLabelOffset;
  const Gdiplus::RectF box = MeasureStringCentered(graphics, text, Gdiplus::PointF(x, y), font);
  if (Overlaps(box, last)) return;
  last = box;
  const float right = static_cast<float>(m_nVirtualWidth);
  const float boxRight = box.X + box.Width;
  // With a right end of 800, a box from 768 to 828 centred on 798 moves left by 27, to a centre of
  // 771.
  const float shifted = boxRight > right ? x - (boxRight - right - 1) : x;
  DrawStringCentered(graphics, text, Gdiplus::PointF(shifted, y), font, &brush);
}

void CDuiTradeStrategyBuySellHistory::DrawHistory(Gdiplus::Graphics& graphics) {
  if (m_vecPoints.empty()) return;
  Gdiplus::Pen pen(Opaque(u"A3AEB2"), 1.0f);
  // GDI+ takes the number of points as an INT.
  const size_t count = std::min(m_vecPoints.size(), static_cast<size_t>(INT_MAX));
  graphics.DrawLines(&pen, m_vecPoints.data(), static_cast<INT>(count));
  Gdiplus::SolidBrush red{Gdiplus::Color(kRed)};
  Gdiplus::SolidBrush green{Gdiplus::Color(kGreen)};
  Gdiplus::SolidBrush amber{Gdiplus::Color(kAmber)};
  // Where markers lie on top of each other, the one with the greater key covers the rest.
  for (const auto& [key, marker] : m_mapMarkers) {
    // Marker indexes come from outside and may not match the present points, for instance after
    // the records have become fewer.
    if (marker.pointIndex < 0 || static_cast<size_t>(marker.pointIndex) >= m_vecPoints.size()) continue;
    const Gdiplus::PointF& point = m_vecPoints[static_cast<size_t>(marker.pointIndex)];
    // Selection is tested before the side, so the selected trade is drawn in amber even if its
    // side is neither 0 nor 1.
    if (key == m_strSelectedKey) FillCircle(graphics, point, kSelectedRadius, &amber);
    else if (marker.side == 0) FillCircle(graphics, point, kMarkerRadius, &red);
    else if (marker.side == 1) FillCircle(graphics, point, kMarkerRadius, &green);
  }
}
