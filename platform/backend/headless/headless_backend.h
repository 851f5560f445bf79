// The headless back end: windows paint into memory, input is injected
// (platform/user/input_injection.h), monitors are configurable. The default is
// one 1920x1080 monitor at 96 dpi with a 40-pixel taskbar at the bottom.
//
// PLATFORM_HEADLESS_MONITORS sets the monitors at start-up:
// "WxH[+X+Y][/taskbar]" entries separated by ";", e.g. "1920x1080/40;1280x1024+1920+0".
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/user/backend.h"

namespace platform::headless {

class HeadlessBackend : public WindowBackend {
 public:
  HeadlessBackend();
  const char* Name() const override { return "headless"; }
  std::vector<MonitorDesc> Monitors() const override;
  UINT TaskbarState() const override;
  void TopLevelDestroyed(HWND hwnd) override;
  void Present(HWND hwnd) override;

  void SetMonitors(std::vector<MonitorDesc> monitors);
  void SetTaskbarAutoHide(bool autoHide);
  // How many times the window's surface was presented.
  std::uint64_t PresentCount(HWND hwnd) const;

 private:
  mutable std::mutex mu_;
  std::vector<MonitorDesc> monitors_;
  bool autoHide_ = false;
  std::map<HWND, std::uint64_t> presents_;
};

// The running back end when it is the headless one, else null.
HeadlessBackend* Current();

// Parses the PLATFORM_HEADLESS_MONITORS syntax; false for malformed text.
bool ParseMonitors(const char* text, std::vector<MonitorDesc>& out);

}  // namespace platform::headless
