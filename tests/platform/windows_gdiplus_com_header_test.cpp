// The Windows umbrella combines with the GDI+ and COM ones in one file,
// whichever comes first.
#include "platform/gdiplus/gdiplus.h"
#include "platform/windows.h"
#include "platform/com/unknown.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsHeader, CombinesWithGdiplusAndCom) {
  Gdiplus::Color red(255, 255, 0, 0);
  EXPECT_EQ(red.GetR(), 255);
  WCHAR face[LF_FACESIZE] = {};
  EXPECT_EQ(face[LF_FACESIZE - 1], 0);
  IUnknown* none = nullptr;
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(MAKELONG(1, 2), 0x20001);
}

}  // namespace
