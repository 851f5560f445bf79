// LoadImageW for icons and cursors held in a module's resources. The
// resource table (platform/base/resource.h) keeps whole files: an icon is an
// .ico file under RT_ICON ("ICON" in a manifest), a cursor a .cur file under
// RT_CURSOR ("CURSOR"). The entry nearest the asked size is decoded by
// gdk-pixbuf and scaled to that size; a cursor keeps its hot spot, scaled
// alike. The result is an HICON (HCURSOR) to free with DestroyIcon or
// DestroyCursor.
//
// Not supported: IMAGE_BITMAP, LR_LOADFROMFILE, the OEM images of a null
// instance (ERROR_NOT_SUPPORTED).
#pragma once

#include "platform/base/wintypes.h"

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_LOADFROMFILE 0x00000010u
#define LR_LOADTRANSPARENT 0x00000020u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_SHARED 0x00008000u

// cx, cy 0: the entry's own size, or the system size with LR_DEFAULTSIZE
// (32 x 32). A missing resource: null with ERROR_RESOURCE_NAME_NOT_FOUND (or
// the type's error); bytes that are no icon or cursor: null with
// ERROR_INVALID_DATA.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
