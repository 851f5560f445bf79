// "text" (CDuiText): the label. It shows its title in the control font,
// with an optional picture at its left, a drop shadow, a hover colour, one
// highlighted "mask" substring, a background colour or a see-through copy
// of what lies behind it, and colour runs written inline in the title
// (text_color_runs.h). A title taller than the label scrolls through an
// owned vertical scroll bar (child id 1) once "img-scroll" gave the bar a
// picture; one wheel notch scrolls one row. A label that takes keys (a tab
// stop, or one that scrolls) shows the keyboard's focus with a dotted mark
// in its text colour around the text, drawn over the kept picture.
#pragma once

#include <vector>

#include "dui/controls/dui_scroll.h"
#include "dui/controls/text_color_runs.h"
#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"

class CDuiText : public CControlBaseFont {
 public:
  enum MouseState { Normal = 0, Hover = 1, Pressed = 2 };

  CDuiText(HWND hWnd, CDuiObject* parent);
  ~CDuiText() override;
  static LPCWSTR GetClassNameStatic() { return u"text"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The scroll bar's repaint requests.
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override {
    return PassChildRepaint(rect, update, control, TRUE);
  }
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  // With the focus, a text that scrolls takes the reading keys: Up and Down
  // a row, Page Up, Page Down and Space a page, Home and End to either end.
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;
  // Repaints when the focus mark comes or goes.
  BOOL SetControlFocus(BOOL focus) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // An equal raw title (tags included) changes nothing.
  void SetTitle(const CString& title) override;
  // Splits the colour runs; the shown title is their texts joined when
  // there are runs. No repaint.
  void SetControlTitle(const CString& title) override;

  HRESULT OnAttributeImageScroll(const CString& value, BOOL loading);
  // Measures the title for the current width, shows the scroll bar when it
  // is taller than the label and gives the bar that height as its range;
  // the height to draw (at least the label's).
  int UpdateScrollRange();
  // The title's width in whole pixels, as laid out for the current width.
  int CalcTextWidth();

  CDuiScrollVertical* GetScrollBar();
  const std::vector<TextColorRun>& GetColorRuns() const { return m_vecColorRuns; }
  const CString& GetRawTitle() const { return m_strRawTitle; }
  int GetMouseState() const { return m_nMouseState; }
  BOOL HasScrollImage() const { return m_bScrollImage; }
  int GetScrollWidth() const { return m_nScrollWidth; }
  // The vertical offset of the shown rows in the last drawing.
  int GetDrawOffset() const { return m_nDrawOffset; }

 private:
  // The title's size in the label's font and format for the layout width,
  // laid out again only when one of those changed.
  Gdiplus::SizeF MeasureTitle();
  Gdiplus::SizeF LayOutTitle(int width);
  void RenderText(CDC& dc, int width, int height, int drawHeight, int offset);
  void DrawColorRuns(Gdiplus::Graphics& graphics, const Gdiplus::Font& font, const Gdiplus::StringFormat& format,
                     int width, int drawHeight);
  // Whether the label has the keyboard's focus and acts on keys, so that it
  // shows the focus.
  bool ShowsFocus();

  BOOL m_bScrollImage = FALSE;
  int m_nScrollWidth = 8;
  int m_nSingleLine = 0;
  int m_nAutoChangeLine = 0;
  BOOL m_bHoverColor = FALSE;
  BOOL m_bShadowColor = FALSE;
  BYTE m_bBackColor = 0;
  CColor m_clrBack{0xFF008000};
  CColor m_clrText{0xFE000000};
  CColor m_clrHover{0xFF805050};
  CColor m_clrShadow{0xFF505050};
  CColor m_clrMark{0xFFED801B};
  CString m_strMask;
  int m_nMouseState = Normal;
  int m_nBkTransparent = 0;
  std::vector<TextColorRun> m_vecColorRuns;
  CString m_strRawTitle;
  int m_nDrawOffset = 0;
  int m_nDrawHeight = -1;
  bool m_bFocusMarkDrawn = false;  // in the last drawing
  // The mouse state the picture shows (the hover colour depends on it).
  int m_nDrawnMouseState = -1;

  // Everything the title's measurement depends on, and its result. A label
  // measures on every drawing (for its scroll range), and laying the title
  // out through its glyph outlines costs more than the rest of a repaint.
  struct TitleMeasure {
    CString title;
    CString face;
    int size = 0;
    int style = 0;
    UINT align = 0;
    UINT valign = 0;
    int width = 0;
    Gdiplus::SizeF result;
    bool known = false;
  };
  TitleMeasure m_titleMeasure;
};
