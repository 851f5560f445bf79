// The project's own web view: one page of the platform's web engine (the
// module "platform_web.dll", libplatform_web.so in the program folder, loaded
// on first use), painted into a buffer its host hands over and fed with
// Windows-style input. Its host is a control that owns a child window (the "wkeview" control); the
// view itself owns no window of the window system.
//
// Threads: the UI thread only. The engine runs inside the thread's message
// loop, so events arrive while the host pumps messages; they never arrive
// during a call into the view, except OnNavigation, OnTitleChanged and
// OnUrlChanged, which a Load* call may raise at once.
//
// Without a display (no X server) creation fails and nothing is shown.
#pragma once

#include "platform/base/module.h"
#include "platform/com/unknown.h"

// {3E2C6A1D-94B7-4F0C-8C21-7D5B0A93E41F}
inline constexpr CLSID CLSID_PlatformWebView = {
    0x3E2C6A1D, 0x94B7, 0x4F0C, {0x8C, 0x21, 0x7D, 0x5B, 0x0A, 0x93, 0xE4, 0x1F}};
// {A7F04C3B-5D61-4E8A-B2C9-1F6E8D0A7B35}
inline constexpr IID IID_IPlatformWebView = {
    0xA7F04C3B, 0x5D61, 0x4E8A, {0xB2, 0xC9, 0x1F, 0x6E, 0x8D, 0x0A, 0x7B, 0x35}};

// The module and its plain exports (C linkage):
//   HRESULT PlatformWebCreateView(IPlatformWebView** view): a new view with
//     one reference; E_FAIL without a display, E_POINTER for null.
//   void PlatformWebShutdown(): closes every view and stops the engine; views
//     still referenced do nothing afterwards. A later view starts it again.
inline constexpr const WCHAR* kWebEngineModule = u"platform_web.dll";
inline constexpr const char* kWebCreateViewExport = "PlatformWebCreateView";
inline constexpr const char* kWebShutdownExport = "PlatformWebShutdown";

// Loading results reported with OnLoadingFinished.
enum WebLoadResult : int { kWebLoadSucceeded = 0, kWebLoadFailed = 1, kWebLoadCanceled = 2 };

// Texts are valid during the call only.
struct IPlatformWebViewEvents {
  virtual void OnTitleChanged(LPCWSTR title) = 0;
  virtual void OnUrlChanged(LPCWSTR url) = 0;
  // Before the engine follows a navigation of the page or one of its frames
  // (links, forms, scripts, loads asked for by the host). False cancels it.
  // The URL is as the engine has it (percent-encoded).
  virtual bool OnNavigation(LPCWSTR url) = 0;
  // The main frame began loading `url` / its first data arrived.
  virtual void OnLoadStarted(LPCWSTR url) = 0;
  virtual void OnLoadCommitted(LPCWSTR url) = 0;
  virtual void OnDocumentReady(LPCWSTR url) = 0;
  // `failureReason` is empty on success.
  virtual void OnLoadingFinished(LPCWSTR url, int result, LPCWSTR failureReason) = 0;
  // Pixels changed inside the rectangle (view coordinates).
  virtual void OnPaintUpdated(int x, int y, int width, int height) = 0;
  // A response the engine cannot show and would save as a file. False
  // cancels it; true lets the engine save it in the user's download folder.
  virtual bool OnDownload(LPCWSTR url) = 0;
  // The page is about to show its context menu; false shows none.
  virtual bool OnContextMenu(int x, int y) = 0;

 protected:
  ~IPlatformWebViewEvents() = default;
};

// Operations return S_OK (or TRUE) when done, S_FALSE (FALSE) when the view
// was closed by PlatformWebShutdown or the engine could not take the call.
struct IPlatformWebView : IUnknown {
  // Not owned: the host keeps `events` alive until it sets null.
  virtual HRESULT SetEvents(IPlatformWebViewEvents* events) = 0;
  // The window that shows the view; screen points are mapped through it.
  virtual HRESULT SetHostWindow(HWND window) = 0;
  virtual HRESULT SetTransparent(BOOL transparent) = 0;
  // Hides the page's scroll bars (and stops it from scrolling) when FALSE.
  virtual HRESULT SetScrollBars(BOOL shown) = 0;

