// OLE embedding, in-place activation, views, containers, connection points
// and class factories: the interfaces through which a skinned dialog hosts
// an in-process control and the control talks back to its site. Method
// orders, structures, flags and numbers are the ones Windows uses, so a
// host and a control written against them meet as they would there.
//
// The controls themselves come from modules in the program folder (see
// CoCreateInstance in unknown.h and the class table in class_table.h).
// Everything here is called on the thread that created the object (the UI
// thread); reference counts need no locking.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/com/ole_types.h"
#include "platform/com/unknown.h"
#include "platform/user/accelerators.h"
#include "platform/user/messages.h"

// Integer point; IOleControlSite::TransformCoords uses it for the HIMETRIC side of a conversion.
struct POINTL {
  LONG x;
  LONG y;
};
// Floating-point partner of POINTL, used for the container's side of TransformCoords.
struct POINTF {
  FLOAT x;
  FLOAT y;
};
using HOLEMENU = HGLOBAL;
using LPCBORDERWIDTHS = LPCRECT;
using LPBORDERWIDTHS = LPRECT;
using BORDERWIDTHS = RECT;

// Types that travel through the interfaces below but that nothing here
// creates or reads; declared so the method tables keep their shape.
struct IMoniker;
struct IBindCtx;
struct IDataObject;
struct IEnumOLEVERB;
struct IAdviseSink;
struct IEnumSTATDATA;
struct IDropTarget;
struct IEnumConnections;
struct IEnumConnectionPoints;
struct LOGPALETTE;
// Number of menus in each of the six groups of a shared menu bar. Container and object take
// alternate groups: the container fills entries 0, 2 and 4, the object 1, 3 and 5.
struct OLEMENUGROUPWIDTHS {
  LONG width[6];
};
using LPOLEMENUGROUPWIDTHS = OLEMENUGROUPWIDTHS*;

// ---- interface ids ------------------------------------------------------------
extern const IID IID_IClassFactory;
extern const IID IID_IEnumUnknown;
extern const IID IID_IPersist;
extern const IID IID_IPersistStreamInit;
extern const IID IID_IOleObject;
extern const IID IID_IOleClientSite;
// Base of several interfaces below. An object has to answer this id itself besides the derived
// ones, since QueryInterface compares ids and knows nothing of C++ inheritance; OleControlBase
// does so.
extern const IID IID_IOleWindow;
extern const IID IID_IOleInPlaceObject;
extern const IID IID_IOleInPlaceObjectWindowless;
extern const IID IID_IOleInPlaceActiveObject;
extern const IID IID_IOleInPlaceUIWindow;
extern const IID IID_IOleInPlaceFrame;
extern const IID IID_IOleInPlaceSite;
extern const IID IID_IOleInPlaceSiteEx;
extern const IID IID_IOleInPlaceSiteWindowless;
extern const IID IID_IParseDisplayName;
extern const IID IID_IOleContainer;
extern const IID IID_IOleControl;
extern const IID IID_IOleControlSite;
extern const IID IID_IObjectWithSite;
extern const IID IID_IViewObject;
extern const IID IID_IViewObject2;
extern const IID IID_IViewObjectEx;
extern const IID IID_IConnectionPoint;
extern const IID IID_IConnectionPointContainer;

// ---- results ------------------------------------------------------------------
#define OLE_E_NOCONNECTION (static_cast<HRESULT>(0x80040004u))
#define OLE_E_NOTRUNNING (static_cast<HRESULT>(0x80040005u))
// OleControlBase returns this from DoVerb for a verb it doesn't handle, and from EnumVerbs.
#define OLEOBJ_E_NOVERBS (static_cast<HRESULT>(0x80040180u))
#define INPLACE_E_NOTOOLSPACE (static_cast<HRESULT>(0x800401A1u))
#define CO_E_ERRORINDLL (static_cast<HRESULT>(0x800401F9u))
// The usual answer to Unadvise with an unknown cookie, or to FindConnectionPoint for an interface
// that isn't offered.
#define CONNECT_E_NOCONNECTION (static_cast<HRESULT>(0x80040200u))
#define CONNECT_E_ADVISELIMIT (static_cast<HRESULT>(0x80040201u))
#define CONNECT_E_CANNOTCONNECT (static_cast<HRESULT>(0x80040202u))
#define REGDB_E_READREGDB (static_cast<HRESULT>(0x80040150u))

