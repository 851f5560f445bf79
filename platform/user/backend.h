// The seam between the window system and a back end (headless, SDL). The
// window system tells the back end about top-level windows; the back end feeds
// input in through platform/user/input_injection.h and describes the monitors.
#pragma once

#include <memory>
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
  // Its title, styles, layering, window region or place in the z-order
  // changed.
  virtual void TopLevelChanged(HWND) {}
  virtual void CursorChanged(HCURSOR) {}
  // The focus window (null: none) asks for typed characters (WM_GETDLGCODE
  // answers DLGC_WANTCHARS) or not; `caret` is its caret in screen
  // coordinates, empty when it has none. Called on the focus window's thread
  // when the focus changes and when the caret moves.
  virtual void TextInputChanged(HWND /*focus*/, bool /*wanted*/, const RECT& /*caret*/) {}
};

// The back end chosen by PLATFORM_BACKEND ("headless" by default). A name that
// has no registered factory falls back to headless.
WindowBackend& Backend();

using WindowBackendFactory = std::unique_ptr<WindowBackend> (*)();
// Back ends register themselves (from a static initialiser) under a name.
void RegisterWindowBackend(const char* name, WindowBackendFactory factory);

}  // namespace platform
