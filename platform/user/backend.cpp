// Choosing the back end, and the window system's notifications to it.
#include "platform/user/backend.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/backend/headless/headless_backend.h"
#include "platform/user/user_internal.h"

namespace platform {

namespace {
std::mutex& FactoryLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::string, WindowBackendFactory>& Factories() {
  static auto* f = new std::map<std::string, WindowBackendFactory>;
  return *f;
}
}  // namespace

void RegisterWindowBackend(const char* name, WindowBackendFactory factory) {
  std::lock_guard lock(FactoryLock());
  Factories()[name] = factory;
}

WindowBackend& Backend() {
  // Never destroyed: windows of threads that end during exit still talk to it.
  static WindowBackend* backend = [] {
    const char* env = std::getenv("PLATFORM_BACKEND");
    const std::string name = env && *env ? env : "headless";
    WindowBackendFactory factory = nullptr;
    {
      std::lock_guard lock(FactoryLock());
      auto it = Factories().find(name);
      if (it != Factories().end()) factory = it->second;
    }
    std::unique_ptr<WindowBackend> made = factory ? factory() : nullptr;
    if (!made) made = std::make_unique<headless::HeadlessBackend>();
    return made.release();
  }();
  return *backend;
}

}  // namespace platform

namespace platform::user {

void NotifyTopLevelCreated(HWND hwnd) {
  Backend().TopLevelCreated(hwnd);
  EnsureBroadcastListener();
}
void NotifyTopLevelDestroyed(HWND hwnd) { Backend().TopLevelDestroyed(hwnd); }
void NotifyTopLevelShown(HWND hwnd, bool visible) { Backend().TopLevelShown(hwnd, visible); }
void NotifyTopLevelMoved(HWND hwnd, const RECT& rect) { Backend().TopLevelMoved(hwnd, rect); }
void NotifyPresent(HWND hwnd) { Backend().Present(hwnd); }
void NotifyTopLevelChanged(HWND hwnd) { Backend().TopLevelChanged(hwnd); }

}  // namespace platform::user
