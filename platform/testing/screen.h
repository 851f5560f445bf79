// The screen as a person would see it, for tests: the program's top-level
// windows composed (z-order, regions, layering) over the desktop colour for a
// monitor of the running back end, and a PNG of it.
#pragma once

#include <string>

#include "platform/testing/pixels.h"

namespace platform::testing {

// Composes monitor `index` (0 = primary). False for an unknown monitor.
bool ComposeMonitor(int index, PixelImage& out);
// Composes a screen rectangle. False for an empty rectangle.
bool ComposeScreenArea(const RECT& area, PixelImage& out);
// Writes monitor `index` as a PNG.
bool WriteScreenPng(const std::string& path, int index = 0);

}  // namespace platform::testing
