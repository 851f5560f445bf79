// The base of every control: the control tree (each control owns its
// children and areas), the flags every control has (visible, disabled,
// responsive, tab stop), the position and size attributes with their layout
// rules, the memory drawing surface and the default of every operation the
// dialog and the panels call. Input dispatch, control messages and click
// actions are in control_message.cpp.
#pragma once

#include <memory>
#include <vector>

#include <rapidjson/document.h>

#include "dui/core/control_message.h"
#include "dui/core/control_position.h"
#include "dui/core/control_tick.h"
#include "dui/core/dui_object.h"
#include "platform/mfc/cdc.h"

class CDlgBase;
class IDuiHostWnd;

// What a control needs of the skinned dialog that owns it. The dialog base
// implements it next to CDuiObject; a control finds it by walking its
// parents to the first "dlg" object.
class IDuiDialogSite {
 public:
  virtual CDlgBase* GetSiteDialog() = 0;
  virtual HWND GetSiteWindow() = 0;
  // The object the dialog was opened from (null when none).
  virtual CDuiObject* GetAnchorObject() = 0;
  virtual CControlBase* GetFocusControl() = 0;
  virtual void SetFocusControl(CControlBase* control) = 0;
  virtual void SetTooltip(CControlBase* control, const CString& text, const CRect& rect, BOOL useControlWidth,
                          int width) = 0;
  virtual void ClearTooltip() = 0;
  virtual int GetTooltipCtrlID() = 0;
  virtual void SetTooltipCtrlID(int id) = 0;
  virtual void TestMainThread() = 0;
  virtual void DoOK() = 0;
  virtual void DoCancel() = 0;
  virtual void DoClose() = 0;
  virtual void DoYes() = 0;
  virtual void DoNo() = 0;
  // The control is going away: the dialog takes it out of its lists and
  // takes down a tip it owned. (Its weak references to the control, such as
  // the mouse, focus and capture controls, already read null.)
  virtual void OnControlDestroyed(CControlBase* control) = 0;

 protected:
  ~IDuiDialogSite() = default;
};

// What a control needs of a popup window: the control that opened it (the
// walks up the tree continue there), its window, and creation.
class IDuiPopupSite {
 public:
  virtual CControlBase* GetOpenerControl() = 0;
  virtual HWND GetPopupWindow() = 0;
  virtual BOOL CreatePopup(HWND parent, const CRect& screenRect, UINT messageId) = 0;

 protected:
  ~IDuiPopupSite() = default;
};

// Maps a control's rectangle before hit tests (the recycling list moves
// its row controls with it).
class IDuiRectMapper {
 public:
  virtual void OffsetItemRect(int parameter, CRect& rect) = 0;

 protected:
  ~IDuiRectMapper() = default;
};

// An extension object a subclass hangs on its control; deleted with it.
class CControlExtension {
 public:
  virtual ~CControlExtension() = default;
};

using DuiJsonAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;

class CControlBase : public CDuiObject {
 public:
  CControlBase(HWND hWnd, CDuiObject* parent);
  CControlBase(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible = TRUE, BOOL disable = FALSE,
               BOOL response = TRUE);

  // CDuiObject slots.
  ~CControlBase() override;
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void SetRect(const CRect& rect) override;
  CRect GetRect() override;