// ---- numbers ------------------------------------------------------------------
enum OLECLOSE : DWORD { OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1, OLECLOSE_PROMPTSAVE = 2 };
enum OLEWHICHMK : DWORD { OLEWHICHMK_CONTAINER = 1, OLEWHICHMK_OBJREL = 2, OLEWHICHMK_OBJFULL = 3 };
enum OLEGETMONIKER : DWORD { OLEGETMONIKER_ONLYIFTHERE = 1, OLEGETMONIKER_FORCEASSIGN = 2 };
// Bits, not a sequence: EnumObjects takes them combined in grfFlags, so embeddings plus others is
// 1 | 4 = 5.
enum OLECONTF : DWORD { OLECONTF_EMBEDDINGS = 1, OLECONTF_LINKS = 2, OLECONTF_OTHERS = 4 };

// Zero is the object's default action and the predefined verbs are negative, which leaves the
// positive numbers for an object's own verbs. OleControlBase treats the primary verb like
// OLEIVERB_UIACTIVATE.
#define OLEIVERB_PRIMARY 0L
#define OLEIVERB_SHOW (-1L)
#define OLEIVERB_OPEN (-2L)
// In OleControlBase this hides the window but leaves the control in-place active;
// InPlaceDeactivate is what ends activation.
#define OLEIVERB_HIDE (-3L)
#define OLEIVERB_UIACTIVATE (-4L)
#define OLEIVERB_INPLACEACTIVATE (-5L)
#define OLEIVERB_DISCARDUNDOSTATE (-6L)

// IOleObject::GetMiscStatus bits.
#define OLEMISC_RECOMPOSEONRESIZE 0x00000001u
#define OLEMISC_ONLYICONIC 0x00000002u
#define OLEMISC_INSERTNOTREPLACE 0x00000004u
#define OLEMISC_STATIC 0x00000008u
#define OLEMISC_CANTLINKINSIDE 0x00000010u
#define OLEMISC_CANLINKBYOLE1 0x00000020u
#define OLEMISC_ISLINKOBJECT 0x00000040u
#define OLEMISC_INSIDEOUT 0x00000080u
// Asks the container to activate the object whenever it is visible, rather than wait for the user
// to select it.
#define OLEMISC_ACTIVATEWHENVISIBLE 0x00000100u
#define OLEMISC_RENDERINGISDEVICEINDEPENDENT 0x00000200u
#define OLEMISC_INVISIBLEATRUNTIME 0x00000400u
#define OLEMISC_ALWAYSRUN 0x00000800u
#define OLEMISC_ACTSLIKEBUTTON 0x00001000u
#define OLEMISC_ACTSLIKELABEL 0x00002000u
#define OLEMISC_NOUIACTIVATE 0x00004000u
#define OLEMISC_ALIGNABLE 0x00008000u
#define OLEMISC_SIMPLEFRAME 0x00010000u
// Tells the container to call SetClientSite before it loads or initialises the object, so the
// object can consult its site during that step.
#define OLEMISC_SETCLIENTSITEFIRST 0x00020000u
#define OLEMISC_IMEMODE 0x00040000u

// IOleInPlaceSiteEx::OnInPlaceActivateEx flags.
#define ACTIVATE_WINDOWLESS 1u
// IOleInPlaceSiteWindowless::GetDC flags.
#define OLEDC_NODRAW 0x01u
#define OLEDC_PAINTBKGND 0x02u
// Asks for a device context that is drawn off screen and copied to the display on ReleaseDC.
#define OLEDC_OFFSCREEN 0x04u

// ---- structures ---------------------------------------------------------------
struct OLEINPLACEFRAMEINFO {
  // The caller sets this to the structure size before passing it to GetWindowContext, as
  // OleControlBase does during activation.
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  // Number of entries in `haccel`.
  UINT cAccelEntries;
};
using LPOLEINPLACEFRAMEINFO = OLEINPLACEFRAMEINFO*;

