// Choosing the back end, and the window system's notifications to it.
#include "platform/user/backend.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/backend/headless/headless_backend.h"
#include "platform/user/user_internal.h"

namespace platform {

namespace {
// Made on first use and never destroyed, like Factories(), so back ends can register from static
// initialisers whatever order those run in.
std::mutex& FactoryLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::string, WindowBackendFactory>& Factories() {
  static auto* f = new std::map<std::string, WindowBackendFactory>;
  return *f;
}

// Why the back end cannot serve, and who is told; never destroyed, like
// the back end (a back end's thread may report while the process exits).
struct Failure {
  std::mutex mu;
  std::string why;
  // Held only while `why` is empty. The report that fills `why` moves it out, so it runs at most
  // once.
  std::function<void(const std::string&)> handler;
};
Failure& TheFailure() {
  static auto* f = new Failure;
  return *f;
}
}  // namespace

void RegisterWindowBackend(const char* name, WindowBackendFactory factory) {
  std::lock_guard lock(FactoryLock());
  Factories()[name] = factory;
}

// The lambda runs once, on the first caller's thread, while other callers wait. A factory or
// failure handler it runs must not call Backend(), as re-entering a static's initialisation is
// undefined.
WindowBackend& Backend() {
  // Never destroyed: windows of threads that end during exit still talk to it.
  static WindowBackend* backend = [] {
    const char* env = std::getenv("PLATFORM_BACKEND");
    const std::string name = env && *env ? env : "headless";
    if (name == "headless") return static_cast<WindowBackend*>(new headless::HeadlessBackend);
    WindowBackendFactory factory = nullptr;
    {
      // The lock covers only the lookup, so the factory runs without it.
      std::lock_guard lock(FactoryLock());
      auto it = Factories().find(name);
      if (it != Factories().end()) factory = it->second;
    }
    // Stands when the name is not registered; a factory gets it by reference and can put its own
    // reason there.
    std::string why = "there is no back end named \"" + name + "\"";
    std::unique_ptr<WindowBackend> made = factory ? factory(why) : nullptr;
    if (made) return made.release();
    ReportBackendFailure(why);
    return static_cast<WindowBackend*>(new headless::HeadlessBackend);
  }();
  return *backend;
}

// The final 0 keeps a value already set. Backend() chooses once, so a call after its first use has
// no effect on this process.
void ChooseBackendUnlessNamed(const char* name) { setenv("PLATFORM_BACKEND", name, 0); }

std::string BackendFailure() {
  Failure& f = TheFailure();
  std::lock_guard lock(f.mu);
  return f.why;
}

void OnBackendFailure(std::function<void(const std::string& why)> handler) {
  Failure& f = TheFailure();
  std::unique_lock lock(f.mu);
  if (f.why.empty()) {
    f.handler = std::move(handler);
    return;
  }
  const std::string why = f.why;
  // The handler runs unlocked so that it can call BackendFailure(), which takes the same mutex.
  lock.unlock();
  if (handler) handler(why);
}

void ReportBackendFailure(const std::string& why) {
  Failure& f = TheFailure();
  std::function<void(const std::string&)> handler;
  std::string reason;
  {
    std::lock_guard lock(f.mu);
    if (!f.why.empty()) return;
    // An empty `why` means no failure yet, so an empty reason must be replaced or the next report
    // would count as the first.
    f.why = reason = why.empty() ? "the back end stopped" : why;
    handler = std::move(f.handler);
    f.handler = nullptr;
  }
  if (handler) handler(reason);
}

}  // namespace platform

namespace platform::user {

void NotifyTopLevelCreated(HWND hwnd) {
  Backend().TopLevelCreated(hwnd);
  // Later calls return early: the listener starts once, with the first top-level window.
  EnsureBroadcastListener();
}
void NotifyTopLevelDestroyed(HWND hwnd) { Backend().TopLevelDestroyed(hwnd); }
void NotifyTopLevelShown(HWND hwnd, bool visible) { Backend().TopLevelShown(hwnd, visible); }
void NotifyTopLevelMoved(HWND hwnd, const RECT& rect) { Backend().TopLevelMoved(hwnd, rect); }
void NotifyPresent(HWND hwnd) { Backend().Present(hwnd); }
void NotifyPaintPassEnded(HWND topLevel) { Backend().PaintPassEnded(topLevel); }
void NotifyPaintDrawn(HWND topLevel, bool passEnded) { Backend().PaintDrawn(topLevel, passEnded); }
void NotifyTopLevelChanged(HWND hwnd) { Backend().TopLevelChanged(hwnd); }

}  // namespace platform::user
