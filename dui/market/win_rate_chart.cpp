// The win-rate bubble chart: axes, the 50 % line and the tick labels, then
// the bubbles in item order and their names, small bubbles' names last.
#include <algorithm>
#include <vector>

#include "dui/core/color_object.h"
#include "dui/core/draw_helpers.h"
#include "dui/market/main_force_panels.h"

namespace {

constexpr DWORD kAxisColor = 0xFF596166;
constexpr DWORD kFiftyLineColor = 0xFFE1E1E1;
// The alpha 0x66 is 102 of 255, or 40 percent, so bubbles lying under others still show through.
constexpr DWORD kAboveColor = 0x66AF0000;  // translucent red
constexpr DWORD kBelowColor = 0x66005900;  // translucent green
constexpr DWORD kEvenColor = 0x66FFB600;   // translucent amber
constexpr int kEven = 50;
// The centre of the y-axis labels.
constexpr float kTickLabelX = 29.0f;

// Serves both directions, with the flags of either passed in. The far flag wins if both are set,
// and neither means near.
Gdiplus::StringAlignment AlignmentOf(UINT flags, UINT center, UINT far) {
  if (flags & far) return Gdiplus::StringAlignmentFar;
  if (flags & center) return Gdiplus::StringAlignmentCenter;
  return Gdiplus::StringAlignmentNear;
}

}  // namespace

CMainForceInvestPreferWinRate::CMainForceInvestPreferWinRate(HWND hWnd, CDuiObject* parent)
    : CControlBaseFont(hWnd, parent) {}
CMainForceInvestPreferWinRate::~CMainForceInvestPreferWinRate() = default;

BOOL CMainForceInvestPreferWinRate::MatchClassName(LPCWSTR name) {
  // Tested before the name is turned into a string view. The base names are listed here instead of
  // asking the base class.
  if (!name) return FALSE;
  const std::u16string_view text = DuiClassName(name);
  return text == u"main_force_invest_prefer_win_rate" || text == u"controlfont" || text == u"control";
}
LPCWSTR CMainForceInvestPreferWinRate::GetClassName() { return u"main_force_invest_prefer_win_rate"; }
LPCWSTR CMainForceInvestPreferWinRate::GetBaseClassName() { return u"controlfont"; }

// Keeps its own copy and lists it by address, so the storage must be a container whose elements
// stay where they are when more are added.
void CMainForceInvestPreferWinRate::AddItem(const WinRateItem& item) {
  m_lstStorage.push_back(item);
  m_vecItems.push_back(&m_lstStorage.back());
}

void CMainForceInvestPreferWinRate::ClearItems() {
  // The pointers go before the items they point to, so the list never holds dangling ones.
  m_vecItems.clear();
  m_lstStorage.clear();
}

void CMainForceInvestPreferWinRate::SetControlRect(const CRect& rect) {
  CControlBaseFont::SetControlRect(rect);
  const int width = rect.Width();
  // The first positive width becomes the reference and leaves the scale alone; later ones are
  // measured against it, so 400 followed by 600 gives 1.5. A width of 0 sets no reference, and the
  // next call tries again.
  if (m_nInitialWidth > 0) m_fScale = static_cast<float>(width) / static_cast<float>(m_nInitialWidth);
  else m_nInitialWidth = std::max(width, 0);
}

// ---- geometry ----------------------------------------------------------------------

// A range of zero width has no scale: its values sit in the middle.
float CMainForceInvestPreferWinRate::WinRateY(int winRate, int plotHeight) const {
  // Converted before subtracting, so that extreme limits cannot overflow an int.
  const float span = static_cast<float>(m_nWinRateMax) - static_cast<float>(m_nWinRateMin);
  if (span == 0.0f) return kPlotTop + plotHeight * 0.5f;
  const float share = (static_cast<float>(winRate) - static_cast<float>(m_nWinRateMin)) / span;
  // The share is inverted because y grows downwards: in a range of 20 to 80 with a plot height of
  // 200, a rate of 65 has the share 0.75 and lies 50 below the plot's top.
  return (1.0f - share) * static_cast<float>(plotHeight) + static_cast<float>(kPlotTop);
}

// With a minimum of 10, a range of 40 and a plot width of 200, a count of 20 lies 50 to the right
// of the y axis. Without a range every bubble sits on the axis itself.
float CMainForceInvestPreferWinRate::BubbleX(int winnerCount, int plotWidth) const {
  if (m_nXRange == 0) return static_cast<float>(kPlotLeft);
  const float share =
      (static_cast<float>(winnerCount) - static_cast<float>(m_nXMin)) / static_cast<float>(m_nXRange);
  return share * static_cast<float>(plotWidth) + static_cast<float>(kPlotLeft);
}

float CMainForceInvestPreferWinRate::BubbleY(int winRate, int plotHeight) const {
  // A maximum of 0 puts the bubbles on the x axis, where WinRateY would place a range of 0 to 0 in
  // the middle.
  if (m_nWinRateMax == 0) return static_cast<float>(kPlotTop + plotHeight);
  return WinRateY(winRate, plotHeight);
}

// Grows linearly from kMinRadius to kMinRadius plus kRadiusSpan: for sizes from 0 to 100, a size
// of 50 adds half the span. If all sizes are equal, the bubbles get the full radius.
float CMainForceInvestPreferWinRate::BubbleRadius(int sizeValue) const {
  const float span = static_cast<float>(m_nSizeMax) - static_cast<float>(m_nSizeMin);
  if (span == 0.0f) return (kMinRadius + kRadiusSpan) * m_fScale;
  const float share = (static_cast<float>(sizeValue) - static_cast<float>(m_nSizeMin)) / span;
  return (share * kRadiusSpan + kMinRadius) * m_fScale;
}

