// The headless tray from tests: the icons shown, clicks on them, and a tray
// that goes away or refuses icons.
#pragma once

#include <vector>

#include "platform/shell/tray_host.h"

namespace platform::testing {

// The icons the headless tray shows now.
std::vector<TrayIconState> TrayIcons();
// False: the tray is gone; it refuses NIM_ADD and forgets its icons.
void SetTrayPresent(bool present);
int TrayAddAttempts();
// A present, empty tray with no attempts counted.
void ResetTray();
// Posts the icon's callback messages as a click would (TrayIconClicked).
bool ClickTrayIcon(HWND hwnd, UINT id, TrayClick click);

}  // namespace platform::testing
