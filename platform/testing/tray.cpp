/*
 * Forwards tray queries and settings from tests to the headless tray object, while clicks go
 * through TrayIconClicked and so take the icon's window and id.
 */
#include "platform/testing/tray.h"

#include "platform/backend/headless/headless_tray.h"

namespace platform::testing {

std::vector<TrayIconState> TrayIcons() { return headless::Tray().Icons(); }
void SetTrayPresent(bool present) { headless::Tray().SetPresent(present); }
int TrayAddAttempts() { return headless::Tray().AddAttempts(); }
void ResetTray() { headless::Tray().Reset(); }
bool ClickTrayIcon(HWND hwnd, UINT id, TrayClick click) { return TrayIconClicked(hwnd, id, click); }

}  // namespace platform::testing