// One live connection of a connection point: the sink and the cookie that Advise gave for it.
struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

// Input to IViewObjectEx::GetNaturalExtent. The proposed size is in HIMETRIC, and `cb` holds the
// structure size.
struct DVEXTENTINFO {
  ULONG cb;
  DWORD dwExtentMode;
  SIZEL sizelProposed;
};

// Filled by IOleControl::GetControlInfo: `cAccel` counts the entries of `hAccel`, the keys for
// which the host then calls OnMnemonic.
struct CONTROLINFO {
  ULONG cb;
  HACCEL hAccel;
  USHORT cAccel;
  DWORD dwFlags;
};

// ---- class factory and enumeration ---------------------------------------------
struct IClassFactory : IUnknown {
  // The caller owns the reference it receives. A non-null outer object asks for aggregation, which
  // CoCreateInstance here refuses before it reaches the class table.
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  // Locks nest, so each TRUE needs a matching FALSE.
  virtual HRESULT LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The entry point every module of the class table exports (extern "C"):
// the factory of `rclsid` as `riid` (normally IID_IClassFactory).
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

struct IEnumUnknown : IUnknown {
  // Returns S_FALSE when fewer than `celt` items were left, which SUCCEEDED doesn't tell from a
  // full batch. Each pointer delivered carries a reference that the caller must release.
  virtual HRESULT Next(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  // The copy starts at the same position and then moves independently.
  virtual HRESULT Clone(IEnumUnknown** ppenum) = 0;

 protected:
  ~IEnumUnknown() = default;
};

// ---- persistence -----------------------------------------------------------------
struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* pClassID) = 0;

 protected:
  ~IPersist() = default;
};

// A new object is set up by either Load or InitNew, not both: Load restores saved state and
// InitNew sets defaults.
struct IPersistStreamInit : IPersist {
  // S_OK means changed and S_FALSE unchanged, so compare with S_OK; both pass SUCCEEDED.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPSTREAM pStm) = 0;
  // With fClearDirty FALSE the object keeps its changed mark, as when saving a copy.
  virtual HRESULT Save(LPSTREAM pStm, BOOL fClearDirty) = 0;
  // An upper bound in bytes for sizing a stream beforehand; Save may write less.
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* pCbSize) = 0;
  virtual HRESULT InitNew() = 0;

 protected:
  ~IPersistStreamInit() = default;
};

// ---- the embedded object and its site ---------------------------------------------
struct IOleContainer;

// The container's side of an embedding. The object gets it through SetClientSite and calls back on
// it, so the two hold references to each other until the site is taken away.
struct IOleClientSite : IUnknown {
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  // Hands out a reference that the caller must release.
  virtual HRESULT GetContainer(IOleContainer** ppContainer) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL fShow) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;

 protected:
  ~IOleClientSite() = default;
};

struct IOleObject : IUnknown {
  // The object keeps a reference on the site. The container passes null when it is done, which
  // breaks the cycle between the two.
  virtual HRESULT SetClientSite(IOleClientSite* pClientSite) = 0;
  // May succeed with a null pointer when no site is set, as OleControlBase does, so test the
  // pointer as well as the result.
  virtual HRESULT GetClientSite(IOleClientSite** ppClientSite) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) = 0;
  virtual HRESULT Close(DWORD dwSaveOption) = 0;
  virtual HRESULT SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) = 0;
  virtual HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  virtual HRESULT InitFromData(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) = 0;
  virtual HRESULT GetClipboardData(DWORD dwReserved, IDataObject** ppDataObject) = 0;
  // `iVerb` is an OLEIVERB_ number or one of the object's own. `lprcPosRect` is in client
  // coordinates of `hwndParent`.
  virtual HRESULT DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                         LPCRECT lprcPosRect) = 0;
  virtual HRESULT EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* pClsid) = 0;
  // The string comes from task memory, and the caller frees it with CoTaskMemFree.
  virtual HRESULT GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) = 0;
  // Sizes are HIMETRIC (0.01 mm).
  virtual HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  // At 96 pixels per inch, 2540 HIMETRIC units make 96 pixels. IViewObject2 has a method of this
  // name with other parameters, so a class with both overrides two overloads.
  virtual HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  virtual HRESULT Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT Unadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
  // Gives the OLEMISC_ bits for one drawing aspect.
  virtual HRESULT GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) = 0;
  virtual HRESULT SetColorScheme(LOGPALETTE* pLogpal) = 0;

 protected:
  ~IOleObject() = default;
};

