/*
 * Holds the counting switch and two process-wide pixel totals; the add functions do not test the
 * switch themselves.
 */
#include "platform/testing/paint_counts.h"

namespace platform::testing {

std::atomic<bool> g_paintCounting{false};

namespace {

std::atomic<std::uint64_t> g_repainted{0};
std::atomic<std::uint64_t> g_filled{0};

}  // namespace

void StartPaintCounts() {
  // Zeroed before the switch goes on; the other way round, another thread's paint could be counted
  // and then wiped.
  g_repainted = 0;
  g_filled = 0;
  g_paintCounting = true;
}

PaintCounts ReadPaintCounts() { return PaintCounts{g_repainted.load(), g_filled.load()}; }

void StopPaintCounts() { g_paintCounting = false; }

void CountRepainted(std::uint64_t pixels) { g_repainted.fetch_add(pixels, std::memory_order_relaxed); }

void CountFilled(std::uint64_t pixels) { g_filled.fetch_add(pixels, std::memory_order_relaxed); }

}  // namespace platform::testing
