// Mouse cursors for the SDL back end: the system cursor standing in for a
// Windows one, and SDL cursors made from a cursor's picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/wintypes.h"

struct SDL_Cursor;

namespace platform::sdl {

// A cursor made from a picture: premultiplied ARGB32, packed rows.
struct ColorCursor {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  DWORD hotX = 0;
  DWORD hotY = 0;
};

// The SDL_SystemCursor that stands in for a cursor of LoadCursorW(nullptr,
// IDC_*); the arrow for any other cursor.
int SystemCursorFor(HCURSOR cursor);

// An SDL cursor showing the picture; null when SDL cannot make one.
SDL_Cursor* CreateColorCursor(const ColorCursor& color);

}  // namespace platform::sdl
