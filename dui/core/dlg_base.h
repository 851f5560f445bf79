// CDlgBase: the one window class of the framework. Every skinned dialog is a
// borderless MFC dialog whose whole client area the framework draws: it reads
// its window attributes and its control tree from an XML skin document, owns
// the controls it creates, paints them through a memory DC, routes mouse and
// keyboard input to them, runs its own caption buttons, placement and window
// region, and passes control messages and timers to its handler.
//
// The code is split by topic:
//   dlg_base.cpp         construction, attributes, the XML build, look-ups,
//                        layout JSON, the message switch
//   dlg_base_input.cpp   mouse, wheel, keys, tab order, drags, drops, tips
//   dlg_base_window.cpp  title buttons, sizing frame, hit tests, region,
//                        layering, placement, end commands, activation
//   dlg_base_paint.cpp   background picture and colour, WM_PAINT, drawing
//                        order and repaint of overlapping controls
// and small parts of their own: the tooltip (dlg_base_tooltip.h), the window
// and control drags (dlg_base_drag.h) and the drop shadow
// (dlg_base_shadow.h).
//
// The dialog owns the controls in its four lists. Everything else it points
// at (the mouse, focus, capture and dragged controls, the tooltip's owner,
// the anchor it was opened from, its popup, its handler and tray handler)
// is held by weak reference, so it reads null once it is gone, whoever
// deleted it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "dui/core/color_object.h"
#include "dui/core/control_base.h"
#include "dui/core/dlg_base_drag.h"
#include "dui/core/dlg_base_shadow.h"
#include "dui/core/dlg_base_tooltip.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system_dialog.h"
#include "dui/core/dui_timer.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/dialog.h"
#include "platform/user/screens.h"

class CDuiHandler;
class DuiXmlNode;
namespace DuiFrame {
class IBaseTask;
class DuiTaskMgr;
}

namespace Gdiplus {
class Image;
}

// Window messages every skinned dialog answers.
inline constexpr UINT WM_DUI_SKIN_CHOICE = WM_USER + 1;  // wParam kind, lParam new DuiSkinChoice or 0
inline constexpr UINT WM_DUI_UI_TASK = WM_USER + 3;      // wParam IBaseTask*, lParam its manager
inline constexpr UINT WM_DUI_TRAY_ICON = WM_USER + 4;    // lParam the mouse message
inline constexpr UINT WM_DUI_END = WM_USER + 5;          // wParam the end command
inline constexpr UINT WM_DUI_REPAINT_ALL = WM_USER + 9;
// Private: a modeless framework-owned dialog that ended goes away.
inline constexpr UINT WM_DUI_RELEASE = WM_USER + 0x7F0;
// Private: a dialog that opens in its first field ("focus-field") puts the
// focus there.
inline constexpr UINT WM_DUI_PLACE_FOCUS = WM_USER + 0x7F1;

// Skin-chooser kinds posted with WM_DUI_SKIN_CHOICE.
inline constexpr WPARAM kSkinChoicePicked = 1001;  // lParam: a DuiSkinChoice
inline constexpr WPARAM kSkinChoiceFile = 1002;    // the user wants to pick a picture file

// What the skin chooser picked. The poster allocates it with new and the
// receiving dialog deletes it, so it outlives the popup that posted it.
struct DuiSkinChoice {
  int type = 0;           // 1 colour, 0 picture
  COLORREF color = 0;     // 0xRRGGBB
  int pictureIndex = 0;
};

// Base control ids of the title buttons.
inline constexpr UINT DUI_ID_BUTTON_MIN = 900;
inline constexpr UINT DUI_ID_BUTTON_MAX = 901;
inline constexpr UINT DUI_ID_BUTTON_CLOSE = 902;
inline constexpr UINT DUI_ID_FRAME = 903;
inline constexpr UINT DUI_ID_BUTTON_SKIN = 904;
inline constexpr UINT DUI_ID_CAPTION = 906;

