/*
 * Hosts a WebKitGTK view in an offscreen GTK window, feeds it Windows-style input and hands its
 * picture and events to a listener. Open builds the window and the view and connects the signals;
 * the static handlers recover the page from their data pointer and call its On... methods, which
 * pass the news on. Loads that need a server check are put to the host first, checked, then
 * loaded, with a serial number discarding overtaken ones. A listener may close or release the page
 * inside a call, so code that runs after a call-out tests the members again, and ReleasePage puts
 * off the deletion.
 */
#include "platform/web/offscreen_page.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>

#include "platform/base/utf.h"
#include "platform/user/messages.h"
#include "platform/web/caret_tracker.h"
#include "platform/web/gdk_input.h"
#include "platform/web/gtk_engine.h"
#include "platform/web/tls_trust.h"

namespace platform::web {

namespace {

// Name under which Open stores the page in its view. Callbacks that get just a view look the page
// up here, and Close clears the entry, so they find null instead of a closed page.
constexpr const char* kPageKey = "platform-web-page";
// What IE's "no scroll" host flag does: no scroll bars and no scrolling.
constexpr const char* kNoScrollCss = "html, body { overflow: hidden !important; }";
// Wheel distance of one notch, the WHEEL_DELTA of Windows.
constexpr int kWheelStep = 120;

OffscreenPage* PageOf(gpointer data) { return static_cast<OffscreenPage*>(data); }

// Calls of pages to their listeners and close requests in progress (UI
// thread). While one is, ReleasePage keeps the page.
int g_callsOut = 0;

// Counts a call-out for as long as the object lives, early returns included. It is a counter, not
// a flag, because a listener can cause another call-out inside its own. Copying is deleted since a
// copy would count down without having counted up.
class CallOut {
 public:
  CallOut() { ++g_callsOut; }
  ~CallOut() { --g_callsOut; }
  CallOut(const CallOut&) = delete;
  CallOut& operator=(const CallOut&) = delete;
};

// Idle callback for ReleasePage, which gave up ownership of the page to it. G_SOURCE_REMOVE makes
// it run once; a second run would delete the page again.
gboolean FreePage(gpointer page) {
  delete static_cast<OffscreenPage*>(page);
  return G_SOURCE_REMOVE;
}

// GLib and WebKit return null for a missing string; it becomes an empty one here, so listeners get
// a valid pointer.
std::u16string Wide(const char* text) { return text != nullptr ? platform::Utf8ToUtf16(text) : std::u16string(); }

// Returning FALSE lets GTK go on with its own handling of the event.
gboolean OnDamageSignal(GtkWidget*, GdkEventExpose* event, gpointer data) {
  PageOf(data)->OnDamage(event->area.x, event->area.y, event->area.width, event->area.height);
  return FALSE;
}

// The same URI, as far as a load's own decision can tell (the engine may
// write it in normal form).
bool SameUri(const std::string& a, const char* b) {
  if (b == nullptr) return false;
  if (a == b) return true;
  // Scheme normalisation makes equal what differs just in form: an https address with an empty
  // path and the same one ending in a slash both come out with the slash. ENCODED keeps percent
  // escapes as written, so two different escapes are not merged by decoding.
  constexpr GUriFlags kFlags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE);
  GUri* first = g_uri_parse(a.c_str(), kFlags, nullptr);
  GUri* second = g_uri_parse(b, kFlags, nullptr);
  bool same = false;
  // An address that does not parse matches nothing here; the plain comparison above was its one
  // chance.
  if (first != nullptr && second != nullptr) {
    gchar* one = g_uri_to_string(first);
    gchar* other = g_uri_to_string(second);
    same = g_strcmp0(one, other) == 0;
    g_free(one);
    g_free(other);
  }
  if (first != nullptr) g_uri_unref(first);
  if (second != nullptr) g_uri_unref(second);
  return same;
}

// The request belongs to the decision, as do the strings read from it below: they are not freed
// here and must not be kept beyond the decision.
WebKitURIRequest* RequestOf(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  return action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
}

const char* RequestUri(WebKitNavigationPolicyDecision* decision) {
  WebKitURIRequest* request = RequestOf(decision);
  return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

// The document that asked for the navigation, as the engine puts it in the
// request: its address, or only its origin, or nothing, as that document's
// referrer policy says. The engine gives no other sign of the frame a
// navigation comes from.
const char* RequestReferrer(WebKitNavigationPolicyDecision* decision) {
  WebKitURIRequest* request = RequestOf(decision);
  SoupMessageHeaders* headers = request != nullptr ? webkit_uri_request_get_http_headers(request) : nullptr;
  return headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
}

// Returning TRUE tells WebKit that the decision is or will be answered here; FALSE leaves it to
// the default handling. A navigation passes three stages: a load LoadChecked has just issued goes
// straight through, any other is put to the host, and what the host allows still waits for the
// server check.
gboolean OnDecidePolicySignal(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                              gpointer data) {
  OffscreenPage* page = PageOf(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      const char* uri = RequestUri(navigation);
      // The host and the server check have already had their say on this load in LoadUri; asking
      // again would report one navigation twice.
      if (page->TakeCheckedLoad(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      if (!page->OnNavigation(uri, RequestReferrer(navigation))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // The check can finish after this handler has returned, so the decision needs a reference of
      // its own until the callback answers it. A null view in the callback means that the view is
      // gone, and the navigation is dropped.
      auto* held = WEBKIT_POLICY_DECISION(g_object_ref(decision));
      const bool checking = CheckServer(view, uri, [held](WebKitWebView* alive) {
        if (alive != nullptr) {
          webkit_policy_decision_use(held);
        } else {
          webkit_policy_decision_ignore(held);
        }
        g_object_unref(held);
      });
      // No check was started, so the callback's reference is given back here and the decision is
      // answered at once.
      if (!checking) {
        g_object_unref(held);
        webkit_policy_decision_use(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // The host has no second window: a page's new window opens in place.
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      const char* uri = RequestUri(navigation);
      const char* referrer = RequestReferrer(navigation);
      webkit_policy_decision_ignore(decision);
      if (uri != nullptr && page->OnNavigation(uri, referrer)) webkit_web_view_load_uri(view, uri);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      WebKitResponsePolicyDecision* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // WebKit can show this type itself, so the default handling goes on. For other types the
      // host chooses between a download and dropping the response.
      if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
      WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
      if (page->OnResponseWithoutViewer(request != nullptr ? webkit_uri_request_get_uri(request) : nullptr)) {
        webkit_policy_decision_download(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void OnLoadChangedSignal(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  PageOf(data)->OnLoadChanged(static_cast<int>(event));
}

// A cancelled load is told apart from a failed one because the listener gets a different status
// for it. Returning FALSE leaves WebKit's own handling of the failure, its error page, in place.
gboolean OnLoadFailedSignal(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  const bool canceled = error != nullptr && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  PageOf(data)->OnLoadFailed(uri, error != nullptr ? error->message : "", canceled);
  return FALSE;
}

void OnTitleSignal(GObject*, GParamSpec*, gpointer data) { PageOf(data)->OnTitle(); }
void OnUriSignal(GObject*, GParamSpec*, gpointer data) { PageOf(data)->OnUri(); }

// The signal's result has the opposite sense to the listener's: TRUE suppresses WebKit's menu, so
// a listener that answers true lets it appear. Without a listener no menu is shown.
gboolean OnContextMenuSignal(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data) {
  return PageOf(data)->OnContextMenu() ? FALSE : TRUE;
}

void OnCloseSignal(WebKitWebView*, gpointer data) { PageOf(data)->OnClose(); }

// Downloads a page starts itself (a link with "download") skip the response
// decision; they are asked of the same listener here.
void OnDownloadStartedSignal(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  // The signal comes from the context, which views share, so the page is found through the view. A
  // download with no view, or whose page has closed, is cancelled.
  auto* page = view != nullptr ? static_cast<OffscreenPage*>(g_object_get_data(G_OBJECT(view), kPageKey)) : nullptr;
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (page == nullptr || !page->OnResponseWithoutViewer(uri)) webkit_download_cancel(download);
}

// Pages use the same context, so the handler is connected when the first of them opens. Connecting
// it again for each page would ask the listener several times about one download.
void WatchDownloads(WebKitWebContext* context) {
  static WebKitWebContext* watched = nullptr;
  if (watched == context) return;
  watched = context;
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStartedSignal), nullptr);
}

guint ButtonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return 1;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return 2;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return 3;
    default:
      return 0;
  }
}

// Anything but 1 and 2 counts as button 3, so callers must pass a real button and not the 0 that
// ButtonOf gives for other messages.
guint ButtonMask(guint button) {
  return button == 1 ? GDK_BUTTON1_MASK : button == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON3_MASK;
}

// The key whose release ends a key press: the keys that type nothing, the
// control characters and the letters, digits and space.
guint KeyvalOfRelease(UINT virtualKey) {
  if (guint keyval = KeyvalOfNonTextKey(virtualKey)) return keyval;
  switch (virtualKey) {
    case VK_BACK: return GDK_KEY_BackSpace;
    case VK_TAB: return GDK_KEY_Tab;
    case VK_RETURN: return GDK_KEY_Return;
    case VK_ESCAPE: return GDK_KEY_Escape;
    case VK_SPACE: return GDK_KEY_space;
    default: break;
  }
  // Virtual key codes of letters and digits are their ASCII codes, so the offset carries over: 'C'
  // is 'A' + 2 and gives GDK_KEY_a + 2, GDK_KEY_c. The lower-case key is used whether or not Shift
  // is down.
  if (virtualKey >= 'A' && virtualKey <= 'Z') return GDK_KEY_a + (virtualKey - 'A');
  if (virtualKey >= '0' && virtualKey <= '9') return GDK_KEY_0 + (virtualKey - '0');
  return 0;
}

std::string TextOfCharacter(UINT character) {
  switch (character) {
    case 8: return "\b";
    case 9: return "\t";
    case 13: return "\r";
    case 27: return "\x1b";
    default: break;
  }
  // g_unichar_to_utf8 writes at most six bytes and no terminator; the zeroed buffer supplies it.
  // For example, U+00E9 becomes the two bytes C3 A9 followed by a zero.
  char buffer[8] = {};
  g_unichar_to_utf8(static_cast<gunichar>(character), buffer);
  return buffer;
}

}  // namespace

OffscreenPage::~OffscreenPage() { Close(); }

// Calling it on an open page changes nothing, not even the size. Sizes below 1 are raised to 1.
bool OffscreenPage::Open(int width, int height) {
  if (view_ != nullptr) return true;
  if (!StartEngine()) return false;
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  window_ = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window_), width_, height_);
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
  RefuseCertificateErrors(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // The picture is read back from the offscreen window's cairo surface, so the view draws in
  // software.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_widget_set_size_request(GTK_WIDGET(view_), width_, height_);
  // The window takes ownership of the view here, which is why Close destroys just the window.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_object_set_data(G_OBJECT(view_), kPageKey, this);
  // Damage is watched on the window, whose surface Paint copies; the other signals come from the
  // view. They are connected before the view is shown or loads anything, so no early event is
  // missed.
  g_signal_connect(window_, "damage-event", G_CALLBACK(OnDamageSignal), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicySignal), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChangedSignal), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailedSignal), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitleSignal), this);
  g_signal_connect(view_, "notify::uri", G_CALLBACK(OnUriSignal), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenuSignal), this);
  g_signal_connect(view_, "close", G_CALLBACK(OnCloseSignal), this);
  WatchDownloads(webkit_web_view_get_context(view_));
  TrackCaret(view_);
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  RegisterPage(this);
  dirty_ = true;
  return true;
}

