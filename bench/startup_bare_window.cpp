// The start-up benchmark's floor: a program that sets SDL up as the SDL back
// end does (the same hints, from platform/backend/sdl/sdl_hints.h; window
// surfaces straight through the X server rather than through GL, system
// events on, text input off), reads the primary monitor's work area, opens
// one borderless window of the given size centred in it as the back end
// makes the program's first window, fills it, presents that one frame and
// waits until it is ended.
//
//   app_startup_bare_window <width> <height>
#include <SDL.h>

#include <cstdlib>

#include "platform/backend/sdl/sdl_hints.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  if (width <= 0 || height <= 0) return 2;
  platform::sdl::SetProgramHints();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_StopTextInput();
  // Placed as the program places its first window: centred in the primary
  // monitor's work area, which the program cannot place it without.
  SDL_Rect work{0, 0, width, height};
  if (SDL_GetDisplayUsableBounds(0, &work) != 0) SDL_GetDisplayBounds(0, &work);
  SDL_Window* window = SDL_CreateWindow("bare window", work.x + (work.w - width) / 2, work.y + (work.h - height) / 2,
                                        width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window) return 1;
  SDL_ShowWindow(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x1E, 0x23, 0x29));
  SDL_UpdateWindowSurface(window);
  SDL_Event event;
  while (SDL_WaitEvent(&event))
    if (event.type == SDL_QUIT) break;
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
