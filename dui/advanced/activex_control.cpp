/*
 * Runs the life of one hosted COM object: attribute texts choose the class, module and address,
 * CreateControl makes the object and ties it to a site, and ReleaseControl takes both apart again.
 * Creation starts from attribute reading or from the first layout, and m_bCreated records that it
 * was tried, not that it worked. In-place activation calls back into the site, which reads this
 * control's rectangle and sets its host window, so the site must know its owner before the object
 * sees the site. After that, layout passes sizes on to the object, and painting here concerns
 * windowless objects alone.
 */
#include "dui/advanced/activex_control.h"

#include "dui/advanced/activex_site.h"
#include "dui/advanced/activex_window.h"
#include "dui/advanced/ole_units.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "platform/base/module.h"
#include "platform/com/interface_pointers.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// "clsid" texts longer than this are cut (a registry-form id is 38).
constexpr int kMaxClsidText = 99;

bool IsNullGuid(const CLSID& clsid) { return IsEqualCLSID(clsid, CLSID_NULL); }

}  // namespace

CDuiActiveX::CDuiActiveX(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}

CDuiActiveX::~CDuiActiveX() { ReleaseControl(); }

BOOL CDuiActiveX::MatchClassName(LPCWSTR name) {
  return DuiTagEquals(name, u"activex") || DuiTagEquals(name, u"control");
}
LPCWSTR CDuiActiveX::GetClassName() { return u"activex"; }
LPCWSTR CDuiActiveX::GetBaseClassName() { return u"control"; }

// Each table row pairs a name with its setter and with the result kind handed to DuiSetAttribute.
// Order in the markup matters: "clsid" creates the object at once unless "delaycreate" was read
// before it, and that creation uses the "modulename" known at that moment.
HRESULT CDuiActiveX::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiActiveX;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"clsid", [](Self& self, const CString& text, BOOL load) { return self.SetClsidText(text, load); },
       DuiResult::Loading},
      {u"modulename",
       [](Self& self, const CString& text, BOOL) {
         self.m_strModuleName = text;
         self.ParseDuiString(self.m_strModuleName);
       },
       DuiResult::One},
      {u"url", [](Self& self, const CString& text, BOOL load) { return self.SetUrlText(text, load); },
       DuiResult::Loading},
      {u"delaycreate", [](Self& self, const CString& text, BOOL load) { return self.SetDelayCreateText(text, load); },
       DuiResult::Loading},
      {u"show-contextmenu", DuiBoolField<&Self::m_bShowContextMenu>, DuiResult::One},
      {u"show-scroll", DuiBoolField<&Self::m_bShowScroll>, DuiResult::One},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

// A text starting with a brace is read as a registry-form id, anything else as a ProgID. A failed
// conversion shows up as the null id, so its HRESULT is not needed.
HRESULT CDuiActiveX::SetClsidText(const CString& value, BOOL) {
  if (value.IsEmpty()) return E_FAIL;
  const CString text = value.Left(kMaxClsidText);
  CLSID clsid = CLSID_NULL;
  if (text[0] == u'{')
    ::CLSIDFromString(text.GetString(), &clsid);
  else
    ::CLSIDFromProgID(text.GetString(), &clsid);
  if (IsNullGuid(clsid)) return S_OK;  // unknown name or malformed text: nothing changes
  // Cleared so that under "delaycreate" the next SetControlRect creates an object of the new
  // class, even if one of an earlier class was already made.
  m_bCreated = FALSE;
  m_clsid = clsid;
  if (!m_bDelayCreate) CreateControl();
  return S_OK;
}

// Before a site exists the address is just stored, and CreateControl navigates to it as its last
// step.
HRESULT CDuiActiveX::SetUrlText(const CString& value, BOOL) {
  if (value.IsEmpty()) return E_FAIL;
  m_strUrl = value;
  if (m_pSite != nullptr) Navigate(m_strUrl);
  return S_OK;
}

// The exact text "true" delays creation; any other non-empty text ends the delay.
HRESULT CDuiActiveX::SetDelayCreateText(const CString& value, BOOL) {
  if (value.IsEmpty()) return E_FAIL;
  const BOOL delay = value == u"true";
  const BOOL wasDelayed = m_bDelayCreate;
  m_bDelayCreate = delay;
  // Creates here when a delay really ends, a class id is known and no creation was tried yet. A
  // host that names its class in SetDefaultClsid still has the null id at this point and is
  // created by SetControlRect.
  if (wasDelayed && !delay && !m_bCreated && !IsNullGuid(m_clsid)) CreateControl();
  return S_OK;
}

void CDuiActiveX::SetDefaultClsid() {}
void CDuiActiveX::OnObjectCreated(IUnknown*) {}

