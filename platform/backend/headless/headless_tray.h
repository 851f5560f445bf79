// The headless back end's tray: it records the icons it is given, so tests
// can read them back, click them (platform/testing/tray.h) or take the tray
// away (then it refuses new icons and forgets the ones it had).
#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/shell/tray_host.h"

namespace platform::headless {

class RecordedTray : public TrayHost {
 public:
  bool Add(const TrayIconState& icon) override;
  bool Modify(const TrayIconState& icon) override;
  void Remove(HWND hwnd, UINT id) override;

  std::vector<TrayIconState> Icons() const;
  void SetPresent(bool present);
  // NIM_ADD attempts that reached the tray, refused ones included.
  int AddAttempts() const;
  // Present again, no icons, no attempts counted.
  void Reset();

 private:
  mutable std::mutex mu_;
  bool present_ = true;
  int addAttempts_ = 0;
  std::map<std::pair<HWND, UINT>, TrayIconState> icons_;
};

RecordedTray& Tray();

}  // namespace platform::headless
