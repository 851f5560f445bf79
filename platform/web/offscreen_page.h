// One web page: a WebKit view inside a GTK offscreen window (software
// rendering), its pixels copied out on request and its input given as GDK
// events. Events go to one listener (the web view object or the browser
// object). UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/wintypes.h"
#include "platform/web/web_view.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace platform::web {

class OffscreenPage {
 public:
  // Starts the engine when needed; Open fails without a display.
  OffscreenPage() = default;
  ~OffscreenPage();
  OffscreenPage(const OffscreenPage&) = delete;
  OffscreenPage& operator=(const OffscreenPage&) = delete;

  bool Open(int width, int height);
  // Destroys the view; the page does nothing afterwards. Also run by the
  // engine when it stops.
  void Close();
  bool IsOpen() const { return view_ != nullptr; }

  // Not owned; null stops the events.
  void SetListener(IPlatformWebViewEvents* listener) { listener_ = listener; }
  // The page's script asked to close its window (window.close). Not
  // owned; null stops it. Called from the engine's signal.
  using CloseRequest = void (*)(void* context);
  void SetCloseRequest(CloseRequest request, void* context) {
    closeRequest_ = request;
    closeContext_ = context;
  }
  void SetTransparent(bool transparent);
  void SetScrollBars(bool shown);

  bool LoadUri(const std::string& uri);
  // `baseUri` lets relative links of the text resolve (may be empty).
  bool LoadHtml(const std::string& html, const std::string& baseUri);
  bool Stop();
  bool Reload();
  bool GoBack();
  bool GoForward();
  bool CanGoBack() const;
  bool CanGoForward() const;
  std::u16string Uri() const;
  std::u16string Title() const;

  bool Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsDirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }
  // See IPlatformWebView::Paint.
  bool Paint(void* pixels, int width, int height, int stride);

  void Focus(bool in);
  bool MouseEvent(UINT message, int x, int y, UINT flags);
  bool WheelEvent(int x, int y, int delta, UINT flags);
  bool ContextMenuEvent(int x, int y, UINT flags);
  bool KeyDown(UINT virtualKey);
  bool KeyUp(UINT virtualKey);
  bool KeyPress(UINT character);
  // The caret of the focused text field in view coordinates, as WebKit last
  // reported it (caret_tracker.h); false when it has not.
  bool CaretRect(int& x, int& y, int& width, int& height) const;

  // Signal handlers (called from the GTK side).
  void OnDamage(int x, int y, int width, int height);
  // True once, for the decision of the load LoadUri checked before the
  // engine had it: the host was asked then.
  bool TakeCheckedLoad(const char* uri);
  // `referrer`: the request's referrer (see NavigationReferrer), or null.
  bool OnNavigation(const char* uri, const char* referrer = nullptr);
  // During the listener's OnNavigation: the document that asked for the
  // navigation, as the engine names it in the request's referrer (an
  // address, an origin only, or empty when that document's referrer policy
  // sends none or the host asked for the load).
  const std::u16string& NavigationReferrer() const { return navigationReferrer_; }
  bool OnResponseWithoutViewer(const char* uri);
  void OnLoadChanged(int loadEvent);
  void OnLoadFailed(const char* uri, const char* reason, bool canceled);
  void OnTitle();
  void OnUri();
  bool OnContextMenu();
  void OnClose();

 private:
  // The engine gets `uri` when no other load, stop or close came since.
  void LoadChecked(const std::string& uri, unsigned load);
  // Forgets a load still being checked; the number of the new one.
  unsigned NewLoad();

  GtkWidget* window_ = nullptr;  // the offscreen window; owns the view
  WebKitWebView* view_ = nullptr;
  IPlatformWebViewEvents* listener_ = nullptr;
  CloseRequest closeRequest_ = nullptr;
  void* closeContext_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool dirty_ = true;
  bool loadFailed_ = false;
  unsigned loadSerial_ = 0;
  std::string checkedUri_;
  std::u16string navigationReferrer_;
  // Last pointer position, for the context menu's request.
  int pointerX_ = 0;
  int pointerY_ = 0;
};

// How an owner lets go of its page. A listener or close request may let go
// of the page's owner inside one of the page's events; the page is then
// silenced at once (no listener, no close request) and freed at the
// engine's next turn, so that the event returns into a live page.
void ReleasePage(std::unique_ptr<OffscreenPage> page);

}  // namespace platform::web
