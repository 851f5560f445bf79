// A child window that shows one page: painted from the page through a back
// buffer on WM_PAINT (and invalidated whenever the page changes), its size
// given to the page, and its mouse, wheel, key and focus messages handed to
// the page. The browser object makes one under its site's window. Internal
// to the web module; UI thread only.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/user/messages.h"

namespace platform::web {

class OffscreenPage;

// What the window asks of the one that made it. Not owned.
class PageWindowHost {
 public:
  // Each key-down before the page sees it; true takes the key.
  virtual bool TakeKey(const MSG& message) = 0;

 protected:
  ~PageWindowHost() = default;
};

class PageWindow {
 public:
  PageWindow() = default;
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // A visible child of `parent` showing `page`; both `page` and `host` must
  // outlive the window (or Destroy must run first). Null when the window
  // cannot be made.
  HWND Create(HWND parent, OffscreenPage* page, PageWindowHost* host);
  void Destroy();
  HWND Handle() const { return hwnd_; }
  // The page's pixels changed inside `area` (page coordinates).
  void PageChanged(const RECT& area);

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  void ReleaseBuffer();

  HWND hwnd_ = nullptr;
  OffscreenPage* page_ = nullptr;
  PageWindowHost* host_ = nullptr;
  HDC bufferDc_ = nullptr;
  HBITMAP buffer_ = nullptr;
  HGDIOBJ firstBitmap_ = nullptr;
  void* bufferBits_ = nullptr;
  int bufferWidth_ = 0;
  int bufferHeight_ = 0;
};

}  // namespace platform::web