// What the host tells a control about keys, ambient properties and events; the control's own calls
// go to IOleControlSite.
struct IOleControl : IUnknown {
  virtual HRESULT GetControlInfo(CONTROLINFO* pCI) = 0;
  virtual HRESULT OnMnemonic(MSG* pMsg) = 0;
  // The host passes the id of the property that changed; the control reads the new value from its
  // site.
  virtual HRESULT OnAmbientPropertyChange(DISPID dispID) = 0;
  // Calls nest: events stay frozen until there have been as many FALSE calls as TRUE ones.
  virtual HRESULT FreezeEvents(BOOL bFreeze) = 0;

 protected:
  ~IOleControl() = default;
};

struct IParseDisplayName : IUnknown {
  // `pchEaten` reports how many characters of the name were used, so a caller can go on with the
  // rest.
  virtual HRESULT ParseDisplayName(IBindCtx* pbc, LPOLESTR pszDisplayName, ULONG* pchEaten, IMoniker** ppmkOut) = 0;

 protected:
  ~IParseDisplayName() = default;
};

struct IOleContainer : IParseDisplayName {
  virtual HRESULT EnumObjects(DWORD grfFlags, IEnumUnknown** ppenum) = 0;
  // Keeps the container running while locked; lock and unlock calls must balance.
  virtual HRESULT LockContainer(BOOL fLock) = 0;

 protected:
  ~IOleContainer() = default;
};

// ---- in-place activation ------------------------------------------------------------
struct IOleWindow : IUnknown {
  // Fails for an object without a window of its own, so a host has to check the result before
  // using the handle.
  virtual HRESULT GetWindow(HWND* phwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;

 protected:
  ~IOleWindow() = default;
};

// The host drives an active object through this. Deactivating in place also ends UI activation,
// while UIDeactivate leaves the object active in place.
struct IOleInPlaceObject : IOleWindow {
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  // Both rectangles are in client coordinates of the parent window. OleControlBase needs this call
  // to work before its window exists, because a site may make it while being told of the
  // activation.
  virtual HRESULT SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
  // The host forwards messages here, as a windowless object has no window procedure. S_OK means
  // handled, with the answer in `plResult`; S_FALSE leaves the message to the host.
  virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
  virtual HRESULT GetDropTarget(IDropTarget** ppDropTarget) = 0;

 protected:
  ~IOleInPlaceObjectWindowless() = default;
};

// Named ahead of its definition because ResizeBorder and the definition below refer to each
// other's interfaces.
struct IOleInPlaceUIWindow;

struct IOleInPlaceActiveObject : IOleWindow {
  // S_OK means the key was used and S_FALSE that it wasn't. Test for S_OK, since SUCCEEDED would
  // swallow keys meant for others.
  virtual HRESULT TranslateAccelerator(LPMSG lpmsg) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) = 0;
  virtual HRESULT EnableModeless(BOOL fEnable) = 0;

 protected:
  ~IOleInPlaceActiveObject() = default;
};

struct IOleInPlaceUIWindow : IOleWindow {
  virtual HRESULT GetBorder(LPRECT lprectBorder) = 0;
  // Only asks whether the space could be had; SetBorderSpace is what claims it.
  virtual HRESULT RequestBorderSpace(LPCBORDERWIDTHS pborderwidths) = 0;
  virtual HRESULT SetBorderSpace(LPCBORDERWIDTHS pborderwidths) = 0;
  // Null clears the active object, which it does when its UI goes away.
  virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) = 0;

 protected:
  ~IOleInPlaceUIWindow() = default;
};