// May be called repeatedly, also from a listener, from StopEngine and from the destructor. The
// null view_ left behind is what the other methods test to see that the page is closed.
void OffscreenPage::Close() {
  if (view_ == nullptr) return;
  // Makes a server check still under way stale.
  NewLoad();
  UnregisterPage(this);
  // Handlers go before the load is stopped and the window destroyed, since both can emit signals
  // that would otherwise reach the listener of a page half taken down.
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_set_data(G_OBJECT(view_), kPageKey, nullptr);
  webkit_web_view_stop_loading(view_);
  gtk_widget_destroy(window_);
  window_ = nullptr;
  view_ = nullptr;
}

void OffscreenPage::SetTransparent(bool transparent) {
  if (view_ == nullptr) return;
  const GdkRGBA colour = transparent ? GdkRGBA{0, 0, 0, 0} : GdkRGBA{1, 1, 1, 1};
  webkit_web_view_set_background_color(view_, &colour);
}

void OffscreenPage::SetScrollBars(bool shown) {
  if (view_ == nullptr) return;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  // Clearing first keeps repeated calls from piling up sheets, and is by itself all that showing
  // the bars again takes.
  webkit_user_content_manager_remove_all_style_sheets(content);
  if (shown) return;
  // A user-level rule marked !important beats the page's own styles. It goes into the top frame
  // alone, so inner frames keep their scroll bars.
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kNoScrollCss, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

// True means that the request was taken, not that a load began: the host may refuse it, or another
// load may overtake it. An address that needs no check goes to WebKit at once, and the host is
// asked when the policy decision arrives.
bool OffscreenPage::LoadUri(const std::string& uri) {
  if (view_ == nullptr) return false;
  const unsigned load = NewLoad();
  if (!NeedsServerCheck(uri.c_str())) {
    webkit_web_view_load_uri(view_, uri.c_str());
    return true;
  }
  // The engine reaches the server as soon as it has the load (tls_trust.h):
  // the host is asked and the server checked before.
  if (!OnNavigation(uri.c_str()) || view_ == nullptr || load != loadSerial_) return true;
  // The callback captures the address and the serial but not the page, which may be closed by
  // then; it finds the page again through the view.
  const bool checking = CheckServer(view_, uri.c_str(), [uri, load](WebKitWebView* view) {
    auto* page = view != nullptr ? static_cast<OffscreenPage*>(g_object_get_data(G_OBJECT(view), kPageKey)) : nullptr;
    if (page != nullptr) page->LoadChecked(uri, load);
  });
  if (!checking) LoadChecked(uri, load);
  return true;
}

void OffscreenPage::LoadChecked(const std::string& uri, unsigned load) {
  // Another load, a stop or the close came first.
  if (view_ == nullptr || load != loadSerial_) return;
  // Set just before the load so that its policy decision recognises it in TakeCheckedLoad.
  checkedUri_ = uri;
  webkit_web_view_load_uri(view_, uri.c_str());
}

// The pass is good for one decision and is used up even when the address differs, so it cannot let
// a later navigation through unasked.
bool OffscreenPage::TakeCheckedLoad(const char* uri) {
  if (checkedUri_.empty()) return false;
  const bool same = SameUri(checkedUri_, uri);
  checkedUri_.clear();
  return same;
}

// Called at the start of each load, stop, reload, history step and close made through this class.
// If a check began under serial 5 and Stop raises the serial to 6, LoadChecked sees 5 against 6
// and does nothing. Clearing checkedUri_ also withdraws a pass not yet used.
unsigned OffscreenPage::NewLoad() {
  checkedUri_.clear();
  return ++loadSerial_;
}

bool OffscreenPage::LoadHtml(const std::string& html, const std::string& baseUri) {
  if (view_ == nullptr) return false;
  NewLoad();
  webkit_web_view_load_html(view_, html.c_str(), baseUri.empty() ? nullptr : baseUri.c_str());
  return true;
}

bool OffscreenPage::Stop() {
  if (view_ == nullptr) return false;
  NewLoad();
  webkit_web_view_stop_loading(view_);
  return true;
}

bool OffscreenPage::Reload() {
  if (view_ == nullptr) return false;
  NewLoad();
  webkit_web_view_reload(view_);
  return true;
}

bool OffscreenPage::GoBack() {
  if (!CanGoBack()) return false;
  NewLoad();
  webkit_web_view_go_back(view_);
  return true;
}

bool OffscreenPage::GoForward() {
  if (!CanGoForward()) return false;
  NewLoad();
  webkit_web_view_go_forward(view_);
  return true;
}

bool OffscreenPage::CanGoBack() const { return view_ != nullptr && webkit_web_view_can_go_back(view_); }

bool OffscreenPage::CanGoForward() const { return view_ != nullptr && webkit_web_view_can_go_forward(view_); }

std::u16string OffscreenPage::Uri() const {
  return view_ != nullptr ? Wide(webkit_web_view_get_uri(view_)) : std::u16string();
}

std::u16string OffscreenPage::Title() const {
  return view_ != nullptr ? Wide(webkit_web_view_get_title(view_)) : std::u16string();
}

bool OffscreenPage::Resize(int width, int height) {
  if (view_ == nullptr) return false;
  width = std::max(width, 1);
  height = std::max(height, 1);
  // An unchanged size returns early, so repeated size messages do not cause new layouts and
  // repaints.
  if (width == width_ && height == height_) return true;
  width_ = width;
  height_ = height;
  // An offscreen window takes the size its child asks for.
  gtk_widget_set_size_request(GTK_WIDGET(view_), width_, height_);
  gtk_window_resize(GTK_WINDOW(window_), width_, height_);
  dirty_ = true;
  return true;
}

// Copies the page into the caller's 32-bit premultiplied ARGB buffer, where stride is the length
// of a row in bytes. On false the buffer is untouched and the page stays dirty.
bool OffscreenPage::Paint(void* pixels, int width, int height, int stride) {
  if (view_ == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
  cairo_surface_t* page = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(window_));
  if (page == nullptr) return false;
  cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels),
                                                                CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = cairo_create(target);
  // Limits the copy to what both sides have: an 800 by 600 buffer and a 640 by 700 page give 640
  // by 600, and the buffer's remaining columns keep their old content.
  cairo_rectangle(cr, 0, 0, std::min(width, width_), std::min(height, height_));
  cairo_clip(cr);
  // SOURCE replaces pixels together with their alpha. The default operator would blend, and old
  // buffer content would show through a transparent page.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, page, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo must finish writing before the caller reads the memory directly. The page's surface
  // belongs to the window and is not destroyed here.
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  dirty_ = false;
  return true;
}

