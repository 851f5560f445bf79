// What an image file declares, read from its bytes before any decoder
// sees them: the format, whether the container structure is whole, and
// the sizes it asks for (against the limits of gdiplus_image.h). Internal
// to the GDI+ stand-in; every read stays inside the given bytes.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform {

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Bmp, Ico };

ImageFormat SniffImageFormat(const BYTE* data, size_t size);

// True when a picture of w x h stays within kMaxImageSide and
// kMaxImagePixels.
bool WithinImageLimits(unsigned long long width, unsigned long long height);

struct ImageCheck {
  enum class Verdict { Complete, Damaged, TooLarge };
  Verdict verdict = Verdict::Damaged;
  // TooLarge: the size that passed a limit (a screen, frame or entry).
  unsigned long long width = 0;
  unsigned long long height = 0;
  // GIF: the frames the file holds, their delays (1/100 s, from the
  // graphic control blocks) and the loop count (-1 when the file has none).
  int gifFrames = 0;
  std::vector<LONG> gifDelays;
  int gifLoopCount = -1;
};

// Checks the structure of `format` data: truncated or damaged data is
// Damaged, a declared size past the limits is TooLarge.
ImageCheck CheckImageData(ImageFormat format, const BYTE* data, size_t size);

}  // namespace platform
