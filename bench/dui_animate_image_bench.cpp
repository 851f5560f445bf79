// Animated GIFs in an "animateimg" control, as a skin shows them.
//
// - BM_OpenGif/<file> loads the file into the control ("img-gif": read the
//   file, walk its blocks, check what it asks for; nothing is decoded).
// - BM_NextFrame/<file> runs the control on its timer to the next frame and
//   paints it into a 200 x 200 control: the frame is decoded at its own
//   rectangle onto the composed picture, and the picture drawn into the
//   control's cell. Its floor, "floor_ms", is the platform decoding the same
//   frame as a GIF file of its own and drawing it into the same cell
//   (gdk-pixbuf, as LoadImageFromMemory decodes every picture of the
//   program); "ratio" is the frame's time over that.
//
// Files (counters "bytes" and "frames"; "loaded" is 0 for a file refused):
// - tall: 256 bytes, 10 one-pixel frames on a 4096 x 8192 screen: refused by
//   the bound (such a file took 11 s to open and 11 s to paint when every
//   frame was decoded at the screen's size);
// - many: 6.9 KB, 300 one-pixel frames on 1000 x 1000 (8 s and 8 s);
// - normal: 24 frames of 200 x 200 in 256 colours;
// - largest: 2 frames of 1448 x 1448 in 256 colours, the largest frame the
//   bound lets in;
// - frames_1mb: 1 MB of one-pixel frames (about 45,000);
// - still_one_colour: one frame of 1448 x 1448 in one colour (3.5 KB), the
//   largest still picture the bound lets in;
// - still_noise_1mb: the same picture in noise of 8 colours (954 KB), the
//   most decoding a still picture of up to 1 MB asks for;
// - still_noise: noise of 256 colours (2.9 MB), past the 1 MB of the goal,
//   the most decoding any still picture asks for.
// A one-frame file is a still picture: opening it decodes its frame. For
// these, "platform_ms" is the platform's decoder reading the same file as
// the program reads any picture (gdk-pixbuf), taken after each opening, and
// "ratio" the opening's time over it.
// Goals: a file of up to 1 MB opens in at most 100 ms, a frame shows in at
// most 10 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dui/advanced/animate_image.h"
#include "dui/advanced/gif_walker.h"
#include "dui/core/dui_system.h"
#include "dui/core/image_helpers.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "platform/mfc/cdc.h"
#include "tests/dui/advanced/gif_builder.h"

namespace {

namespace fs = std::filesystem;
using gifbuild::Gif;

constexpr int kSide = 200;  // the control

std::vector<gifbuild::Rgb> Colours256() {
  std::vector<gifbuild::Rgb> colours;
  for (int i = 0; i < 256; ++i)
    colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i)});
  return colours;
}