void OffscreenPage::Focus(bool in) {
  if (view_ == nullptr) return;
  if (in) gtk_widget_grab_focus(GTK_WIDGET(view_));
  SendFocus(GTK_WIDGET(view_), in);
}

bool OffscreenPage::MouseEvent(UINT message, int x, int y, UINT flags) {
  if (view_ == nullptr) return false;
  GtkWidget* widget = GTK_WIDGET(view_);
  // Remembered for any message, handled or not: ContextMenuEvent and OnContextMenu use the last
  // position.
  pointerX_ = x;
  pointerY_ = y;
  const guint state = StateFromMouseFlags(flags);
  const guint button = ButtonOf(message);
  switch (message) {
    case WM_MOUSEMOVE:
      SendMotion(widget, x, y, state);
      return true;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // GDK's press state is the state before the press.
      SendMotion(widget, x, y, state & ~ButtonMask(button));
      SendButton(widget, GDK_BUTTON_PRESS, button, x, y, state & ~ButtonMask(button));
      return true;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
      // Windows leaves the released button out of the flags, while GDK's release state still
      // includes it, so it is added. A plain left click thus has no button bit on the press and
      // GDK_BUTTON1_MASK on the release.
      SendButton(widget, GDK_BUTTON_RELEASE, button, x, y, state | ButtonMask(button));
      return true;
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      // X reports a double click as a second press followed by its
      // double-press event.
      SendButton(widget, GDK_BUTTON_PRESS, button, x, y, state & ~ButtonMask(button));
      SendButton(widget, GDK_2BUTTON_PRESS, button, x, y, state & ~ButtonMask(button));
      return true;
    default:
      return false;
  }
}

