// The COM object behind IPlatformWebView and the module's plain exports.

#include <glib.h>

#include <memory>
#include <new>
#include <string>

#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "platform/com/com_object.h"
#include "platform/web/gtk_engine.h"
#include "platform/web/offscreen_page.h"
#include "platform/web/web_view.h"

namespace platform::web {

namespace {

// The page must be opened with some size before the host holds the object and can call Resize.
constexpr int kInitialWidth = 100;
constexpr int kInitialHeight = 100;

// A null pointer becomes an empty string here, so the load methods can pass their argument on
// without a check of their own.
std::string Narrow(LPCWSTR text) { return text != nullptr ? platform::Utf16ToUtf8(text) : std::string(); }

// Both results are success codes: SUCCEEDED(S_FALSE) is true, so a caller has to compare with S_OK
// to notice that the page did not act.
HRESULT Done(bool ok) { return ok ? S_OK : S_FALSE; }

// Adapts the COM interface to one OffscreenPage, turning BOOL, LPCWSTR and RECT into plain C++
// values and back. The constructor only makes the page; Open must succeed before the object is
// handed out.
class WebViewObject final : public ComObject<IPlatformWebView, IID_IPlatformWebView> {
 public:
  WebViewObject() : page_(std::make_unique<OffscreenPage>()) {}
  bool Open() { return page_->Open(kInitialWidth, kInitialHeight); }

  HRESULT SetEvents(IPlatformWebViewEvents* events) override {
    page_->SetListener(events);
    return S_OK;
  }
  HRESULT SetHostWindow(HWND window) override {
    host_ = window;
    return S_OK;
  }
  // The value is passed on before the check, so S_FALSE tells that the page is not open, not that
  // the value was refused. SetScrollBars, SetDirty and the focus calls report in the same way.
  HRESULT SetTransparent(BOOL transparent) override {
    page_->SetTransparent(transparent != FALSE);
    return Done(page_->IsOpen());
  }
  HRESULT SetScrollBars(BOOL shown) override {
    page_->SetScrollBars(shown != FALSE);
    return Done(page_->IsOpen());
  }

  HRESULT LoadURL(LPCWSTR url) override { return Done(page_->LoadUri(Narrow(url))); }
  HRESULT LoadFile(LPCWSTR path) override {
    const std::string linux = platform::ToLinuxPath(path != nullptr ? path : u"");
    if (linux.empty()) return E_INVALIDARG;
    gchar* uri = g_filename_to_uri(linux.c_str(), nullptr, nullptr);
    if (uri == nullptr) return E_INVALIDARG;
    const bool ok = page_->LoadUri(uri);
    g_free(uri);
    return Done(ok);
  }
  HRESULT LoadHTML(LPCWSTR html) override { return Done(page_->LoadHtml(Narrow(html), "")); }
  HRESULT StopLoading() override { return Done(page_->Stop()); }
  HRESULT Reload() override { return Done(page_->Reload()); }
  BOOL GoBack() override { return page_->GoBack(); }
  BOOL GoForward() override { return page_->GoForward(); }
  BOOL CanGoBack() override { return page_->CanGoBack(); }
  BOOL CanGoForward() override { return page_->CanGoForward(); }
  // The caller owns the returned string and frees it with SysFreeString; null means that the page
  // is not open.
  BSTR GetURL() override { return page_->IsOpen() ? SysAllocString(page_->Uri().c_str()) : nullptr; }
  BSTR GetTitle() override { return page_->IsOpen() ? SysAllocString(page_->Title().c_str()) : nullptr; }

  HRESULT Resize(int width, int height) override { return Done(page_->Resize(width, height)); }
  BOOL IsDirty() override { return page_->IsOpen() && page_->IsDirty(); }
  HRESULT SetDirty(BOOL dirty) override {
    page_->SetDirty(dirty != FALSE);
    return Done(page_->IsOpen());
  }
  HRESULT Paint(void* pixels, int width, int height, int stride) override {
    return Done(page_->Paint(pixels, width, height, stride));
  }

  HRESULT SetFocus() override {
    page_->Focus(true);
    return Done(page_->IsOpen());
  }
  HRESULT KillFocus() override {
    page_->Focus(false);
    return Done(page_->IsOpen());
  }
  HRESULT GetCaretRect(RECT* caret) override {
    if (caret == nullptr) return E_POINTER;
    *caret = RECT{0, 0, 0, 0};
    int x = 0, y = 0, width = 0, height = 0;
    // The rectangle is already zeroed, so an open page that yields no caret gives S_OK with an
    // empty rectangle, and S_FALSE is left for a page that is not open. Otherwise the size becomes
    // edges: a 2 x 16 caret at (10, 20) gives {10, 20, 12, 36}.
    if (!page_->CaretRect(x, y, width, height)) return Done(page_->IsOpen());
    *caret = RECT{x, y, x + width, y + height};
    return S_OK;
  }

  BOOL FireMouseEvent(UINT message, int x, int y, UINT flags) override {
    return page_->MouseEvent(message, x, y, flags);
  }
  BOOL FireMouseWheelEvent(int x, int y, int delta, UINT flags) override {
    return page_->WheelEvent(x, y, delta, flags);
  }
  BOOL FireContextMenuEvent(int x, int y, UINT flags) override { return page_->ContextMenuEvent(x, y, flags); }
  BOOL FireKeyDownEvent(UINT virtualKey, UINT, BOOL) override { return page_->KeyDown(virtualKey); }
  BOOL FireKeyUpEvent(UINT virtualKey, UINT, BOOL) override { return page_->KeyUp(virtualKey); }
  BOOL FireKeyPressEvent(UINT character, UINT, BOOL) override { return page_->KeyPress(character); }

 private:
  // The host may let go of its view inside one of the page's events.
  ~WebViewObject() override { ReleasePage(std::move(page_)); }

  // Set in the constructor and moved away only in the destructor, so the methods use it without a
  // null check.
  std::unique_ptr<OffscreenPage> page_;
  HWND host_ = nullptr;
};

}  // namespace

}  // namespace platform::web

// On success the object's first reference passes to the caller, who must Release it. On the
// failures after the null check, *view stays null.
extern "C" __attribute__((visibility("default"))) HRESULT PlatformWebCreateView(IPlatformWebView** view) {
  if (view == nullptr) return E_POINTER;
  *view = nullptr;
  auto* object = new (std::nothrow) platform::web::WebViewObject();
  if (object == nullptr) return E_OUTOFMEMORY;
  if (!object->Open()) {
    // The destructor is private, so a half-made object is given up through its reference count,
    // not with delete.
    object->Release();
    return E_FAIL;
  }
  *view = object;
  return S_OK;
}

extern "C" __attribute__((visibility("default"))) void PlatformWebShutdown() { platform::web::StopEngine(); }