// The maximise button's two looks. A button control that has them answers
// through this interface; the dialog swaps them on every size change.
// Their skin attributes are "img-maximize" and "img-restore".
class IDuiMaxButton {
 public:
  virtual int GetMaxButtonState() = 0;  // 1 maximise look, 0 restore look
  virtual void SetMaxButtonState(int state) = 0;
  virtual const CString& GetMaximizeImage() = 0;
  virtual const CString& GetRestoreImage() = 0;
  // Shows `image` in `states` image states with `tip`, and repaints.
  virtual void ShowMaxButtonLook(const CString& image, int states, const CString& tip) = 0;

 protected:
  ~IDuiMaxButton() = default;
};

// What a stack panel offers a dialog that hands it a named list of
// controls: it takes each control over (window, parent, ownership) and then
// lays them out.
class IDuiControlList {
 public:
  virtual void AddListedControl(CControlBase* control, HWND hwnd) = 0;
  virtual void ArrangeItems() = 0;

 protected:
  ~IDuiControlList() = default;
};

// The program's one dialog template: WS_POPUP, WS_VISIBLE, WS_CAPTION,
// DS_MODALFRAME and DS_SETFONT, WS_EX_APPWINDOW, 320 x 200 dialog units.
void RegisterDuiDialogTemplate(UINT templateId);