bool OffscreenPage::WheelEvent(int x, int y, int delta, UINT flags) {
  if (view_ == nullptr || delta == 0) return false;
  const GdkScrollDirection direction = delta > 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
  // Whole notches become single scroll events: 360 gives three, -240 two downwards. A fraction
  // such as 40 divides to 0 and is raised to one, so fine wheels still scroll.
  const int steps = std::max(1, std::abs(delta) / kWheelStep);
  for (int i = 0; i < steps; ++i) SendScroll(GTK_WIDGET(view_), x, y, direction, StateFromMouseFlags(flags));
  return true;
}

bool OffscreenPage::ContextMenuEvent(int x, int y, UINT flags) {
  if (view_ == nullptr) return false;
  // WM_CONTEXTMENU carries -1, -1 when it comes from the keyboard; the last mouse position stands
  // in.
  if (x == -1 && y == -1) {
    x = pointerX_;
    y = pointerY_;
  }
  const guint state = StateFromMouseFlags(flags) & ~GDK_BUTTON3_MASK;
  // The menu is requested by imitating a right click; WebKit answers with its context-menu signal,
  // which leads to OnContextMenu.
  SendButton(GTK_WIDGET(view_), GDK_BUTTON_PRESS, 3, x, y, state);
  SendButton(GTK_WIDGET(view_), GDK_BUTTON_RELEASE, 3, x, y, state | GDK_BUTTON3_MASK);
  return true;
}

