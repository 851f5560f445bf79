// "button" (CDuiButton) and "imgbtn" (CImageButton): the push button. It
// renders all its looks side by side into its back buffer once (normal,
// hover, pressed, disabled, then the frames of a fade from normal to hover)
// and blits the frame of its current state, so a hover or a press repaints
// without drawing anything again. It reports a press with
// CTRL_MSG_BUTTON_DOWN and a click (a release inside after a press) with
// CTRL_MSG_BUTTON_UP.
//
// State machine: normal (0) <-> hover (1) by moves; normal or hover ->
// pressed (2) by a press inside; pressed -> hover by a release inside (the
// click) or -> normal by a release outside (no click); any -> disabled (3)
// and back to normal. Moves are ignored while pressed. The fade runs on the
// dialog's animation timer: entering hover starts it halfway when it was at
// rest at 0, a release outside runs it down from the end, a press stops it.
//
// The button also carries the maximise button's two looks ("img-maximize",
// "img-restore"), which the dialog swaps on every size change.
#pragma once

#include <memory>

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dlg_base.h"

class CDuiButton : public CControlBaseFont, public IDuiMaxButton {
 public:
  enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

  CDuiButton(HWND hWnd, CDuiObject* parent);
  CDuiButton(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, const CString& title = CString(),
             BOOL visible = TRUE, BOOL disable = FALSE, BOOL response = TRUE, const CString& font = CString(),
             int fontSize = 14, int fontStyle = 0);

  ~CDuiButton() override;
  static LPCWSTR GetClassNameStatic() { return u"button"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlDisable(BOOL disable) override;
  BOOL SetControlFocus(BOOL focus) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  // The wheel is not the button's.
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL OnControlTimer() override;
  // The title colour of a frame: grey for the disabled frame, else the text
  // colour. Styled buttons override it.
  virtual CColor GetStateTextColor(int state);

  // "img-btn": a picture drawn over the state pictures ("skin:" name,
  // resource id or file). Application dialogs call it to change it.
  HRESULT OnAttributeImageBtn(const CString& value, BOOL loading);

  // IDuiMaxButton
  int GetMaxButtonState() override { return m_nMaxButtonState; }
  void SetMaxButtonState(int state) override { m_nMaxButtonState = state; }
  const CString& GetMaximizeImage() override { return m_strMaximizeImage; }
  const CString& GetRestoreImage() override { return m_strRestoreImage; }
  void ShowMaxButtonLook(const CString& image, int states, const CString& tip) override;

  int GetState() const { return m_enButtonState; }
  // Styled buttons set the state back to normal directly.
  void SetState(int state) { m_enButtonState = state; }
  int GetFadeIndex() const { return m_nIndex; }
  int GetMaxIndex() const { return m_nMaxIndex; }
  BOOL IsFadeRunning() const { return m_bRunTime; }
  BOOL IsFocused() const { return m_bIsFocus; }
  // The frame the next blit shows.
  int GetShownFrame() const;
  CSize GetButtonImageSize() const { return CSize(m_nImgBtnWidth, m_nImgBtnHeight); }
  int GetButtonType() const { return m_nBtnType; }
  const CString& GetPopupXml() const { return m_strPopupXml; }
  const CString& GetPopupItem() const { return m_strPopupItem; }

 protected:
  // Frames in the back buffer: the four states and the fade frames.
  int FrameCount() const;
  void RenderFrames(CDC& dc, int width, int height, int frames);
  void RunPopupAction();
  // Starts or ends the fade; the dialog's tick reaches the button only
  // while it runs.
  void SetFadeRunning(BOOL running);

  int m_enButtonState = Normal;
  CColor m_clrText{0xFF000000};
  int m_nIndex = 0;       // fade frame, 0 .. max index
  int m_nMaxIndex = 0;    // "maxindex": fade frames
  int m_bAnimate = 0;     // "animate": hover fade on
  BOOL m_bRunTime = FALSE;  // the fade is running
  int m_bIsFocus = 0;
  int m_bShowFocus = 1;
  int m_nFrameSide = 4;   // "img_frame_side": nine-grid corner
  int m_nBtnType = 0;     // "btn-type": stored only
  CColor m_clrBtn;        // "btn-color": stored only
  CString m_strPopupXml;
  CString m_strPopupItem;
  std::unique_ptr<Gdiplus::Image> m_pImgBtn;
  int m_nImgBtnWidth = 0;
  int m_nImgBtnHeight = 0;

  int m_nMaxButtonState = 1;  // 1 maximise look, 0 restore look
  CString m_strMaximizeImage;
  CString m_strRestoreImage;
};

class CImageButton : public CDuiButton {
 public:
  CImageButton(HWND hWnd, CDuiObject* parent);
  ~CImageButton() override;
  static LPCWSTR GetClassNameStatic() { return u"imgbtn"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
};
