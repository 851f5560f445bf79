// Xlib set up for the SDL back end's threads before any of them connects:
// what the libraries under Xlib make on a process's first connection is
// made then, so that the first connections SDL's thread and the monitor
// read make at once share nothing made on first use. Run in a process of
// its own, before any connection to a display.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>

#include "platform/backend/sdl/sdl_display.h"

// After the platform headers: Xlib's macros would clobber their names.
#include <X11/Xauth.h>

namespace {

// Each connection asks libXau for the authority file's name, which it keeps
// in a buffer made on the first call, without a lock. After the set-up the
// name is there: asking for it makes no memory.
TEST(SdlXlibForThreads, TheAuthorityFileNameIsMadeBeforeAnyThreadConnects) {
  if (std::getenv("XAUTHORITY")) GTEST_SKIP() << "the name comes from XAUTHORITY: nothing is made for it";
  ASSERT_TRUE(platform::sdl::PrepareXlibForThreads());
  const size_t before = mallinfo2().uordblks;
  const char* name = XauFileName();
  const size_t after = mallinfo2().uordblks;
  EXPECT_EQ(after, before) << "the name was made on this call, as a thread's first connection would make it";
  EXPECT_NE(name, nullptr);
}

}  // namespace