// Handles just the keys that type nothing. For the others it returns false, and their press is
// sent by KeyPress, so a keystroke does not reach the page twice.
bool OffscreenPage::KeyDown(UINT virtualKey) {
  const guint keyval = KeyvalOfNonTextKey(virtualKey);
  if (view_ == nullptr || keyval == 0) return false;
  SendKey(GTK_WIDGET(view_), true, keyval, KeyboardState(), "");
  return true;
}

// Unlike KeyDown this also covers letters, digits, space and the control characters, because their
// presses went through KeyPress and need a release too.
bool OffscreenPage::KeyUp(UINT virtualKey) {
  const guint keyval = KeyvalOfRelease(virtualKey);
  if (view_ == nullptr || keyval == 0) return false;
  SendKey(GTK_WIDGET(view_), false, keyval, KeyboardState(), "");
  return true;
}

bool OffscreenPage::KeyPress(UINT character) {
  // Half of a surrogate pair is no character and has no UTF-8 form. Characters beyond U+FFFF must
  // come as one value: 0x1F600 passes, 0xD83D does not.
  if (character >= 0xD800 && character <= 0xDFFF) return false;
  const guint keyval = KeyvalOfCharacter(character);
  if (view_ == nullptr || keyval == 0) return false;
  // Shift is part of the character already; Ctrl and Alt would turn text
  // into shortcuts, so only the character's own key goes.
  SendKey(GTK_WIDGET(view_), true, keyval, 0, TextOfCharacter(character).c_str());
  return true;
}

