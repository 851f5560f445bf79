// Buttons drawn from their title alone, one colour per state:
// "textbtn" (CTextButton), optionally with a coloured bar at its left and a
// bolder hover; "txtbkbtn" (CBkClrTxtButton) on a rounded rectangle with
// border and fill colours per state; "tagbtn" (CHashTagButton), a fixed
// orange pill for tag words. Like the push button they render four frames
// side by side (normal, hover, pressed, disabled) and blit the frame of
// their state; they never select the disabled frame themselves, so a
// disabled text button keeps showing its last frame. A press inside sends
// CTRL_MSG_BUTTON_DOWN; a release inside after a press sends
// CTRL_MSG_BUTTON_UP before the repaint. With the keyboard's focus (where
// Space and Enter click it) a button shows a dotted mark in its title's
// colour, unless "showfocus" is off; the mark is drawn over the blitted
// frame, so the frames stay as they are when the focus comes or goes.
#pragma once

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"

class CTextButton : public CControlBaseFont {
 public:
  enum State { Normal = 0, Hover = 1, Pressed = 2 };
  enum Mode { ModeNormal = 0, ModeHoverBold = 1 };

  CTextButton(HWND hWnd, CDuiObject* parent);
  ~CTextButton() override;
  static LPCWSTR GetClassNameStatic() { return u"textbtn"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  // Space or Enter clicks the button while it has the focus.
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;
  // Repaints when the focus mark comes or goes.
  BOOL SetControlFocus(BOOL focus) override;

  int GetState() const { return m_nState; }
  int GetMode() const { return m_nMode; }

 protected:
  static constexpr int kFrames = 4;
  static constexpr int kDisabledFrame = 3;  // drawn in the "crdisable" colour
  // The four state colours, resolved (frame 0 text, 1 hover, 2 push, 3
  // disable).
  void ResolveStateColors(DWORD colors[kFrames]);
  // Sizes the back buffer to four frames and copies what lies under the
  // control into each; false when there is nothing to draw into.
  bool PrepareFrames(CDC& dc, int width, int height);
  // The frame of the state, and the focus mark over it.
  void BlitState(CDC& dc, int width, int height);
  // Whether the button shows the focus mark: it has the keyboard's focus
  // (Space and Enter click it), is enabled and "showfocus" is on.
  bool ShowsFocus();
  // Where the focus mark goes in a button of `width` x `height`, relative
  // to the button: the rectangle's first and last pixels.
  virtual CRect FocusMarkRect(int width, int height) const;
  // Clips what follows to one frame of the back buffer. The frames lie side
  // by side, and a title wider than the button (laid out past the bar, or
  // centred and so reaching out on both sides) would otherwise run into the
  // frames beside it, so that each look showed pieces of the others.
  static void ClipToFrame(Gdiplus::Graphics& graphics, int frame, int width, int height);
  // The string format of the title: alignment and line alignment from the
  // control's, no wrap, trailing spaces measured, ellipsis when asked.
  void MakeTitleFormat(Gdiplus::StringFormat& format);
  // One frame, at `x` in the back buffer, of the look with a bar at the
  // left: the bar 3 pixels wide, the title 5 pixels in.
  // The shaped buttons' look before the skin's attributes: orange title,
  // black on hover and press, centred both ways.
  void UseShapedButtonDefaults();
  // Where a near-aligned title of `font` sits in a box of `width` x
  // `height` under the control's alignment.
  CPoint AlignedTitleOffset(const Gdiplus::Font& font, const Gdiplus::StringFormat& format, int width, int height);
  void DrawBarredTitle(Gdiplus::Graphics& graphics, const Gdiplus::Font& font, const Gdiplus::StringFormat& format,
                       const Gdiplus::Brush& bar, const Gdiplus::Brush& text, int x, int width, int height);

  DWORD m_crLine = 0xFF000000;  // "text_crline", resolved when read
  int m_bLine = 0;              // "text_type"
  int m_nMode = ModeNormal;
  CColor m_clrText{0xFF2786E6};
  CColor m_clrHover{0xFF5DA9F2};
  CColor m_clrPush{0xFF1570EB};
  CColor m_clrDisable{0xFF808080};
  int m_nState = Normal;
  int m_bShowFocus = 1;  // "showfocus"
  bool m_bFocusMarkDrawn = false;  // in the last drawing
};

class CBkClrTxtButton : public CTextButton {
 public:
  // Corner radius divisor used when "arc" is 0 or below.
  static constexpr int kDefaultArc = 10;

  CBkClrTxtButton(HWND hWnd, CDuiObject* parent);
  ~CBkClrTxtButton() override;
  static LPCWSTR GetClassNameStatic() { return u"txtbkbtn"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;

  // The corner ellipse radii for a button of this size.
  static Gdiplus::SizeF CornerRadii(int width, int height, int arc);
  int GetArc() const { return m_nArc; }

 protected:
  // Inside the filled shape.
  CRect FocusMarkRect(int width, int height) const override;

 private:
  int m_nArc = kDefaultArc;
  CColor m_clrBorder{0xFF000000};
  CColor m_clrHoverBorder{0xFF000000};
  CColor m_clrPressedBorder{0xFF000000};
  CColor m_clrFill{0xFF000000};
  CColor m_clrHoverFill{0xFF000000};
  CColor m_clrPressedFill{0xFF000000};
};

class CHashTagButton : public CTextButton {
 public:
  CHashTagButton(HWND hWnd, CDuiObject* parent);
  ~CHashTagButton() override;
  static LPCWSTR GetClassNameStatic() { return u"tagbtn"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  // The title's size with its padding: "__" + title + "__", one "_" more
  // for a two-character tag.
  CSize GetTitleSize() override;

 protected:
  // Inside the pill.
  CRect FocusMarkRect(int width, int height) const override;
};