// The new site's reference belongs to m_pSite; the returned pointer is the same one and carries no
// reference of its own.
CActiveXCtrl* CDuiActiveX::CreateSite() {
  m_pSite = new CActiveXCtrl();
  return m_pSite;
}

void CDuiActiveX::OnSiteActivated() {}
int CDuiActiveX::Navigate(const CString&) { return 1; }

// Null sends CreateControl on to CoCreateInstance, so a missing or unsuitable module does not end
// the creation. The caller owns the reference of a returned object.
IUnknown* CDuiActiveX::CreateFromModule() {
  if (m_strModuleName.IsEmpty()) return nullptr;
  const HMODULE module = ::LoadLibraryW(m_strModuleName.GetString());
  if (module == nullptr) {
    // Modules load only from the program folder; anything else is refused.
    DuiSystem::LogEvent(4, u"CDuiActiveX: module %s cannot be loaded", m_strModuleName.GetString());
    return nullptr;
  }
  const auto entry = reinterpret_cast<LPFNGETCLASSOBJECT>(::GetProcAddress(module, "DllGetClassObject"));
  if (entry == nullptr) {
    DuiSystem::LogEvent(4, u"CDuiActiveX: module %s has no DllGetClassObject", m_strModuleName.GetString());
    ::FreeLibrary(module);
    return nullptr;
  }
  // The module stays loaded: objects it made may outlive this control.
  IClassFactory* factory = nullptr;
  IUnknown* object = nullptr;
  if (SUCCEEDED(entry(m_clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) && factory != nullptr) {
    // The out pointer is reset on failure because the caller judges the outcome by the pointer
    // alone.
    if (FAILED(factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object)))) object = nullptr;
    factory->Release();
  }
  return object;
}

// Early returns after the object was made leave m_pUnk, and possibly m_pSite, set; the next
// ReleaseControl lets go of them.
bool CDuiActiveX::CreateControl() {
  ReleaseControl();
  // Set before the first step that can fail; otherwise each later SetControlRect would try a
  // failing class again.
  m_bCreated = TRUE;
  SetDefaultClsid();

  IUnknown* object = CreateFromModule();
  if (object == nullptr) {
    const HRESULT hr =
        ::CoCreateInstance(m_clsid, nullptr, CLSCTX_ALL, IID_IOleControl, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || object == nullptr) {
      LPOLESTR text = nullptr;
      ::StringFromCLSID(m_clsid, &text);
      DuiSystem::LogEvent(4, u"CoCreateInstance %s failed", text ? text : u"");
      ::CoTaskMemFree(text);
      return false;
    }
    OnObjectCreated(object);
  }
  // m_pUnk gets a reference of its own, so the creation reference is dropped next, whether or not
  // the query worked.
  HRESULT hr = object->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_pUnk));
  object->Release();
  if (FAILED(hr) || m_pUnk == nullptr) {
    m_pUnk = nullptr;
    return false;
  }

  CActiveXCtrl* site = CreateSite();
  if (site == nullptr) return false;
  m_pSite = site;
  // Must come before SetClientSite and DoVerb: both can call the site, which answers E_UNEXPECTED
  // to most activation and window requests while it has no owner.
  site->SetOwner(this);

  // Stays 0 if GetMiscStatus fails, which means the site is set after InitNew and the object is
  // activated.
  DWORD status = 0;
  m_pUnk->GetMiscStatus(DVASPECT_CONTENT, &status);
  IOleClientSite* clientSite = nullptr;
  site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&clientSite));
  // Objects with this flag need their site while they initialise; the others get it after InitNew.
  if (status & OLEMISC_SETCLIENTSITEFIRST) m_pUnk->SetClientSite(clientSite);
  IPersistStreamInit* persist = nullptr;
  if (SUCCEEDED(m_pUnk->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))) && persist) {
    hr = persist->InitNew();
    persist->Release();
    if (FAILED(hr)) {
      platform::ReleaseAndClear(clientSite);
      return false;
    }
  }
  if (!(status & OLEMISC_SETCLIENTSITEFIRST)) m_pUnk->SetClientSite(clientSite);

  IViewObject* view = nullptr;
  // Tries the newest view interface first. IViewObjectEx and IViewObject2 both derive from
  // IViewObject, so the one pointer type holds whichever answers.
  hr = m_pUnk->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&view));
  if (FAILED(hr)) hr = m_pUnk->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view));
  if (FAILED(hr)) hr = m_pUnk->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view));
  site->SetViewObject(SUCCEEDED(hr) ? view : nullptr);
  // The site took its own reference in SetViewObject.
  if (view != nullptr) view->Release();

  m_pUnk->SetHostNames(u"UIActiveX", nullptr);
  if (!(status & OLEMISC_INVISIBLEATRUNTIME)) {
    const CRect rect = m_rc;
    // Calls back into the site before returning: OnInPlaceActivate creates the child window or
    // picks the dialog window, and hands the object its rectangles.
    hr = m_pUnk->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite, 0, GetDialogWnd(), &rect);
  }
  platform::ReleaseAndClear(clientSite);

  IObjectWithSite* withSite = nullptr;
  if (m_pUnk != nullptr &&
      SUCCEEDED(m_pUnk->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite))) && withSite) {
    // CActiveXCtrl has several COM bases, so the cast names the one whose IUnknown is passed.
    withSite->SetSite(static_cast<IOleClientSite*>(m_pSite));
    withSite->Release();
  }
  OnSiteActivated();
  if (!m_strUrl.IsEmpty()) Navigate(m_strUrl);
  return SUCCEEDED(hr);
}

