// The display mode of the primary monitor as the back end describes it.
#pragma once

#include "platform/base/wintypes.h"

#define ENUM_CURRENT_SETTINGS (static_cast<DWORD>(-1))
#define ENUM_REGISTRY_SETTINGS (static_cast<DWORD>(-2))
#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFREQUENCY 0x00400000

// The display fields of DEVMODEW; the printer fields are not kept.
struct DEVMODEW {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  POINT dmPosition;
  DWORD dmDisplayOrientation;
  DWORD dmDisplayFixedOutput;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
};
using LPDEVMODEW = DEVMODEW*;
using DEVMODE = DEVMODEW;

// Device null (the primary display) and mode ENUM_CURRENT_SETTINGS,
// ENUM_REGISTRY_SETTINGS or 0 give the primary monitor's size in pixels,
// 32 bits and 60 Hz; any other device or mode number: FALSE.
BOOL EnumDisplaySettingsW(LPCWSTR deviceName, DWORD modeNum, DEVMODEW* devMode);
#define EnumDisplaySettings EnumDisplaySettingsW
