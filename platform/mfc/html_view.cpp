/*
 * Hosts the WebBrowser COM control inside a view window. Create makes the window and then the
 * browser, connecting the two through a site object that also serves as the sink for the browser's
 * events. Events arrive at OnBrowserEvent, which unpacks their arguments, calls the matching On...
 * handler and hands a cancel answer back. Commands go the other way through m_pWebBrowser and do
 * nothing while there is no browser. ReleaseBrowser undoes the connection in a fixed order and is
 * reached from DestroyWindow, WM_DESTROY, the destructor and a failed creation, so it has to cope
 * with partial or repeated teardown.
 */
#include "platform/mfc/html_view.h"

#include "platform/base/debug_output.h"
#include "platform/com/interface_pointers.h"
#include "platform/com/web_browser.h"
#include "platform/mfc/html_view_site.h"
#include "platform/user/messages.h"

namespace {

// DISPPARAMS hold the arguments last to first: argument `index` of an
// event with `count` arguments is rgvarg[count - 1 - index].
const VARIANT* Argument(const DISPPARAMS* params, UINT index) {
  // The range check has to come before the subtraction below, which is unsigned and would wrap for
  // an index past the end.
  if (params == nullptr || params->rgvarg == nullptr || index >= params->cArgs) return nullptr;
  const VARIANT* arg = &params->rgvarg[params->cArgs - 1 - index];
  // Arguments may come as a reference to another VARIANT. One level is followed so that callers
  // can test the plain type; the pointer found may be null, which they check.
  if (arg->vt == (VT_VARIANT | VT_BYREF)) arg = arg->pvarVal;
  return arg;
}

// Gives an empty text, not null, when the argument is missing or not a string. The pointer is the
// event's own string, so a handler that wants to keep the text must copy it.
LPCWSTR TextArgument(const DISPPARAMS* params, UINT index) {
  const VARIANT* arg = Argument(params, index);
  return arg != nullptr && arg->vt == VT_BSTR && arg->bstrVal != nullptr ? arg->bstrVal : u"";
}

LONG NumberArgument(const DISPPARAMS* params, UINT index) {
  const VARIANT* arg = Argument(params, index);
  return arg != nullptr && arg->vt == VT_I4 ? arg->lVal : 0;
}

bool BoolArgument(const DISPPARAMS* params, UINT index) {
  const VARIANT* arg = Argument(params, index);
  // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
  return arg != nullptr && arg->vt == VT_BOOL && arg->boolVal != VARIANT_FALSE;
}

// The cancel flag every cancellable event carries last.
VARIANT_BOOL* CancelFlag(const DISPPARAMS* params) {
  if (params == nullptr || params->cArgs == 0 || params->rgvarg == nullptr) return nullptr;
  // Arguments are stored in reverse, so the last one is element 0.
  VARIANT& flag = params->rgvarg[0];
  return flag.vt == (VT_BOOL | VT_BYREF) ? static_cast<VARIANT_BOOL*>(flag.byref) : nullptr;
}

// Runs `event` with a BOOL cancel flag and passes its answer on.
template <typename Event>
void WithCancel(const DISPPARAMS* params, Event event) {
  // Handlers use a BOOL, which is wider than the event's 16-bit VARIANT_BOOL, so they get a local
  // and the answer is translated. The flag is only ever raised here; a cancel that is already set
  // stays set.
  BOOL cancel = FALSE;
  event(&cancel);
  if (VARIANT_BOOL* flag = CancelFlag(params); flag != nullptr && cancel) *flag = VARIANT_TRUE;
}

}  // namespace

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView() {
  ReleaseBrowser();
  // The window goes after the browser: its messages still reach this object.
  if (m_hWnd != nullptr) CWnd::DestroyWindow();
}

BOOL CHtmlView::Create(LPCWSTR, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       CCreateContext* context) {
  m_pContext = context;
  // The class name argument is ignored. WS_CLIPCHILDREN keeps the view's own painting off the
  // browser's child window.
  if (!CreateEx(0, nullptr, windowName, style | WS_CLIPCHILDREN, rect, parent, id)) return FALSE;
  // A missing browser does not fail the creation: the half-built parts are released and the caller
  // still gets a working, empty window.
  if (!CreateBrowser()) {
    OutputDebugStringW(u"CHtmlView: no web browser (no display or no COM); the view stays empty\n");
    ReleaseBrowser();
  }
  return TRUE;
}

