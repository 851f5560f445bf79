// What the files of Graphics share: the set-up every drawing call runs
// under. Internal to the platform layer.
#pragma once

#include <cairo.h>

#include "platform/gdiplus/gdiplus_internal.h"

namespace platform {

enum class DrawKind { Shape, Picture, Text };

// One drawing call: context, clip, operator and transform set up; undone on
// destruction.
class Scope {
 public:
  Scope(GdipGraphics& g, DrawKind kind);
  ~Scope();

  bool ok() const { return ok_; }
  cairo_t* cr() const { return cr_; }
  bool shifted() const { return shifted_; }

 private:
  GdipGraphics& g_;
  cairo_t* cr_ = nullptr;
  bool ok_ = false;
  bool dcBegun_ = false;
  bool shifted_ = false;
};

}  // namespace platform

#define GRAPHICS_READY()                                                          \
  if (nativeGraphics->cr == nullptr && nativeGraphics->hdc == nullptr) {          \
    return SetStatus(InvalidParameter);                                           \
  }
