/*
 * Implements the common part of an in-process OLE control, from reference counting and site
 * handling to activation, extent and drawing. SetClientSite has to come first: DoVerb leads to
 * InPlaceActivate, which negotiates with that site and creates a window unless both sides agree to
 * go windowless. The site supplies the rectangle through SetObjectRects, often while activation is
 * still under way, so both share `position_`. Close or InPlaceDeactivate undoes activation in
 * reverse. A concrete control joins in through CreateControlWindow, DrawContent, OnDeactivate and
 * OnClose.
 */
#include "platform/com/ole_control.h"

#include "platform/com/interface_pointers.h"
#include "platform/user/window.h"

namespace platform {

OleControlBase::OleControlBase(REFCLSID clsid, bool allowWindowless)
    : clsid_(clsid), allowWindowless_(allowWindowless) {}

// Doesn't go through InPlaceDeactivate: the derived part is already gone here, so its hooks could
// no longer run. IsWindow guards against a window that was destroyed along with its parent.
OleControlBase::~OleControlBase() {
  if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
  ReleaseAndClear(site_);
}

// The control has several IUnknown bases, so IID_IUnknown has one fixed answer, the IOleObject
// base; COM compares those pointers to tell whether two interfaces belong to one object. The casts
// matter, as each base sits at its own address.
HRESULT OleControlBase::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject))
    *ppv = static_cast<IOleObject*>(this);
  else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject) ||
           IsEqualIID(riid, IID_IOleInPlaceObjectWindowless))
    *ppv = static_cast<IOleInPlaceObjectWindowless*>(this);
  else if (IsEqualIID(riid, IID_IOleControl))
    *ppv = static_cast<IOleControl*>(this);
  else if (IsEqualIID(riid, IID_IViewObject) || IsEqualIID(riid, IID_IViewObject2))
    *ppv = static_cast<IViewObject2*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG OleControlBase::AddRef() { return ++refs_; }

// The result is kept in a local because `refs_` is gone after the delete.
ULONG OleControlBase::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// ---- IOleObject ---------------------------------------------------------------

HRESULT OleControlBase::SetClientSite(IOleClientSite* site) {
  // Taken before the old site is released, so setting the same site again can't drop its last
  // reference.
  if (site != nullptr) site->AddRef();
  ReleaseAndClear(site_);
  site_ = site;
  return S_OK;
}

HRESULT OleControlBase::GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  *site = site_;
  if (site_ != nullptr) site_->AddRef();
  return S_OK;
}

HRESULT OleControlBase::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

// Deactivates before OnClose, so the hook runs with the window gone and the site told. The save
// option is ignored, and the site stays referenced until it is replaced or the control dies.
HRESULT OleControlBase::Close(DWORD) {
  InPlaceDeactivate();
  OnClose();
  return S_OK;
}

HRESULT OleControlBase::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
HRESULT OleControlBase::GetMoniker(DWORD, DWORD, IMoniker** moniker) { return ClearOut(moniker, E_NOTIMPL); }
HRESULT OleControlBase::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
HRESULT OleControlBase::GetClipboardData(DWORD, IDataObject** data) { return ClearOut(data, E_NOTIMPL); }

// Activation uses the site from SetClientSite, not the one passed with the verb.
HRESULT OleControlBase::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND parent, LPCRECT pos) {
  switch (verb) {
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_SHOW:
      return InPlaceActivate(parent, pos, false);
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_PRIMARY:
      return InPlaceActivate(parent, pos, true);
    case OLEIVERB_HIDE:
      if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
      return S_OK;
    default:
      (void)activeSite;
      return OLEOBJ_E_NOVERBS;
  }
}

HRESULT OleControlBase::EnumVerbs(IEnumOLEVERB** verbs) { return ClearOut(verbs, OLEOBJ_E_NOVERBS); }
HRESULT OleControlBase::Update() { return S_OK; }
HRESULT OleControlBase::IsUpToDate() { return S_OK; }

HRESULT OleControlBase::GetUserClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT OleControlBase::GetUserType(DWORD, LPOLESTR* type) { return ClearOut(type, E_NOTIMPL); }

HRESULT OleControlBase::SetExtent(DWORD aspect, SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  // Only the content aspect has a size here. The extent is just stored; the window's size comes
  // from SetObjectRects.
  if (aspect != DVASPECT_CONTENT) return E_NOTIMPL;
  extent_ = *size;
  return S_OK;
}

HRESULT OleControlBase::GetExtent(DWORD aspect, SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return E_NOTIMPL;
  *size = extent_;
  return S_OK;
}

