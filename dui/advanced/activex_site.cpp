/*
 * Answers the calls a hosted COM object makes to its container and turns them into actions on the
 * owning CDuiActiveX and its host window. Activation decides between a child window and the dialog
 * window, locks the object running and keeps its in-place interface; deactivation undoes those
 * steps. Requests for a device context, capture, focus or repaint then go through the owner, and
 * many of them are refused while it is hidden. The site is reference counted and can outlive its
 * owner, which it knows by a plain pointer that CDuiActiveX::ReleaseControl clears. Calls that
 * need the owner therefore test that pointer first.
 */
#include "dui/advanced/activex_site.h"

#include "dui/advanced/activex_control.h"
#include "dui/advanced/activex_site_objects.h"
#include "dui/advanced/activex_window.h"
#include "platform/com/interface_pointers.h"
#include "platform/user/user.h"

namespace {

// The style of the hosted control's child window.
constexpr DWORD kActiveXWndStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

}  // namespace

CActiveXCtrl::CActiveXCtrl() = default;

// Reached through Release when the last reference goes. It repeats the cleanup of
// OnInPlaceDeactivateEx for an object that never reported its deactivation.
CActiveXCtrl::~CActiveXCtrl() {
  DestroyActiveXWnd();
  platform::ReleaseAndClear(m_pUnkSite);
  platform::ReleaseAndClear(m_pViewObject);
  platform::ReleaseAndClear(m_pInPlaceObject);
  UnlockRunning();
  if (m_hAccel != nullptr) DestroyAcceleratorTable(m_hAccel);
}

// No reference is taken: the owner holds the site, and a reference back would keep both alive.
void CActiveXCtrl::SetOwner(CDuiActiveX* owner) { m_pOwner = owner; }

void CActiveXCtrl::SetViewObject(IViewObject* view) {
  // The new view is referenced before the old one is released, so passing the view already held
  // does not destroy it.
  if (view != nullptr) view->AddRef();
  platform::ReleaseAndClear(m_pViewObject);
  m_pViewObject = view;
}

// S_FALSE, for a hidden owner, is a success code to SUCCEEDED and FAILED. Callers must therefore
// compare with S_OK before they go on.
HRESULT CActiveXCtrl::CheckVisibleOwner(CDuiActiveX*& owner) const {
  owner = m_pOwner;
  if (owner == nullptr) return E_UNEXPECTED;
  if (!owner->IsControlVisible()) return S_FALSE;
  return S_OK;
}

void CActiveXCtrl::DestroyActiveXWnd() {
  CActiveXWnd* window = m_pWindow;
  if (window == nullptr) return;
  // Cleared first because DestroyWindow sends messages while it runs; a nested call then finds
  // nothing left to destroy.
  m_pWindow = nullptr;
  // The window may already be gone, since Windows destroys child windows along with their parent.
  if (HWND hwnd = window->GetHWND(); hwnd != nullptr && ::IsWindow(hwnd)) {
    // The owner's host window is reset when it is this very window; a dialog window set by a
    // windowless activation stays.
    if (CDuiActiveX* owner = m_pOwner; owner != nullptr && owner->GetHostWnd() == hwnd) owner->SetHostWnd(nullptr);
    ::DestroyWindow(hwnd);
  }
  delete window;
}

// ---- IUnknown ----

HRESULT CActiveXCtrl::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // IUnknown shares the pointer of the in-place site chain, since COM identifies an object by
  // getting the same IUnknown pointer each time. The other interfaces are separate bases and need
  // their own casts.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite) ||
      IsEqualIID(riid, IID_IOleInPlaceSiteEx) || IsEqualIID(riid, IID_IOleInPlaceSiteWindowless))
    *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
  else if (IsEqualIID(riid, IID_IOleClientSite))
    *ppv = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(riid, IID_IOleControlSite))
    *ppv = static_cast<IOleControlSite*>(this);
  else if (IsEqualIID(riid, IID_IObjectWithSite))
    *ppv = static_cast<IObjectWithSite*>(this);
  else if (IsEqualIID(riid, IID_IOleContainer))
    *ppv = static_cast<IOleContainer*>(this);
  else if (IsEqualIID(riid, IID_IDocHostUIHandler))
    *ppv = static_cast<IDocHostUIHandler*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// A plain increment, not an interlocked one: the site belongs to the UI thread.
