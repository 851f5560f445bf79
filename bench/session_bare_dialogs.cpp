// The session benchmark's floor for its dialog cycles: a program that sets
// SDL up as the SDL back end does (the same hints, from
// platform/backend/sdl/sdl_hints.h; system events on, text input off),
// shows a borderless window of the main window's size, and at each release
// of a mouse button makes, fills, shows and activates a borderless window of
// the save-layout dialog's size and kind (kept off the taskbar, on top)
// with text input on, as the back end does for the dialog and its name
// field; Escape hides and destroys it, text input off, and activates the
// main window again. What is left is what SDL itself does for a dialog the
// user opens and closes.
//
// It sleeps as the back end does (support/bare_sdl_events.h); SDL_WaitEvent
// would also end it with an X error when the window SDL wakes is the
// dialog just destroyed.
//
// It runs until it is told to end (a signal), and says on its standard
// error why it ended, so that a floor measured on a program gone is told
// from one measured.
//
//   app_session_bare_dialogs
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>

#include "bench/support/bare_sdl_events.h"
#include "platform/backend/sdl/sdl_hints.h"

namespace {

void Fill(SDL_Window* window, Uint8 grey) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, grey, grey, grey));
  SDL_UpdateWindowSurface(window);
}

int Failed(const char* what) {
  std::fprintf(stderr, "app_session_bare_dialogs: %s: %s\n", what, SDL_GetError());
  return 1;
}

}  // namespace

int main() {
  platform::sdl::SetProgramHints();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Failed("SDL_Init");
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_StopTextInput();
  SDL_Window* main = SDL_CreateWindow("bare main", 100, 50, 1280, 800, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!main) return Failed("the main window");
  SDL_ShowWindow(main);
  Fill(main, 0x30);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(main, &info) || info.subsystem != SDL_SYSWM_X11) return Failed("the display's connection");
  const int display = ConnectionNumber(info.info.x11.display);
  SDL_Window* dialog = nullptr;
  SDL_Event event;
  bool failed = false;
  while (bench::NextBareEvent(display, "app_session_bare_dialogs", event, failed)) {
    if (event.type == SDL_MOUSEBUTTONUP && !dialog) {
      dialog = SDL_CreateWindow("bare dialog", 560, 350, 360, 200,
                                SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR |
                                    SDL_WINDOW_ALWAYS_ON_TOP);
      if (!dialog) return Failed("the dialog's window");
      Fill(dialog, 0x80);
      SDL_ShowWindow(dialog);
      SDL_RaiseWindow(dialog);
      SDL_StartTextInput();
    } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE && dialog) {
      SDL_StopTextInput();
      SDL_HideWindow(dialog);
      SDL_DestroyWindow(dialog);
      dialog = nullptr;
      SDL_RaiseWindow(main);
    }
  }
  if (failed) return 1;
  if (dialog) SDL_DestroyWindow(dialog);
  SDL_DestroyWindow(main);
  SDL_Quit();
  return 0;
}
