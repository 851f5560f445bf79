// "funcbtn" (CFunctionButton): the toolbar's button for one function
// window. It shows a coloured bar at its left, its caption and a small red
// badge while the function is new to the user; pressing it records the
// function as used in the user's instructions file and starts a control
// drag in its dialog that carries the window to open where the drag ends.
//
// The instructions file is "USER\UPDATE\User_Instructions.Ini" below the
// program folder, section "Toolbar", one key per "div", value "1" once the
// function was used (code page 950, as every ini file of the program).
//
// The drag carries four texts: the window content (a window name from
// "win:NAME", or the XML text of a "cfg" file), the div, the type and the
// window's analytics page code. "${TITLE}" and "${DIV}" in the content are
// replaced on the first press (XML-escaped in XML text).
#pragma once

#include "dui/controls/text_button.h"
#include "dui/core/color_object.h"

class CFunctionButton : public CTextButton {
 public:
  CFunctionButton(HWND hWnd, CDuiObject* parent);
  ~CFunctionButton() override;
  static LPCWSTR GetClassNameStatic() { return u"funcbtn"; }
  // The application registers this creator for "funcbtn".
  static CControlBase* CheckAndNew(LPCWSTR tag, HWND hWnd, CDuiObject* parent);
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  BOOL OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnLButtonDown(UINT flags, CPoint point) override;

  void OnAttributeXml(const CString& value);
  // The instructions file of the program folder.
  static CString InstructionsFile();

  const CString& GetWindowContent() const { return m_strWindowContent; }
  const CString& GetDiv() const { return m_strDiv; }
  const CString& GetType() const { return m_strType; }
  BOOL IsNew() const { return m_bIsNew; }
  CPoint GetPressPoint() const { return m_ptMouseDown; }

 private:
  void ReplacePlaceholders();

  CColor m_clrLine{0xFFFFFFFF};
  CString m_strWindowContent;
  // The content is the text of an XML file, not a window name.
  bool m_bContentIsXml = false;
  CString m_strDiv;
  CString m_strType;
  BOOL m_bIsNew = TRUE;
};
