/*
 * Keeps the process-wide table of tray icons and turns Shell_NotifyIconW calls into calls on a
 * tray host. An add picks the host; later changes find the entry by window and id and go to that
 * same host. Clicks run the other way: TrayIconClicked looks up the callback message and
 * PostTrayClick posts mouse messages to the window. One mutex guards all of this state and stays
 * held while a host is called, so a host must not call TrayIconClicked from inside Add, Modify or
 * Remove on the same thread.
 */
#include "platform/shell/notify_icon.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/backend/headless/headless_tray.h"
#include "platform/base/lasterror.h"
#include "platform/gdi/dc_internal.h"
#include "platform/shell/tray_host.h"
#include "platform/user/backend.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace platform {

namespace {

struct Entry {
  TrayIconState state;
  // The host that took the icon: it alone is told about its changes.
  TrayHost* host = nullptr;
};

struct Tray {
  std::mutex mu;
  std::map<std::pair<HWND, UINT>, Entry> icons;
  TrayHost* override = nullptr;
  std::unique_ptr<TrayHost> desktop;
};

Tray& TheTray() {
  // Never deleted, so threads still running while statics are destroyed at exit find a valid lock
  // and table.
  static auto* tray = new Tray;
  return *tray;
}

// Under the tray's lock.
TrayHost& ChooseHost(Tray& tray) {
  // Consulted for new icons only: changing the override leaves icons already added with their old
  // host, which must outlive them.
  if (tray.override) return *tray.override;
  if (std::strcmp(Backend().Name(), "sdl") == 0) {
    if (!tray.desktop) tray.desktop = MakeStatusNotifierTrayHost();
    return *tray.desktop;
  }
  return headless::Tray();
}

// Straight (not premultiplied) ARGB rows of the icon.
void CopyIconPixels(HICON icon, TrayIconState& state) {
  // Cleared first, so a null or unreadable icon leaves an empty 0 x 0 picture instead of the
  // previous one.
  state.pixels.clear();
  state.width = state.height = 0;
  gdi::BitmapPixels view;
  if (!icon || !gdi::GetIconPixels(icon, view) || !view.row0) return;
  state.width = view.width;
  state.height = view.height;
  state.pixels.resize(static_cast<size_t>(view.width) * static_cast<size_t>(view.height));
  const auto* base = reinterpret_cast<const std::uint8_t*>(view.row0);
  for (int y = 0; y < view.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * view.stride);
    for (int x = 0; x < view.width; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      std::uint32_t out = 0;
      if (a == 255) {
        out = p;
      } else if (a != 0) {
        // Undoes the premultiplication with rounding: a = 128 and c = 64 give (16320 + 64) / 128 =
        // 128. The cap keeps a channel larger than its alpha from spilling into its neighbour: a =
        // 100 and c = 200 would give 510.
        const auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        out = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
      }
      state.pixels[static_cast<size_t>(y) * static_cast<size_t>(view.width) + static_cast<size_t>(x)] = out;
    }
  }
}

// Takes the fields the flags name; the tip ends at its first zero or at the
// field's end.
void TakeFields(const NOTIFYICONDATAW& data, TrayIconState& state) {
  if (data.uFlags & NIF_MESSAGE) state.callbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) CopyIconPixels(data.hIcon, state);
  if (data.uFlags & NIF_TIP) {
    size_t n = 0;
    while (n < std::size(data.szTip) && data.szTip[n]) ++n;
    state.tip.assign(data.szTip, n);
  }
}

}  // namespace

bool TrayIconClicked(HWND hwnd, UINT id, TrayClick click) {
  UINT message = 0;
  {
    Tray& tray = TheTray();
    std::lock_guard lock(tray.mu);
    const auto it = tray.icons.find({hwnd, id});
    if (it == tray.icons.end()) return false;
    // Copied out so that the lock is released before anything is posted.
    message = it->second.state.callbackMessage;
  }
  return PostTrayClick(hwnd, id, message, click);
}

bool PostTrayClick(HWND hwnd, UINT id, UINT message, TrayClick click) {
  // An icon added without NIF_MESSAGE has no callback message, so its clicks are not posted.
  if (!message) return false;
  const auto post = [&](UINT mouse) { return PostMessageW(hwnd, message, id, static_cast<LPARAM>(mouse)) != 0; };
  switch (click) {
    case TrayClick::Left: return post(WM_LBUTTONDOWN) && post(WM_LBUTTONUP);
    case TrayClick::Double: return post(WM_LBUTTONDBLCLK) && post(WM_LBUTTONUP);
    case TrayClick::Right: return post(WM_RBUTTONDOWN) && post(WM_RBUTTONUP);
  }
  return false;
}

void SetTrayHostOverride(TrayHost* host) {
  Tray& tray = TheTray();
  std::lock_guard lock(tray.mu);
  tray.override = host;
}

}  // namespace platform

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::Tray& tray = platform::TheTray();
  std::lock_guard lock(tray.mu);
  const auto key = std::make_pair(data->hWnd, data->uID);
  const auto it = tray.icons.find(key);
  switch (message) {
    case NIM_ADD: {
      if (it != tray.icons.end() || !IsWindow(data->hWnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      platform::Entry entry;
      entry.state.hwnd = data->hWnd;
      entry.state.id = data->uID;
      platform::TakeFields(*data, entry.state);
      entry.host = &platform::ChooseHost(tray);
      if (!entry.host->Add(entry.state)) {
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
      }
      // Stored only once the host has accepted the icon, so a refused add can be tried again with
      // the same id.
      tray.icons.emplace(key, std::move(entry));
      return TRUE;
    }
    case NIM_MODIFY: {
      if (it == tray.icons.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      // Fields whose flags are not set keep their earlier values, so the host gets the merged
      // state and not just the change.
      platform::TakeFields(*data, it->second.state);
      return it->second.host->Modify(it->second.state) ? TRUE : FALSE;
    }
    case NIM_DELETE: {
      if (it == tray.icons.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      // The window is not checked here, so an icon can still be removed after its window is gone.
      it->second.host->Remove(data->hWnd, data->uID);
      tray.icons.erase(it);
      return TRUE;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}
