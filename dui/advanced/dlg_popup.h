// CDlgPopup: the framework's top-level popup window. A borderless, layered
// tool window that holds skinned controls loaded from a "popup" document,
// draws them into one 32-bit bitmap pushed with UpdateLayeredWindow, tracks
// the mouse over them, closes itself when it loses activation (autoclose)
// or on an Escape that none of its controls takes,
// and reports to the window and control that opened it. Menus, the skin
// chooser, the quantity popup, the combo box's list and the grid's page
// picker derive from it.
//
// Lifetime. A popup object lives as long as its window: the final
// WM_NCDESTROY detaches it (its references and its controls' read null, its
// owner is told) and frees it once the message turn it came in is over (see
// dui_delete_later.h), so a popup that closes in the loop of a modal window
// that a handler of one of its controls opened is not freed under that
// control. Nobody keeps a typed pointer to a popup: an owner keeps the
// window handle (handles are never reused) and reaches the object through
// CDlgPopup::FromHandle, which answers null once the window is gone. The
// popup holds its owner control weakly; when the popup goes it tells an
// owner that implements IDuiPopupOwner. An owner that goes first calls
// DetachOwner before it closes the popup, so that no call-back reaches a
// half-destroyed object. A popup whose window was never created is deleted
// by the code that made it.
//
// UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "dui/core/control_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_object.h"
#include "dui/core/dui_timer.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/wnd.h"

class CDlgPopup;
class DuiXmlNode;

// A control that opens popups and wants to hear when one is gone (a menu
// item's sub-menu, the combo box's list, the grid's page picker).
class IDuiPopupOwner {
 public:
  // `popup` is being destroyed; its window is already gone.
  virtual void OnPopupDestroyed(CDlgPopup* popup) = 0;

 protected:
  ~IDuiPopupOwner() = default;
};

// Close messages of the framework's popups (sent with wParam 1 on close).
inline constexpr UINT kDuiSkinPopupMessage = WM_USER + 1;
inline constexpr UINT kDuiVolPopupMessage = WM_USER + 6;
// The popup's framework timer, which keeps animated controls running.
inline constexpr UINT kPopupTimerMs = 30;

class CDlgPopup : public CWnd, public CTimer, public CDuiObject, public IDuiPopupSite {
 public:
  CDlgPopup();
  ~CDlgPopup() override;

  // The popup object of a window, or null (no popup, or the window is gone).
  static CDlgPopup* FromHandle(HWND hwnd);

