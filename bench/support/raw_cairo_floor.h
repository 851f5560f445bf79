// The floor a repaint benchmark measures itself against: Cairo alone fills a
// picture of the window's size and copies it into a second surface, as any
// repaint must at the least. The repaint's counter "ratio" is its time over
// this floor's.
#pragma once

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>

namespace bench {

struct FillColour {
  double red;
  double green;
  double blue;
};

// Two Cairo surfaces of the window's size, made once: one round fills the
// first and copies it into the second.
class RawFillAndCopy {
 public:
  RawFillAndCopy(int width, int height, FillColour colour)
      : colour_(colour),
        picture_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        window_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        draw_(cairo_create(picture_)),
        copy_(cairo_create(window_)) {
    cairo_set_operator(copy_, CAIRO_OPERATOR_SOURCE);
  }
  ~RawFillAndCopy() {
    cairo_destroy(copy_);
    cairo_destroy(draw_);
    cairo_surface_destroy(window_);
    cairo_surface_destroy(picture_);
  }
  RawFillAndCopy(const RawFillAndCopy&) = delete;
  RawFillAndCopy& operator=(const RawFillAndCopy&) = delete;

  void Round() {
    cairo_set_source_rgb(draw_, colour_.red, colour_.green, colour_.blue);
    cairo_paint(draw_);
    cairo_surface_flush(picture_);
    cairo_set_source_surface(copy_, picture_, 0, 0);
    cairo_paint(copy_);
    cairo_surface_flush(window_);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(window_));
  }
  double SecondsPerRound(int rounds) {
    Round();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) Round();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
  }

 private:
  FillColour colour_;
  cairo_surface_t* picture_;
  cairo_surface_t* window_;
  cairo_t* draw_;
  cairo_t* copy_;
};

// Runs `repaint` once an iteration and sets the counter "ratio" to its time
// over the floor's.
template <typename Repaint>
void MeasureAgainstFloor(benchmark::State& state, RawFillAndCopy& floorRounds, Repaint repaint) {
  const double floor = floorRounds.SecondsPerRound(50);
  const auto start = std::chrono::steady_clock::now();
  std::int64_t rounds = 0;
  for (auto _ : state) {
    repaint();
    ++rounds;
  }
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
  state.counters["ratio"] = floor > 0 ? each / floor : 0;
}

// The floor on its own, as a benchmark of its own.
inline void RunFloor(benchmark::State& state, RawFillAndCopy& floorRounds) {
  for (auto _ : state) floorRounds.Round();
}

}  // namespace bench
