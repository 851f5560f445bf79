// "hidebtn" (CHideButton) and "linkbtn" (CLinkButton): text controls that
// pre-draw their looks side by side into the back buffer.
//
// The hide button always shows its tip text; while the mouse is inside the
// control a title appears right of the tip (text, hover or push colour),
// and only the title is clickable: 1 on a press on it, 2 on the release on
// it after that press.
//
// The link button is its title; a click on the text (1 on the press, 2
// after the release) opens its "href" with the shell. Only web and mail
// addresses (http, https, mailto) and files inside the program folder are
// opened: a skin's "href" must not start any program on the machine. Other
// targets are refused with a framework log line; 2 is sent all the same.
#pragma once

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"

class CHideButton : public CControlBaseFont {
 public:
  enum State { Normal = 0, Hover = 1, Pushed = 2 };

  CHideButton(HWND hWnd, CDuiObject* parent);
  ~CHideButton() override;
  static LPCWSTR GetClassNameStatic() { return u"hidebtn"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;

  int GetState() const { return m_nState; }
  BOOL IsShown() const { return m_bShown; }
  // In the window's coordinates; known once the looks are drawn.
  CRect GetTitleRect() const { return m_rcTitle; }
  // The look blitted: 0 the tip alone, else the state + 1.
  int GetShownSlot() const { return m_bShown ? m_nState + 1 : 0; }

 private:
  CColor m_clrText{0xFF2786E6};
  CColor m_clrHover{0xFF5DA9F2};
  CColor m_clrPush{0xFF1570EB};
  CColor m_clrDisable{0xFF808080};  // kept, drawn nowhere
  CColor m_clrTip{0xFF383838};
  CRect m_rcTitle;
  int m_nState = Normal;
  CString m_strTip;
  BOOL m_bShown = FALSE;
};

class CLinkButton : public CControlBaseFont {
 public:
  enum State { Normal = 0, Hover = 1, Pushed = 2 };

  CLinkButton(HWND hWnd, CDuiObject* parent);
  ~CLinkButton() override;
  static LPCWSTR GetClassNameStatic() { return u"linkbtn"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;

  int GetState() const { return m_nState; }
  const CString& GetHref() const { return m_strHref; }
  // In the window's coordinates; known once the looks are drawn.
  CRect GetLinkRect() const { return m_rcLink; }

 private:
  void OpenHref();

  CColor m_clrText{0xFF2786E6};
  CColor m_clrHover{0xFF1570EB};
  CColor m_clrPush{0xFF1570EB};
  CColor m_clrDisable{0xFF808080};
  CString m_strHref;
  CRect m_rcLink;
  int m_nState = Normal;
};

// Whether a link button may hand `target` to the shell: an http, https or
// mailto address, or a file whose canonical path lies inside the program
// folder.
BOOL IsOpenableLinkTarget(const CString& target);
