// The seam between Shell_NotifyIconW and whoever shows tray icons.
//
// Shell_NotifyIconW keeps the icons' records and tells the host what to
// show; the host reports clicks with TrayIconClicked, from any thread (the
// callback message is posted to the icon's window, so it arrives on that
// window's thread). All host calls are made under the tray's lock, one at a
// time; a host must not call back into Shell_NotifyIconW.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform {

struct TrayIconState {
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;  // 0: no callback (NIF_MESSAGE never given)
  // ARGB32 rows, width x height (empty without an icon).
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  std::u16string tip;
};

class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // False: the host refuses the icon (no tray to show it in).
  virtual bool Add(const TrayIconState& icon) = 0;
  virtual bool Modify(const TrayIconState& icon) = 0;
  virtual void Remove(HWND hwnd, UINT id) = 0;
};

enum class TrayClick { Left, Double, Right };

// A click on an icon: posts its callback message(s) to the icon's window in
// Windows order (left: down, up; double: double click, up; right: down,
// up). False for an unknown icon or one without a callback message.
bool TrayIconClicked(HWND hwnd, UINT id, TrayClick click);
// The same for a host that keeps the icon's state itself; takes no lock, so
// a host may call it while Shell_NotifyIconW waits for it.
bool PostTrayClick(HWND hwnd, UINT id, UINT callbackMessage, TrayClick click);

// The desktop's tray: a StatusNotifierItem per icon on the session bus,
// registered with org.kde.StatusNotifierWatcher. Its Add fails while no
// watcher owns that name. Activate is a left click (a second one within the
// double-click time a double click), ContextMenu a right click.
std::unique_ptr<TrayHost> MakeStatusNotifierTrayHost();

// Tests: the host to use instead of the back end's (null: the back end's
// again). Icons already added stay with the host that took them.
void SetTrayHostOverride(TrayHost* host);

}  // namespace platform
