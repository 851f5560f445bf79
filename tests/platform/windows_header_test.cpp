// platform/windows.h stands on its own (it is the first include here) and
// carries the general Windows types with Windows' sizes.
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <type_traits>

static_assert(sizeof(UINT8) == 1 && sizeof(UINT16) == 2 && sizeof(UINT32) == 4);
static_assert(sizeof(INT16) == 2 && sizeof(INT32) == 4 && std::is_signed_v<INT32>);
static_assert(sizeof(LANGID) == 2 && sizeof(LCID) == 4);
static_assert(std::is_same_v<PHANDLE, HANDLE*> && std::is_same_v<LPBOOL, BOOL*> &&
              std::is_same_v<LPINT, int*>);
static_assert(std::is_same_v<errno_t, int>);

namespace {

TEST(WindowsHeader, OneNameOfEachAreaIsUsable) {
  SetLastError(ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(GetLastError(), 1410u);
  CString text(u"abc");
  CRect rect(0, 0, 4, 3);
  EXPECT_EQ(text.GetLength() * rect.Height(), 9);
  EXPECT_TRUE(IsWindow(nullptr) == FALSE);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
