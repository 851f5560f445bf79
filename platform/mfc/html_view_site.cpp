/*
 * Answers the browser control's COM questions for a view and hands it the control's events. Calls
 * that need the view go through one raw pointer, which the view sets to null when it lets go. The
 * browser may still hold references after that, so those methods test the pointer first and give a
 * harmless answer when it is null. Window and rectangle queries read the view's window, while
 * menus, keys and events are passed to the view's own methods.
 */
#include "platform/mfc/html_view_site.h"

#include "platform/com/interface_pointers.h"
#include "platform/mfc/html_view.h"

HRESULT CHtmlViewSite::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // The class inherits IUnknown through several bases, so the cast must name one. IUnknown has to
  // give the same pointer on each query, because COM compares those pointers to decide whether two
  // interfaces belong to one object.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
    *ppv = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
    *ppv = static_cast<IOleInPlaceSite*>(this);
  else if (IsEqualIID(riid, IID_IDocHostUIHandler))
    *ppv = static_cast<IDocHostUIHandler*>(this);
  else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, DIID_DWebBrowserEvents2))
    *ppv = static_cast<IDispatch*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CHtmlViewSite::Release() {
  // The count starts at 1, the creator's own reference. The new value is kept in a local because
  // the member is gone after the delete.
  const ULONG left = --m_dwRef;
  if (left == 0) delete this;
  return left;
}

HRESULT CHtmlViewSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) { return platform::ClearOut(moniker, E_NOTIMPL); }

HRESULT CHtmlViewSite::GetContainer(IOleContainer** container) { return platform::ClearOut(container, E_NOINTERFACE); }

HRESULT CHtmlViewSite::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = m_pView != nullptr ? m_pView->GetSafeHwnd() : nullptr;
  return *window != nullptr ? S_OK : E_FAIL;
}

HRESULT CHtmlViewSite::CanInPlaceActivate() { return m_pView != nullptr ? S_OK : S_FALSE; }

HRESULT CHtmlViewSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT pos,
                                        LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  // Both out pointers are cleared before the rectangles are checked, so they hold no stale value
  // even when E_POINTER is returned.
  platform::ClearOut(frame, S_OK);
  platform::ClearOut(document, S_OK);
  if (pos == nullptr || clip == nullptr) return E_POINTER;
  // Position and clip are the same client rectangle, so nothing is cut off. Without a window both
  // stay empty.
  RECT client{0, 0, 0, 0};
  if (m_pView != nullptr && m_pView->GetSafeHwnd() != nullptr) m_pView->GetClientRect(&client);
  *pos = client;
  *clip = client;
  if (info != nullptr) {
    info->fMDIApp = FALSE;
    info->hwndFrame = m_pView != nullptr ? m_pView->GetSafeHwnd() : nullptr;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT CHtmlViewSite::OnInPlaceDeactivate() {
  if (m_pView != nullptr) m_pView->OnBrowserDeactivated();
  return S_OK;
}

HRESULT CHtmlViewSite::ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) {
  // S_OK counts as handled, so no menu appears once the view is gone.
  if (m_pView == nullptr) return S_OK;
  return m_pView->OnShowContextMenu(id, point, commandTarget, object);
}

HRESULT CHtmlViewSite::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_POINTER;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

HRESULT CHtmlViewSite::TranslateAccelerator(LPMSG msg, const GUID* group, DWORD command) {
  // S_FALSE leaves the key to the page.
  if (m_pView == nullptr) return S_FALSE;
  return m_pView->OnTranslateAccelerator(msg, group, command);
}

HRESULT CHtmlViewSite::GetOptionKeyPath(LPOLESTR* key, DWORD) { return platform::ClearOut(key, E_NOTIMPL); }
HRESULT CHtmlViewSite::GetDropTarget(IDropTarget*, IDropTarget** result) {
  return platform::ClearOut(result, E_NOTIMPL);
}
HRESULT CHtmlViewSite::GetExternal(IDispatch** dispatch) { return platform::ClearOut(dispatch, E_NOTIMPL); }
HRESULT CHtmlViewSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) { return platform::ClearOut(out, S_FALSE); }
HRESULT CHtmlViewSite::FilterDataObject(IDataObject*, IDataObject** result) {
  return platform::ClearOut(result, S_FALSE);
}

HRESULT CHtmlViewSite::GetTypeInfoCount(UINT* count) {
  if (count != nullptr) *count = 0;
  return E_NOTIMPL;
}

HRESULT CHtmlViewSite::GetTypeInfo(UINT, LCID, ITypeInfo** info) { return platform::ClearOut(info, E_NOTIMPL); }

HRESULT CHtmlViewSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return E_NOTIMPL;
}

HRESULT CHtmlViewSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (m_pView != nullptr) {
    // DISPPARAMS stores arguments last first, so rgvarg[0] is FileDownload's final parameter, the
    // cancel flag. With no view to ask, the download is still cancelled here, after checking that
    // the argument really is a by-reference boolean.
    m_pView->OnBrowserEvent(id, params);
  } else if (id == DISPID_FILEDOWNLOAD && params != nullptr && params->cArgs > 0 && params->rgvarg != nullptr &&
             params->rgvarg[0].vt == (VT_BOOL | VT_BYREF)) {
    *static_cast<VARIANT_BOOL*>(params->rgvarg[0].byref) = VARIANT_TRUE;
  }
  return S_OK;
}