// On failure, whatever was obtained so far stays in the members; Create then calls ReleaseBrowser
// to drop it.
bool CHtmlView::CreateBrowser() {
  if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&m_pBrowser))) ||
      m_pBrowser == nullptr) {
    m_pBrowser = nullptr;
    return false;
  }
  if (FAILED(m_pBrowser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pWebBrowser)))) {
    m_pWebBrowser = nullptr;
    return false;
  }
  m_pSite = new CHtmlViewSite(this);
  // The site must be set before the activation below, during which the control asks its container
  // for the window and placement.
  m_pBrowser->SetClientSite(m_pSite);
  IConnectionPointContainer* container = nullptr;
  if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
      container != nullptr) {
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_pEventPoint)) &&
        m_pEventPoint != nullptr &&
        FAILED(m_pEventPoint->Advise(static_cast<IDispatch*>(m_pSite), &m_dwEventCookie))) {
      // Without a successful Advise there is no cookie to give back, so the connection point is
      // dropped now and ReleaseBrowser skips Unadvise. The browser then runs without events.
      platform::ReleaseAndClear(m_pEventPoint);
    }
    container->Release();
  }
  RECT client{};
  GetClientRect(&client);
  // Activation in place creates the browser's window as a child of this one, filling the client
  // area.
  if (FAILED(m_pBrowser->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_pSite, 0, m_hWnd, &client))) return false;
  IOleWindow* window = nullptr;
  HWND browserWindow = nullptr;
  if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window))) && window) {
    window->GetWindow(&browserWindow);
    window->Release();
  }
  // Only wraps the handle so that GetBrowserWnd can return it. The window belongs to the browser,
  // hence Detach rather than destruction at the end.
  if (browserWindow != nullptr) m_wndBrowser.Attach(browserWindow);
  return true;
}

// Members are tested or cleared as they are released, so a second call, such as the destructor's
// after WM_DESTROY, finds nothing left to undo.
void CHtmlView::ReleaseBrowser() {
  // Events are cut off first, so closing the browser cannot call handlers on a view that is being
  // taken apart.
  if (m_pEventPoint != nullptr) {
    m_pEventPoint->Unadvise(m_dwEventCookie);
    platform::ReleaseAndClear(m_pEventPoint);
    m_dwEventCookie = 0;
  }
  // Let go of the handle before Close, which destroys the window behind it.
  m_wndBrowser.Detach();
  platform::ReleaseAndClear(m_pWebBrowser);
  if (m_pBrowser != nullptr) {
    // Close comes before the site is removed, since the control may still call its site while
    // shutting down.
    m_pBrowser->Close(OLECLOSE_NOSAVE);
    m_pBrowser->SetClientSite(nullptr);
    platform::ReleaseAndClear(m_pBrowser);
  }
  if (m_pSite != nullptr) {
    // Others may still hold references to the site after ours is gone, so its pointer back to this
    // view is cleared before the release.
    m_pSite->SetView(nullptr);
    platform::ReleaseAndClear(m_pSite);
  }
  // No completion event can arrive any more to reset this.
  m_bBusy = FALSE;
}

BOOL CHtmlView::DestroyWindow() {
  ReleaseBrowser();
  return CWnd::DestroyWindow();
}

void CHtmlView::Navigate(LPCWSTR url, DWORD flags, LPCWSTR targetFrameName, LPCWSTR headers, LPVOID postedData,
                         DWORD postedLength) {
  Navigate2(url, flags, targetFrameName, headers, postedData, postedLength);
}

// Only the address is used; flags, target frame, headers and posted data are ignored.
void CHtmlView::Navigate2(LPCWSTR url, DWORD, LPCWSTR, LPCWSTR, LPVOID, DWORD) {
  if (m_pWebBrowser == nullptr || url == nullptr) return;
  // Automation strings carry a length prefix, so a plain pointer will not do. The caller keeps
  // ownership and frees the string after the call.
  BSTR target = ::SysAllocString(url);
  m_pWebBrowser->Navigate(target, nullptr, nullptr, nullptr, nullptr);
  ::SysFreeString(target);
}

void CHtmlView::Stop() {
  if (m_pWebBrowser != nullptr) m_pWebBrowser->Stop();
}

void CHtmlView::Refresh() {
  if (m_pWebBrowser != nullptr) m_pWebBrowser->Refresh();
}

void CHtmlView::GoBack() {
  if (m_pWebBrowser != nullptr) m_pWebBrowser->GoBack();
}

void CHtmlView::GoForward() {
  if (m_pWebBrowser != nullptr) m_pWebBrowser->GoForward();
}

CString CHtmlView::GetLocationURL() const {
  BSTR url = nullptr;
  if (m_pWebBrowser == nullptr || FAILED(m_pWebBrowser->get_LocationURL(&url))) return CString();
  // The returned string belongs to the caller: it is copied, with null read as empty, and then
  // freed.
  CString out(url != nullptr ? url : u"");
  ::SysFreeString(url);
  return out;
}

CString CHtmlView::GetLocationName() const {
  BSTR title = nullptr;
  if (m_pWebBrowser == nullptr || FAILED(m_pWebBrowser->get_LocationName(&title))) return CString();
  CString out(title != nullptr ? title : u"");
  ::SysFreeString(title);
  return out;
}