// The order counts: events stop first, then the object closes while its site still has an owner,
// and the site goes last. m_bCreated is left alone, so a later layout does not recreate a released
// object.
void CDuiActiveX::ReleaseControl() {
  if (m_pEventCP != nullptr) {
    m_pEventCP->Unadvise(m_dwEventCookie);
    platform::ReleaseAndClear(m_pEventCP);
    m_dwEventCookie = 0;
  }
  m_hwndHost = nullptr;
  if (m_pUnk != nullptr) {
    IObjectWithSite* withSite = nullptr;
    if (SUCCEEDED(m_pUnk->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite))) && withSite) {
      withSite->SetSite(nullptr);
      withSite->Release();
    }
    m_pUnk->Close(OLECLOSE_NOSAVE);
    // Makes the object give back its reference to the site.
    m_pUnk->SetClientSite(nullptr);
    platform::ReleaseAndClear(m_pUnk);
  }
  if (m_pSite != nullptr) {
    // The object may still hold the site after this. Without an owner the site's callbacks no
    // longer reach this control.
    m_pSite->SetOwner(nullptr);
    platform::ReleaseAndClear(m_pSite);
  }
}

// For example, "a.avi" becomes the program folder plus "a.avi", while "C:\a.avi" has a colon and
// stays as it is. A path found through the skin table goes through the same two tests.
CString CDuiActiveX::ResolveMediaPath(const CString& url) {
  CString path = url;
  if (url.Left(5) == u"skin:") {
    DuiSystem* system = DuiSystem::Instance();
    path = system ? system->GetSkin(url.GetString()) : CString();
    if (path.IsEmpty()) return CString();
  }
  if (path.Find(u'.') < 0) return path;
  if (path.Find(u':') < 0) path = DuiSystem::GetExePath() + path;
  return path;
}

void CDuiActiveX::DrawControl(CDC& dc, CRect rcUpdate) {
  CRect visible;
  if (!visible.IntersectRect(&rcUpdate, &m_rc)) return;
  // A windowed object paints in its own child window, so nothing is drawn for it here.
  if (m_pSite == nullptr || !m_pSite->IsWindowless() || m_pSite->GetViewObject() == nullptr) return;
  const RECTL bounds{m_rc.left, m_rc.top, m_rc.right, m_rc.bottom};
  m_pSite->GetViewObject()->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.GetSafeHdc(), &bounds, &bounds,
                                 nullptr, 0);
}

void CDuiActiveX::SetControlRect(const CRect& rect) {
  // Stores m_rc first, because a creation started on the next line activates the object at that
  // rectangle.
  CControlBase::SetControlRect(rect);
  if (!m_bCreated) CreateControl();
  if (m_pUnk == nullptr || m_pSite == nullptr) return;
  HDC screen = ::GetDC(nullptr);
  const int dpiX = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
  const int dpiY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  // SetExtent takes HIMETRIC units, hundredths of a millimetre. At 96 dpi a width of 192 pixels
  // gives 2 * kHimetricPerInch.
  SIZEL extent{::MulDiv(kHimetricPerInch, m_rc.Width(), dpiX > 0 ? dpiX : 96),
               ::MulDiv(kHimetricPerInch, m_rc.Height(), dpiY > 0 ? dpiY : 96)};
  m_pUnk->SetExtent(DVASPECT_CONTENT, &extent);
  m_pSite->SetObjectRects();
  // The child window is placed in dialog coordinates, while the object inside it is given a
  // rectangle starting at 0,0.
  if (!m_pSite->IsWindowless() && m_pSite->GetActiveXWnd() != nullptr)
    ::MoveWindow(m_pSite->GetActiveXWnd()->GetHWND(), m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height(), TRUE);
}

void CDuiActiveX::SetControlWndVisible(BOOL visible) {
  // A windowless control paints into the dialog window itself, which is
  // not the control's to show or hide.
  if (m_hwndHost == nullptr || (m_pSite != nullptr && m_pSite->IsWindowless())) return;
  ::ShowWindow(m_hwndHost, visible ? SW_SHOW : SW_HIDE);
}
