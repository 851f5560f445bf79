// "edit" (CDuiEdit): the framework's text field. It draws itself
// (background strip, side images, a small clickable image at the right, the
// text or a placeholder) and only while it has the focus puts a native edit
// window over its text area, so that typing, caret, selection, clipboard
// and input method are the system's. On focus loss the native window is
// hidden and the control draws the text again.
//
// The native window is the simplest of three classes the attributes need:
// CAuctionEdit for an input kind, CColorEdit for a back colour or a text
// colour other than black, else CVarkelEdit4Dui (native_edit.h). It is made
// on the first show, kept while hidden, and made again after the rectangle,
// the font or the first back colour changed.
//
// States: the image state picks the cell of the side images (0 normal, 1
// pointer over the small image, 2 active, 3 disabled); the background state
// the cell of the background strip (0 normal, 1 pointer over the control, 2
// active, 3 disabled).
//
// A password edit never writes its text into the layout JSON and ignores a
// text found there.
#pragma once

#include <memory>

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"
#include "platform/mfc/cdc.h"

class CVarkelEdit4Dui;

class CDuiEdit : public CControlBaseFont {
 public:
  enum ImageState { ImageNormal = 0, ImageHover = 1, ImageActive = 2, ImageDisabled = 3 };

  CDuiEdit(HWND hWnd, CDuiObject* parent);
  ~CDuiEdit() override;
  static LPCWSTR GetClassNameStatic() { return u"edit"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  int HitTestInnerPart(CPoint point) override;
  void SetControlRect(const CRect& rect) override;
  void SetControlWndVisible(BOOL visible) override;
  void SetControlDisable(BOOL disable) override;
  BOOL SetControlFocus(BOOL focus) override;
  BOOL OnControlFocus(BOOL focus) override;
  BOOL OnKeyDown(UINT key, UINT repeat, UINT modifier) override;
  BOOL OnKeyUp(UINT key, UINT repeat, UINT modifier) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlLButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlLButtonUp(UINT flags, CPoint point) override;
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier) override;
  BOOL AddDuiMsgEvent(const CString& word) override;
  LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) override;
  void LoadFromJson(const rapidjson::Value& value) override;
  void SetControlTitle(const CString& title) override;
  void SetFont(const CString& face, int size, int style) override;
  // The edit's own slot, after the font control's.
  virtual BOOL IsEditActive();

  // The back colour (ARGB). The first one makes the native window again
  // (as a colour edit); a later one goes straight to it.
  void SetBackColor(DWORD argb);
  HRESULT OnAttributeLeftImage(const CString& value, BOOL loading);
  HRESULT OnAttributeRightImage(const CString& value, BOOL loading);
  HRESULT OnAttributeSmallImage(const CString& value, BOOL loading);

  // The text changed in the native window.
  void OnNativeTextChange(const CString& text);

  // The control that the wheel scrolls instead (null: none).
  void SetWheelTarget(CControlBase* target) { m_pWheelTarget = target; }
  CVarkelEdit4Dui* GetNativeEdit() const { return m_pEdit.get(); }
  int GetImageState() const { return m_nImageState; }
  int GetBackState() const { return m_nBackState; }
  BOOL IsActive() const { return m_bActive; }
  int GetFilter() const { return m_nFilter; }
  const CString& GetAuctionKind() const { return m_strAuction; }
  BOOL IsPassword() const { return m_bPassword; }
  // Whether the edit takes a secret: it is a password edit, or was one and
  // only shows its text for a while (an eye image held down). The keys
  // typed into it never go to a log.
  BOOL HoldsSecretInput() const { return m_bPassword || m_bSecretInput; }
  BOOL IsReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(BOOL readOnly) { m_bReadOnly = readOnly; }
  const CRect& GetTextRect() const { return m_rcText; }
  DWORD GetTextColor() { return m_clrText.GetColor(); }
  BOOL IsSmallImageClickable() const { return m_bSmallImageClick; }
  CRect GetSmallImageRect() const;

 protected:
  // Cuts an image into cells as the side images are cut.
  struct SideImage {
    std::unique_ptr<Gdiplus::Image> image;
    int cellWidth = 0;
    int cellHeight = 0;
    int cellCount = 0;
  };
  HRESULT LoadSideImage(SideImage& side, const CString& value, BOOL loading);
  void DrawSideImage(Gdiplus::Graphics& graphics, const SideImage& side, int x, int y, int height);
  // Repaints and answers 1 when either state differs from the one given.
  BOOL RepaintIfChanged(int oldImage, int oldBack);
  // Takes the focused look `focusedState` with the native edit shown, or the
  // normal look with it hidden (a disabled edit keeps its look when
  // `keepDisabledLook`); repaints as RepaintIfChanged does.
  BOOL ShowFocusChange(BOOL focus, int focusedState, bool keepDisabledLook);
  BOOL IsOnSmallImage(CPoint point) const;
  void ShowNativeEdit();
  void HideNativeEdit();
  void DestroyNativeEdit();
  void DestroyNativeFont();
  CRect NativePlacement();
  DWORD NativeStyle() const;

  DuiWeakRef<CControlBase> m_pWheelTarget;
  SideImage m_left;
  SideImage m_right;
  SideImage m_small;
  BOOL m_bSmallImageClick = FALSE;  // the small image is a button
  int m_bPassword = 0;
  BOOL m_bSecretInput = FALSE;  // set once "password" was on
  int m_bMultiline = 0;
  int m_bWantReturn = 1;
  int m_bAutoHScroll = 0;
  int m_bAutoVScroll = 0;
  int m_bHScroll = 0;
  int m_bVScroll = 0;
  int m_bNumber = 0;
  int m_bReadOnly = 0;
  int m_nMaxChar = -1;
  BYTE m_bActive = 0;
  BYTE m_bSmallPressed = 0;
  int m_nImageState = ImageNormal;
  int m_nBackState = ImageNormal;
  CRect m_rcText;
  BYTE m_bBackColorSet = 0;
  CColor m_clrBack{0xFFFFFFFF};
  CColor m_clrText{0xFF000000};
  CColor m_clrTip{0xFFFFFFFF};
  CFont m_fontNative;
  std::unique_ptr<CVarkelEdit4Dui> m_pEdit;
  CString m_strAlign;
  CString m_strAuction;
  int m_nFilter = 0;
  BOOL m_bTextChangeEvent = FALSE;
  int m_bSmallImageClickMode = 0;  // "smallImg-click"
  int m_bLargerFont = 0;           // "selfont"
  int m_bSelectAll = 1;
};
