/*
 * Keeps icons in a map keyed by window and id, under a mutex, with a flag for whether the tray is
 * there; while it is not, Add and Modify fail.
 */
#include "platform/backend/headless/headless_tray.h"

namespace platform::headless {

bool RecordedTray::Add(const TrayIconState& icon) {
  std::lock_guard lock(mu_);
  ++addAttempts_;
  if (!present_) return false;
  // Adding the same window and id again replaces the icon and still succeeds.
  icons_[{icon.hwnd, icon.id}] = icon;
  return true;
}

bool RecordedTray::Modify(const TrayIconState& icon) {
  std::lock_guard lock(mu_);
  const auto it = icons_.find({icon.hwnd, icon.id});
  if (!present_ || it == icons_.end()) return false;
  it->second = icon;
  return true;
}

void RecordedTray::Remove(HWND hwnd, UINT id) {
  std::lock_guard lock(mu_);
  icons_.erase({hwnd, id});
}

std::vector<TrayIconState> RecordedTray::Icons() const {
  std::lock_guard lock(mu_);
  std::vector<TrayIconState> out;
  // The icons come out in key order, not in the order they were added.
  for (const auto& [key, icon] : icons_) out.push_back(icon);
  return out;
}

void RecordedTray::SetPresent(bool present) {
  std::lock_guard lock(mu_);
  present_ = present;
  // Once the tray is back, Modify fails until the icon is added again.
  if (!present) icons_.clear();
}

int RecordedTray::AddAttempts() const {
  std::lock_guard lock(mu_);
  return addAttempts_;
}

void RecordedTray::Reset() {
  std::lock_guard lock(mu_);
  present_ = true;
  addAttempts_ = 0;
  icons_.clear();
}

RecordedTray& Tray() {
  static auto* tray = new RecordedTray;
  return *tray;
}

}  // namespace platform::headless
