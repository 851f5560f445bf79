/*
 * Hosts the platform's web browser as a control and routes its events. CreateSite supplies the
 * site object; once the browser is active, OnSiteActivated subscribes the site to its events and
 * keeps the connection point and cookie in members. From then on the browser calls Invoke on the
 * site, which looks up its owner and hands the event to OnInvokeEvent, where it becomes a message
 * to the parent or gets a fixed answer. A file download is cancelled on each of these paths, with
 * or without an owner. Navigate asks the hosted object for its browser interface on each call and
 * keeps no reference.
 */
#include "dui/advanced/web_browser_ctrl.h"

#include "dui/advanced/file_url.h"
#include "dui/core/dui_system.h"
#include "platform/com/web_browser.h"

namespace {

constexpr const char16_t* kWebBrowserClsid = u"{8856F961-340A-11D0-A96B-00C04FD705A2}";
constexpr int kNoBrowser = -1;

// Events answered without effect when the parent does not take them.
bool IsQuietEvent(DISPID id) {
  switch (id) {
    case DISPID_STATUSTEXTCHANGE:
    case DISPID_DOWNLOADCOMPLETE:
    case DISPID_COMMANDSTATECHANGE:
    case DISPID_DOWNLOADBEGIN:
    case DISPID_PROGRESSCHANGE:
    case DISPID_PROPERTYCHANGE:
    case DISPID_TITLECHANGE:
    case DISPID_BEFORENAVIGATE2:
    case DISPID_NEWWINDOW2:
    case DISPID_NAVIGATECOMPLETE2:
    case DISPID_ONQUIT:
    case DISPID_DOCUMENTCOMPLETE:
    case DISPID_NEWWINDOW3:
      return true;
    default:
      return false;
  }
}

// FileDownload's cancel flag is its last argument, the first of the array.
void CancelDownload(DISPPARAMS* params) {
  if (params == nullptr || params->cArgs < 1 || params->rgvarg == nullptr) return;
  VARIANT& cancel = params->rgvarg[0];
  // Only a by-reference boolean is written; a flag of another shape is left alone. VARIANT_TRUE is
  // -1, not 1.
  if (cancel.vt == (VT_BOOL | VT_BYREF) && cancel.byref != nullptr)
    *static_cast<VARIANT_BOOL*>(cancel.byref) = VARIANT_TRUE;
}

}  // namespace

CString WebBrowserNavigationUrl(const CString& url) {
  CString path;
  return LocalFileOfUrl(url, path) ? path : url;
}

CDuiWebBrowserCtrl::CDuiWebBrowserCtrl(HWND hWnd, CDuiObject* parent) : CDuiActiveX(hWnd, parent) {}
CDuiWebBrowserCtrl::~CDuiWebBrowserCtrl() = default;

BOOL CDuiWebBrowserCtrl::MatchClassName(LPCWSTR name) {
  return DuiTagEquals(name, GetClassNameStatic()) || CDuiActiveX::MatchClassName(name);
}
LPCWSTR CDuiWebBrowserCtrl::GetClassName() { return GetClassNameStatic(); }
LPCWSTR CDuiWebBrowserCtrl::GetBaseClassName() { return u"activex"; }

HRESULT CDuiWebBrowserCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  // Success codes such as S_FALSE pass through unchanged.
  const HRESULT hr = CDuiActiveX::SetAttribute(name, value, loading);
  return FAILED(hr) ? E_FAIL : hr;
}

BOOL CDuiWebBrowserCtrl::AddDuiMsgEvent(const CString& word) {
  if (CDuiActiveX::AddDuiMsgEvent(word)) return TRUE;
  if (word != u"invoke") return FALSE;
  m_bInvoke = TRUE;
  return TRUE;
}

void CDuiWebBrowserCtrl::SetDefaultClsid() { ::CLSIDFromString(kWebBrowserClsid, &m_clsid); }