void OffscreenPage::OnDamage(int x, int y, int width, int height) {
  dirty_ = true;
  if (listener_ == nullptr) return;
  const CallOut call;
  listener_->OnPaintUpdated(x, y, width, height);
}

// Without a listener navigation is allowed, whereas OnResponseWithoutViewer refuses downloads. The
// referrer is in navigationReferrer_ just while the listener runs; a nested navigation sets its
// own and puts the outer one back on return.
bool OffscreenPage::OnNavigation(const char* uri, const char* referrer) {
  if (listener_ == nullptr) return true;
  const CallOut call;
  // The listener may start another navigation inside its call.
  const std::u16string outer = std::move(navigationReferrer_);
  navigationReferrer_ = Wide(referrer);
  const bool go = listener_->OnNavigation(Wide(uri).c_str());
  // Writes to the page after the listener has returned, which is one reason a release during a
  // call must not delete it at once.
  navigationReferrer_ = outer;
  return go;
}

bool OffscreenPage::OnResponseWithoutViewer(const char* uri) {
  if (listener_ == nullptr) return false;
  const CallOut call;
  return listener_->OnDownload(Wide(uri).c_str());
}

void OffscreenPage::OnLoadChanged(int loadEvent) {
  if (listener_ == nullptr) return;
  const CallOut call;
  // A copy, so both calls at the end of a load report the same address even if the first one
  // closes the page or starts another load.
  const std::u16string uri = Uri();
  switch (static_cast<WebKitLoadEvent>(loadEvent)) {
    case WEBKIT_LOAD_STARTED:
      loadFailed_ = false;
      listener_->OnLoadStarted(uri.c_str());
      break;
    case WEBKIT_LOAD_COMMITTED:
      listener_->OnLoadCommitted(uri.c_str());
      break;
    case WEBKIT_LOAD_FINISHED:
      // WebKit reports a load as finished after a failure too; without this test the listener
      // would hear of success after the failure.
      if (loadFailed_) break;  // reported by OnLoadFailed
      listener_->OnDocumentReady(uri.c_str());
      // The listener may have closed the page.
      if (listener_ != nullptr && view_ != nullptr) listener_->OnLoadingFinished(uri.c_str(), kWebLoadSucceeded, u"");
      break;
    default:
      break;
  }
}

