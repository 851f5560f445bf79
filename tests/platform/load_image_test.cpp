/*
 * These tests load cursors and icons embedded in the test program through LoadImageW and check
 * size, hot spot, pixels and last error. Self supplies the module that holds the resources, and
 * Read turns a loaded handle into a Picture whose pixels can be sampled by coordinate. The
 * remaining tests cover lifetime: what DestroyCursor answers for a loaded picture and for a system
 * cursor, and whether SetCursor keeps the handle it was given.
 */
#include "platform/user/load_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/resource.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// The pictures of resources/load_image.manifest, embedded in this program.
constexpr WORD kPointerCursor = 1;  // 48 x 48 .cur, hot spot (1, 1)
constexpr WORD kProgramIcon = 2;    // 48 x 48 .ico
constexpr WORD kEmptyCursor = 3;
constexpr WORD kPngAsIcon = 4;
constexpr WORD kCursorAsIcon = 5;

struct Picture {
  ICONINFO info{};
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // top-down ARGB
  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Copies the colour bitmap out of an icon or cursor. GetIconInfo gives the caller two bitmaps of
// its own, so both are deleted here; in the returned picture.info the two handles are therefore
// dead, while fIcon and the hot spot stay valid.
Picture Read(HICON icon) {
  Picture picture;
  EXPECT_TRUE(GetIconInfo(icon, &picture.info));
  BITMAP bitmap{};
  EXPECT_GT(GetObjectW(picture.info.hbmColor, sizeof bitmap, &bitmap), 0);
  picture.width = bitmap.bmWidth;
  picture.height = bitmap.bmHeight;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  // The byte count takes four bytes a pixel with no padding between rows, which matches the
  // indexing in At.
  EXPECT_GT(GetBitmapBits(picture.info.hbmColor, static_cast<LONG>(picture.pixels.size() * 4), picture.pixels.data()),
            0);
  DeleteObject(picture.info.hbmColor);
  DeleteObject(picture.info.hbmMask);
  return picture;
}

HINSTANCE Self() { return GetModuleHandleW(nullptr); }

TEST(LoadImageTest, CursorScaledWithItsHotSpot) {
  struct Case {
    int cx, cy;
    int width, height;
    DWORD hotX, hotY;
  };
  // The hot spot scales with each axis and is rounded down: 1 * 256 / 48 gives 5, and 96 x 48
  // gives (2, 1) because only the width doubles. A size of 0, 0 without LR_DEFAULTSIZE keeps the
  // picture's own 48 x 48.
  const Case cases[] = {{256, 256, 256, 256, 5, 5}, {0, 0, 48, 48, 1, 1}, {96, 48, 96, 48, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    auto cursor = static_cast<HCURSOR>(
        LoadImageW(Self(), MAKEINTRESOURCEW(kPointerCursor), IMAGE_CURSOR, c.cx, c.cy, LR_DEFAULTCOLOR));
    ASSERT_NE(cursor, nullptr) << GetLastError();
    const Picture picture = Read(cursor);
    EXPECT_FALSE(picture.info.fIcon);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.info.xHotspot, c.hotX);
    EXPECT_EQ(picture.info.yHotspot, c.hotY);
    // The pointer's white body just below its tip, the card opaque in the
    // middle, the top right corner clear.
    EXPECT_EQ(picture.At(c.width * 3 / 48, c.height * 8 / 48), 0xFFFFFFFFu);
    // Sample points are given on the 48-pixel grid and scaled, so at 256 x 256 this reads (160,
    // 149). The shift leaves just the alpha byte.
    EXPECT_EQ(picture.At(c.width * 30 / 48, c.height * 28 / 48) >> 24, 0xFFu);
    EXPECT_EQ(picture.At(c.width - 1, 0) >> 24, 0u);
    EXPECT_TRUE(DestroyCursor(cursor));
  }
}

TEST(LoadImageTest, IconAtTheDefaultSize) {
  auto icon = static_cast<HICON>(
      LoadImageW(Self(), MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  ASSERT_NE(icon, nullptr) << GetLastError();
  const Picture picture = Read(icon);
  EXPECT_TRUE(picture.info.fIcon);
  // With LR_DEFAULTSIZE a zero size means the system icon size, not the 48 x 48 of the file.
  EXPECT_EQ(picture.width, 32);
  EXPECT_EQ(picture.height, 32);
  EXPECT_EQ(picture.At(16, 16) >> 24, 0xFFu);
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST(LoadImageTest, FailuresSayWhy) {
  struct Case {
    const char* label;
    HINSTANCE instance;
    WORD id;
    UINT type;
    UINT flags;
    DWORD error;
  };
  const Case cases[] = {
      {"missing cursor", Self(), 99, IMAGE_CURSOR, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"empty cursor file", Self(), kEmptyCursor, IMAGE_CURSOR, 0, ERROR_INVALID_DATA},
      {"png as icon", Self(), kPngAsIcon, IMAGE_ICON, 0, ERROR_INVALID_DATA},
      {"cursor file as icon", Self(), kCursorAsIcon, IMAGE_ICON, 0, ERROR_INVALID_DATA},
      {"bitmap", Self(), kProgramIcon, IMAGE_BITMAP, 0, ERROR_NOT_SUPPORTED},
      {"from file", Self(), kProgramIcon, IMAGE_ICON, LR_LOADFROMFILE, ERROR_NOT_SUPPORTED},
      {"no instance", nullptr, kProgramIcon, IMAGE_ICON, 0, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    // Clears the error left by the row before, so that a failure that sets none can't pass by
    // accident.
    SetLastError(0);
    EXPECT_EQ(LoadImageW(c.instance, MAKEINTRESOURCEW(c.id), c.type, 32, 32, c.flags), nullptr) << c.label;
    EXPECT_EQ(GetLastError(), c.error) << c.label;
  }
}

TEST(LoadImageTest, DestroyCursorTellsPicturesFromSystemCursors) {
  auto cursor = static_cast<HCURSOR>(LoadImageW(Self(), MAKEINTRESOURCEW(kPointerCursor), IMAGE_CURSOR, 32, 32, 0));
  ASSERT_NE(cursor, nullptr);
  EXPECT_TRUE(DestroyCursor(cursor));
  // A second destroy of the same handle must be refused, while the shared arrow below is accepted.
  EXPECT_FALSE(DestroyCursor(cursor));
  EXPECT_TRUE(DestroyCursor(LoadCursorW(nullptr, IDC_ARROW)));
}

TEST(LoadImageTest, SetCursorKeepsAPictureCursor) {
  auto cursor = static_cast<HCURSOR>(LoadImageW(Self(), MAKEINTRESOURCEW(kPointerCursor), IMAGE_CURSOR, 64, 64, 0));
  ASSERT_NE(cursor, nullptr);
  HCURSOR before = SetCursor(cursor);
  EXPECT_EQ(GetCursor(), cursor);
  // The earlier cursor goes back first, so the current cursor is not the one being destroyed.
  SetCursor(before);
  EXPECT_TRUE(DestroyCursor(cursor));
}

}  // namespace
