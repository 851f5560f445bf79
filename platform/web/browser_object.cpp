/*
 * Implements the browser control as a COM object around an OffscreenPage. Calls from the program
 * go down to the page as loads, reloads or stops; the page's callbacks come back through the
 * listener and leave as DWebBrowserEvents2 events, some of which carry a cancel flag whose answer
 * goes back to the page. MakeBrowserObject opens the page before anyone gets the object. The page
 * outlives its window: PageWindow only borrows it while the control is active in place. Event
 * sinks may release the browser from within a callback, so the callbacks that fire events hold a
 * reference while they run.
 */
#include "platform/web/browser_object.h"

#include <glib.h>

#include <memory>
#include <new>
#include <string>

#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "platform/com/ole_control.h"
#include "platform/com/web_browser.h"
#include "platform/user/window.h"
#include "platform/web/browser_events.h"
#include "platform/web/offscreen_page.h"
#include "platform/web/page_window.h"

namespace platform::web {

namespace {

// The page needs a size before a site has given the control a rectangle, so it is opened with this
// one.
constexpr int kInitialWidth = 100;
constexpr int kInitialHeight = 100;

// "http:", "file:", "about:" ...; a drive letter ("C:") is no scheme.
bool HasScheme(const std::u16string& url) {
  // The colon's position decides first: "C:\a.htm" has it at 1 and is a path, "about:blank" has it
  // at 5 and goes on to the character check. Digits, '+', '-' and '.' count only after the first
  // character, and a slash before the colon makes the text a path.
  const size_t colon = url.find(u':');
  if (colon == std::u16string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char16_t c = url[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!letter && (i == 0 || !other)) return false;
  }
  return true;
}

// A URL as given; a path (Windows form) as a file URI.
std::string UriOf(const std::u16string& url) {
  if (HasScheme(url)) return Utf16ToUtf8(url);
  const std::string linux = ToLinuxPath(url);
  // g_filename_to_uri gives null for a path that is not absolute; the text then goes to the page
  // as it came. g_free takes that null too.
  gchar* uri = linux.empty() ? nullptr : g_filename_to_uri(linux.c_str(), nullptr, nullptr);
  std::string out = uri != nullptr ? uri : Utf16ToUtf8(url);
  g_free(uri);
  return out;
}

HRESULT Done(bool ok) { return ok ? S_OK : E_FAIL; }

// The two event interfaces are private bases, so only the class itself can hand them out, as Open
// and CreateControlWindow do.
class BrowserObject final : public OleControlBase,
                            public IWebBrowser2,
                            public IConnectionPointContainer,
                            private IPlatformWebViewEvents,
                            private PageWindowHost {
 public:
  BrowserObject() : OleControlBase(CLSID_WebBrowser, false), page_(std::make_unique<OffscreenPage>()) {}

  bool Open() {
    if (!page_->Open(kInitialWidth, kInitialHeight)) return false;
    // Attached only once the page is open, so a failed Open leaves no listener behind. The close
    // request is a plain function with a context pointer, which is why OnCloseRequest is static.
    page_->SetListener(this);
    page_->SetCloseRequest(&BrowserObject::OnCloseRequest, this);
    return true;
  }

  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // IWebBrowser2 derives from IDispatch, so one pointer serves both. IUnknown is not matched
    // here and is left to the base with the other interfaces.
    if (IsEqualIID(riid, IID_IWebBrowser2) || IsEqualIID(riid, IID_IDispatch)) {
      *ppv = static_cast<IWebBrowser2*>(this);
    } else if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
      *ppv = static_cast<IConnectionPointContainer*>(this);
    } else {
      return OleControlBase::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
  }
  // Several bases declare AddRef and Release; these overrides bring them all to the one count in
  // OleControlBase.
  ULONG AddRef() override { return OleControlBase::AddRef(); }
  ULONG Release() override { return OleControlBase::Release(); }

  // ---- IDispatch: the browser is driven through IWebBrowser2 only ----
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    // Every slot is filled although the call fails: with three names, ids[0] to ids[2] all read
    // DISPID_UNKNOWN.
    for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (result != nullptr) VariantInit(result);
    return DISP_E_MEMBERNOTFOUND;
  }