void OffscreenPage::OnLoadFailed(const char* uri, const char* reason, bool canceled) {
  // Set before the listener test, so the finish that follows is recognised even if a listener is
  // attached in between.
  loadFailed_ = true;
  if (listener_ == nullptr) return;
  const CallOut call;
  listener_->OnLoadingFinished(Wide(uri).c_str(), canceled ? kWebLoadCanceled : kWebLoadFailed, Wide(reason).c_str());
}

void OffscreenPage::OnTitle() {
  if (listener_ == nullptr) return;
  const CallOut call;
  listener_->OnTitleChanged(Title().c_str());
}

void OffscreenPage::OnUri() {
  if (listener_ == nullptr) return;
  const CallOut call;
  listener_->OnUrlChanged(Uri().c_str());
}

// On false the four results are left as they were.
bool OffscreenPage::CaretRect(int& x, int& y, int& width, int& height) const {
  CaretArea area;
  if (view_ == nullptr || !LastCaretArea(view_, area)) return false;
  x = area.x;
  y = area.y;
  width = area.width;
  height = area.height;
  return true;
}

bool OffscreenPage::OnContextMenu() {
  if (listener_ == nullptr) return false;
  const CallOut call;
  return listener_->OnContextMenu(pointerX_, pointerY_);
}

void OffscreenPage::OnClose() {
  // The page does not close itself when its script asks; the host's callback decides, and it may
  // release the page, hence the CallOut.
  if (closeRequest_ == nullptr) return;
  const CallOut call;
  closeRequest_(closeContext_);
}

// The listener and the close callback are cleared first, so the host hears nothing more, even from
// signals raised by the closing. With no call-out in progress the page is deleted as the function
// returns. Otherwise, as when a listener releases the page from OnDocumentReady, the idle callback
// takes ownership, and OnLoadChanged can still read its members and find listener_ null.
void ReleasePage(std::unique_ptr<OffscreenPage> page) {
  if (page == nullptr) return;
  page->SetListener(nullptr);
  page->SetCloseRequest(nullptr, nullptr);
  if (g_callsOut > 0) g_idle_add(&FreePage, page.release());
}

}  // namespace platform::web
