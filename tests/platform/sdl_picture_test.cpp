// The SDL back end's pictures on an X server with shared memory (MIT-SHM),
// through which the back end hands them over: parts redrawn, and the
// memory of a window that ended or resized used again. Skipped when Xvfb is
// not installed.
#include <gtest/gtest.h>

#include "tests/platform/support/sdl_picture_cases.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace sdltest;

TEST_F(SdlPictures, PartsRedrawnShowWithTheRestKept) {
  ASSERT_TRUE(ServerHas("MIT-SHM"));
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  CheckPartsRedrawn(screen);
}

TEST_F(SdlPictures, AWindowInTheMemoryOfOneBeforeShowsOnlyItself) {
  ASSERT_TRUE(ServerHas("MIT-SHM"));
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  CheckWindowsReplaced(screen);
}

}  // namespace