// A picture of bands that move with `frame`, with some noise: as much
// work for the decoder as a real animation's frame, or more.
std::vector<int> Picture(int width, int height, int frame, std::mt19937& random) {
  std::vector<int> indexes(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      indexes[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          ((x + y) / 6 + frame * 5 + static_cast<int>(random() % 4)) % 256;
  return indexes;
}

struct Sample {
  std::string bytes;
  // Each frame as a GIF of its own, for the floor (pictures only).
  std::vector<std::string> alone;
};

Sample Make(const std::string& name) {
  Sample sample;
  const std::vector<gifbuild::Rgb> four = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  if (name == "tall") {
    Gif gif(4096, 8192, four);
    for (int i = 0; i < 10; ++i) gif.Control(3).Solid(i, i, 1, 1, 1 + i % 3);
    sample.bytes = gif.End();
  } else if (name == "many" || name == "frames_1mb") {
    Gif gif(1000, 1000, four);
    for (int i = 0; name == "many" ? i < 300 : gif.Bytes().size() < (1u << 20) - 32; ++i)
      gif.Control(3).Solid(i % 1000, i / 1000, 1, 1, 1 + i % 3);
    sample.bytes = gif.End();
  } else if (name.rfind("still_", 0) == 0) {
    constexpr int kBound = 1448;  // the largest square within the screen bound
    std::mt19937 random(7);
    std::vector<int> picture(static_cast<size_t>(kBound) * kBound, 1);
    const unsigned noise = name == "still_noise" ? 256 : name == "still_noise_1mb" ? 8 : 0;
    if (noise > 0)
      for (int& index : picture) index = static_cast<int>(random() % noise);
    sample.bytes = Gif(kBound, kBound, Colours256()).Encoded(0, 0, kBound, kBound, picture, 8).End();
  } else {
    const bool largest = name == "largest";
    const int side = largest ? 1448 : kSide;
    const int frames = largest ? 2 : 24;
    std::mt19937 random(3);
    const std::vector<gifbuild::Rgb> colours = Colours256();
    Gif gif(side, side, colours);
    for (int f = 0; f < frames; ++f) {
      const std::vector<int> picture = Picture(side, side, f, random);
      gif.Control(3).Encoded(0, 0, side, side, picture, 8);
      sample.alone.push_back(Gif(side, side, colours).Encoded(0, 0, side, side, picture, 8).End());
    }
    sample.bytes = gif.End();
  }
  return sample;
}

// A program folder with the files, the runtime on it, a control of
// kSide x kSide and a memory picture to paint it into.
class Scene {
 public:
  Scene() {
    folder_ = fs::temp_directory_path() / ("animate_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    platform::SetProgramFolderForTests(platform::ToWindowsPath(folder_.string()));
    DuiSystem::Instance();
    screen_ = ::GetDC(nullptr);
    dc_.CreateCompatibleDC(CDC::FromHandle(screen_));
    bitmap_.CreateCompatibleBitmap(CDC::FromHandle(screen_), kSide, kSide);
    old_ = dc_.SelectObject(&bitmap_);
  }
  ~Scene() {
    control_.reset();
    dc_.SelectObject(old_);
    ::ReleaseDC(nullptr, screen_);
    DuiSystem::Release();
    platform::SetProgramFolderForTests(u"");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const Sample& Write(const std::string& name) {
    auto [it, added] = samples_.try_emplace(name);
    if (added) {
      it->second = Make(name);
      std::ofstream(folder_ / (name + ".gif"), std::ios::binary) << it->second.bytes;
    }
    return it->second;
  }
  CDuiAnimateImage& Control() {
    if (!control_) {
      control_ = std::make_unique<CDuiAnimateImage>(nullptr, nullptr);
      control_->SetRect(CRect(0, 0, kSide, kSide));
    }
    return *control_;
  }
  bool Open(const std::string& name) {
    return Control().SetAttribute(u"img-gif", CString(platform::Utf8ToUtf16(name + ".gif").c_str()), TRUE) == 1;
  }
  void Paint() { control_->DrawControl(dc_, CRect(0, 0, kSide, kSide)); }
  HDC Dc() const { return dc_.m_hDC; }

 private:
  fs::path folder_;
  std::map<std::string, Sample> samples_;
  HDC screen_ = nullptr;
  CDC dc_;
  CBitmap bitmap_;
  CBitmap* old_ = nullptr;
  std::unique_ptr<CDuiAnimateImage> control_;
};

void Describe(benchmark::State& state, const Sample& sample, bool loaded) {
  GifLayout layout;
  ReadGifLayout(reinterpret_cast<const BYTE*>(sample.bytes.data()), sample.bytes.size(), layout);
  state.counters["bytes"] = static_cast<double>(sample.bytes.size());
  state.counters["frames"] = static_cast<double>(layout.frames.size());
  state.counters["loaded"] = loaded ? 1 : 0;
}

// The platform decoding the file as the program decodes any picture
// (gdk-pixbuf, through LoadImageFromMemory): seconds.
double PlatformDecodeSeconds(const Sample& sample) {
  const auto start = std::chrono::steady_clock::now();
  Gdiplus::Image* image = nullptr;
  LoadImageFromMemory(reinterpret_cast<const BYTE*>(sample.bytes.data()), static_cast<DWORD>(sample.bytes.size()),
                      FALSE, image);
  delete image;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenGif(benchmark::State& state, const std::string& name) {
  Scene scene;
  const Sample& sample = scene.Write(name);
  const bool still = name.rfind("still_", 0) == 0;
  bool loaded = false;
  double opening = 0, platform = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    loaded = scene.Open(name);
    opening += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!still) continue;
    state.PauseTiming();
    platform += PlatformDecodeSeconds(sample);
    state.ResumeTiming();
  }
  Describe(state, sample, loaded);
  if (platform > 0) {
    state.counters["platform_ms"] = platform * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = opening / platform;
  }
}

// The platform decoding each frame as a file of its own and drawing it into
// the cell: seconds a frame.
double FloorSeconds(const Sample& sample, HDC dc) {
  if (sample.alone.empty()) return 0;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& bytes : sample.alone) {
    Gdiplus::Image* image = nullptr;
    if (LoadImageFromMemory(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), FALSE,
                            image)) {
      Gdiplus::Graphics graphics(dc);
      graphics.DrawImage(image, Gdiplus::Rect(0, 0, kSide, kSide), 0, 0, kSide, kSide, Gdiplus::UnitPixel);
    }
    delete image;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         static_cast<double>(sample.alone.size());
}

void BM_NextFrame(benchmark::State& state, const std::string& name) {
  Scene scene;
  const Sample& sample = scene.Write(name);
  if (!scene.Open(name)) {
    state.SkipWithError("the file was refused");
    return;
  }
  CDuiAnimateImage& control = scene.Control();
  control.SetAttribute(u"run", u"1", TRUE);
  scene.Paint();
  double shown = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    while (!control.OnControlTimer()) {
    }
    scene.Paint();
    shown += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Describe(state, sample, true);
  const double floor = FloorSeconds(sample, scene.Dc());
  if (floor > 0) {
    state.counters["floor_ms"] = floor * 1000;
    state.counters["ratio"] = shown / static_cast<double>(state.iterations()) / floor;
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_OpenGif, tall, std::string("tall"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenGif, many, std::string("many"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenGif, normal, std::string("normal"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenGif, largest, std::string("largest"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenGif, frames_1mb, std::string("frames_1mb"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenGif, still_one_colour, std::string("still_one_colour"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenGif, still_noise_1mb, std::string("still_noise_1mb"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenGif, still_noise, std::string("still_noise"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NextFrame, many, std::string("many"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NextFrame, normal, std::string("normal"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NextFrame, largest, std::string("largest"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NextFrame, frames_1mb, std::string("frames_1mb"))->Unit(benchmark::kMillisecond);