  // ---- popup slots, in order ----
  virtual CControlBase* GetOwnerControl();
  virtual void OnWindowCreated(const CRect& client);
  virtual void LoadControls(const CRect& rect, const DuiXmlNode& node);
  virtual void DrawPopupBackground(CDC& dc, const CRect& client);
  virtual void DrawPopupContent(CDC& dc, const CRect& client);
  virtual BOOL OnPopupMouseMove(CPoint point);
  virtual BOOL OnPopupLButtonDown(CPoint point);
  virtual BOOL OnPopupLButtonUp(CPoint point);
  virtual BOOL OnPopupLButtonDblClk(CPoint point);
  virtual BOOL OnPopupRButtonDown(CPoint point);
  virtual BOOL OnPopupRButtonUp(CPoint point);
  virtual BOOL OnPopupRButtonDblClk(CPoint point);
  virtual BOOL OnPopupKeyDown(UINT key, UINT repeat, UINT flags);
  virtual BOOL OnPopupKeyUp(UINT key, UINT repeat, UINT flags);
  virtual LRESULT OnMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam);
  virtual BOOL AutoClose();
  virtual CControlBase* SetControlRect(CControlBase* control, const CRect& rect);
  virtual CControlBase* SetControlRect(UINT id, const CRect& rect);
  virtual CControlBase* SetControlVisible(CControlBase* control, BOOL visible);
  virtual CControlBase* SetControlVisible(UINT id, BOOL visible);
  virtual CControlBase* SetControlDisable(CControlBase* control, BOOL disable);
  virtual CControlBase* SetControlDisable(UINT id, BOOL disable);
  virtual void InvalidateControls();

  // ---- CTimer ----
  using CTimer::OnTimer;
  void OnTimer(UINT id) override;

  // ---- CDuiObject ----
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  using CWnd::InvalidateRect;

  // ---- IDuiPopupSite ----
  CControlBase* GetOpenerControl() override { return GetOwnerControl(); }
  HWND GetPopupWindow() override { return m_hWnd; }
  BOOL CreatePopup(HWND parent, const CRect& screenRect, UINT messageId) override;

  // ---- MFC ----
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  // Loads the "popup" document `name` (before Create). 1 whether or not it
  // was found: a missing document leaves the popup empty.
  int LoadXmlFile(const CString& name);
  // Creates the window at a screen rectangle; FALSE when it could not be
  // made (the caller then still owns the object).
  BOOL Create(HWND parent, int left, int top, int right, int bottom, UINT closeMessage);
  // Posts WM_CLOSE; the window closes asynchronously.
  BOOL CloseWindow();

  CControlBase* GetControlById(UINT id);
  CControlBase* GetControlByName(const CString& name);
  LRESULT SendMessageToParent(UINT msg, WPARAM wParam, LPARAM lParam);
  BOOL PostMessageToParentWnd(UINT msg, WPARAM wParam, LPARAM lParam);
  BOOL SendMessageToParentWnd(UINT msg, WPARAM wParam, LPARAM lParam);

  void SetOwnerControl(CControlBase* owner) { m_pOwnerControl = owner; }
  // The handler that hears the popup's controls before their dialog's.
  void SetPopupHandler(CDuiHandler* handler) { m_pDuiHandler = handler; }
  // The owner is going away: the popup forgets it and will not call it.
  void DetachOwner() { m_pOwnerControl = nullptr; }
  void SetAutoClose(BOOL autoClose) { m_bAutoClose = autoClose ? 1 : 0; }
  BOOL GetAutoClose() const { return m_bAutoClose; }
  BOOL IsOpen() const { return m_bOpen; }
  UINT GetCloseMessage() const { return m_uMessageID; }
  const CString& GetXmlName() const { return m_strXmlName; }
  CControlBase* GetHotControl() const { return m_pControl; }
  const std::vector<CControlBase*>& GetControls() const { return m_vecControl; }
  const std::vector<CControlBase*>& GetAreas() const { return m_vecArea; }
  CSize GetPopupSize() const { return CSize(m_nWidth, m_nHeight); }
  UINT GetPopupTimerId() const { return m_uTimerId; }

  // Draws the popup onto the screen through UpdateLayeredWindow.
  void DrawPopup(HDC target);

 protected:
  // Creates the control of one element as a child of the popup; null when
  // no factory knows the tag. Areas go to the area list.
  CControlBase* CreateChildFromXml(const DuiXmlNode& node);
  HRESULT SetBackgroundImage(const CString& text);
  void RepaintNow();
  void FollowCursor();
  // The owner control forgets the popup (once; the popup forgets it too).
  void TellOwnerGone();

  // Window messages (dlg_popup_input.cpp).
  LRESULT OnCreate();
  LRESULT OnNcActivate(BOOL active);
  LRESULT OnMouseLeave();
  LRESULT OnMouseMove(UINT flags, CPoint point);
  LRESULT OnMouseWheel(UINT flags, short delta, CPoint screen);
  LRESULT OnLButtonDown(UINT flags, CPoint point);
  LRESULT OnLButtonUp(UINT flags, CPoint point);
  LRESULT OnLButtonDblClk(UINT flags, CPoint point);
  LRESULT OnRButtonDown(UINT flags, CPoint point);
  LRESULT OnRButtonUp(UINT flags, CPoint point);
  LRESULT OnRButtonDblClk(UINT flags, CPoint point);
  BOOL OnKey(bool down, UINT key, UINT repeat, UINT flags);
  // The steps the left and right buttons share; false when the popup went.
  // A press takes the focus from another control and, on the hot control
  // that takes it, sets `buttonDown` and gives that control the focus.
  using ControlClick = BOOL (CControlBase::*)(UINT flags, CPoint point);
  bool PressHotControl(UINT flags, CPoint point, BOOL& buttonDown, ControlClick press);
  // A release or double click goes to the hot control (a double click only
  // to one that responds); the control stops being hot when it went, is
  // hidden or no longer holds the point.
  bool ReleaseOnHotControl(UINT flags, CPoint point, bool needResponse, ControlClick release);

  BOOL m_bOpen = 0;
  int m_bTracking = 0;
  BOOL m_bIsLButtonDown = 0;
  BOOL m_bIsLButtonDblClk = 0;
  BOOL m_bIsRButtonDown = 0;
  BOOL m_bIsRButtonDblClk = 0;
  DuiWeakRef<CControlBase> m_pOwnerControl;
  std::unique_ptr<Gdiplus::Image> m_pImage;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  int m_nX = 0;
  int m_nY = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  UINT m_uMessageID = 0;
  int m_nBackMode = 1;  // 0 image, 1 frame, 2 mid
  int m_nBackAlpha = 1;
  int m_nTranslucent = 255;
  int m_nFrameSize = 4;
  int m_nWLT = 0;
  int m_nHLT = 0;
  int m_nWRB = 0;
  int m_nHRB = 0;
  BOOL m_bCreated = 0;
  BOOL m_bAutoClose = 1;
  BOOL m_bTopMost = 1;
  BOOL m_bNoFrame = 0;
  int m_bImageUseECM = 0;
  BOOL m_bNCActive = 0;
  std::vector<CControlBase*> m_vecControl;  // owned
  std::vector<CControlBase*> m_vecArea;     // owned
  DuiWeakRef<CControlBase> m_pControl;       // hot control
  DuiWeakRef<CControlBase> m_pFocusControl;
  UINT m_uTimerId = 0;
  CString m_strXmlName;
  // Set once the window exists: from then on the window owns the object.
  BOOL m_bWindowOwnsObject = FALSE;
  BOOL m_bDeleting = FALSE;
  BOOL m_bClosing = FALSE;
};

// A picture named the way popups and menus name theirs: "skin:" and a
// skin name, a number (a program resource, "PNG" then "BMP"), or a file.
// FALSE (and no image) when it cannot be loaded; the caller owns `image`.
BOOL DuiLoadPopupImage(const CString& text, BOOL ecm, Gdiplus::Image*& image);