ULONG CActiveXCtrl::AddRef() { return ++m_dwRef; }

ULONG CActiveXCtrl::Release() {
  // The count is copied because the member no longer exists after the delete.
  const ULONG left = --m_dwRef;
  if (left == 0) delete this;
  return left;
}

// ---- IOleClientSite ----

HRESULT CActiveXCtrl::SaveObject() { return E_NOTIMPL; }

HRESULT CActiveXCtrl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT CActiveXCtrl::GetContainer(IOleContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = nullptr;
  // This starting value counts as a failure, so without an outer site the site offers itself as
  // the container. The same happens when the outer site has none.
  HRESULT hr = E_NOTIMPL;
  if (m_pUnkSite != nullptr) hr = m_pUnkSite->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container));
  if (FAILED(hr)) hr = QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container));
  return hr;
}

// Draws the view straight away instead of invalidating. Without a host window there is nothing to
// draw on and the call fails.
HRESULT CActiveXCtrl::ShowObject() {
  CDuiActiveX* owner = m_pOwner;
  if (owner == nullptr) return E_UNEXPECTED;
  HDC dc = owner->GetHostWnd() ? ::GetDC(owner->GetHostWnd()) : nullptr;
  if (dc == nullptr) return E_FAIL;
  if (m_pViewObject != nullptr) {
    const CRect rect = owner->GetRect();
    const RECTL bounds{rect.left, rect.top, rect.right, rect.bottom};
    m_pViewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, &bounds, nullptr, 0);
  }
  ::ReleaseDC(owner->GetHostWnd(), dc);
  return S_OK;
}

HRESULT CActiveXCtrl::OnShowWindow(BOOL) { return E_NOTIMPL; }
HRESULT CActiveXCtrl::RequestNewObjectLayout() { return E_NOTIMPL; }

// ---- IOleWindow ----

HRESULT CActiveXCtrl::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = nullptr;
  CDuiActiveX* owner = nullptr;
  // For a hidden owner the caller gets S_FALSE and a null window.
  if (const HRESULT hr = CheckVisibleOwner(owner); hr != S_OK) return hr;
  // An object may ask for the window before it is activated, so it is created on demand. A failed
  // creation shows as a host window that is still null.
  if (owner->GetHostWnd() == nullptr) CreateActiveXWnd();
  *window = owner->GetHostWnd();
  return *window != nullptr ? S_OK : E_FAIL;
}

HRESULT CActiveXCtrl::ContextSensitiveHelp(BOOL) { return S_OK; }

// ---- IOleInPlaceSite ----

HRESULT CActiveXCtrl::CanInPlaceActivate() { return S_OK; }
// Zero flags mean an activation with a child window; windowless objects call the Ex form with
// ACTIVATE_WINDOWLESS.
HRESULT CActiveXCtrl::OnInPlaceActivate() { return OnInPlaceActivateEx(nullptr, 0); }

HRESULT CActiveXCtrl::OnUIActivate() {
  m_bUIActivated = true;
  return S_OK;
}

