/*
 * Composes part of the screen into an image. The PNG call builds on the monitor call, which looks
 * up a rectangle and passes it on, so a failure at any step comes back as false.
 */
#include "platform/testing/screen.h"

#include "platform/backend/compositor.h"
#include "platform/user/backend.h"

namespace platform::testing {

bool ComposeScreenArea(const RECT& area, PixelImage& out) {
  ComposedImage img = ComposeScreen(area, kDesktopBackground);
  // Checked before `out` is written, so an empty area leaves the caller's image as it was.
  if (img.width <= 0 || img.height <= 0) return false;
  out.width = img.width;
  out.height = img.height;
  out.pixels = std::move(img.pixels);
  return true;
}

bool ComposeMonitor(int index, PixelImage& out) {
  const auto monitors = Backend().Monitors();
  if (index < 0 || static_cast<size_t>(index) >= monitors.size()) return false;
  return ComposeScreenArea(monitors[static_cast<size_t>(index)].monitor, out);
}

bool WriteScreenPng(const std::string& path, int index) {
  PixelImage image;
  return ComposeMonitor(index, image) && WritePng(image, path);
}

}  // namespace platform::testing