HRESULT OleControlBase::Advise(IAdviseSink*, DWORD* connection) {
  if (connection != nullptr) *connection = 0;
  return E_NOTIMPL;
}
HRESULT OleControlBase::Unadvise(DWORD) { return E_NOTIMPL; }
HRESULT OleControlBase::EnumAdvise(IEnumSTATDATA** advise) { return ClearOut(advise, E_NOTIMPL); }

HRESULT OleControlBase::GetMiscStatus(DWORD, DWORD* status) {
  if (status == nullptr) return E_POINTER;
  *status = MiscStatus();
  return S_OK;
}

HRESULT OleControlBase::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

DWORD OleControlBase::MiscStatus() const {
  return OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
         OLEMISC_SETCLIENTSITEFIRST;
}

// Does up to two steps: in-place activation if not yet active, then UI activation if asked for. An
// already active control can thus gain its UI without a second window. The parent handle is
// ignored, because the site names the parent.
HRESULT OleControlBase::InPlaceActivate(HWND, LPCRECT pos, bool uiActivate) {
  if (site_ == nullptr) return E_UNEXPECTED;
  if (!inPlaceActive_) {
    IOleInPlaceSite* site = nullptr;
    if (FAILED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))) || site == nullptr)
      return E_NOINTERFACE;
    // S_FALSE is a refusal too, hence the comparison with S_OK.
    if (site->CanInPlaceActivate() != S_OK) {
      site->Release();
      return E_FAIL;
    }
    HRESULT hr = E_FAIL;
    windowless_ = false;
    IOleInPlaceSiteWindowless* windowless = nullptr;
    IOleInPlaceSiteEx* siteEx = nullptr;
    // Active before the site hears of it: the site sets the rectangles
    // during its OnInPlaceActivate(Ex).
    inPlaceActive_ = true;
    // Windowless needs three things: the control allows it, the site has the interface, and the
    // site agrees now. Otherwise the extended site is tried, then the plain one, so just one
    // activation notice is sent.
    if (allowWindowless_ &&
        SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&windowless))) &&
        windowless != nullptr && windowless->CanWindowlessActivate() == S_OK) {
      BOOL noRedraw = FALSE;
      // Set before the call so that the state is already right if the site calls back during the
      // notice.
      windowless_ = true;
      hr = windowless->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
    } else if (SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSiteEx, reinterpret_cast<void**>(&siteEx))) &&
               siteEx != nullptr) {
      BOOL noRedraw = FALSE;
      hr = siteEx->OnInPlaceActivateEx(&noRedraw, 0);
    } else {
      hr = site->OnInPlaceActivate();
    }
    // `windowless` can be set even when the site declined to go windowless, so both pointers are
    // released whichever branch ran.
    ReleaseAndClear(windowless);
    ReleaseAndClear(siteEx);
    // The site refused, so the early active mark is taken back and no deactivation notice is sent.
    if (FAILED(hr)) {
      inPlaceActive_ = false;
      windowless_ = false;
      site->Release();
      return hr;
    }
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof(info);
    // Starts as the verb's rectangle, which stays in force if the site doesn't write one of its
    // own.
    RECT given = pos != nullptr ? *pos : RECT{0, 0, 0, 0};
    if (SUCCEEDED(site->GetWindowContext(&frame, &document, &given, &clip, &info))) {
      // The frame and document aren't used further, but the site handed out references that have
      // to be given back.
      ReleaseAndClear(frame);
      ReleaseAndClear(document);
    }
    if (!windowless_) {
      HWND parentWindow = nullptr;
      if (FAILED(site->GetWindow(&parentWindow)) || parentWindow == nullptr ||
          (window_ = CreateControlWindow(parentWindow)) == nullptr) {
        inPlaceActive_ = false;
        // The site was already told of the activation, so it needs the matching notice when no
        // window could be made.
        site->OnInPlaceDeactivate();
        site->Release();
        return E_FAIL;
      }
      // The site's rectangles (SetObjectRects during its activation) win
      // over the one DoVerb carried.
      if (position_.right <= position_.left && position_.bottom <= position_.top) position_ = given;
      // MoveWindow takes a width and height, not the far corner: {10, 20, 110, 70} becomes
      // position 10, 20 and size 100 by 50.
      MoveWindow(window_, position_.left, position_.top, position_.right - position_.left,
                 position_.bottom - position_.top, TRUE);
      ShowWindow(window_, SW_SHOW);
    } else if (position_.right <= position_.left && position_.bottom <= position_.top) {
      // Same preference as with a window: the rectangle is replaced only if the site has left it
      // empty. There is no window to move.
      position_ = given;
    }
    site->Release();
  }
  if (uiActivate && !uiActive_) {
    IOleInPlaceSite* site = nullptr;
    if (SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))) && site != nullptr) {
      // Set before the site is told, so a UIDeactivate from inside the notice takes effect instead
      // of returning early.
      uiActive_ = true;
      site->OnUIActivate();
      site->Release();
    }
  }
  return S_OK;
}

