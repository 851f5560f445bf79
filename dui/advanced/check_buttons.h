// "chkbtn" (CDuiCheckButton) and "radiobtn" (CDuiRadioButton): a state
// picture at the left with the title to its right. Both pre-draw the six
// looks of their image strip side by side into the back buffer and blit
// the one of the current state picture:
//   0 normal, 1 hover, 2 checked, 3 disabled, 4 hover (or pressed) checked,
//   5 disabled checked (the title stays in the text colour; only 3 is grey).
// A click (a release inside after a press inside) toggles the check box and
// checks the radio button, which unchecks the visible, enabled radio
// buttons of its group among its own siblings (never across containers, and
// nothing is sent to them). Both send 2 on a click and 4 (lParam the check
// state) on the space bar while marked as focused, or on their shortcut.
#pragma once

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"

// What the two share: the state picture rules, drawing, focus and disabling.
class CDuiCheckableButton : public CControlBaseFont {
 public:
  enum Picture { Normal = 0, Hover = 1, Checked = 2, Disabled = 3, HoverChecked = 4, DisabledChecked = 5 };
  static constexpr int kPictureCount = 6;

  CDuiCheckableButton(HWND hWnd, CDuiObject* parent);
  ~CDuiCheckableButton() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlDisable(BOOL disable) override;
  BOOL SetControlFocus(BOOL focus) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT flags) override;

  // The check state in force afterwards; nothing changes while disabled.
  virtual BOOL SetCheck(BOOL check);
  BOOL GetCheck() const { return m_bCheck; }
  int GetStatePicture() const { return m_nStatePicture; }
  BOOL HasFocusMark() const { return m_bFocusMark; }
  DWORD GetTextColor() { return m_clrText.GetColor(); }

 protected:
  // A click inside after a press inside: the check box toggles, the radio
  // button checks and clears its group. Message 2 follows.
  virtual void ApplyClick() = 0;
  // The space bar or the shortcut: the new check state is reported with 4.
  virtual void OnKeyToggle() = 0;
  // The resting picture for the current check state, hovered or not.
  int RestingPicture(BOOL hover) const;
  // Sets the picture; repaints and answers TRUE when it changed.
  BOOL ShowPicture(int picture);

  int m_nStatePicture = Normal;
  BOOL m_bCheck = FALSE;
  BOOL m_bMouseDownInside = FALSE;
  BOOL m_bFocusMark = FALSE;
  BOOL m_bShowFocus = TRUE;
  CColor m_clrText{0xFE000000};
};

class CDuiCheckButton : public CDuiCheckableButton {
 public:
  CDuiCheckButton(HWND hWnd, CDuiObject* parent);
  ~CDuiCheckButton() override;
  static LPCWSTR GetClassNameStatic() { return u"chkbtn"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;

 protected:
  void ApplyClick() override;
  void OnKeyToggle() override;
};

class CDuiRadioButton : public CDuiCheckableButton {
 public:
  CDuiRadioButton(HWND hWnd, CDuiObject* parent);
  ~CDuiRadioButton() override;
  static LPCWSTR GetClassNameStatic() { return u"radiobtn"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL SetCheck(BOOL check) override;

  // Unchecks the other visible, enabled radio buttons of the same group
  // (case-sensitive; no group is the empty group) in the parent's list of
  // controls. FALSE when the button has no parent.
  BOOL UncheckGroup();
  const CString& GetGroup() const { return m_strGroup; }
  // "value": kept for handlers.
  const CString& GetValue() const { return m_strValue; }

 protected:
  void ApplyClick() override;
  void OnKeyToggle() override;

 private:
  CString m_strGroup;
  CString m_strValue;
};
