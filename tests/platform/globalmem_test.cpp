/*
 * Exercises the Global and Local memory calls: allocating, locking by count, resizing, freeing and
 * reporting errors. A moveable block has to be locked to reach its bytes, while a fixed block's
 * handle is already the address. Several results are ambiguous on their own, so the tests read the
 * last error along with the return value.
 */
#include "platform/base/globalmem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/lasterror.h"

namespace {

TEST(GlobalMem, MoveableBlockLocksAndUnlocksByCount) {
  // GHND asks for a moveable, zeroed block, which is why its bytes are checked for 0.
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 64u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);  // a moveable handle is not the address
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0) << i;
  // Ten bytes: nine letters and the closing NUL that EXPECT_STREQ relies on later.
  std::memcpy(p, "clipboard", 10);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_TRUE(GlobalUnlock(h));  // one lock left
  // FALSE from GlobalUnlock means either that the last lock is gone or that there was none; only
  // the last error tells them apart. The planted 12345 shows that the call really sets NO_ERROR.
  SetLastError(12345);
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  // Growing keeps the handle and the contents and zeroes the new part.
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  // Growing may move the contents, so the earlier pointer is not reused and the block is locked
  // again.
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_STREQ(reinterpret_cast<char*>(p), "clipboard");
  EXPECT_EQ(p[4095], 0);
  // A locked block cannot move.
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(h), 4096u);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMem, FixedBlocksAndZeroSizes) {
  HGLOBAL fixed = GlobalAlloc(GPTR, 16);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed);  // a fixed handle is the address
  EXPECT_TRUE(GlobalUnlock(fixed));
  EXPECT_EQ(GlobalReAlloc(fixed, 1024, 0), nullptr);  // may not move
  // The refused call above left the block intact. Once it may move, its handle may change too, so
  // only the returned handle is used from here on.
  HGLOBAL moved = GlobalReAlloc(fixed, 1024, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), 1024u);
  EXPECT_EQ(GlobalFree(moved), nullptr);

  HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalFree(empty), nullptr);
  // A moveable block of size 0 has a handle but no memory, so locking it fails, yet the handle
  // still has to be freed.
  HGLOBAL discarded = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(discarded, nullptr);
  SetLastError(0);
  EXPECT_EQ(GlobalLock(discarded), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
  EXPECT_EQ(GlobalFree(discarded), nullptr);

  HLOCAL local = LocalAlloc(LPTR, 2048);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(local)[2047], 0);
  EXPECT_EQ(LocalFree(local), nullptr);
}

TEST(GlobalMem, StaleAndForeignHandlesFail) {
  HGLOBAL h = GlobalAlloc(GHND, 8);
  ASSERT_EQ(GlobalFree(h), nullptr);
  int notABlock = 0;
  // One handle that was valid until it was freed and one address that did not come from the
  // allocator.
  const HGLOBAL bad[] = {h, &notABlock};
  for (HGLOBAL b : bad) {
    SetLastError(0);
    EXPECT_EQ(GlobalLock(b), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GlobalUnlock(b));
    EXPECT_EQ(GlobalSize(b), 0u);
    EXPECT_EQ(GlobalReAlloc(b, 16, GMEM_MOVEABLE), nullptr);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(b), b);  // a double free is refused, not performed
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalHandle(nullptr), nullptr);
}

}  // namespace