  // Control slots, in order.
  virtual CDuiObject* GetParent();
  virtual void SetHWND(HWND hWnd);
  virtual void Draw(CDC& dc, CRect rcUpdate);
  virtual void DrawControl(CDC& dc, CRect rcUpdate);
  virtual void DrawSubControls(CDC& dc, CRect rcUpdate);
  virtual int HitTestInnerPart(CPoint point);
  virtual void SetUpdate(BOOL update);
  virtual void SetControlRect(const CRect& rect);
  virtual void OnPositionChange();
  virtual void RedrawRect(const CRect& rect, BOOL erase);
  virtual HRESULT SetPosition(const CString& pos, BOOL loading);
  virtual void SetControlVisible(BOOL visible);
  virtual BOOL IsControlVisible();
  virtual void SetControlWndVisible(BOOL visible);
  virtual void SetControlDisable(BOOL disable);
  virtual BOOL PtInControl(CPoint point);
  virtual BOOL SetWindowFocus();
  virtual BOOL SetControlFocus(BOOL focus);
  virtual BOOL OnControlFocus(BOOL focus);
  virtual BOOL OnMouseMove(UINT flags, CPoint point);
  virtual BOOL OnLButtonDown(UINT flags, CPoint point);
  virtual BOOL OnLButtonUp(UINT flags, CPoint point);
  virtual BOOL OnLButtonDblClk(UINT flags, CPoint point);
  virtual BOOL OnScroll(BOOL vertical, UINT flags, CPoint point, int delta);
  virtual BOOL OnScroll(BOOL vertical, UINT flags, CPoint point);
  virtual BOOL OnKeyDown(UINT key, UINT repeat, UINT modifier);
  virtual BOOL OnKeyUp(UINT key, UINT repeat, UINT modifier);
  virtual BOOL OnRButtonDown(UINT flags, CPoint point);
  virtual BOOL OnRButtonUp(UINT flags, CPoint point);
  virtual BOOL OnRButtonDblClk(UINT flags, CPoint point);
  virtual BOOL OnTimer();
  virtual void TransformPoint(CPoint& point);
  virtual BOOL IsMouseTarget(UINT flags, CPoint point);
  virtual BOOL OnControlMouseMove(UINT flags, CPoint point);
  virtual BOOL OnControlSetCursor(UINT flags, CPoint point);
  virtual BOOL OnControlLButtonDown(UINT flags, CPoint point);
  virtual BOOL OnControlLButtonUp(UINT flags, CPoint point);
  virtual BOOL OnControlLButtonDblClk(UINT flags, CPoint point);
  virtual BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta);
  virtual BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point);
  virtual BOOL OnControlKeyDown(UINT key, UINT repeat, UINT modifier);
  virtual BOOL OnControlKeyUp(UINT key, UINT repeat, UINT modifier);
  virtual BOOL AddDuiMsgEvent(const CString& word);
  virtual BOOL OnControlRButtonDown(UINT flags, CPoint point);
  virtual BOOL OnControlRButtonUp(UINT flags, CPoint point);
  virtual BOOL OnControlRButtonDblClk(UINT flags, CPoint point);
  virtual BOOL OnDropFile(CPoint point, const CString& files);
  virtual BOOL OnControlTimer();
  virtual BOOL TrackHoverChild(UINT flags, CPoint point);
  // Scroll offsets: a panel hands both to its children; a scroll bar tells
  // its parent its position on its own axis and 0 on the other.
  virtual void UpdateScrollOffset(int horizontal, int vertical);
  virtual int GetPanelContainer();
  virtual int LoadXmlFile(const CString& file, const CString& mode);
  virtual void NotifyHideWindows();
  virtual void NotifyShowWindows();
  virtual LRESULT HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator);
  virtual void LoadFromJson(const rapidjson::Value& value);
  virtual void SetDrawOffset(int x, int y);

  // Tree.
  void AddControl(CControlBase* control);
  // Takes a child out and deletes it (DeleteLater); FALSE when it is not a
  // child.
  BOOL RemoveControl(CControlBase* control);
  // Deletes the control, after the message turn when one runs: from this
  // call on it is out of its parent's and its dialog's lists, hidden, its
  // area is to be painted again, and every weak reference to it or to a
  // control inside it reads null; outside a turn it is deleted at once. A
  // second call does nothing.
  void DeleteLater();
  void AddArea(CControlBase* area);
  // A new control for `tag` with this control as parent and the window
  // that shows it as owner (its own, else that of the enclosing dialog or
  // popup); not added to the children. Null when no window or no factory
  // is found.
  CControlBase* CreateChildControl(LPCWSTR tag);
  // A container taking over a control that no other control lists (the
  // dialog's named control lists) makes itself its parent.
  void SetParentObject(CDuiObject* parent) { m_pParent = parent; }
  CControlBase* GetControlById(UINT id);
  CControlBase* GetControlByName(const CString& name);
  BOOL MatchIdOrName(UINT id, const CString& name) const;
  const std::vector<CControlBase*>& GetControls() const { return m_vecControl; }
  const std::vector<CControlBase*>& GetAreas() const { return m_vecArea; }
  CControlBase* GetHotChild() const { return m_pControl; }
  // A child drawn over its container's scrolled content (a panel's scroll
  // bars while the panel scrolls): the pointer finds it before the content,
  // in the container's view co-ordinates, and the content beneath it does
  // not meet the pointer there.
  void SetViewAnchored(BOOL anchored) { m_bViewAnchored = anchored; }
  BOOL IsViewAnchored() const { return m_bViewAnchored; }
  // The popup the control opened (null when none).
  CDuiObject* GetPopup() const { return m_pPopup; }
  HWND GetHWND() const { return m_hWnd; }
  // Whether the dialog's tick would do nothing to this control alone (see
  // control_tick.h): `controlTimer`, the OnControlTimer its class runs, is
  // the one its class said rests between requests, and none is pending.
  BOOL IsTickResting(DuiTickCode controlTimer) const {
    return m_pTickOnDemand && m_pTickOnDemand == controlTimer && !m_bTickWanted;
  }

  // State.
  BOOL UpdateControl(BOOL update = FALSE, BOOL force = FALSE);
  void SetVisible(BOOL visible);
  BOOL GetVisible() const { return m_bIsVisible; }
  void SetDisable(BOOL disable);
  BOOL GetDisable() const { return m_bIsDisable; }
  BOOL GetResponse() const { return m_bRresponse; }
  BOOL GetTabStop() const { return m_bTabStop; }
  BOOL IsPressed() const { return m_bMouseDown; }
  BOOL IsUpdated() const { return m_bUpdate; }
  BOOL SetFocus(BOOL focus) { return SetControlFocus(focus); }
  UINT GetShortcutKey() const { return m_nShortcutKey; }
  UINT GetShortcutFlag() const { return m_nShortcutFlag; }
  const CString& GetAction() const { return m_strAction; }
  const CString& GetTooltip() const { return m_strTooltip; }
  int GetPixelWidth() const { return m_nWidth; }
  int GetPixelHeight() const { return m_nHeight; }
  HCURSOR GetCursor() const { return m_hCursor; }
  const CString& GetPosText() const { return m_strPos; }
  int GetMenuPosCount() const { return m_nMenuPosCount; }
  const DuiPositionItem& GetMenuPosItem(int i) const { return m_posMenu[i]; }

  // Window-level objects.
  CDlgBase* GetParentDialog(BOOL throughPopup = TRUE);
  IDuiDialogSite* GetParentDialogSite(BOOL throughPopup = TRUE);
  // The nearest "div" above that carries a host interface, passing from a
  // dialog to the object it was opened from and from a popup to its opener;
  // null when none. Window services fall back to it without a dialog.
  IDuiHostWnd* GetPanelHost();
  HWND GetDialogWnd();
  BOOL ClientToScreen(CPoint& point);
  void SetTooltip(const CString& text, const CRect& rect, int width, BOOL useControlWidth);
  void ClearTooltip();
  int GetTooltipCtrlID();
  void SetTooltipCtrlID(int id);
  BOOL IsFocusControl();
  void TestMainThread();

  // Messages and handlers.
  LRESULT CallDuiHandler(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT SendMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // The control whose SendMessage is being delivered on this thread (the
  // innermost one; null outside a delivery): a container tells the reports
  // of its own parts from a child's that carries the same id. Only compared,
  // never followed: the handlers may have deleted it.
  static CControlBase* GetMessageSender();
  BOOL SetDuiHandler(CDuiHandler* handler);
  void RemoveHandlerTree();
  BOOL ShowPopup(CDuiObject* popup, const CRect& rect, UINT messageId, BOOL show);
  void ClosePopup();
  // Revokes the weak references to this control and every control inside:
  // the tree is detached and only waits to be freed (a control's DeleteLater,
  // a popup whose window is gone).
  void RevokeTreeRefs();

  // Layout and hit tests.
  void SetRectMapper(IDuiRectMapper* mapper, int parameter);
  CRect GetMappedRect();
  BOOL PtInControlRect(CPoint point);
  CControlBase* GetNextTabStop(CControlBase* from);
  CControlBase* GetPrevTabStop(CControlBase* from);
  int LoadXmlFileAtPoint(CPoint point, const CString& file, const CString& mode);
  BOOL SetPositionWithParent(const CRect& rect);
  int GetPercentWidth();
  int GetPercentHeight();
  // The own size the position rule adds to a two-item pos.
  DuiControlSize GetOwnSize();
  void UpdateMemDC(CDC& dc, int width, int height);
  void ParseDuiString(CString& text);

 protected:
  // The child that takes a press at `point` (view co-ordinates; `shifted`
  // is the same point through TransformPoint): an anchored child first, in
  // the view, then the others from the last to the first, shifted. Every
  // pointer path of a container chooses its child here or, for moves, with
  // the same rule.
  CControlBase* ChildAt(CPoint point, CPoint shifted);
  // The visible, enabled, responding anchored child under `point`.
  CControlBase* AnchoredChildAt(CPoint point);
  // Where `child` meets the pointer at `point` (view) / `shifted`: an
  // anchored child in the view, the content shifted, or nowhere while an
  // anchored child covers the point.
  CPoint ChildPointAt(CControlBase* child, CPoint point, CPoint shifted);
  void ForgetChild(CControlBase* child);
  // A child's repaint request passed on, as a container that draws nothing
  // over its children answers it: the child (when `update` is set) and,
  // with `coverLater`, every later visible child that overlaps the area
  // are drawn again and widen it; the area moves by `shift` to where the
  // children are shown, is cut to this control and goes to the parent.
  // 0 for a request without child or area, else 1.
  LRESULT PassChildRepaint(LPCRECT rect, BOOL update, CControlBase* child, BOOL coverLater,
                           CPoint shift = CPoint());
  // Whether the window's mouse dispatch last gave this control the mouse:
  // pressed on it, or it (or a child of it) is the one the pointer is over.
  BOOL HasMouse();
  // Ends what the mouse holds here, as the window's deactivation does: a
  // press is released outside (no click), a hover gets a move outside.
  void ReleaseMouse();
  // Takes a child that is going away out of the lists (it is not deleted).
  void DetachChild(CControlBase* child);
  // Hides the native windows this control and every control inside host.
  void HideTreeWindows();
  CRect ParentRect();
  CRect ParentLayoutSpan();
  HRESULT SetSizeAttribute(const CString& value, BOOL width, BOOL loading);
  HRESULT SetCursorWord(const CString& value, BOOL loading);
  void RunMenuAction(const CString& menuName);
  void RunProgramAction(const CString& command);
  void SendIfSubscribed(BOOL subscribed, UINT msg, WPARAM wParam, LPARAM lParam);
  // A click by key (a shortcut, Space or Enter on a focused button): the
  // press and the release messages, the release only while the control is
  // still there after the press's handler. Returns TRUE: the key is taken.
  BOOL ClickByKey();
  // Space or Enter with no modifier while the control has the focus and is
  // enabled: the keys that press a focused button.
  BOOL IsButtonKey(UINT key, UINT modifier);
  // A class whose OnControlTimer does nothing until the control asks for
  // ticks (a button between fades) calls this in its constructor, which
  // names that class's OnControlTimer; a subclass with its own
  // OnControlTimer gets every tick again. SetTickWanted(TRUE) before the
  // state that the tick acts on is set, FALSE once the tick has nothing
  // left to do.
  void SetTickOnDemand() { m_pTickOnDemand = DuiTickCodesOf(*this).controlTimer; }
  void SetTickWanted(BOOL wanted);

  // The parent owns this control and deletes it before it goes itself; a
  // control deleted directly leaves its parent's lists. So the parent
  // outlives the control and is held plainly.
  CDuiObject* m_pParent = nullptr;
  HWND m_hWnd = nullptr;
  CString m_strPos;
  BOOL m_bIsVisible = TRUE;
  BOOL m_bIsDisable = FALSE;
  BOOL m_bRresponse = TRUE;
  BOOL m_bTabStop = FALSE;
  BOOL m_bDblClk = FALSE;
  BOOL m_bMouseDown = FALSE;
  BOOL m_bDragEnable = FALSE;
  BOOL m_bDropFileEnable = FALSE;
  UINT m_nShortcutKey = 0;
  UINT m_nShortcutFlag = 0;
  BOOL m_bUpdate = FALSE;
  int m_bImageUseECM = 0;
  int m_nImgChange = 0;
  CString m_strSkin2;
  CString m_strSkin1;
  std::vector<CControlBase*> m_vecControl;
  std::vector<CControlBase*> m_vecArea;
  DuiWeakRef<CControlBase> m_pControl;  // hot child
  CSize m_sizeDC;
  CBitmap m_bitmap;
  CDC m_memDC;
  CBitmap* m_pOldBitmap = nullptr;
  CDC m_memDC2;
  CBitmap m_bitmap2;
  CString m_strWidth;
  CString m_strHeight;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nMenuPosCount = 0;
  DuiPositionItem m_posMenu[4];
  CString m_strTooltip;
  int m_nTipWidth = 0;
  CString m_strAction;
  UINT m_uTaskMsg = 0;
  DuiWeakRef<CDuiObject> m_pPopup;
  HWND m_hPopupWnd = nullptr;
  HCURSOR m_hCursor = nullptr;
  CPoint m_ptMouseDown;
  BOOL m_bMouseMoveEvent = FALSE;
  BOOL m_bMouseLDownEvent = FALSE;
  BOOL m_bMouseLUpEvent = FALSE;
  BOOL m_bMouseLDblClkEvent = FALSE;
  BOOL m_bMouseRDownEvent = FALSE;
  BOOL m_bMouseRUpEvent = FALSE;
  BOOL m_bMouseRDblClkEvent = FALSE;
  BOOL m_bKeyDownEvent = FALSE;
  BOOL m_bKeyUpEvent = FALSE;
  BOOL m_bFocusChangeEvent = FALSE;
  BOOL m_bMouseLeave = TRUE;  // the mouse is known to be outside
  BOOL m_bControlDragEvent = FALSE;
  DuiWeakRef<CControlBase> m_pHoverControl;
  BOOL m_bViewAnchored = FALSE;
  std::unique_ptr<CControlExtension> m_pExtension;
  CPoint m_ptDrawOffset;
  IDuiRectMapper* m_pRectMapper = nullptr;
  int m_nRectMapperParam = 0;
  DuiTickCode m_pTickOnDemand = nullptr;
  BOOL m_bTickWanted = FALSE;
};
