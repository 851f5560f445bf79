/*
 * Turns Windows cursors into SDL ones in two independent ways: a handle's number picks a system
 * cursor, or a picture's pixels are converted and wrapped in a temporary surface from which SDL
 * makes a cursor.
 */
#include "platform/backend/sdl/sdl_cursor.h"

#include <SDL.h>

#include <algorithm>

namespace platform::sdl {

int SystemCursorFor(HCURSOR cursor) {
  const auto value = reinterpret_cast<ULONG_PTR>(cursor);
  // LoadCursorW(nullptr, IDC_*) hands out 0x20000 + the IDC_ number.
  switch (value >= 0x20000 ? value - 0x20000 : 0) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    // Handles below 0x20000, null among them, became 0 above and end here.
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

SDL_Cursor* CreateColorCursor(const ColorCursor& color) {
  // SDL wants straight alpha; the icon holds premultiplied pixels.
  std::vector<std::uint32_t> straight(color.pixels.size());
  for (size_t i = 0; i < color.pixels.size(); ++i) {
    const std::uint32_t p = color.pixels[i];
    const std::uint32_t a = p >> 24;
    // Stays 0 as the vector was filled; dividing by zero alpha is avoided.
    if (a == 0) continue;
    // Adding a / 2 rounds to nearest: c = 64, a = 128 gives 128. A colour above its alpha is
    // capped at 255.
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    straight[i] = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
  }
  // The surface borrows the vector's memory, so the vector must outlive it.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(straight.data(), color.width, color.height, 32,
                                                            color.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, static_cast<int>(color.hotX), static_cast<int>(color.hotY));
  // Freed even when cursor is null.
  SDL_FreeSurface(surface);
  return cursor;
}

}  // namespace platform::sdl
