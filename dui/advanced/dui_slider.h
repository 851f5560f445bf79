// "slider" (CDuiSlider): a horizontal value slider with a bar, its fill up
// to the value, a thumb and an optional text (title, value and "%" when the
// range is 100). It renders four layers into its back buffer (normal, hot,
// dragging and a spare one) and blits the layer of its state, so hover and
// press changes only copy another layer. A click or a drag that changes
// the value sends message 5 (CTRL_MSG_SCROLL_POS) with the new value.
//
// States: normal (0) <-> hot (1, the pointer over the thumb) by moves; a
// press on the thumb -> dragging (2), in which the value follows the
// pointer; a release -> hot or normal by the thumb. A press anywhere moves
// the value to the pointer. A range ("max-value") of 0 or less draws no
// fill and keeps the thumb at the left end.
#pragma once

#include <memory>

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"

class CDuiSlider : public CControlBaseFont {
 public:
  enum State { Normal = 0, Hot = 1, Dragging = 2 };

  CDuiSlider(HWND hWnd, CDuiObject* parent);
  ~CDuiSlider() override;
  static LPCWSTR GetClassNameStatic() { return u"slider"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;

  // The value at window x (kept within 0 .. max value); a new value moves
  // the thumb, repaints and is reported with message 5. Returns the value.
  int SetValueFromPoint(int x);
  // The text the slider shows when "show-text" is on.
  CString GetShownText() const;

  int GetValue() const { return m_nValue; }
  int GetMaxValue() const { return m_nMaxValue; }
  int GetState() const { return m_nState; }
  BOOL IsHover() const { return m_bHover; }
  int GetBarHeight() const { return m_nSliderHeight; }
  int GetBarTop() const { return m_nThumbTop; }
  CSize GetThumbSize() const { return CSize(m_nThumbWidth, m_nThumbHeight); }
  const CRect& GetThumbRect() const { return m_rcThumb; }

 private:
  // x of the thumb's left edge within the control.
  int ThumbLeft() const;
  // Width of the fill within the control (0 for an empty range).
  int FillWidth() const;
  void PlaceThumb();
  void RenderLayer(Gdiplus::Graphics& graphics, int layer, int width, int height);

  int m_nState = Normal;
  BOOL m_bHover = FALSE;
  int m_nValue = 0;
  int m_nMaxValue = 100;
  int m_nSliderHeight = 0;
  int m_nThumbWidth = 0;
  int m_nThumbHeight = 0;
  int m_nThumbTop = 0;
  int m_nHeadLength = 0;
  CRect m_rcThumb;
  CColor m_clrText{0xFE808080};
  BOOL m_bShowText = FALSE;
  std::unique_ptr<Gdiplus::Image> m_pImageBack;
  CSize m_sizeBack;
  std::unique_ptr<Gdiplus::Image> m_pImageFore;
  CSize m_sizeFore;
  std::unique_ptr<Gdiplus::Image> m_pImageThumb;
  CSize m_sizeThumb;  // one of the four thumb pictures
};
