// The SDL back end's pictures on an X server without shared memory (as a
// remote display is): SDL's window surface shows them, redrawn in parts and
// in windows that replace others as they are with it. Skipped when Xvfb is
// not installed.
#include <gtest/gtest.h>

#include "tests/platform/support/sdl_picture_cases.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace sdltest;

class SdlPicturesWithoutSharedMemory : public SdlPictures {
 protected:
  static void SetUpTestSuite() {
    // The process's one server, started here without the extension; the
    // fixture's own start finds it.
    platform::testing::StartXvfb({"-extension", "MIT-SHM"});
    SdlPictures::SetUpTestSuite();
  }
  void SetUp() override {
    SdlPictures::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_FALSE(ServerHas("MIT-SHM")) << "the server was to run without shared memory";
  }
};

TEST_F(SdlPicturesWithoutSharedMemory, PartsRedrawnShowWithTheRestKept) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  CheckPartsRedrawn(screen);
}

TEST_F(SdlPicturesWithoutSharedMemory, AWindowWhereOneWasShowsOnlyItself) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  CheckWindowsReplaced(screen);
}

}  // namespace
