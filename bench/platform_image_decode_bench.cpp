// Decoding pictures from outside input: what a decode costs in time and
// in memory held, for an animated GIF whose frames are small on a large
// screen and for files that declare sizes past the limits.
//
// Targets: the animated GIF below (7 KB, 300 frames on 1000 x 1000) holds
// at most a few canvases of 1000 x 1000 x 4 bytes while every frame is
// selected in turn ("canvases" below 4; keeping every frame took 300), and
// a file declaring 65535 x 65535 is refused in microseconds with no
// memory taken ("peak_MiB" near 0).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

using Bytes = std::vector<BYTE>;

void Put16Le(Bytes& out, unsigned v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

// `frames` one-pixel frames on a w x h screen with a two-colour table;
// frame f whitens pixel (f, f). 1/10 s each, looping.
Bytes OnePixelFramesGif(int w, int h, int frames) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16Le(out, static_cast<unsigned>(w));
  Put16Le(out, static_cast<unsigned>(h));
  out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  out.insert(out.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
  for (int f = 0; f < frames; ++f) {
    out.insert(out.end(), {0x21, 0xF9, 4, 0x04, 10, 0, 0, 0});
    out.push_back(0x2C);
    Put16Le(out, static_cast<unsigned>(f % w));
    Put16Le(out, static_cast<unsigned>(f % h));
    Put16Le(out, 1);
    Put16Le(out, 1);
    out.push_back(0);
    // Minimum code size 2: clear (4), colour 1, end (5), three bits each.
    const unsigned codes = 4 | (1 << 3) | (5 << 6);
    out.insert(out.end(), {2, 2, static_cast<BYTE>(codes), static_cast<BYTE>(codes >> 8), 0});
  }
  out.push_back(0x3B);
  return out;
}

Bytes HugeScreenGif() {
  Bytes gif = OnePixelFramesGif(1, 1, 1);
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // 65535 x 65535
  return gif;
}

// Resident and peak memory of the process, in bytes.
std::int64_t StatusField(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
  }
  return 0;
}

// Starts a new peak: the kernel resets VmHWM to the current resident size.
void ResetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

Image* Decode(const Bytes& bytes) {
  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  auto* image = new Image(stream);
  stream->Release();
  return image;
}

void BM_AnimatedGifEveryFrame(benchmark::State& state) {
  const Bytes gif = OnePixelFramesGif(1000, 1000, 300);
  Bitmap target(1, 1);
  std::int64_t peakGrowth = 0;
  for (auto _ : state) {
    ResetPeak();
    const std::int64_t before = StatusField("VmRSS");
    Image* image = Decode(gif);
    const UINT frames = image->GetFrameCount(&FrameDimensionTime);
    for (UINT f = 0; f < frames; ++f) {
      image->SelectActiveFrame(&FrameDimensionTime, f);
      Graphics(&target).DrawImage(image, Rect(0, 0, 1, 1), 0, 0, 1, 1, UnitPixel);
    }
    peakGrowth = std::max(peakGrowth, StatusField("VmHWM") - before);
    delete image;
  }
  state.counters["file_KiB"] = static_cast<double>(gif.size()) / 1024;
  state.counters["peak_MiB"] = static_cast<double>(peakGrowth) / (1 << 20);
  state.counters["canvases"] = static_cast<double>(peakGrowth) / (1000.0 * 1000 * 4);
}
BENCHMARK(BM_AnimatedGifEveryFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefuseHugeScreenGif(benchmark::State& state) {
  const Bytes gif = HugeScreenGif();
  std::int64_t peakGrowth = 0;
  // Each refusal writes a log line to standard error: not here.
  std::fflush(stderr);
  const int savedStderr = ::dup(2);
  const int devNull = ::open("/dev/null", O_WRONLY);
  ::dup2(devNull, 2);
  for (auto _ : state) {
    ResetPeak();
    const std::int64_t before = StatusField("VmRSS");
    Image* image = Decode(gif);
    benchmark::DoNotOptimize(image->GetLastStatus());
    peakGrowth = std::max(peakGrowth, StatusField("VmHWM") - before);
    delete image;
  }
  ::dup2(savedStderr, 2);
  ::close(savedStderr);
  ::close(devNull);
  state.counters["peak_MiB"] = static_cast<double>(peakGrowth) / (1 << 20);
}
BENCHMARK(BM_RefuseHugeScreenGif)->Unit(benchmark::kMicrosecond);

}  // namespace