struct IOleInPlaceFrame : IOleInPlaceUIWindow {
  virtual HRESULT InsertMenus(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) = 0;
  virtual HRESULT SetMenu(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) = 0;
  virtual HRESULT RemoveMenus(HMENU hmenuShared) = 0;
  virtual HRESULT SetStatusText(LPCOLESTR pszStatusText) = 0;
  // FALSE while the object shows a modal dialog, TRUE afterwards; the calls must pair up or the
  // frame's modeless windows stay disabled.
  virtual HRESULT EnableModeless(BOOL fEnable) = 0;
  virtual HRESULT TranslateAccelerator(LPMSG lpmsg, WORD wID) = 0;

 protected:
  ~IOleInPlaceFrame() = default;
};

// An activating object calls CanInPlaceActivate, OnInPlaceActivate, GetWindowContext and then
// OnUIActivate. On the way out OnUIDeactivate comes before OnInPlaceDeactivate.
struct IOleInPlaceSite : IOleWindow {
  // S_FALSE is a refusal, so test for S_OK rather than SUCCEEDED.
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  // The frame and document come back with references that the caller releases; the document is
  // null when it is the same window as the frame.
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                                   LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) = 0;
  virtual HRESULT Scroll(SIZE scrollExtant) = 0;
  virtual HRESULT OnUIDeactivate(BOOL fUndoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  // The object asks for a new rectangle here; the site answers by calling SetObjectRects, which
  // makes the change take effect.
  virtual HRESULT OnPosRectChange(LPCRECT lprcPosRect) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};

struct IOleInPlaceSiteEx : IOleInPlaceSite {
  // Called instead of OnInPlaceActivate, not in addition to it. ACTIVATE_WINDOWLESS in `dwFlags`
  // says the object has no window.
  virtual HRESULT OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) = 0;
  virtual HRESULT OnInPlaceDeactivateEx(BOOL fNoRedraw) = 0;
  virtual HRESULT RequestUIActivate() = 0;

 protected:
  ~IOleInPlaceSiteEx() = default;
};

// Gives a windowless object the services a window would have had: capture, focus, device contexts
// and repainting all pass through the site.
struct IOleInPlaceSiteWindowless : IOleInPlaceSiteEx {
  virtual HRESULT CanWindowlessActivate() = 0;
  // Reports by result: S_OK when this object has the capture, S_FALSE when it hasn't. GetFocus
  // works the same way.
  virtual HRESULT GetCapture() = 0;
  virtual HRESULT SetCapture(BOOL fCapture) = 0;
  virtual HRESULT GetFocus() = 0;
  virtual HRESULT SetFocus(BOOL fFocus) = 0;
  // Pair it with ReleaseDC, as the site may hold back other drawing in between. `grfFlags` takes
  // the OLEDC_ bits.
  virtual HRESULT GetDC(LPCRECT pRect, DWORD grfFlags, HDC* phDC) = 0;
  virtual HRESULT ReleaseDC(HDC hDC) = 0;
  // A null rectangle stands for the object's whole area.
  virtual HRESULT InvalidateRect(LPCRECT pRect, BOOL fErase) = 0;
  virtual HRESULT InvalidateRgn(HRGN hRGN, BOOL fErase) = 0;
  virtual HRESULT ScrollRect(INT dx, INT dy, LPCRECT pRectScroll, LPCRECT pRectClip) = 0;
  virtual HRESULT AdjustRect(LPRECT prc) = 0;
  // Runs the site's default handling for a message the object received but doesn't fully handle.
  virtual HRESULT OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;

 protected:
  ~IOleInPlaceSiteWindowless() = default;
};

// ---- controls and their site ----------------------------------------------------------
struct IOleControlSite : IUnknown {
  virtual HRESULT OnControlInfoChanged() = 0;
  // Locks nest and must balance; while locked the site doesn't take the control out of its
  // in-place active state.
  virtual HRESULT LockInPlaceActive(BOOL fLock) = 0;
  virtual HRESULT GetExtendedControl(IDispatch** ppDisp) = 0;
  // Converts in either direction; `dwFlags` says which, and whether the values are a position or a
  // size.
  virtual HRESULT TransformCoords(POINTL* pPtlHimetric, POINTF* pPtfContainer, DWORD dwFlags) = 0;
  virtual HRESULT TranslateAccelerator(MSG* pMsg, DWORD grfModifiers) = 0;
  virtual HRESULT OnFocus(BOOL fGotFocus) = 0;
  virtual HRESULT ShowPropertyFrame() = 0;