DWORD CMainForceInvestPreferWinRate::BubbleColor(int winRate) {
  if (winRate > kEven) return kAboveColor;
  if (winRate < kEven) return kBelowColor;
  return kEvenColor;
}

// ---- drawing -----------------------------------------------------------------------

void CMainForceInvestPreferWinRate::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  // The picture is kept between paints and drawn anew only while m_bUpdate is false; otherwise the
  // stored one is copied again.
  if (!m_bUpdate) Render(dc, width, height);
  // Asked here as well as in Render, which returns without a picture when there is no surface.
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}

void CMainForceInvestPreferWinRate::Render(CDC& dc, int width, int height) {
  UpdateMemDC(dc, width, height);
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  // White, then what lies beneath at full opacity: the chart is drawn over
  // its background.
  ::BitBlt(m_memDC, 0, 0, width, height, nullptr, 0, 0, WHITENESS);
  AlphaBlendFadeVert(m_memDC, dc, CRect(0, 0, width, height), POINT{m_rc.left, m_rc.top}, 0, 0);

  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  Gdiplus::FontFamily family(m_strFont.GetString());
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetAlignment(AlignmentOf(m_uAlignment, kDuiAlignCenter, kDuiAlignRight));
  format.SetLineAlignment(AlignmentOf(m_uVAlignment, kDuiVAlignMiddle, kDuiVAlignBottom));

  // What the margins leave for the plot. The geometry methods take these sizes and add the left
  // and top margins themselves.
  const int plotWidth = width - kPlotLeft - kRightMargin;
  const int plotHeight = height - kPlotTop - kBottomMargin;
  const float left = static_cast<float>(kPlotLeft);
  const float top = static_cast<float>(kPlotTop);
  const float right = static_cast<float>(kPlotLeft + plotWidth);
  const float bottom = static_cast<float>(kPlotTop + plotHeight);
  Gdiplus::SolidBrush grey{Gdiplus::Color(ParseHexColor(u"a3aeb2"))};
  Gdiplus::SolidBrush white{Gdiplus::Color(ParseHexColor(u"ffffff"))};

  const CString winRateCaption(u"勝率");
  // The rectangle has no size and serves as an anchor point; the format's alignment decides on
  // which side of it the text lies.
  graphics.DrawString(winRateCaption.GetString(), -1, &font, Gdiplus::RectF(17, 0, 0, 0), &format, &white);
  Gdiplus::Pen pen(Gdiplus::Color(kAxisColor), 1.0f);
  graphics.DrawLine(&pen, left, top, left, bottom);
  graphics.DrawLine(&pen, left, bottom, right, bottom);
  // The x caption ends at the axis' right end, under it.
  format.SetAlignment(Gdiplus::StringAlignmentFar);
  const CString winnerCaption(u"贏家次數");
  graphics.DrawString(winnerCaption.GetString(), -1, &font, Gdiplus::RectF(right, bottom + 6, 0, 0), &format,
                      &white);

  // Only for limits strictly on both sides of 50; with a range of 50 to 80 neither the line nor
  // its label is drawn here.
  if (m_nWinRateMin < kEven && m_nWinRateMax > kEven) {
    const float y = WinRateY(kEven, plotHeight);
    DrawStringCentered(graphics, u"50%", Gdiplus::PointF(kTickLabelX, y), font, &grey);
    // The axes are already drawn, so the same pen can turn dashed.
    pen.SetDashStyle(Gdiplus::DashStyleDash);
    pen.SetColor(Gdiplus::Color(kFiftyLineColor));
    // Cut to a whole pixel, 87.6 becoming 87, while the label keeps the exact height.
    const float line = static_cast<float>(static_cast<int>(y));
    graphics.DrawLine(&pen, left, line, right, line);
  }
  for (int tick : m_setTicks) {
    CString text;
    text.Format(u"%d%%", tick);
    DrawStringCentered(graphics, text, Gdiplus::PointF(kTickLabelX, WinRateY(tick, plotHeight)), font, &grey);
  }

  for (const WinRateItem* item : m_vecItems) {
    if (!item) continue;
    Gdiplus::SolidBrush brush{Gdiplus::Color(BubbleColor(item->winRate))};
    FillCircle(graphics,
               Gdiplus::PointF(BubbleX(item->winnerCount, plotWidth), BubbleY(item->winRate, plotHeight)),
               BubbleRadius(item->sizeValue), &brush);
  }
  // A pass of its own after all bubbles, so that no bubble covers a name.
  for (const WinRateItem* item : ItemsByLabelOrder()) {
    DrawStringCentered(graphics, item->name,
                       Gdiplus::PointF(BubbleX(item->winnerCount, plotWidth), BubbleY(item->winRate, plotHeight)),
                       font, &white);
  }
}

// Leaves out null entries, so the caller can use each pointer untested. The pointers are valid
// only until the items are cleared.
std::vector<const WinRateItem*> CMainForceInvestPreferWinRate::ItemsByLabelOrder() const {
  std::vector<const WinRateItem*> order;
  for (const WinRateItem* item : m_vecItems)
    if (item) order.push_back(item);
  // Larger radii come first and equal ones keep their item order: radii of 30, 10 and 30 give the
  // first, third and second item. Names drawn later lie on top, which keeps those of small bubbles
  // readable.
  std::stable_sort(order.begin(), order.end(), [this](const WinRateItem* a, const WinRateItem* b) {
    return BubbleRadius(a->sizeValue) > BubbleRadius(b->sizeValue);
  });
  return order;
}
