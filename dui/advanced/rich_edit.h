// "richedit" (CDuiRichEdit): a text field without a window of its own,
// edited by the platform's windowless text services through a host object
// (CTxtWinHost, rich_edit_host.h) and drawn into the dialog's DC, inside a
// frame picture with an optional picture at the left ("left-image") and a
// picture button at the right ("small-image").
//
// Every flag and value is read when the text services are made (OnInit);
// later attribute changes do not reach them. Without a text services
// library the control draws its frame and pictures and takes no typing.
//
// Keys reach the text services while the control is its dialog's focus
// control: each key down goes to them as WM_KEYDOWN and the character the
// keyboard gives for it (with the Shift, Caps Lock and Ctrl state) as
// WM_CHAR; Enter follows "wantreturn" and "wantctrlreturn". Text an input
// method commits arrives whole through IDuiTextInput. The mouse only moves
// the states and reports message 6 (CTRL_MSG_EDIT_CLICK): wParam 1 on the
// picture button, 2 elsewhere; lParam 1 pressed, 2 released.
#pragma once

#include <memory>

#include "dui/controls/dui_panel.h"
#include "dui/core/color_object.h"
#include "dui/core/dui_text_input.h"

class CTxtWinHost;

class CDuiRichEdit : public CDuiPanel, public IDuiTextInput {
 public:
  enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
  static constexpr int kDefaultMaxChar = 32767;

  CDuiRichEdit(HWND hWnd, CDuiObject* parent);
  ~CDuiRichEdit() override;
  static LPCWSTR GetClassNameStatic() { return u"richedit"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL OnInit() override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  void SetControlWndVisible(BOOL visible) override;
  void SetControlDisable(BOOL disable) override;
  BOOL SetControlFocus(BOOL focus) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT flags) override;
  void SetControlTitle(const CString& title) override;

  // Slots added after the panel's, in order.
  // A message to the text services (1 without them); Enter becomes a
  // character, or nothing under "wantreturn" and "wantctrlreturn".
  virtual LRESULT TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL CanViewChange() { return TRUE; }
  // A notice of the text services, passed to the dialog window as
  // WM_NOTIFY for the codes that carry one.
  virtual void OnTxNotify(DWORD code, void* data);

  // IDuiTextInput: committed input-method text, typed as characters.
  BOOL OnTextInput(const CString& text) override;

  BOOL HasTextServices() const;
  // The text the services hold ("\r\n" between paragraphs).
  CString GetText();
  int GetEditState() const { return m_nEditState; }
  int GetButtonState() const { return m_nButtonState; }
  BOOL IsFocused() const { return m_bFocused; }
  const CRect& GetTextRect() const { return m_rcText; }
  CTxtWinHost* GetHost() const { return m_pHost; }
  Gdiplus::Image* GetLeftImage() const { return m_left.image.get(); }
  Gdiplus::Image* GetSmallImage() const { return m_small.image.get(); }
  int GetMaxChar() const { return m_nMaxChar; }

 private:
  struct FramedImage {
    std::unique_ptr<Gdiplus::Image> image;
    int frameWidth = 0;
    int frameHeight = 0;
    int frames = 0;
  };
  HRESULT LoadFramedImage(const CString& text, FramedImage& target);
  void CreateTextHost();
  void LoadTextFile();
  CRect SmallButtonRect() const;
  BOOL RepaintIfChanged(int oldEdit, int oldButton);

  FramedImage m_left;
  FramedImage m_small;
  int m_nButtonState = Normal;
  int m_nEditState = Normal;
  CRect m_rcText;
  BOOL m_bFocused = FALSE;
  CTxtWinHost* m_pHost = nullptr;  // one reference held
  BOOL m_bPassword = FALSE;
  BOOL m_bMultiline = FALSE;
  BOOL m_bWantReturn = TRUE;
  BOOL m_bWantCtrlReturn = TRUE;
  BOOL m_bHScrollBar = FALSE;
  BOOL m_bVScrollBar = FALSE;
  BOOL m_bAutoHScroll = FALSE;
  BOOL m_bAutoVScroll = FALSE;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bRich = TRUE;
  BOOL m_bWordWrap = FALSE;
  CColor m_clrText{0xFFFFFFFF};
  CString m_strFile;
  int m_nMaxChar = kDefaultMaxChar;
  int m_nStartChar = -1;
  int m_nEndChar = -1;
  DWORD m_dwStyle = 0x4;  // ES_MULTILINE
  BOOL m_bCreated = FALSE;
};