// ---- IOleInPlaceObject(Windowless) ---------------------------------------------

HRESULT OleControlBase::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = window_;
  // A windowless or inactive control fails here with a null handle.
  return window_ != nullptr ? S_OK : E_FAIL;
}

HRESULT OleControlBase::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// The order matters: the UI goes first, then OnDeactivate runs while the window still exists, then
// the window goes, and the site hears of it last.
HRESULT OleControlBase::InPlaceDeactivate() {
  if (!inPlaceActive_) return S_OK;
  UIDeactivate();
  OnDeactivate();
  // Cleared before the window and site calls, so a nested InPlaceDeactivate from either returns at
  // once.
  inPlaceActive_ = false;
  if (window_ != nullptr) {
    if (IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
  }
  if (site_ != nullptr) {
    IOleInPlaceSite* site = nullptr;
    if (SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))) && site != nullptr) {
      site->OnInPlaceDeactivate();
      site->Release();
    }
  }
  windowless_ = false;
  return S_OK;
}

HRESULT OleControlBase::UIDeactivate() {
  if (!uiActive_) return S_OK;
  uiActive_ = false;
  if (site_ != nullptr) {
    IOleInPlaceSite* site = nullptr;
    if (SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))) && site != nullptr) {
      // FALSE says the object keeps no undo state, in line with ReactivateAndUndo, which isn't
      // offered.
      site->OnUIDeactivate(FALSE);
      site->Release();
    }
  }
  return S_OK;
}

// The clip rectangle is ignored. The position is kept even without a window: during activation the
// site calls this first, and InPlaceActivate then places the new window by it.
HRESULT OleControlBase::SetObjectRects(LPCRECT pos, LPCRECT) {
  if (pos == nullptr) return E_POINTER;
  position_ = *pos;
  if (window_ != nullptr)
    MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
  return S_OK;
}

HRESULT OleControlBase::ReactivateAndUndo() { return E_NOTIMPL; }

HRESULT OleControlBase::OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) {
  if (result != nullptr) *result = 0;
  // S_FALSE tells the host the message wasn't handled, so it applies its own default.
  return S_FALSE;
}

HRESULT OleControlBase::GetDropTarget(IDropTarget** target) { return ClearOut(target, E_NOTIMPL); }

// ---- IOleControl -----------------------------------------------------------------

HRESULT OleControlBase::GetControlInfo(CONTROLINFO*) { return E_NOTIMPL; }
HRESULT OleControlBase::OnMnemonic(MSG*) { return E_NOTIMPL; }
HRESULT OleControlBase::OnAmbientPropertyChange(DISPID) { return S_OK; }
HRESULT OleControlBase::FreezeEvents(BOOL) { return S_OK; }

// ---- IViewObject2 ------------------------------------------------------------------

HRESULT OleControlBase::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC drawDc, LPCRECTL bounds, LPCRECTL,
                             ContinueFunc, ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return E_NOTIMPL;
  if (drawDc == nullptr || bounds == nullptr) return E_INVALIDARG;
  // Bounds pass through in the units of the device context, without scaling to the stored extent.
  DrawContent(drawDc, RECT{bounds->left, bounds->top, bounds->right, bounds->bottom});
  return S_OK;
}

// Draws nothing by default, and Draw still reports success; a control with a picture overrides it.
void OleControlBase::DrawContent(HDC, const RECT&) {}

HRESULT OleControlBase::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) {
  // S_FALSE with a null result says there is no colour set, which isn't an error.
  return ClearOut(colors, S_FALSE);
}
HRESULT OleControlBase::Freeze(DWORD, LONG, void*, DWORD* freeze) {
  if (freeze != nullptr) *freeze = 0;
  return E_NOTIMPL;
}
HRESULT OleControlBase::Unfreeze(DWORD) { return E_NOTIMPL; }
HRESULT OleControlBase::SetAdvise(DWORD, DWORD, IAdviseSink*) { return E_NOTIMPL; }
HRESULT OleControlBase::GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) {
  if (aspects != nullptr) *aspects = 0;
  if (advf != nullptr) *advf = 0;
  return ClearOut(sink, E_NOTIMPL);
}

// Gives the same stored size as the IOleObject overload, with its null and aspect checks; the
// index and target device don't matter.
HRESULT OleControlBase::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  return GetExtent(aspect, size);
}

}  // namespace platform