 protected:
  ~IOleControlSite() = default;
};

struct IObjectWithSite : IUnknown {
  // Replaces the earlier site; null drops it, which the host does before letting go of the object.
  virtual HRESULT SetSite(IUnknown* pUnkSite) = 0;
  // The site is returned as the interface asked for, with a reference for the caller.
  virtual HRESULT GetSite(REFIID riid, void** ppvSite) = 0;

 protected:
  ~IObjectWithSite() = default;
};

// ---- views ------------------------------------------------------------------------------
using ContinueFunc = BOOL (*)(ULONG_PTR dwContinue);

// Lets a host draw an object without activating it, into a device context the host chooses.
struct IViewObject : IUnknown {
  // Draws the aspect into hdcDraw inside lprcBounds (device units of
  // hdcDraw); pfnContinue may be null.
  virtual HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev,
                       HDC hdcDraw, LPCRECTL lprcBounds, LPCRECTL lprcWBounds, ContinueFunc pfnContinue,
                       ULONG_PTR dwContinue) = 0;
  virtual HRESULT GetColorSet(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd,
                              HDC hicTargetDev, LOGPALETTE** ppColorSet) = 0;
  // The value written to `pdwFreeze` identifies this freeze and is what Unfreeze takes.
  virtual HRESULT Freeze(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DWORD* pdwFreeze) = 0;
  virtual HRESULT Unfreeze(DWORD dwFreeze) = 0;
  virtual HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) = 0;
  virtual HRESULT GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) = 0;

 protected:
  ~IViewObject() = default;
};

struct IViewObject2 : IViewObject {
  // Reads the view's size in HIMETRIC; it has no setter, which belongs to IOleObject.
  virtual HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, LPSIZEL lpsizel) = 0;

 protected:
  ~IViewObject2() = default;
};

struct IViewObjectEx : IViewObject2 {
  virtual HRESULT GetRect(DWORD dwAspect, LPRECTL pRect) = 0;
  virtual HRESULT GetViewStatus(DWORD* pdwStatus) = 0;
  // The answer is in `pHitResult`; a successful return by itself doesn't mean the point hit.
  virtual HRESULT QueryHitPoint(DWORD dwAspect, LPCRECT pRectBounds, POINT ptlLoc, LONG lCloseHint,
                                DWORD* pHitResult) = 0;
  virtual HRESULT QueryHitRect(DWORD dwAspect, LPCRECT pRectBounds, LPCRECT pRectLoc, LONG lCloseHint,
                               DWORD* pHitResult) = 0;
  virtual HRESULT GetNaturalExtent(DWORD dwAspect, LONG lindex, DVTARGETDEVICE* ptd, HDC hicTargetDev,
                                   DVEXTENTINFO* pExtentInfo, LPSIZEL pSizel) = 0;

 protected:
  ~IViewObjectEx() = default;
};

// ---- connection points (outgoing event interfaces) ------------------------------------------
struct IConnectionPointContainer;

// One outgoing event interface of an object. The host calls Advise with its sink, keeps the cookie
// and gives it back to Unadvise.
struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  // Keeps a reference on the sink until Unadvise with the cookie.
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  // Drops the reference on the sink, so a host calls it before tearing down the sink; otherwise
  // the two can keep each other alive.
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  // Looks up by the event interface's id, not by IID_IConnectionPoint, and returns a reference
  // that the caller releases.
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

// ---- calls ------------------------------------------------------------------------------
// Keeps (or lets go of) an extra reference on a running object, so it stays
// alive while the site uses it. fLastUnlockCloses is accepted and ignored:
// nothing else holds an object running here.
HRESULT OleLockRunning(LPUNKNOWN pUnknown, BOOL fLock, BOOL fLastUnlockCloses);

// A class id from its ProgID ("Shell.Explorer.2", "WMPlayer.OCX"),
// case-insensitively, through the class table; CO_E_CLASSSTRING with
// CLSID_NULL for a name the table does not know.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// The braced registry form of a class id in memory from CoTaskMemAlloc
// (the caller frees it with CoTaskMemFree).
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