// OnSiteActivated casts m_pSite back to this type without a test, so the two have to change
// together.
CActiveXCtrl* CDuiWebBrowserCtrl::CreateSite() { return new CWebBrowserCtrl(); }

void CDuiWebBrowserCtrl::OnSiteActivated() {
  if (m_pUnk == nullptr || m_pSite == nullptr) return;
  IWebBrowser2* browser = nullptr;
  if (FAILED(m_pUnk->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || browser == nullptr)
    return;
  IConnectionPointContainer* container = nullptr;
  if (SUCCEEDED(browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
      container != nullptr) {
    if (FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_pEventCP))) m_pEventCP = nullptr;
    if (m_pEventCP != nullptr) {
      auto* sink = static_cast<CWebBrowserCtrl*>(m_pSite);
      if (FAILED(m_pEventCP->Advise(static_cast<IDispatch*>(sink), &m_dwEventCookie))) {
        // Without a subscription the connection point is dropped at once, so that m_pEventCP is
        // not left set without a valid cookie.
        m_pEventCP->Release();
        m_pEventCP = nullptr;
        m_dwEventCookie = 0;
      }
    }
    container->Release();
  }
  browser->Release();
}

int CDuiWebBrowserCtrl::Navigate(const CString& url) {
  if (m_pUnk == nullptr) return kNoBrowser;
  IWebBrowser2* browser = nullptr;
  if (FAILED(m_pUnk->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || browser == nullptr)
    return kNoBrowser;
  BSTR target = ::SysAllocString(WebBrowserNavigationUrl(url).GetString());
  const HRESULT hr = browser->Navigate(target, nullptr, nullptr, nullptr, nullptr);
  ::SysFreeString(target);
  browser->Release();
  // The browser loads the page asynchronously, so success only means that the navigation was
  // started.
  return hr;
}

HRESULT CDuiWebBrowserCtrl::OnInvokeEvent(DISPID id, DISPPARAMS* params, VARIANT* result) {
  if (m_bInvoke) {
    const HRESULT hr = static_cast<HRESULT>(
        SendMessage(static_cast<UINT>(id), reinterpret_cast<WPARAM>(params), reinterpret_cast<LPARAM>(result)));
    // Runs after the parent, so a cancel flag the parent has cleared is set again. Should the
    // parent delete this control during the message, nothing from here on touches a member.
    if (id == DISPID_FILEDOWNLOAD) CancelDownload(params);
    return hr;
  }
  if (id == DISPID_FILEDOWNLOAD) {
    CancelDownload(params);
    return S_OK;
  }
  return IsQuietEvent(id) ? S_OK : E_NOTIMPL;
}

// ---- the site ----

HRESULT CWebBrowserCtrl::QueryInterface(REFIID riid, void** ppv) {
  const HRESULT hr = CActiveXCtrl::QueryInterface(riid, ppv);
  if (SUCCEEDED(hr) || ppv == nullptr) return hr;
  // The events interface is a dispatch interface, so the same IDispatch pointer serves for both.
  // The browser's connection point asks the site for it during Advise.
  if (!IsEqualIID(riid, IID_IDispatch) && !IsEqualIID(riid, DIID_DWebBrowserEvents2)) return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

HRESULT CWebBrowserCtrl::GetTypeInfoCount(UINT* count) {
  if (count != nullptr) *count = 0;
  return E_NOTIMPL;
}

HRESULT CWebBrowserCtrl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CWebBrowserCtrl::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  // Each id is filled in, so a caller that ignores the result does not work with leftover values.
  for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return E_NOTIMPL;
}

HRESULT CWebBrowserCtrl::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                UINT*) {
  // A null result covers both a site without an owner and an owner of another class.
  auto* owner = dynamic_cast<CDuiWebBrowserCtrl*>(GetOwner());
  if (owner == nullptr) {
    // The control is gone; a download is still refused.
    if (id == DISPID_FILEDOWNLOAD) CancelDownload(params);
    return S_OK;
  }
  return owner->OnInvokeEvent(id, params, result);
}