HRESULT CActiveXCtrl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT pos,
                                       LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  // Both interface pointers are cleared before the argument check, so a caller passing one bad
  // argument still finds null in the others.
  if (frame != nullptr) *frame = nullptr;
  if (document != nullptr) *document = nullptr;
  if (frame == nullptr || document == nullptr || pos == nullptr || clip == nullptr || info == nullptr)
    return E_POINTER;
  CDuiActiveX* owner = m_pOwner;
  if (owner == nullptr) return E_UNEXPECTED;
  // Position and clip are the same rectangle, the whole control in dialog coordinates. The
  // document pointer stays null, which in OLE means that the document window is the frame window.
  const CRect rect = owner->GetRect();
  *pos = rect;
  *clip = rect;
  *frame = new CActiveXFrameWnd(owner);
  // Made once and reused by later calls; the destructor frees it. Its single blank entry matches
  // the count of 1 reported below.
  if (m_hAccel == nullptr) {
    ACCEL empty{0, 0, 0};
    m_hAccel = CreateAcceleratorTableW(&empty, 1);
  }
  info->cb = 20;  // the size of the frame information on 32-bit Windows
  info->fMDIApp = FALSE;
  info->hwndFrame = owner->GetDialogWnd();
  info->haccel = m_hAccel;
  info->cAccelEntries = 1;
  return S_OK;
}

HRESULT CActiveXCtrl::Scroll(SIZE) { return E_NOTIMPL; }

HRESULT CActiveXCtrl::OnUIDeactivate(BOOL) {
  m_bUIActivated = false;
  return S_OK;
}

HRESULT CActiveXCtrl::OnInPlaceDeactivate() { return OnInPlaceDeactivateEx(TRUE); }
HRESULT CActiveXCtrl::DiscardUndoState() { return E_NOTIMPL; }
HRESULT CActiveXCtrl::DeactivateAndUndo() { return E_NOTIMPL; }
HRESULT CActiveXCtrl::OnPosRectChange(LPCRECT) { return E_NOTIMPL; }

// ---- IOleInPlaceSiteEx ----

HRESULT CActiveXCtrl::OnInPlaceActivateEx(BOOL*, DWORD flags) {
  CDuiActiveX* owner = m_pOwner;
  if (owner == nullptr || owner->GetOleObject() == nullptr) return E_UNEXPECTED;
  IOleObject* object = owner->GetOleObject();
  // Gives back the lock of an earlier activation, so repeated activations do not pile up locks.
  UnlockRunning();
  if (SUCCEEDED(::OleLockRunning(object, TRUE, FALSE))) {
    // Kept apart from the owner's pointer so that UnlockRunning unlocks the very object that was
    // locked, even after the owner has let go of it.
    m_pRunningLock = object;
    object->AddRef();  // the pointer's own reference, apart from the lock
  }
  HRESULT hr = E_FAIL;
  platform::ReleaseAndClear(m_pInPlaceObject);
  if (flags & ACTIVATE_WINDOWLESS) {
    // A windowless control paints into the dialog window through
    // DrawControl; no child window would show anything it draws.
    m_bWindowless = true;
    IOleInPlaceObjectWindowless* windowless = nullptr;
    hr = object->QueryInterface(IID_IOleInPlaceObjectWindowless, reinterpret_cast<void**>(&windowless));
    // IOleInPlaceObjectWindowless derives from IOleInPlaceObject, so the common pointer can hold
    // it. A failed query leaves it null and the activation reports the failure.
    m_pInPlaceObject = windowless;
    owner->SetHostWnd(owner->GetDialogWnd());
  } else {
    m_bWindowless = false;
    hr = CreateActiveXWnd();
    // Returns with the running lock still held; a later activation, a deactivation or the
    // destructor gives it back.
    if (FAILED(hr)) return hr;
    hr = object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&m_pInPlaceObject));
  }
  if (m_pInPlaceObject != nullptr) SetObjectRects();
  m_bInPlaceActive = SUCCEEDED(hr);
  return hr;
}

void CActiveXCtrl::SetObjectRects() {
  CDuiActiveX* owner = m_pOwner;
  if (owner == nullptr || m_pInPlaceObject == nullptr) return;
  CRect rect = owner->GetRect();
  // A windowed object sees its own child window, whose origin is 0,0: an owner rectangle of
  // 100,50,300,200 becomes 0,0,200,150. A windowless object shares the dialog window and keeps the
  // dialog coordinates.
  if (!m_bWindowless) rect.OffsetRect(-rect.left, -rect.top);
  m_pInPlaceObject->SetObjectRects(&rect, &rect);
}

