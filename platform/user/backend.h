// The seam between the window system and a back end (headless, SDL). The
// window system tells the back end about top-level windows; the back end feeds
// input in through platform/user/input_injection.h and describes the monitors.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform {

struct MonitorDesc {
  RECT monitor{0, 0, 0, 0};
  RECT work{0, 0, 0, 0};
  UINT dpi = 96;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual const char* Name() const = 0;
  // The first monitor is the primary one; the list is never empty.
  virtual std::vector<MonitorDesc> Monitors() const = 0;
  // ABS_ bits of the taskbar (SHAppBarMessage ABM_GETSTATE).
  virtual UINT TaskbarState() const { return 0x2; }

  virtual void TopLevelCreated(HWND) {}
  virtual void TopLevelDestroyed(HWND) {}
  virtual void TopLevelShown(HWND, bool /*visible*/) {}
  virtual void TopLevelMoved(HWND, const RECT& /*screenRect*/) {}
  // Something was drawn into the window's surface.
  virtual void Present(HWND) {}
  // A paint in the top-level window's tree ended, and no paint of it or of
  // a shown window in it is still to come or under way: its surface holds
  // the whole pass.
  virtual void PaintPassEnded(HWND) {}
  // A paint (BeginPaint to EndPaint) in the top-level window's tree drew
  // into its surface; `passEnded` as for PaintPassEnded. When the pass goes
  // on, PaintPassEnded follows once it ends, unless it ends otherwise (its
  // windows validated or hidden) or never (their thread busy elsewhere).
  virtual void PaintDrawn(HWND top, bool passEnded) {
    Present(top);
    if (passEnded) PaintPassEnded(top);
  }
  // Its title, styles, layering, window region or place in the z-order
  // changed.
  virtual void TopLevelChanged(HWND) {}
  virtual void CursorChanged(HCURSOR) {}
  // Where the pointer is on the screen, when the back end knows it better
  // than the input it fed in (the pointer moved where none of the program's
  // windows is told of it); false when that input stands. Any thread; cheap
  // unless the pointer moved since it was last asked.
  virtual bool PointerPosition(POINT& /*screen*/) { return false; }
  // The focus window (null: none) asks for typed characters (WM_GETDLGCODE
  // answers DLGC_WANTCHARS) or not; `caret` is its caret in screen
  // coordinates, empty when it has none. Called on the focus window's thread
  // when the focus changes and when the caret moves.
  virtual void TextInputChanged(HWND /*focus*/, bool /*wanted*/, const RECT& /*caret*/) {}
  // The program's start is over: its main window is up. Until then a back
  // end that shows the windows on a display may bound the start (a display
  // that stops answering is its failure, see BackendFailure); from then on
  // it waits for the display as any program of the desktop does. Any
  // thread.
  virtual void StartEnded() {}
  // The display the windows show on, as the desktop names it (":1"); empty
  // for a back end that shows them on none. Any thread.
  virtual std::string DisplayName() const { return {}; }
  // Whether that display answers now (a round trip is answered within the
  // back end's short bound): a program whose display is stopped can bring
  // nothing to the front. True for a back end that shows the windows on
  // none. Any thread; it may wait that bound.
  virtual bool DisplayAnswers() { return true; }
};

// The back end chosen by PLATFORM_BACKEND, made on first use: "headless" when
// it is unset (the tests and tools; the program names its own, see
// ChooseBackendUnlessNamed). A name without a back end, or one that cannot
// start, leaves the headless back end standing in so that the window system
// keeps working while the program ends, and BackendFailure() says why:
// the headless back end serves only when it is named.
WindowBackend& Backend();

// For a program that shows its windows: `name` is the back end unless
// PLATFORM_BACKEND names one. It is set in the environment, which the
// program's own restarts inherit: call it before any thread starts.
void ChooseBackendUnlessNamed(const char* name);

// Why the back end PLATFORM_BACKEND names cannot show the program's windows;
// "" while nothing says it cannot. Known once Backend() has returned, or
// later: a back end may answer before it is fully set up (see the SDL one).
std::string BackendFailure();
// Runs `handler` once with the reason when the back end fails: at once, on
// this thread, when it has failed already; otherwise on the thread that finds
// the failure. A second call replaces a handler that has not run.
void OnBackendFailure(std::function<void(const std::string& why)> handler);
// For back ends: the back end cannot show the program's windows, for
// `why`. The first reason stands.
void ReportBackendFailure(const std::string& why);

// Makes a back end; null, with the reason in `why`, when it cannot start.
using WindowBackendFactory = std::unique_ptr<WindowBackend> (*)(std::string& why);
// Back ends register themselves (from a static initialiser) under a name.
void RegisterWindowBackend(const char* name, WindowBackendFactory factory);

}  // namespace platform
