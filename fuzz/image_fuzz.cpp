// Pictures from skins, modules and the network: the input is an image file
// (PNG, JPEG, BMP, GIF, ICO). It is loaded the ways the controls load
// pictures: as a GDI+ image, whose frames are each selected and drawn, as
// a GDI bitmap and as an icon.
#include <cstdint>
#include <vector>

#include "dui/core/image_helpers.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

// Frames past this are not drawn: each one composes a whole picture.
constexpr UINT kMaxFramesDrawn = 8;

void UseImage(Image& image, Graphics& canvas) {
  const UINT width = image.GetWidth(), height = image.GetHeight();
  const UINT frames = image.GetFrameCount(&FrameDimensionTime);
  const UINT delaySize = image.GetPropertyItemSize(PropertyTagFrameDelay);
  if (delaySize > 0 && delaySize < (1u << 20)) {
    std::vector<std::uint8_t> delays(delaySize);
    image.GetPropertyItem(PropertyTagFrameDelay, delaySize, reinterpret_cast<PropertyItem*>(delays.data()));
  }
  for (UINT i = 0; i == 0 || (i < frames && i < kMaxFramesDrawn); ++i) {
    if (frames > 1) image.SelectActiveFrame(&FrameDimensionTime, i);
    canvas.DrawImage(&image, Rect(0, 0, 32, 32), 0, 0, static_cast<INT>(width), static_cast<INT>(height),
                     UnitPixel);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ULONG_PTR token = [] {
    ULONG_PTR t = 0;
    GdiplusStartupInput input;
    GdiplusStartup(&t, &input, nullptr);
    return t;
  }();
  (void)token;
  static Bitmap target(32, 32);
  Graphics canvas(&target);

  const auto* bytes = reinterpret_cast<const BYTE*>(data);
  const auto length = static_cast<DWORD>(size);
  Image* image = nullptr;
  if (LoadImageFromMemory(bytes, length, FALSE, image) && image) UseImage(*image, canvas);
  delete image;

  CBitmap bitmap;
  CSize bitmapSize;
  LoadBitmapFromMemory(bytes, length, bitmap, bitmapSize);

  HICON icon = nullptr;
  if (IconFromMemory(bytes, length, icon) && icon) DestroyIcon(icon);
  return 0;
}
