// What the window system and the program's threads call on the SDL back end,
// and its registration (see sdl_backend_impl.h for how the back end is made
// up). What needs SDL runs as a task on the SDL thread.
#include "platform/backend/sdl/sdl_backend.h"

#include <cstdlib>

#include "platform/backend/sdl/sdl_backend_impl.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/base/lasterror.h"
#include "platform/base/utf.h"
#include "platform/gdi/dc_internal.h"

namespace platform::sdl {

std::vector<MonitorDesc> SdlBackend::Monitors() const {
  std::lock_guard lock(mu_);
  return monitors_;
}

void SdlBackend::TextInputChanged(HWND focus, bool wanted, const RECT& caret) {
  {
    std::lock_guard lock(mu_);
    textInputFocus_ = focus;
    textInputWanted_ = wanted;
    textInputCaret_ = caret;
    textInputChanged_ = true;
  }
  Wake();
}

// Whether SDL's text input is on, as the SDL thread last set it.
bool SdlBackend::TextInputActive() {
  bool on = false;
  RunOnSdlThread([&] { on = SDL_IsTextInputActive(); });
  return on;
}

void SdlBackend::CursorChanged(HCURSOR cursor) {
  // A cursor made from a picture is copied here, on the thread that owns
  // it: it may be destroyed before the SDL thread gets to it.
  ColorCursor color;
  const DWORD lastError = GetLastError();
  const bool isColor =
      cursor && platform::gdi::CopyIconImage(cursor, color.pixels, color.width, color.height, color.hotX, color.hotY);
  SetLastError(lastError);
  {
    std::lock_guard lock(mu_);
    cursor_ = cursor;
    cursorColor_ = isColor ? std::make_shared<ColorCursor>(std::move(color)) : nullptr;
    cursorChanged_ = true;
  }
  Wake();
}

void SdlBackend::StartEnded() {
  {
    std::lock_guard lock(mu_);
    startEnded_ = true;
  }
  Wake(true);
}

std::string SdlBackend::DisplayName() const {
  // The driver SDL shows the windows through is X11 where DISPLAY names a
  // display (see DisplayVideoDrivers).
  if (const char* x = std::getenv("DISPLAY"); x && *x) return x;
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) return wayland;
  return {};
}

bool SdlBackend::DisplayAnswers() {
  // An X server answers a round trip within milliseconds; a tenth of a
  // second leaves room for a loaded machine and keeps the question within
  // what a caller answering another process may take (a hand-over waits
  // 200 ms for its answer).
  return watch_.Answers(std::chrono::milliseconds(100));
}

std::uint32_t SdlBackend::WindowIdOf(HWND hwnd) {
  if (!Flush()) return 0;
  std::lock_guard lock(mu_);
  auto it = ids_.find(hwnd);
  return it == ids_.end() ? 0 : it->second;
}

// The desktop clipboard is reached on the SDL thread only.
bool SdlBackend::GetText(std::u16string& out) {
  bool ok = false;
  RunOnSdlThread([&] {
    if (!SDL_HasClipboardText()) return;
    char* text = SDL_GetClipboardText();
    if (text) ok = TryUtf8ToUtf16(text, out);
    SDL_free(text);
  });
  return ok;
}

void SdlBackend::SetText(const std::u16string& text) {
  const std::string utf8 = Utf16ToUtf8(text);
  RunOnSdlThread([&] { SDL_SetClipboardText(utf8.c_str()); });
}

namespace {

SdlBackend* g_backend = nullptr;

void StopAtExit() {
  SetClipboardBridge(nullptr);
  if (g_backend) g_backend->Stop();
}

std::unique_ptr<WindowBackend> MakeSdlBackend(std::string& why) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Start(why)) {
    // Its thread may still wake up in it.
    if (backend->ThreadLeftBehind()) backend.release();
    return nullptr;
  }
  g_backend = backend.get();
  SetClipboardBridge(backend.get());
  std::atexit(StopAtExit);
  return backend;
}

const bool g_registered = [] {
  RegisterWindowBackend("sdl", MakeSdlBackend);
  return true;
}();

}  // namespace

void KeepDisplayLossHandler() { CatchDisplayLoss(nullptr); }

bool IsActive() { return dynamic_cast<SdlBackend*>(&Backend()) != nullptr; }

std::uint32_t WindowIdOf(HWND hwnd) {
  auto* b = dynamic_cast<SdlBackend*>(&Backend());
  return b ? b->WindowIdOf(hwnd) : 0;
}

bool Flush() {
  auto* b = dynamic_cast<SdlBackend*>(&Backend());
  return b && b->Flush();
}

bool TextInputActive() {
  auto* b = dynamic_cast<SdlBackend*>(&Backend());
  return b && b->Flush() && b->TextInputActive();
}

}  // namespace platform::sdl
