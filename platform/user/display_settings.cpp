/*
 * Answers a display mode query with the size of the first monitor the back end lists, so that list
 * must not be empty; depth and refresh rate are constants.
 */
#include "platform/user/display_settings.h"

#include <cstring>

#include "platform/user/backend.h"

BOOL EnumDisplaySettingsW(LPCWSTR deviceName, DWORD modeNum, DEVMODEW* devMode) {
  if (!devMode || (deviceName && deviceName[0])) return FALSE;
  if (modeNum != ENUM_CURRENT_SETTINGS && modeNum != ENUM_REGISTRY_SETTINGS && modeNum != 0) return FALSE;
  const auto monitors = platform::Backend().Monitors();
  const RECT& primary = monitors.front().monitor;
  // Read before the memset wipes it, so that the caller's own size survives; 0 is replaced by
  // sizeof(DEVMODEW).
  const WORD size = devMode->dmSize;
  std::memset(devMode, 0, sizeof(DEVMODEW));
  devMode->dmSize = size ? size : sizeof(DEVMODEW);
  devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  devMode->dmBitsPerPel = 32;
  devMode->dmPelsWidth = static_cast<DWORD>(primary.right - primary.left);
  devMode->dmPelsHeight = static_cast<DWORD>(primary.bottom - primary.top);
  devMode->dmDisplayFrequency = 60;
  return TRUE;
}