  // ---- IWebBrowser2 ----
  HRESULT GoBack() override { return Done(page_->GoBack()); }
  HRESULT GoForward() override { return Done(page_->GoForward()); }
  HRESULT GoHome() override { return Done(page_->LoadUri("about:blank")); }
  // Flags, target frame, post data and headers are ignored: every call is a plain load of the
  // address.
  HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    if (url == nullptr) return E_INVALIDARG;
    return Done(page_->LoadUri(UriOf(url)));
  }
  HRESULT Refresh() override { return Done(page_->Reload()); }
  HRESULT Stop() override { return Done(page_->Stop()); }
  HRESULT get_LocationName(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(page_->Title().c_str());
    return S_OK;
  }
  HRESULT get_LocationURL(BSTR* url) override {
    if (url == nullptr) return E_POINTER;
    *url = SysAllocString(page_->Uri().c_str());
    return S_OK;
  }
  HRESULT get_Busy(VARIANT_BOOL* busy) override {
    if (busy == nullptr) return E_POINTER;
    *busy = busy_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* post, VARIANT* headers) override {
    if (url == nullptr) return E_INVALIDARG;
    // Callers may wrap the address in a VARIANT that points to another one. One such level is
    // undone; after that only a plain VT_BSTR is accepted, so VT_BSTR | VT_BYREF gives
    // E_INVALIDARG.
    const VARIANT* value = url->vt == (VT_VARIANT | VT_BYREF) ? url->pvarVal : url;
    if (value == nullptr || value->vt != VT_BSTR) return E_INVALIDARG;
    return Navigate(value->bstrVal, flags, frame, post, headers);
  }
  // Only two states are reported, both from busy_. A browser that has loaded nothing yet already
  // reads as complete.
  HRESULT get_ReadyState(READYSTATE* state) override {
    if (state == nullptr) return E_POINTER;
    *state = busy_ ? READYSTATE_LOADING : READYSTATE_COMPLETE;
    return S_OK;
  }

  // ---- IConnectionPointContainer ----
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points != nullptr) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (!IsEqualIID(riid, DIID_DWebBrowserEvents2)) return CONNECT_E_NOCONNECTION;
    *point = &events_;
    events_.AddRef();
    return S_OK;
  }

 private:
  // Keeps the browser alive through one event of its page.
  class EventScope {
   public:
    // A sink may drop the last outside reference while it handles an event. Without this one the
    // browser would be deleted under the running callback. Declared first in a callback, the scope
    // ends last, after the return value has been worked out.
    explicit EventScope(BrowserObject& browser) : browser_(browser) { browser_.AddRef(); }
    ~EventScope() {
      browser_.Release();  // may delete the browser; its page waits (ReleasePage)
    }

   private:
    BrowserObject& browser_;
  };

  ~BrowserObject() override {
    // The callbacks are cut first, so that nothing done below can call into a browser that is half
    // destroyed.
    page_->SetListener(nullptr);
    page_->SetCloseRequest(nullptr, nullptr);
    // The window borrows the page's pointer, so it goes while the page still exists.
    pageWindow_.Destroy();
    events_.ReleaseAll();
    // The page is handed over, not deleted here: this destructor may be running inside one of the
    // page's own events, when an EventScope gave up the last reference.
    ReleasePage(std::move(page_));
  }

  // The pointer QueryInterface gives for IID_IDispatch, passed to sinks as the event's source. No
  // reference is added.
  IDispatch* Self() { return static_cast<IWebBrowser2*>(this); }

  // The site's document-host handler (a new reference), or null.
  IDocHostUIHandler* UiHandler() {
    IOleClientSite* site = ClientSite();
    IDocHostUIHandler* handler = nullptr;
    if (site == nullptr ||
        FAILED(site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler))))
      return nullptr;
    return handler;
  }

  void Fire(DISPID id, const BrowserEventArgs& args) {
    // Callers list arguments in the event's declared order; IDispatch::Invoke expects the last one
    // first.
    std::vector<VARIANT> reversed = args.Reversed();
    events_.Fire(id, reversed);
  }

  // ---- OleControlBase ----
  HWND CreateControlWindow(HWND parent) override {
    // The site is asked each time a window is made. Without a handler, or when GetHostInfo fails,
    // the page keeps its scroll bar setting.
    if (IDocHostUIHandler* handler = UiHandler()) {
      DOCHOSTUIINFO info{};
      info.cbSize = sizeof(info);
      if (SUCCEEDED(handler->GetHostInfo(&info))) page_->SetScrollBars((info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) == 0);
      handler->Release();
    }
    return pageWindow_.Create(parent, page_.get(), this);
  }
  // Only the window goes; the page keeps its document, and a later CreateControlWindow shows it
  // again.
  void OnDeactivate() override { pageWindow_.Destroy(); }
  void OnClose() override { page_->Stop(); }

  // ---- PageWindowHost ----
  bool TakeKey(const MSG& message) override {
    IDocHostUIHandler* handler = UiHandler();
    if (handler == nullptr) return false;
    // TranslateAccelerator wants a writable message, so it gets a copy. Only S_OK means taken:
    // S_FALSE is a success code too, but says the key was not handled.
    MSG copy = message;
    const bool taken = handler->TranslateAccelerator(&copy, nullptr, 0) == S_OK;
    handler->Release();
    return taken;
  }

  // ---- the page's events as DWebBrowserEvents2 ----
  void OnTitleChanged(LPCWSTR title) override {
    EventScope scope(*this);
    BrowserEventArgs args;
    args.Text(title);
    Fire(DISPID_TITLECHANGE, args);
  }
  void OnUrlChanged(LPCWSTR) override {}
  bool OnNavigation(LPCWSTR url) override {
    EventScope scope(*this);
    // The sink answers through a pointer to this local. Any value but VARIANT_FALSE counts as
    // cancel, and the page is then told false.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // As the system's browser does, the request's headers name the
    // document that asked for the navigation when it is known.
    const std::u16string& referrer = page_->NavigationReferrer();
    const std::u16string headers = referrer.empty() ? std::u16string() : u"Referer: " + referrer + u"\r\n";
    BrowserEventArgs args;
    // BeforeNavigate2's order: browser, address, flags, target frame, post data, headers, cancel.
    // Unused places are still filled, since sinks find arguments by position.
    args.Dispatch(Self()).TextRef(url).IntRef(0).EmptyRef().EmptyRef();
    if (headers.empty()) {
      args.EmptyRef();
    } else {
      args.TextRef(headers.c_str());
    }
    args.Cancel(&cancel);
    Fire(DISPID_BEFORENAVIGATE2, args);
    return cancel == VARIANT_FALSE;
  }
  void OnLoadStarted(LPCWSTR) override {
    EventScope scope(*this);
    // Set before the event, so a sink that asks get_Busy during DownloadBegin gets VARIANT_TRUE;
    // OnLoadingFinished clears it before DownloadComplete for the same reason.
    busy_ = true;
    Fire(DISPID_DOWNLOADBEGIN, BrowserEventArgs());
  }
  void OnLoadCommitted(LPCWSTR url) override {
    EventScope scope(*this);
    BrowserEventArgs args;
    args.Dispatch(Self()).TextRef(url);
    Fire(DISPID_NAVIGATECOMPLETE2, args);
  }
  void OnDocumentReady(LPCWSTR url) override {
    EventScope scope(*this);
    BrowserEventArgs args;
    args.Dispatch(Self()).TextRef(url);
    Fire(DISPID_DOCUMENTCOMPLETE, args);
  }
  void OnLoadingFinished(LPCWSTR url, int result, LPCWSTR) override {
    EventScope scope(*this);
    busy_ = false;
    Fire(DISPID_DOWNLOADCOMPLETE, BrowserEventArgs());
    // Results other than kWebLoadFailed end with DownloadComplete alone; a failure adds
    // NavigateError after it.
    if (result != kWebLoadFailed) return;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BrowserEventArgs args;
    // The event's signature has a cancel flag, but its answer is not read: the load is over by
    // now.
    args.Dispatch(Self()).TextRef(url).EmptyRef().IntRef(0).Cancel(&cancel);
    Fire(DISPID_NAVIGATEERROR, args);
  }
  void OnPaintUpdated(int x, int y, int width, int height) override {
    // Turns a size into right and bottom edges: x 10, y 20, width 30, height 40 becomes {10, 20,
    // 40, 60}.
    pageWindow_.PageChanged(RECT{x, y, x + width, y + height});
  }
  bool OnDownload(LPCWSTR) override {
    EventScope scope(*this);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BrowserEventArgs args;
    args.Bool(false).Cancel(&cancel);
    Fire(DISPID_FILEDOWNLOAD, args);
    return cancel == VARIANT_FALSE;
  }
  bool OnContextMenu(int x, int y) override {
    EventScope scope(*this);
    IDocHostUIHandler* handler = UiHandler();
    if (handler == nullptr) return true;
    POINT point{x, y};
    // The handler expects screen coordinates. With no window to convert by, the page's own are
    // passed.
    if (HWND window = pageWindow_.Handle()) ClientToScreen(window, &point);
    // S_OK means the host dealt with the menu itself; any other answer, a failure included, lets
    // the page show its own.
    const bool show = handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &point, nullptr, nullptr) != S_OK;
    handler->Release();
    return show;
  }
  static void OnCloseRequest(void* context) {
    auto* self = static_cast<BrowserObject*>(context);
    EventScope scope(*self);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BrowserEventArgs args;
    args.Bool(false).Cancel(&cancel);
    self->Fire(DISPID_WINDOWCLOSING, args);
    if (cancel != VARIANT_FALSE) return;
    // Not kept: the page stops and the browser's window goes.
    self->page_->Stop();
    self->InPlaceDeactivate();
  }

  // Held by pointer so that the destructor can move it out to ReleasePage.
  std::unique_ptr<OffscreenPage> page_;
  PageWindow pageWindow_;
  BrowserEventPoint events_{*this};
  bool busy_ = false;
};

}  // namespace

// `object` must not be null; it receives null on every failure.
HRESULT MakeBrowserObject(REFCLSID, IUnknown** object) {
  *object = nullptr;
  auto* browser = new (std::nothrow) BrowserObject();
  if (browser == nullptr) return E_OUTOFMEMORY;
  if (!browser->Open()) {
    // A new browser starts with one reference, so this Release destroys it.
    browser->Release();
    return E_FAIL;
  }
  *object = static_cast<IOleObject*>(browser);
  return S_OK;
}

}  // namespace platform::web
