// Counting what paints cover and what fills write, for the tests and
// benchmarks that hold a repaint to filling each pixel it shows once: the
// window system adds each paint's area and the drawing layer each solid
// fill's pixels while counting is on. Off (the program's case) it costs
// each paint and fill one relaxed load.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::testing {

struct PaintCounts {
  // The pixels of every BeginPaint's update area that its DC may draw on
  // (inside the window and its parents, less the child and sibling windows
  // cut out of it): what the paints can change on the screen.
  std::uint64_t repainted = 0;
  // The pixels written by solid fills, each cut to its DC's clip:
  // FillRect, PatBlt's pattern copy, ExtTextOut's opaque box (FillSolidRect)
  // and opaque text background in GDI, Clear and FillRectangle(s) in GDI+;
  // into windows and memory DCs alike.
  std::uint64_t filled = 0;
};

// Zeroes the counts and counts from now on, on every thread.
void StartPaintCounts();
PaintCounts ReadPaintCounts();
void StopPaintCounts();

// The window system's and the drawing layer's side.
extern std::atomic<bool> g_paintCounting;
inline bool PaintCounting() { return g_paintCounting.load(std::memory_order_relaxed); }
void CountRepainted(std::uint64_t pixels);
void CountFilled(std::uint64_t pixels);

}  // namespace platform::testing