// Does nothing without a lock, so activation, deactivation and the destructor can each call it.
void CActiveXCtrl::UnlockRunning() {
  if (m_pRunningLock == nullptr) return;
  ::OleLockRunning(m_pRunningLock, FALSE, FALSE);
  platform::ReleaseAndClear(m_pRunningLock);
}

// The object's in-place pointer and lock go before the child window is destroyed. ReleaseControl
// reaches this through the object's Close when the object reports its deactivation.
HRESULT CActiveXCtrl::OnInPlaceDeactivateEx(BOOL) {
  m_bInPlaceActive = false;
  platform::ReleaseAndClear(m_pInPlaceObject);
  UnlockRunning();
  DestroyActiveXWnd();
  return S_OK;
}

HRESULT CActiveXCtrl::RequestUIActivate() { return S_OK; }

// GetWindow and the activation may both ask for the window; the second request finds it and
// succeeds without a new one.
HRESULT CActiveXCtrl::CreateActiveXWnd() {
  if (m_pWindow != nullptr) return S_OK;
  CDuiActiveX* owner = m_pOwner;
  if (owner == nullptr) return E_UNEXPECTED;
  auto* window = new (std::nothrow) CActiveXWnd(this);
  if (window == nullptr) return E_OUTOFMEMORY;
  // Created with an empty rectangle; CDuiActiveX::SetControlRect moves it to its real place and
  // size.
  if (window->Create(owner->GetDialogWnd(), u"DuiActiveX", kActiveXWndStyle, 0, 0, 0, 0, 0) == nullptr) {
    delete window;
    return E_FAIL;
  }
  // Stored after the window exists, so a failed attempt leaves null here and can be repeated.
  m_pWindow = window;
  owner->SetHostWnd(window->GetHWND());
  return S_OK;
}

// ---- IOleInPlaceSiteWindowless ----

HRESULT CActiveXCtrl::CanWindowlessActivate() { return S_OK; }

HRESULT CActiveXCtrl::GetCapture() {
  CDuiActiveX* owner = nullptr;
  // A missing or hidden owner both read as "not captured", because S_FALSE is this method's answer
  // for no.
  if (CheckVisibleOwner(owner) != S_OK) return S_FALSE;
  return m_bCaptured ? S_OK : S_FALSE;
}

HRESULT CActiveXCtrl::SetCapture(BOOL capture) {
  CDuiActiveX* owner = nullptr;
  if (const HRESULT hr = CheckVisibleOwner(owner); hr != S_OK) return hr;
  m_bCaptured = capture == TRUE;
  // Windows can give the mouse to a window only, so a windowless object captures it through the
  // dialog window.
  if (m_bCaptured)
    ::SetCapture(owner->GetHostWnd());
  else
    ::ReleaseCapture();
  return S_OK;
}

HRESULT CActiveXCtrl::GetFocus() {
  CDuiActiveX* owner = nullptr;
  if (CheckVisibleOwner(owner) != S_OK) return S_FALSE;
  return m_bFocused ? S_OK : S_FALSE;
}

// Gaining focus moves the dialog's focus to the owner control. Losing it just clears the flag and
// leaves the dialog's focus where it is.
HRESULT CActiveXCtrl::SetFocus(BOOL focus) {
  CDuiActiveX* owner = nullptr;
  if (const HRESULT hr = CheckVisibleOwner(owner); hr != S_OK) return hr;
  if (focus) owner->SetControlFocus(TRUE);
  m_bFocused = focus == TRUE;
  return S_OK;
}

