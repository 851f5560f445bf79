// The one lock of every window surface's pixels (see window_surface.h).
#include <mutex>

#include "platform/user/window_surface.h"

namespace platform {

namespace {

// Never destroyed: a back end's thread may still compose while static
// objects go away at exit.
std::recursive_mutex& SurfacesMutex() {
  static auto* mu = new std::recursive_mutex;
  return *mu;
}

}  // namespace

void LockWindowSurfaces() { SurfacesMutex().lock(); }

void UnlockWindowSurfaces() { SurfacesMutex().unlock(); }

}  // namespace platform
