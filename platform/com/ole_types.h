// Small types the OLE interfaces and the windowless rich edit share:
// sizes and rectangles in 32-bit fields, the drawing aspects and the
// target device (passed along, never read here).
#pragma once

#include "platform/base/wintypes.h"

using SIZEL = SIZE;
using LPSIZEL = SIZE*;

struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECTL = RECTL*;
using LPCRECTL = const RECTL*;

struct DVTARGETDEVICE;

enum DVASPECT : DWORD { DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8 };