class CDlgBase : public CDialog,
                 public CTimer,
                 public CDuiObject,
                 public IDuiDialogSite,
                 public DuiSystemDialogOf<CDlgBase> {
 public:
  CDlgBase(UINT templateId, CWnd* parent = nullptr, BOOL activate = TRUE);
  ~CDlgBase() override;

  // ---- CDuiObject ----
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void SetRect(const CRect& rect) override;
  using CWnd::InvalidateRect;

  // ---- CTimer ----
  void OnTimer(UINT id, const CString& name) override;
  void OnTimer(UINT id) override;

  // ---- IDuiDialogSite ----
  CDlgBase* GetSiteDialog() override { return this; }
  HWND GetSiteWindow() override { return m_hWnd; }
  CControlBase* GetFocusControl() override { return m_pFocusControl; }
  void SetFocusControl(CControlBase* control) override;
  void SetTooltip(CControlBase* control, const CString& text, const CRect& rect, BOOL useControlWidth,
                  int width) override;
  void ClearTooltip() override;
  int GetTooltipCtrlID() override { return m_tooltip.GetOwnerId(); }
  void SetTooltipCtrlID(int id) override { m_tooltip.SetOwnerId(id); }
  void TestMainThread() override;
  void OnControlDestroyed(CControlBase* control) override;

  // ---- MFC ----
  BOOL OnInitDialog() override;
  // Enter (the dialog manager's IDOK) ends the dialog only when its handler
  // agrees, as the end-dialog message does.
  void OnOK() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void PreSubclassWindow() override;
  void PostNcDestroy() override;

  // ---- the dialog's own operations, in slot order ----
  CDuiObject* GetAnchorObject() override;
  virtual void EndDragControl();
  virtual void AttachPanelHandler(CControlBase* control, const CString& handlerName);
  void DoOK() override;
  void DoCancel() override;
  void DoClose() override;
  void DoYes() override;
  void DoNo() override;
  virtual void SetControlRect(CControlBase* control, const CRect& rect);
  virtual void SetControlRect(UINT id, const CRect& rect);
  virtual void SetControlVisible(CControlBase* control, BOOL visible);
  virtual void SetControlVisible(UINT id, BOOL visible);
  virtual void SetControlDisable(CControlBase* control, BOOL disable);
  virtual void SetControlDisable(UINT id, BOOL disable);
  virtual void SetupRegion(const int* widths, int count);
  virtual void DrawControl(CDC& dc, const CRect& update);
  virtual void UpdateAllControls();
  virtual void LoadBodyControls(const CRect& client, const DuiXmlNode& body);
  virtual void OnClientRectChanged(const CRect& rect);
  virtual LRESULT OnBodyControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void CenterInWorkArea();
  virtual void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator);
  virtual void LoadFromJson(const rapidjson::Value& value);
  virtual void DoCloseWindow();
  // The desktop's session ends (WM_ENDSESSION, wParam TRUE): a dialog that
  // runs modally saves what closing it saves (its handler's OnCloseCheck)
  // and ends as cancelled, asking nothing, since nobody is there to answer;
  // the program's own steps after it (its finishing step) then run.
  void OnSessionEnd();
  virtual void DoMinimize();
  virtual BOOL DoMaximize();
  virtual BOOL DoMaximizeLite();
  virtual void ShowSkinPopup();
  virtual void UpdateMaxButton();

  // ---- set by the creator before the build ----
  void SetXmlFile(const CString& name) { m_strXmlFile = name; }
  const CString& GetXmlFile() const { return m_strXmlFile; }
  void SetXmlContent(const CString& text) { m_strXmlContent = text; }
  void SetAnchorObject(CDuiObject* anchor) { m_pAnchorObject = anchor; }
  void SetDuiHandler(CDuiHandler* handler) { m_pDuiHandler = handler; }
  void SetFrameworkOwned(BOOL owned) { m_bFrameworkOwned = owned; }
  BOOL IsFrameworkOwned() const { return m_bFrameworkOwned; }
  void SetModeless(BOOL modeless) { m_bModeless = modeless; }
  BOOL IsModeless() const { return m_bModeless; }
  void SetControlValue(const CString& controlName, const CString& attribute, const CString& value);
  void AddNamedControlList(const CString& name, const std::vector<CControlBase*>& controls);
  void SetTrayHandler(CDuiHandler* handler) { m_pTrayHandler = handler; }
  void SetTrayMenuName(const CString& name) { m_strTrayMenu = name; }
  void SetLiteFlag(BOOL lite) { m_bLite = lite ? 1 : 0; }
  UINT GetTemplateId() const { return m_nIDTemplate; }

  // ---- look-ups ----
  CControlBase* GetControl(const CString& name);
  CControlBase* GetBaseControl(const CString& name);
  CControlBase* FindControlById(UINT id);
  CControlBase* FindBaseControlById(UINT id);
  BOOL TestFuncFlag(UINT flag) const { return (m_uFuncFlags & flag) == flag; }
  UINT GetFuncFlags() const { return m_uFuncFlags; }
  CSize GetMaxSize() const { return CSize(m_nMaxWidth, m_nMaxHeight); }
  CSize GetMinSize() const { return CSize(m_nMinWidth, m_nMinHeight); }
  CSize GetDialogSize() const { return CSize(m_nWidth, m_nHeight); }
  BOOL IsHideLite();
  BOOL IsInitialized() const { return m_bInit; }
  const CString& GetTitle() const { return m_strTitle; }
  CControlBase* GetMouseControl() const { return m_pControl; }
  CControlBase* GetCaptureControl() const { return m_pCaptureControl; }
  void SetCaptureControl(CControlBase* control) { m_pCaptureControl = control; }
  const std::vector<CControlBase*>& GetBaseControls() const { return m_vecBaseControl; }
  const std::vector<CControlBase*>& GetBodyControls() const { return m_vecControl; }
  const std::vector<CControlBase*>& GetBaseAreas() const { return m_vecBaseArea; }
  const std::vector<CControlBase*>& GetBodyAreas() const { return m_vecArea; }
  // The popup the dialog opened (null when none).
  CDuiObject* GetPopup() const { return m_pPopup; }
  int GetBorderWidth() const { return m_nBorderWidth; }

  // ---- input (dlg_base_input.cpp) ----
  CControlBase* GetNextTabControl();
  CControlBase* GetPrevTabControl();
  void DelControlTooltip(CControlBase* control);
  void StartDragControl(CControlBase* control, const CString& dialog, const CString& text1, const CString& text2,
                        const CString& text3);
  int DropOnControlAtPoint(int x, int y, const CString& text1, const CString& text2);
  void SetDragStartPoint(CPoint point) { m_controlDrag.SetStartPoint(point); }
  void SetDragCursor(HCURSOR cursor) { m_controlDrag.SetCursor(cursor); }
  // The control drag in progress, if any (a "swap" panel frames itself
  // while it is over the panel).
  const DuiControlDrag& GetControlDrag() const { return m_controlDrag; }
  // The tooltip the dialog shows now (empty when none).
  CString GetTooltipText() const { return m_tooltip.GetText(); }
  CRect GetTooltipRect() const { return m_tooltip.GetRect(); }
  int GetTooltipMaxWidth() const { return m_tooltip.GetMaxWidth(); }
  HWND GetTooltipWindow() const { return m_tooltip.GetSafeHwnd(); }
  // The "img-shadow" picture (null when none) and the shadow's edges.
  const DuiDialogShadow& GetShadow() const { return m_shadow; }

  // ---- window management (dlg_base_window.cpp) ----
  void PlaceByGravity();
  void PlaceAboveAnchor();
  void SetGravity(int mode) { m_nGravity = mode; }
  int GetGravity() const { return m_nGravity; }
  void SetCascadeOffset(int offset) { m_nCascadeOffset = offset; }
  void ApplyLiteLayout();
  BOOL IsFullHeight();
  void OnShowWindow(BOOL show, UINT status);
  void ShowFront();
  // FALSE when the popup's window could not be made: the caller frees it.
  BOOL OpenDlgPopup(CDuiObject* popup, const CRect& clientRect, UINT messageId, BOOL show);
  void CloseDlgPopup();
  const CRgn& GetRegion() const { return m_rgn; }

  // ---- background and painting (dlg_base_paint.cpp) ----
  void LoadBackgroundImage();
  BOOL LoadBackgroundFile(const CString& file);
  void DrawBackground(CBitmap& bitmap, CSize size);
  COLORREF GetBackgroundColor() const { return m_crlBack; }
  BOOL HasBackground() const { return m_bDrawImage; }
  CSize GetFadeSize() const { return CSize(m_nFadeWidth, m_nFadeHeight); }
  // The rendered background picture (null when none).
  CDC* GetBackgroundDC() { return m_bDrawImage ? &m_MemBKDC : nullptr; }

  // Posted tasks still queued when the window goes are released here.
  static void ReleaseUITask(DuiFrame::IBaseTask* task, DuiFrame::DuiTaskMgr* manager, int status);

 protected:
  // ---- building (dlg_base.cpp) ----
  void ApplyDialogValues();
  void ApplyControlValues();
  void CreateChildren(const DuiXmlNode& node, std::vector<CControlBase*>& controls,
                      std::vector<CControlBase*>& areas);
  void CreateDialogFont();
  LRESULT RunUITask(WPARAM wParam, LPARAM lParam);
  void OnRepaintAll();
  void DropQueuedTasks();
  void DeleteControls();

  // ---- input (dlg_base_input.cpp) ----
  LRESULT OnMouseMove(UINT flags, CPoint point);
  LRESULT OnMouseLeave();
  LRESULT OnLButtonDown(UINT flags, CPoint point);
  LRESULT OnLButtonUp(UINT flags, CPoint point);
  LRESULT OnLButtonDblClk(UINT flags, CPoint point);
  LRESULT OnRButtonDown(UINT flags, CPoint point);
  LRESULT OnRButtonUp(UINT flags, CPoint point);
  LRESULT OnRButtonDblClk(UINT flags, CPoint point);
  LRESULT OnMouseWheel(UINT flags, short delta, CPoint screen);
  LRESULT OnCaptureChanged();
  LRESULT OnKeyDown(UINT key, UINT repeat, UINT flags);
  // Committed input-method text to a focus control that takes text whole
  // (IDuiTextInput); false when none took it.
  BOOL HandImeResultToFocus(LPARAM parts);
  LRESULT OnKeyUp(UINT key, UINT repeat, UINT flags);
  LRESULT OnDropFiles(HDROP drop);
  // The mouse-move logic at the cursor, with no keys held.
  void RefreshHover();
  // Before a press: the mouse-move logic at the press point when the dialog
  // has lost track of the pointer (see the .cpp).
  void FindControlUnderPress(UINT flags, CPoint point);
  // ---- the keyboard's way in (dlg_base_keys.cpp) ----
  // Whether the window a key is for (a native window the dialog hosts)
  // asks for it itself: WM_GETDLGCODE has one of `codes`. Never the dialog.
  BOOL WindowWantsKey(const MSG& msg, LRESULT codes);
  // The focus control's own native window (an edit's, made as a child with
  // the control's id), or null.
  HWND FocusControlWindow();
  // Tab (forward) or Shift+Tab: the focus moves to the next or previous tab
  // stop and the keyboard follows it; FALSE when the focus stays.
  BOOL MoveTabFocus(bool forward);
  // After the focus control changed: the keyboard stays with the control's
  // own window when it shows one, else goes to the dialog window.
  void KeepKeyboardInDialog();
  // Space or Enter for the dialog window, offered to a shown, enabled focus
  // control that is not a field before any other control (a focused button
  // is pressed); FALSE when it does not take it.
  BOOL PressFocusedButton(UINT key);
  // WM_ACTIVATE, after the default: the first activation puts the focus in
  // the first field to type into ("focus-field"); a later one gives the
  // keyboard back to the focus control's own window (an edit's).
  void OnActivateChanged(UINT state);
  // WM_DUI_PLACE_FOCUS: the focus in the first field to type into.
  LRESULT OnPlaceFocus();
  void LoseFocusUnlessMouseControl();
  BOOL MouseControlAccepts(CPoint point);
  CControlBase* FindTabControl(bool forward);
  // How the user leaves the dialog: the title bar's close button ("button.close"
  // or id 902, shown and enabled), a control whose shortcut is Escape (a
  // leave button that asks first), and whether the close button asks before
  // it closes ("close-check-window"). Null / FALSE when there is none.
  CControlBase* GetCloseButton();
  CControlBase* GetEscapeControl();
  BOOL LeavingAsks();
  void CallDialogHandlers(UINT msg);

  // ---- window management (dlg_base_window.cpp) ----
  void ApplyResizeStyle();
  LRESULT OnNcHitTest(CPoint screen);
  LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcActivate(BOOL active);
  LRESULT OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
  LRESULT OnSize(UINT type, int cx, int cy);
  LRESULT OnGetMinMaxInfo(MINMAXINFO* info);
  LRESULT OnWindowPosChanging(WINDOWPOS* pos);
  LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);
  LRESULT OnEndCommand(WPARAM command);
  LRESULT OnRelease();
  LRESULT OnSkinChoice(WPARAM kind, LPARAM choice);
  // The skin chooser's "customise": the open-file dialog, then the chosen
  // picture as background.
  void ChooseBackgroundFile();
  // A picture the user chose or dropped as every dialog's background; one
  // from outside the program folder is copied below it first. FALSE when
  // it cannot be used (the background stays).
  BOOL UseUserPicture(const CString& path);
  static BOOL IsPictureFileName(const CString& path);
  LRESULT OnTrayIcon(LPARAM mouseMessage);
  void HideToTray();
  // The registered "##DUIFRAME_APPLICATION##" (single_instance.cpp).
  LRESULT OnApplicationMessage(WPARAM wParam, LPARAM lParam);
  void RestoreFromLite();
  void NudgeUpWhenTaskbarHides();
  void RefreshMonitorInfo();
  MONITORINFO WorkAreaAt(HWND hwnd) const;
  CRect OwnerRect() const;
  CRect AnchorRect() const;
  void MoveTo(int x, int y);

  // ---- painting (dlg_base_paint.cpp) ----
  LRESULT OnPaint();
  // The client-area rectangles of the shown child windows whose areas the
  // window's own drawing leaves to them (with WS_CLIPCHILDREN).
  std::vector<CRect> ChildWindowCover();
  void RefreshLooksUncovered(const std::vector<CRect>& cover);
  // Draws every control that meets `area`, in drawing order.
  void DrawControlsIn(CDC& dc, const CRgn& area);
  BOOL LoadBackgroundResource(UINT id);
  void ReleaseBackground();
  template <typename Fn>
  void ForEachInDrawingOrder(Fn&& fn);

  UINT m_nIDTemplate = 0;
  BOOL m_bInit = FALSE;
  CString m_strXmlFile;
  CString m_strXmlContent;
  DuiWeakRef<CDuiObject> m_pAnchorObject;
  DWORD m_dwOwnerThread = 0;
  UINT m_uTimerAnimation = 0;
  // The order in which the tick reaches the controls (control_tick.h).
  DuiTickPlan m_tickPlan;
  BOOL m_bResize = FALSE;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nMinWidth = 0;
  int m_nMinHeight = 0;
  int m_nMaxWidth = 0;
  int m_nMaxHeight = 0;
  CRgn m_rgn;
  BOOL m_bTopMost = FALSE;
  CString m_strTitle;
  CFont m_font;
  HICON m_hIcon = nullptr;
  BOOL m_bAppWin = FALSE;
  DuiWeakRef<CDuiObject> m_pPopup;
  HWND m_hPopupWnd = nullptr;

  // Background.
  COLORREF m_crlBack = RGB(0x20, 0x20, 0x20);
  CBitmap m_BKImage;
  CSize m_sizeBKImage = CSize(100, 100);
  CString m_strFramePicture;
  CDC m_MemBKDC;
  CBitmap m_MemBKBitmap;
  CBitmap* m_pOldMemBK = nullptr;
  BOOL m_bDrawImage = FALSE;
  int m_nFrameSize = 3;
  int m_nFrameWLT = 0;
  int m_nFrameHLT = 0;
  int m_nFrameWRB = 0;
  int m_nFrameHRB = 0;
  CString m_strBkImg;
  CColorRef m_crlBackRef{COLORREF(0)};
  BOOL m_bBackRefSet = FALSE;
  CColorRef m_crlTransparent{COLORREF(0xFFFFFF)};
  int m_nTranslucent = 255;
  int m_nBorderHeight = 3;
  int m_nBorderWidth = 3;
  int m_nFadeWidth = 100;
  int m_nFadeHeight = 100;

  BOOL m_bNCActive = FALSE;
  // Set at the first activation, when the dialog chose where the keyboard
  // starts.
  BOOL m_bKeyboardPlaced = FALSE;
  BOOL m_bTracking = FALSE;
  BOOL m_bIsLButtonDown = FALSE;
  BOOL m_bIsLButtonDblClk = FALSE;
  BOOL m_bIsRButtonDown = FALSE;
  BOOL m_bIsRButtonDblClk = FALSE;
  BOOL m_bWndDrag = TRUE;
  BOOL m_bAutoClose = FALSE;
  // "focus-field": the dialog opens with the focus in its first field to
  // type into, in tab order (a sign-in, a name to give), as a user who
  // starts typing at once expects.
  BOOL m_bFocusField = FALSE;
  int m_bImageUseECM = 0;

  DuiDialogTooltip m_tooltip;

  DuiWeakRef<CDuiHandler> m_pTrayHandler;
  CString m_strTrayMenu;

  std::vector<CControlBase*> m_vecControl;      // body controls
  std::vector<CControlBase*> m_vecArea;         // body areas
  std::vector<CControlBase*> m_vecBaseControl;  // base controls
  std::vector<CControlBase*> m_vecBaseArea;     // base areas
  // The child windows' rectangles the last paint left to them (see
  // RefreshLooksUncovered).
  std::vector<CRect> m_vecWindowCover;
  DuiWeakRef<CControlBase> m_pControl;  // mouse control
  DuiWeakRef<CControlBase> m_pFocusControl;
  DuiWeakRef<CControlBase> m_pCaptureControl;

  struct ControlValue {
    CString control;
    CString attribute;
    CString value;
  };
  std::vector<ControlValue> m_vecControlValue;
  std::vector<std::pair<CString, std::vector<CControlBase*>>> m_vecNamedControlList;

  DuiDialogShadow m_shadow;
  DuiControlDrag m_controlDrag;

  BOOL m_bFrameworkOwned = FALSE;
  BOOL m_bModeless = FALSE;
  int m_nGravity = 0;
  int m_nCascadeOffset = 0;
  CString m_strUserSettingsFile;
  MONITORINFO m_monitorInfo{};
  BOOL m_bActivate = TRUE;
  CString m_strSingleMessage;
  UINT m_uFuncFlags = 0;
  CString m_strClassName = u"dlg";

  DuiWindowDrag m_windowDrag;

  BYTE m_bLite = 0;
  BYTE m_bMinimizedByButton = 0;

  // Set while the dialog's own message handler ends it, so that a
  // framework-owned dialog is deleted only once its window is gone.
  BOOL m_bDeleteWhenDestroyed = FALSE;
};