  virtual HRESULT LoadURL(LPCWSTR url) = 0;
  // A file in Windows form ("\opt\app\web\index.htm", "C:\x.htm").
  virtual HRESULT LoadFile(LPCWSTR path) = 0;
  virtual HRESULT LoadHTML(LPCWSTR html) = 0;
  virtual HRESULT StopLoading() = 0;
  virtual HRESULT Reload() = 0;
  virtual BOOL GoBack() = 0;
  virtual BOOL GoForward() = 0;
  virtual BOOL CanGoBack() = 0;
  virtual BOOL CanGoForward() = 0;
  // The current URL and title; empty before the first load. The result is
  // a new BSTR (free it with SysFreeString), null on a closed view.
  virtual BSTR GetURL() = 0;
  virtual BSTR GetTitle() = 0;

  virtual HRESULT Resize(int width, int height) = 0;
  // True when pixels changed since the last Paint (or after SetDirty).
  virtual BOOL IsDirty() = 0;
  virtual HRESULT SetDirty(BOOL dirty) = 0;
  // Copies the page into a 32-bit top-down buffer (BGRA bytes, premultiplied
  // alpha, `stride` bytes per row); the part outside the page is left alone.
  // Clears the dirty state.
  virtual HRESULT Paint(void* pixels, int width, int height, int stride) = 0;

  virtual HRESULT SetFocus() = 0;
  virtual HRESULT KillFocus() = 0;
  // The caret's rectangle in view coordinates as far as the engine tells it
  // (an empty rectangle at 0,0 when it does not).
  virtual HRESULT GetCaretRect(RECT* caret) = 0;

  // Input. `flags` are the MK_ bits of the message's wParam; `keyFlags` the
  // high word of a key message's lParam (repeat 0x4000, extended 0x100).
  // Mouse messages are WM_MOUSEMOVE and the button down, up and double-click
  // messages, in view coordinates.
  virtual BOOL FireMouseEvent(UINT message, int x, int y, UINT flags) = 0;
  virtual BOOL FireMouseWheelEvent(int x, int y, int delta, UINT flags) = 0;
  virtual BOOL FireContextMenuEvent(int x, int y, UINT flags) = 0;
  // Key-downs of keys that type nothing (arrows, Home, End, Page keys,
  // Insert, Delete, F1 to F24, modifiers) reach the page at once; keys
  // that type characters reach it through FireKeyPressEvent only, so one
  // key press is one character. Backspace, Tab, Enter and Escape come as
  // the characters 8, 9, 13 and 27.
  virtual BOOL FireKeyDownEvent(UINT virtualKey, UINT keyFlags, BOOL systemKey) = 0;
  virtual BOOL FireKeyUpEvent(UINT virtualKey, UINT keyFlags, BOOL systemKey) = 0;
  virtual BOOL FireKeyPressEvent(UINT character, UINT keyFlags, BOOL systemKey) = 0;

 protected:
  ~IPlatformWebView() = default;
};

// A new view from the module (loaded here on first use); null, with the
// module's log line, without a display or when the module is missing.
inline IPlatformWebView* CreatePlatformWebView() {
  HMODULE module = LoadLibraryW(kWebEngineModule);
  if (module == nullptr) return nullptr;
  using CreateView = HRESULT (*)(IPlatformWebView**);
  auto create = reinterpret_cast<CreateView>(GetProcAddress(module, kWebCreateViewExport));
  IPlatformWebView* view = nullptr;
  if (create == nullptr || FAILED(create(&view))) return nullptr;
  return view;
}

// Stops the engine when the module was loaded; nothing otherwise.
inline void ShutdownPlatformWebEngine() {
  HMODULE module = GetModuleHandleW(kWebEngineModule);
  if (module == nullptr) return;
  using Shutdown = void (*)();
  if (auto shutdown = reinterpret_cast<Shutdown>(GetProcAddress(module, kWebShutdownExport))) shutdown();
}
