// The main-force pages' controls:
// - "main_force_5_days_panel" (CMainForce5DaysPanel): the five-day list, a
//   slider pane that keeps its header (the linked title) scrolled
//   horizontally with it.
// - "main_force_5_days_title" (CMainForce5DaysTitle): that header, a "div"
//   whose children are drawn shifted by its own scroll offsets.
// - "main_force_invest_prefer_win_rate" (CMainForceInvestPreferWinRate): a
//   bubble chart of investors' win rates: x the winner count ("贏家次數"),
//   y the win rate in percent ("勝率"), the radius from a size value, red
//   above 50 %, green below, amber at 50 %, the name centred on the bubble.
//
// The feeding code (a handler of the quote module) sets the linked title
// and fills the chart's items, ranges and ticks through the accessors
// below, then asks for a repaint (UpdateControl). None of the three takes
// input of its own or sends messages. UI thread only.
#pragma once

#include <list>
#include <set>
#include <vector>

#include "dui/controls/dui_panel.h"
#include "dui/core/dui_weak_ref.h"
#include "dui/market/slider_pane.h"

class CMainForce5DaysPanel : public CSliderPane {
 public:
  CMainForce5DaysPanel(HWND hWnd, CDuiObject* parent);
  ~CMainForce5DaysPanel() override;
  static LPCWSTR GetClassNameStatic() { return u"main_force_5_days_panel"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void UpdateScrollOffset(int horizontal, int vertical) override;

  // The header that follows the list's horizontal position (not owned).
  CDuiPanel* GetLinkedTitle() const { return m_pLinkedTitle.Get(); }
  void SetLinkedTitle(CDuiPanel* title) { m_pLinkedTitle = title; }

 private:
  // The title's horizontal bar to the list's position, and its repaint.
  void FollowWithTitle();

  DuiWeakRef<CDuiPanel> m_pLinkedTitle;
};

class CMainForce5DaysTitle : public CDuiPanel {
 public:
  CMainForce5DaysTitle(HWND hWnd, CDuiObject* parent);
  ~CMainForce5DaysTitle() override;
  static LPCWSTR GetClassNameStatic() { return u"main_force_5_days_title"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  // Shifted by the horizontal offset (or framed as a drop target); a title
  // at offset 0 draws as a plain "div".
  void DrawSubControls(CDC& dc, CRect rcUpdate) override;
};

struct WinRateItem {
  CString name;
  int winRate = 0;      // percent
  int winnerCount = 0;  // the x value
  int sizeValue = 0;
};

class CMainForceInvestPreferWinRate : public CControlBaseFont {
 public:
  // The plot's corner and margins, in pixels.
  static constexpr int kPlotLeft = 53;
  static constexpr int kPlotTop = 6;
  static constexpr int kRightMargin = 16;
  static constexpr int kBottomMargin = 36;
  // Radii at scale 1: the smallest size value and the span up to the
  // largest.
  static constexpr float kMinRadius = 24.0f;
  static constexpr float kRadiusSpan = 36.0f;

  CMainForceInvestPreferWinRate(HWND hWnd, CDuiObject* parent);
  ~CMainForceInvestPreferWinRate() override;
  static LPCWSTR GetClassNameStatic() { return u"main_force_invest_prefer_win_rate"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  // The first layout fixes the reference width; each later one sets the
  // bubble scale to the new width over it.
  void SetControlRect(const CRect& rect) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;

  // ---- the feeding code's accessors ----
  // The items in drawing order, each pointing into the storage (null ones
  // are skipped); the storage keeps the items' addresses while it grows.
  std::vector<const WinRateItem*>& GetItems() { return m_vecItems; }
  std::list<WinRateItem>& GetItemStorage() { return m_lstStorage; }
  // Stores an item and lists it last.
  void AddItem(const WinRateItem& item);
  void ClearItems();
  int GetXMinimum() const { return m_nXMin; }
  int GetXRange() const { return m_nXRange; }
  void SetXAxis(int minimum, int range) {
    m_nXMin = minimum;
    m_nXRange = range;
  }
  int GetSizeMinimum() const { return m_nSizeMin; }
  int GetSizeMaximum() const { return m_nSizeMax; }
  void SetSizeRange(int minimum, int maximum) {
    m_nSizeMin = minimum;
    m_nSizeMax = maximum;
  }
  int GetWinRateMinimum() const { return m_nWinRateMin; }
  int GetWinRateMaximum() const { return m_nWinRateMax; }
  void SetWinRateRange(int minimum, int maximum) {
    m_nWinRateMin = minimum;
    m_nWinRateMax = maximum;
  }
  std::set<int>& GetTickValues() { return m_setTicks; }
  int GetInitialWidth() const { return m_nInitialWidth; }
  float GetScale() const { return m_fScale; }

  // The plot's geometry for a control of `width` x `height`, in control
  // co-ordinates.
  float WinRateY(int winRate, int plotHeight) const;
  float BubbleX(int winnerCount, int plotWidth) const;
  float BubbleY(int winRate, int plotHeight) const;
  float BubbleRadius(int sizeValue) const;
  static DWORD BubbleColor(int winRate);
  // The listed items in the order their names are drawn: largest bubble
  // first, so the names of small bubbles lie over those of large ones.
  std::vector<const WinRateItem*> ItemsByLabelOrder() const;

 private:
  void Render(CDC& dc, int width, int height);

  std::vector<const WinRateItem*> m_vecItems;
  std::list<WinRateItem> m_lstStorage;
  int m_nXMin = 0;
  int m_nXRange = 0;
  int m_nInitialWidth = 0;
  int m_nSizeMax = 0;
  int m_nSizeMin = 0;
  int m_nWinRateMin = 0;
  int m_nWinRateMax = 0;
  float m_fScale = 1.0f;
  std::set<int> m_setTicks;
};
