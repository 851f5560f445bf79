// Accelerator tables: the handles an in-place frame hands to the control it
// hosts (OLEINPLACEFRAMEINFO). They hold their entries; nothing here
// translates keys with them.
#pragma once

#include "platform/base/wintypes.h"

DECLARE_PLATFORM_HANDLE(HACCEL);

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
using LPACCEL = ACCEL*;

// A table holding a copy of the `count` entries (count > 0); null otherwise.
HACCEL CreateAcceleratorTableW(LPACCEL entries, int count);
// FALSE for a handle that is not a live table.
BOOL DestroyAcceleratorTable(HACCEL table);
// With a null `entries`: the number of entries. Otherwise copies up to
// `count` entries and returns how many were copied. 0 for a dead handle.
int CopyAcceleratorTableW(HACCEL table, LPACCEL entries, int count);
