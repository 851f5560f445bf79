// CActiveXCtrl: the site of a control hosted by CDuiActiveX. It answers
// the container interfaces on behalf of its owner control: client site,
// (windowless) in-place site, control site, object-with-site, container and
// the document host's UI handler (context menus, scroll bars, the page's
// external object).
//
// Many methods first check the owner: without one they answer
// E_UNEXPECTED, and while the owner control is hidden S_FALSE, before doing
// anything else. The owner is a weak reference (CDuiActiveX clears it in
// ReleaseControl; it reads null once the control goes). The site owns its
// CActiveXWnd and keeps one reference on the outer site, the view object
// and the in-place object, let go when it is destroyed.
//
// A host with a richer site (the web browser's event sink) derives from
// this class, answers its own interfaces after this class's QueryInterface
// and shares its reference count. UI thread only.
#pragma once

#include "dui/core/dui_weak_ref.h"
#include "platform/com/web_browser.h"

class CActiveXWnd;
class CDuiActiveX;

class CActiveXCtrl : public IOleClientSite,
                     public IOleInPlaceSiteWindowless,
                     public IOleControlSite,
                     public IObjectWithSite,
                     public IOleContainer,
                     public IDocHostUIHandler {
 public:
  CActiveXCtrl();
  virtual ~CActiveXCtrl();

  // IUnknown (every table)
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IOleClientSite
  HRESULT SaveObject() override;
  HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT GetContainer(IOleContainer** container) override;
  HRESULT ShowObject() override;
  HRESULT OnShowWindow(BOOL show) override;
  HRESULT RequestNewObjectLayout() override;

  // IOleWindow
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enterMode) override;

  // IOleInPlaceSite
  HRESULT CanInPlaceActivate() override;
  HRESULT OnInPlaceActivate() override;
  HRESULT OnUIActivate() override;
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT pos, LPRECT clip,
                           LPOLEINPLACEFRAMEINFO info) override;
  HRESULT Scroll(SIZE extent) override;
  HRESULT OnUIDeactivate(BOOL undoable) override;
  HRESULT OnInPlaceDeactivate() override;
  HRESULT DiscardUndoState() override;
  HRESULT DeactivateAndUndo() override;
  HRESULT OnPosRectChange(LPCRECT pos) override;

  // IOleInPlaceSiteEx
  HRESULT OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override;
  HRESULT OnInPlaceDeactivateEx(BOOL noRedraw) override;
  HRESULT RequestUIActivate() override;

  // IOleInPlaceSiteWindowless
  HRESULT CanWindowlessActivate() override;
  HRESULT GetCapture() override;
  HRESULT SetCapture(BOOL capture) override;
  HRESULT GetFocus() override;
  HRESULT SetFocus(BOOL focus) override;
  HRESULT GetDC(LPCRECT rect, DWORD flags, HDC* dc) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT InvalidateRect(LPCRECT rect, BOOL erase) override;
  HRESULT InvalidateRgn(HRGN region, BOOL erase) override;
  HRESULT ScrollRect(INT dx, INT dy, LPCRECT scroll, LPCRECT clip) override;
  HRESULT AdjustRect(LPRECT rect) override;
  HRESULT OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // IOleControlSite
  HRESULT OnControlInfoChanged() override;
  HRESULT LockInPlaceActive(BOOL lock) override;
  HRESULT GetExtendedControl(IDispatch** dispatch) override;
  HRESULT TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
  HRESULT TranslateAccelerator(MSG* msg, DWORD modifiers) override;
  HRESULT OnFocus(BOOL gotFocus) override;
  HRESULT ShowPropertyFrame() override;

  // IObjectWithSite
  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(REFIID riid, void** site) override;

  // IOleContainer
  HRESULT ParseDisplayName(IBindCtx* context, LPOLESTR name, ULONG* eaten, IMoniker** moniker) override;
  HRESULT EnumObjects(DWORD flags, IEnumUnknown** objects) override;
  HRESULT LockContainer(BOOL lock) override;

  // IDocHostUIHandler
  HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) override;
  HRESULT GetHostInfo(DOCHOSTUIINFO* info) override;
  HRESULT ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* commandTarget,
                 IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) override;
  HRESULT HideUI() override;
  HRESULT UpdateUI() override;
  HRESULT EnableModeless(BOOL enable) override;
  HRESULT OnDocWindowActivate(BOOL activate) override;
  HRESULT OnFrameWindowActivate(BOOL activate) override;
  HRESULT ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
  HRESULT TranslateAccelerator(LPMSG msg, const GUID* group, DWORD command) override;
  HRESULT GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
  HRESULT GetDropTarget(IDropTarget* target, IDropTarget** result) override;
  HRESULT GetExternal(IDispatch** dispatch) override;
  HRESULT TranslateUrl(DWORD translate, LPWSTR in, LPWSTR* out) override;
  HRESULT FilterDataObject(IDataObject* data, IDataObject** result) override;

  // The owner control (null once it let go) and its window.
  void SetOwner(CDuiActiveX* owner);
  CDuiActiveX* GetOwner() const { return m_pOwner; }
  // Makes the CActiveXWnd under the dialog window (once) and makes it the
  // owner's host window.
  HRESULT CreateActiveXWnd();
  CActiveXWnd* GetActiveXWnd() const { return m_pWindow; }
  // Keeps one reference on `view` (may be null).
  void SetViewObject(IViewObject* view);
  IViewObject* GetViewObject() const { return m_pViewObject; }
  // The object's IOleInPlaceObject (for a windowless control the
  // IOleInPlaceObjectWindowless it answered), or null.
  IOleInPlaceObject* GetInPlaceObject() const { return m_pInPlaceObject; }
  bool IsLocked() const { return m_bLocked; }
  bool IsFocused() const { return m_bFocused; }
  void SetFocused(bool focused) { m_bFocused = focused; }
  bool IsCaptured() const { return m_bCaptured; }
  bool IsUIActivated() const { return m_bUIActivated; }
  bool IsInPlaceActive() const { return m_bInPlaceActive; }
  bool IsWindowless() const { return m_bWindowless; }

  // The in-place object's rectangles: the control rectangle, moved to 0,0
  // for a windowed control (its window covers the rectangle).
  void SetObjectRects();

 protected:
  // E_UNEXPECTED without an owner, S_FALSE while it is hidden, else S_OK.
  HRESULT CheckVisibleOwner(CDuiActiveX*& owner) const;
  void DestroyActiveXWnd();
  // Ends the running lock in-place activation took on the object.
  void UnlockRunning();

  ULONG m_dwRef = 1;
  DuiWeakRef<CDuiActiveX> m_pOwner;
  CActiveXWnd* m_pWindow = nullptr;
  IUnknown* m_pUnkSite = nullptr;
  IViewObject* m_pViewObject = nullptr;
  IOleInPlaceObject* m_pInPlaceObject = nullptr;
  bool m_bLocked = false;
  bool m_bFocused = false;
  bool m_bCaptured = false;
  bool m_bUIActivated = false;
  bool m_bInPlaceActive = false;
  bool m_bWindowless = false;
  // The frame's accelerator table (one empty entry), made once per site.
  HACCEL m_hAccel = nullptr;
  // The object in-place activation locked running; unlocked when it
  // deactivates (or the site goes), so a closed object is freed.
  IOleObject* m_pRunningLock = nullptr;
};
