// "progress" (CDuiProgress): a progress bar drawn from a back and a fore
// picture ("img-back", "img-fore", their ends "head-len" wide unstretched)
// or from the two pictures of the control image, with an optional text
// (title, value and "%" when the range is 100). While "run" is on it
// cycles 0, 1, ..., max value - 1, one step every "timer-count" ticks of
// the dialog's 30 ms control timer, as an endless busy bar. A range of 0
// or less draws no fill.
#pragma once

#include <memory>

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"

class CDuiProgress : public CControlBaseFont {
 public:
  CDuiProgress(HWND hWnd, CDuiObject* parent);
  ~CDuiProgress() override;
  static LPCWSTR GetClassNameStatic() { return u"progress"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlTimer() override;

  // The text the bar shows when "show-text" is on.
  CString GetShownText() const;
  int GetValue() const { return m_nProgress; }
  int GetMaxValue() const { return m_nMaxProgress; }
  BOOL IsRunning() const { return m_bRun; }

 private:
  HRESULT OnAttributeRun(const CString& text);
  int FillWidth() const;

  int m_nProgress = 0;
  int m_nMaxProgress = 100;
  int m_nCount = 0;       // ticks since the last step
  int m_nTimerCount = 3;  // ticks per step
  int m_nHeadLength = 0;
  CColor m_clrText{0xFE808080};
  BOOL m_bShowText = FALSE;
  std::unique_ptr<Gdiplus::Image> m_pImageBack;
  CSize m_sizeBack;
  std::unique_ptr<Gdiplus::Image> m_pImageFore;
  CSize m_sizeFore;
  BOOL m_bRun = FALSE;
};