HRESULT CActiveXCtrl::GetDC(LPCRECT, DWORD flags, HDC* dc) {
  if (dc == nullptr) return E_POINTER;
  *dc = nullptr;
  CDuiActiveX* owner = nullptr;
  if (const HRESULT hr = CheckVisibleOwner(owner); hr != S_OK) return hr;
  *dc = ::GetDC(owner->GetHostWnd());
  // The rectangle follows the window behind the context: from 0,0 in a child window, at the
  // control's place in the dialog. FillRect accepts a system colour index plus one in place of a
  // brush.
  if (*dc != nullptr && (flags & OLEDC_PAINTBKGND)) {
    CRect rect = owner->GetRect();
    if (!m_bWindowless) rect.OffsetRect(-rect.left, -rect.top);
    ::FillRect(*dc, &rect, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
  }
  return S_OK;
}

// The context is returned to the owner's present host window, so that window must be the one GetDC
// took it from.
HRESULT CActiveXCtrl::ReleaseDC(HDC dc) {
  CDuiActiveX* owner = nullptr;
  if (const HRESULT hr = CheckVisibleOwner(owner); hr != S_OK) return hr;
  ::ReleaseDC(owner->GetHostWnd(), dc);
  return S_OK;
}

// The rectangle and erase arguments are ignored: the owner repaints the control as a whole.
HRESULT CActiveXCtrl::InvalidateRect(LPCRECT, BOOL) {
  CDuiActiveX* owner = nullptr;
  if (const HRESULT hr = CheckVisibleOwner(owner); hr != S_OK) return hr;
  if (owner->GetHostWnd() == nullptr) return E_FAIL;
  owner->UpdateControl(TRUE);
  return S_OK;
}

HRESULT CActiveXCtrl::InvalidateRgn(HRGN region, BOOL erase) {
  CDuiActiveX* owner = nullptr;
  if (const HRESULT hr = CheckVisibleOwner(owner); hr != S_OK) return hr;
  // Unlike InvalidateRect this goes straight to the host window. A null region means its entire
  // client area.
  return ::InvalidateRgn(owner->GetHostWnd(), region, erase) ? S_OK : E_FAIL;
}

HRESULT CActiveXCtrl::ScrollRect(INT, INT, LPCRECT, LPCRECT) { return S_OK; }
HRESULT CActiveXCtrl::AdjustRect(LPRECT) { return S_OK; }

// A windowless object has no window procedure, so the default handling runs on the window it
// shares.
HRESULT CActiveXCtrl::OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CDuiActiveX* owner = m_pOwner;
  if (owner == nullptr) return E_UNEXPECTED;
  const LRESULT answer = ::DefWindowProcW(owner->GetHostWnd(), msg, wParam, lParam);
  if (result != nullptr) *result = answer;
  return S_OK;
}

// ---- IOleControlSite ----

HRESULT CActiveXCtrl::OnControlInfoChanged() { return S_OK; }
HRESULT CActiveXCtrl::LockInPlaceActive(BOOL) { return S_OK; }

HRESULT CActiveXCtrl::GetExtendedControl(IDispatch** dispatch) {
  if (dispatch == nullptr) return E_POINTER;
  *dispatch = nullptr;
  CDuiActiveX* owner = m_pOwner;
  if (owner == nullptr || owner->GetOleObject() == nullptr) return E_UNEXPECTED;
  // There is no wrapper object with extra properties; the caller gets the hosted object's own
  // IDispatch.
  return owner->GetOleObject()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch));
}

HRESULT CActiveXCtrl::TransformCoords(POINTL*, POINTF*, DWORD) { return S_OK; }
// S_FALSE says the key was not handled here, so the object goes on with it.
HRESULT CActiveXCtrl::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }

// The object reports a focus change that has already happened, so the flag is updated without
// moving the dialog's focus.
HRESULT CActiveXCtrl::OnFocus(BOOL gotFocus) {
  m_bFocused = gotFocus == TRUE;
  return S_OK;
}

HRESULT CActiveXCtrl::ShowPropertyFrame() { return E_NOTIMPL; }

// ---- IObjectWithSite ----

