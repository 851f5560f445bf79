// "pie_chart" (CDuiPieChart): a pie, or a ring with an inner hole, of
// coloured slices, one of which may be outlined. The owning code sets the
// entries (colour and percentage) and the selected slice, calls BuildSlices
// and asks for a repaint. Slices start at three o'clock and run clockwise;
// each covers percentage / 100 of the circle, or its share of the entries'
// total with "normalize-percentage" "1". The chart takes no input.
#pragma once

#include <vector>

#include "dui/core/control_base.h"

struct PieEntry {
  DWORD clr = 0xFF000000;  // ARGB
  float percentage = 0;
};

struct PieSlice {
  DWORD clr = 0xFF000000;
  float percentage = 0;
  float startAngle = 0;  // degrees
  float sweepAngle = 0;
};

class CDuiPieChart : public CControlBase {
 public:
  // Where the pie and its hole lie in the control (control co-ordinates).
  struct Layout {
    int x = 0;
    int y = 0;
    int diameter = 0;
    bool hasHole = false;
    int holeX = 0;
    int holeY = 0;
    int holeSize = 0;
  };

  CDuiPieChart(HWND hWnd, CDuiObject* parent);
  ~CDuiPieChart() override;
  static LPCWSTR GetClassNameStatic() { return u"pie_chart"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;

  // The slices from the entries. A negative percentage counts as 0; with
  // normalising on and a total of 0 there are no slices.
  void BuildSlices();
  Layout ComputeLayout(int width, int height) const;

  std::vector<PieEntry>& GetEntries() { return m_vecEntry; }
  void SetEntries(std::vector<PieEntry> entries) { m_vecEntry = std::move(entries); }
  const std::vector<PieSlice>& GetSlices() const { return m_vecSlice; }
  int GetSelectedSlice() const { return m_nSelected; }
  void SetSelectedSlice(int index) { m_nSelected = index; }
  BOOL GetNormalize() const { return m_bNormalize; }

 private:
  void Render(CDC& dc, int width, int height);

  std::vector<PieEntry> m_vecEntry;
  std::vector<PieSlice> m_vecSlice;
  int m_nSelected = -1;
  BOOL m_bNormalize = FALSE;
  CString m_strInnerWidth;
  DWORD m_clrInner = 0xFF000000;
  int m_nSelectFrameWidth = 0;
  DWORD m_clrSelect = 0xFF000000;
};
