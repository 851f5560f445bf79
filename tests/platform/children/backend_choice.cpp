// Second process for the back-end choice tests: makes the back end that
// PLATFORM_BACKEND names, as a process does once, and reports it on stdout,
// one line each: "backend <name>", when SDL serves "driver <SDL's video
// driver>", and "failure <why>" ("" when none).
#include <dlfcn.h>

#include <cstdio>

#include "platform/backend/sdl/sdl_backend.h"
#include "platform/user/backend.h"

int main() {
  const platform::WindowBackend& backend = platform::Backend();
  std::printf("backend %s\n", backend.Name());
  // Once SDL is set up (or has failed: the back end may answer before); the
  // back end's SDL, the one the platform library loaded.
  if (platform::sdl::IsActive() && platform::sdl::Flush()) {
    const auto driver = reinterpret_cast<const char* (*)()>(dlsym(RTLD_DEFAULT, "SDL_GetCurrentVideoDriver"));
    const char* name = driver ? driver() : nullptr;
    std::printf("driver %s\n", name ? name : "");
  }
  std::printf("failure %s\n", platform::BackendFailure().c_str());
  std::fflush(stdout);
  return 0;
}
