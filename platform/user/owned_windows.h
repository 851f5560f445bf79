// The top-level windows a window owns, directly or through each other: its
// popups, menus and modal dialogs, and theirs.
#pragma once

#include <vector>

#include "platform/user/window.h"

namespace platform {

// In the desktop's child order; `owner` itself is not among them.
inline std::vector<HWND> OwnedTopLevelWindows(HWND owner) {
  std::vector<HWND> owned;
  if (!owner) return owned;
  for (HWND h = ::GetWindow(::GetDesktopWindow(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    for (HWND o = ::GetWindow(h, GW_OWNER); o; o = ::GetWindow(o, GW_OWNER)) {
      if (o == owner) {
        owned.push_back(h);
        break;
      }
    }
  }
  return owned;
}

}  // namespace platform