HRESULT CActiveXCtrl::SetSite(IUnknown* site) {
  // Referenced before the old site is released, so setting the same site again keeps it alive.
  // GetContainer asks this outer site first.
  if (site != nullptr) site->AddRef();
  platform::ReleaseAndClear(m_pUnkSite);
  m_pUnkSite = site;
  return S_OK;
}

HRESULT CActiveXCtrl::GetSite(REFIID riid, void** site) {
  if (site == nullptr) return E_POINTER;
  *site = nullptr;
  if (m_pUnkSite == nullptr) return E_FAIL;
  return m_pUnkSite->QueryInterface(riid, site);
}

// ---- IOleContainer ----

HRESULT CActiveXCtrl::ParseDisplayName(IBindCtx*, LPOLESTR, ULONG* eaten, IMoniker** moniker) {
  if (eaten != nullptr) *eaten = 0;
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

// The enumeration is built from the one object this container holds, so it needs an owner that has
// one.
HRESULT CActiveXCtrl::EnumObjects(DWORD, IEnumUnknown** objects) {
  if (objects == nullptr) return E_POINTER;
  *objects = nullptr;
  CDuiActiveX* owner = m_pOwner;
  if (owner == nullptr || owner->GetOleObject() == nullptr) return E_UNEXPECTED;
  *objects = new CActiveXEnum(owner->GetOleObject());
  return S_OK;
}

// Records the last request and does not count: two locks followed by one unlock read as unlocked.
HRESULT CActiveXCtrl::LockContainer(BOOL lock) {
  m_bLocked = lock != FALSE;
  return S_OK;
}

// ---- IDocHostUIHandler ----

HRESULT CActiveXCtrl::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  CDuiActiveX* owner = m_pOwner;
  if (owner == nullptr) return E_NOTIMPL;
  // The answer seems reversed but follows IDocHostUIHandler: S_OK says the host has dealt with the
  // menu, so none appears, and S_FALSE lets the browser show its own.
  return owner->IsShowContextMenu() ? S_FALSE : S_OK;
}

HRESULT CActiveXCtrl::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_POINTER;
  CDuiActiveX* owner = m_pOwner;
  // Flags are added to those already in the structure. The scroll bars go when "show-scroll" is
  // off; without an owner they stay.
  info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
  if (owner != nullptr && !owner->IsShowScroll()) info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

HRESULT CActiveXCtrl::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                             IOleInPlaceUIWindow*) {
  return S_OK;
}
HRESULT CActiveXCtrl::HideUI() { return S_OK; }
HRESULT CActiveXCtrl::UpdateUI() { return S_OK; }
HRESULT CActiveXCtrl::EnableModeless(BOOL) { return E_NOTIMPL; }
HRESULT CActiveXCtrl::OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT CActiveXCtrl::OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
HRESULT CActiveXCtrl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return E_NOTIMPL; }
// S_FALSE leaves the keystroke to the browser's own handling.
HRESULT CActiveXCtrl::TranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }

HRESULT CActiveXCtrl::GetOptionKeyPath(LPOLESTR* key, DWORD) {
  if (key != nullptr) *key = nullptr;
  return E_NOTIMPL;
}

HRESULT CActiveXCtrl::GetDropTarget(IDropTarget*, IDropTarget** result) {
  if (result != nullptr) *result = nullptr;
  return E_NOTIMPL;
}

HRESULT CActiveXCtrl::GetExternal(IDispatch** dispatch) {
  if (dispatch == nullptr) return E_POINTER;
  *dispatch = nullptr;
  // Each call makes a new handler. The query adds the caller's reference and Release drops the
  // creating one, so a failed query also frees the handler.
  auto* handler = new CActiveXCommandHandler();
  const HRESULT hr = handler->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch));
  handler->Release();
  return hr;
}

HRESULT CActiveXCtrl::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  // The out pointer is nulled although the call is not implemented, so the caller does not pick up
  // a stale string.
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT CActiveXCtrl::FilterDataObject(IDataObject*, IDataObject** result) {
  if (result != nullptr) *result = nullptr;
  return E_NOTIMPL;
}