CWnd* CHtmlView::GetBrowserWnd() const {
  // Null until the browser has been activated and again after it is deactivated or released.
  return m_wndBrowser.GetSafeHwnd() != nullptr ? const_cast<CWnd*>(&m_wndBrowser) : nullptr;
}

// The default handlers do nothing; leaving the cancel flag alone lets the navigation proceed.
void CHtmlView::OnBeforeNavigate2(LPCWSTR, DWORD, LPCWSTR, CByteArray&, LPCWSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCWSTR) {}
void CHtmlView::OnDocumentComplete(LPCWSTR) {}
void CHtmlView::OnNavigateError(LPCWSTR, LPCWSTR, DWORD, BOOL*) {}
void CHtmlView::OnTitleChange(LPCWSTR) {}
void CHtmlView::OnDownloadBegin() {}
void CHtmlView::OnDownloadComplete() {}
void CHtmlView::OnWindowClosing(BOOL, BOOL*) {}
// S_FALSE reports the key or menu as not handled, which leaves it to the browser's own behaviour.
HRESULT CHtmlView::OnTranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }
HRESULT CHtmlView::OnShowContextMenu(DWORD, LPPOINT, IUnknown*, IUnknown*) { return S_FALSE; }

void CHtmlView::OnBrowserEvent(DISPID id, DISPPARAMS* params) {
  switch (id) {
    case DISPID_BEFORENAVIGATE2:
      // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
      WithCancel(params, [&](BOOL* cancel) {
        // The posted data, argument 4, is not passed on: the handler gets an empty array even for
        // a form submission.
        CByteArray posted;
        OnBeforeNavigate2(TextArgument(params, 1), static_cast<DWORD>(NumberArgument(params, 2)),
                          TextArgument(params, 3), posted, TextArgument(params, 5), cancel);
      });
      break;
    case DISPID_NAVIGATECOMPLETE2:
      // Argument 0 is the browser object that raised the event, so the address is argument 1.
      OnNavigateComplete2(TextArgument(params, 1));
      break;
    case DISPID_DOCUMENTCOMPLETE:
      OnDocumentComplete(TextArgument(params, 1));
      break;
    case DISPID_NAVIGATEERROR:
      // (pDisp, URL, Frame, StatusCode, Cancel)
      WithCancel(params, [&](BOOL* cancel) {
        OnNavigateError(TextArgument(params, 1), TextArgument(params, 2),
                        static_cast<DWORD>(NumberArgument(params, 3)), cancel);
      });
      break;
    case DISPID_TITLECHANGE:
      OnTitleChange(TextArgument(params, 0));
      break;
    case DISPID_DOWNLOADBEGIN:
      // Set before the handler runs, so that it already sees the new state. This is a flag, not a
      // count: one completion clears it.
      m_bBusy = TRUE;
      OnDownloadBegin();
      break;
    case DISPID_DOWNLOADCOMPLETE:
      m_bBusy = FALSE;
      OnDownloadComplete();
      break;
    case DISPID_WINDOWCLOSING:
      // (IsChildWindow, Cancel)
      WithCancel(params, [&](BOOL* cancel) { OnWindowClosing(BoolArgument(params, 0), cancel); });
      break;
    case DISPID_FILEDOWNLOAD:
      // The host never runs downloads.
      if (VARIANT_BOOL* flag = CancelFlag(params)) *flag = VARIANT_TRUE;
      break;
    default:
      break;
  }
}

// Only the window handle is dropped; the browser object and its site stay until ReleaseBrowser.
void CHtmlView::OnBrowserDeactivated() { m_wndBrowser.Detach(); }

void CHtmlView::OnSize(UINT, int cx, int cy) {
  // Size messages can arrive before the browser exists; CreateBrowser passes the client area
  // itself on activation.
  if (m_pBrowser == nullptr) return;
  IOleInPlaceObject* inPlace = nullptr;
  if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) && inPlace) {
    const RECT area{0, 0, cx, cy};
    // Position and clipping area are the same, so the whole browser is visible.
    inPlace->SetObjectRects(&area, &area);
    inPlace->Release();
  }
}

LRESULT CHtmlView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, so it is not painted under the browser, which would
      // flicker.
      return 1;
    case WM_SETFOCUS:
      // The view keeps no focus of its own: it goes on to the browser's window, so that typing
      // reaches the page.
      if (CWnd* browser = GetBrowserWnd()) ::SetFocus(browser->GetSafeHwnd());
      return 0;
    case WM_DESTROY:
      // Destroyed with its parent: the browser goes with the window.
      ReleaseBrowser();
      return CWnd::WindowProc(msg, wParam, lParam);
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}
