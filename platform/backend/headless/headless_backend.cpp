/*
 * Holds the monitor list, the taskbar's auto-hide flag and a count of presents per window in
 * memory, with one mutex over all three. The constructor takes the monitors from the environment
 * text, or one default monitor when that text is absent or malformed; SetMonitors can replace them
 * later.
 */
#include "platform/backend/headless/headless_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::headless {

namespace {
MonitorDesc DefaultMonitor() {
  MonitorDesc m;
  m.monitor = RECT{0, 0, 1920, 1080};
  m.work = RECT{0, 0, 1920, 1040};
  m.dpi = 96;
  return m;
}
}  // namespace

// On false, out may still hold the entries read before the bad one, so the constructor parses into
// a local vector.
bool ParseMonitors(const char* text, std::vector<MonitorDesc>& out) {
  out.clear();
  if (!text) return false;
  std::string all(text);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    const std::string item = all.substr(start, end - start);
    if (!item.empty()) {
      int w = 0, h = 0, x = 0, y = 0, bar = 0;
      char rest[64] = {0};
      // "1280x1024+1920+0" gives n == 3 with "+1920+0" in rest; a bare size gives 2.
      int n = std::sscanf(item.c_str(), "%dx%d%63s", &w, &h, rest);
      if (n < 2 || w <= 0 || h <= 0) return false;
      std::string tail = n == 3 ? rest : "";
      if (!tail.empty() && tail[0] == '+') {
        int consumed = 0;
        // %n is not counted in the result, so 2 means both offsets were read. "+1920+0/40" then
        // leaves "/40" as tail.
        if (std::sscanf(tail.c_str(), "+%d+%d%n", &x, &y, &consumed) != 2) return false;
        tail = tail.substr(static_cast<size_t>(consumed));
      }
      if (!tail.empty()) {
        // Keeping bar below h leaves the work area at least one pixel high.
        if (tail[0] != '/' || std::sscanf(tail.c_str() + 1, "%d", &bar) != 1 || bar < 0 || bar >= h) return false;
      }
      MonitorDesc m;
      m.monitor = RECT{x, y, x + w, y + h};
      m.work = RECT{x, y, x + w, y + h - bar};
      out.push_back(m);
    }
    start = end + 1;
  }
  return !out.empty();
}

HeadlessBackend::HeadlessBackend() {
  std::vector<MonitorDesc> parsed;
  if (ParseMonitors(std::getenv("PLATFORM_HEADLESS_MONITORS"), parsed))
    monitors_ = parsed;
  else
    monitors_ = {DefaultMonitor()};
}

std::vector<MonitorDesc> HeadlessBackend::Monitors() const {
  std::lock_guard lock(mu_);
  return monitors_;
}

UINT HeadlessBackend::TaskbarState() const {
  std::lock_guard lock(mu_);
  return autoHide_ ? 0x1 | 0x2 : 0x2;
}

void HeadlessBackend::TopLevelDestroyed(HWND hwnd) {
  std::lock_guard lock(mu_);
  // A later window given the same handle value counts from zero again.
  presents_.erase(hwnd);
}

void HeadlessBackend::Present(HWND hwnd) {
  std::lock_guard lock(mu_);
  ++presents_[hwnd];
}

void HeadlessBackend::SetMonitors(std::vector<MonitorDesc> monitors) {
  std::lock_guard lock(mu_);
  // An empty list falls back to the default, so Monitors() never returns none.
  monitors_ = monitors.empty() ? std::vector<MonitorDesc>{DefaultMonitor()} : std::move(monitors);
}

void HeadlessBackend::SetTaskbarAutoHide(bool autoHide) {
  std::lock_guard lock(mu_);
  autoHide_ = autoHide;
}

std::uint64_t HeadlessBackend::PresentCount(HWND hwnd) const {
  std::lock_guard lock(mu_);
  auto it = presents_.find(hwnd);
  return it == presents_.end() ? 0 : it->second;
}

HeadlessBackend* Current() { return dynamic_cast<HeadlessBackend*>(&Backend()); }

}  // namespace platform::headless
