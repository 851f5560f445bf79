// The animated image's own GIF reader: the input is a GIF file. Its blocks
// are walked, and, when the file stays within what a file may ask for,
// every frame is decoded in order onto one picture of the screen's size,
// as the control composes them.
#include <cstdint>
#include <vector>

#include "dui/advanced/gif_walker.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GifLayout layout;
  if (!ReadGifLayout(data, size, layout)) return 0;
  const std::int64_t screen = std::int64_t{layout.screenWidth} * layout.screenHeight;
  if (screen > kMaxGifScreenPixels || GifLoopPixels(layout) > kMaxGifLoopPixels) return 0;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(screen));
  const GifCanvas canvas{pixels.data(), layout.screenWidth, layout.screenHeight, layout.screenWidth};
  std::vector<BYTE> indexes;
  for (const GifFrameSpan& frame : layout.frames) {
    if (std::int64_t{frame.width} * frame.height > kMaxGifScreenPixels) continue;
    // The two agree on what can be decoded.
    FUZZ_CHECK(GifFrameDecodable(data, size, layout, frame) == DecodeGifFrame(data, size, layout, frame, canvas, indexes));
  }
  return 0;
}
