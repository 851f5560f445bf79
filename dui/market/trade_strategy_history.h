// "tradestrategy_buysell_history" (CDuiTradeStrategyBuySellHistory): a line
// chart of a trading strategy's history. One value per record is plotted
// from left to right, trades are marked with small filled circles (red for
// side 0, green for side 1, amber for the selected trade), a grid carries
// time labels under the plot and value labels in a 40-pixel band at the
// right, and the chart scrolls horizontally (50 pixels past its end) when
// the records do not fit.
//
// Chart co-ordinates: x = record index x step (step = (W - 40) / n when the
// records fit, else 2), the plot from y 3 (the value maximum) to its
// bottom (the value minimum); the grid spans the virtual width VW =
// ceil(n x step). The feeding code (a plug-in module's handler) fills the
// records, the range, the labels, the markers and the selected key through
// the accessors, calls UpdatePoints and asks for a repaint (UpdateControl).
// The chart keeps no picture of its own: every paint draws it again.
// UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dui/controls/dui_panel.h"
#include "platform/gdiplus/gdiplus.h"

struct TradeHistoryRecord {
  std::string key;
  std::int64_t data = 0;  // the feeding code's own, not read here
  double value = 0;       // the plotted value
};

struct TradeHistoryLabel {
  DWORD data = 0;  // the feeding code's own, not read here
  CString prefix;
  CString text;
  int recordIndex = 0;  // the label stands at this record's x
};

struct TradeHistoryMarker {
  int pointIndex = 0;
  int side = 0;  // 0 red, 1 green; any other side is not drawn
};

class CDuiTradeStrategyBuySellHistory : public CDuiPanel {
 public:
  // The band at the right that holds the value labels, the overscroll past
  // the virtual width, and the plot's top and its margins below.
  static constexpr int kValueBand = 40;
  static constexpr int kOverscroll = 50;
  static constexpr float kPlotTop = 3.0f;
  static constexpr int kPlotMargin = 38;
  static constexpr float kTimeBand = 35.0f;
  static constexpr float kDefaultStep = 2.0f;

  CDuiTradeStrategyBuySellHistory(HWND hWnd, CDuiObject* parent);
  ~CDuiTradeStrategyBuySellHistory() override;
  static LPCWSTR GetClassNameStatic() { return u"tradestrategy_buysell_history"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawSubControls(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  BOOL LoadControls(const DuiXmlNode& node) override;
  int GetVirtualLeft() override;

  // The step, the virtual width, the horizontal bar and one point per
  // record, from the records, the value range and the size.
  void UpdatePoints();

  // ---- the feeding code's accessors ----
  std::vector<TradeHistoryRecord>& GetRecords() { return m_vecRecords; }
  std::vector<TradeHistoryLabel>& GetTimeLabels() { return m_vecTimeLabels; }
  BOOL GetShowPrefix() const { return m_bShowPrefix; }
  void SetShowPrefix(BOOL show) { m_bShowPrefix = show; }
  double GetValueMaximum() const { return m_dValueMax; }
  double GetValueMinimum() const { return m_dValueMin; }
  void SetValueRange(double minimum, double maximum) {
    m_dValueMin = minimum;
    m_dValueMax = maximum;
  }
  // Top to bottom: label k stands at the height of grid line k.
  std::vector<CString>& GetValueLabels() { return m_vecValueLabels; }
  // Walked in ascending key order.
  std::map<std::string, TradeHistoryMarker>& GetMarkers() { return m_mapMarkers; }
  const std::string& GetSelectedKey() const { return m_strSelectedKey; }
  void SetSelectedKey(const std::string& key) { m_strSelectedKey = key; }
  float GetStep() const { return m_fStep; }
  const std::vector<Gdiplus::PointF>& GetPoints() const { return m_vecPoints; }

 private:
  BOOL HorizontalBarShown() const;
  // The height the horizontal bar takes from the plot.
  int BarHeight() const;
  void DrawGrid(Gdiplus::Graphics& graphics);
  void DrawTimeLabel(Gdiplus::Graphics& graphics, const Gdiplus::Font& font, const Gdiplus::Brush& brush,
                     const Gdiplus::Pen& pen, float bottom, const TradeHistoryLabel& label, Gdiplus::RectF& last);
  void DrawHistory(Gdiplus::Graphics& graphics);
  void DrawValueLabels(CDC& dc);

  float m_fStep = kDefaultStep;
  std::vector<TradeHistoryRecord> m_vecRecords;
  std::vector<TradeHistoryLabel> m_vecTimeLabels;
  BOOL m_bShowPrefix = FALSE;
  double m_dValueMax = 0;
  double m_dValueMin = 0;
  std::vector<CString> m_vecValueLabels;
  std::vector<Gdiplus::PointF> m_vecPoints;
  std::map<std::string, TradeHistoryMarker> m_mapMarkers;
  std::string m_strSelectedKey;
};
