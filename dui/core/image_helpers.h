// Loading pictures for controls and dialogs: GDI+ images from streams,
// program resources, memory and files, GDI bitmaps from the same sources,
// and icons. Every loader returns TRUE on success and leaves its output
// empty (null) on failure; the caller owns what it gets.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/geometry.h"

struct IStream;

// `ecm`: use the picture's embedded colour management ("img-ecm").
BOOL LoadImageFromStream(IStream* stream, BOOL ecm, Gdiplus::Image*& image);
// A resource of the program ("PNG", "BMP", ...). The picture is decoded
// when loaded, so the copied resource bytes are released with the load.
BOOL LoadImageFromResource(UINT id, LPCWSTR type, BOOL ecm, Gdiplus::Image*& image);
BOOL LoadImageFromMemory(const BYTE* data, DWORD length, BOOL ecm, Gdiplus::Image*& image);
BOOL LoadImageFromFile(LPCWSTR path, BOOL ecm, Gdiplus::Image*& image);

// GDI bitmaps (composed over opaque black) attached to `bitmap`, which lets
// go of its old one first; `size` gets the picture's size.
BOOL LoadBitmapFile(LPCWSTR path, CBitmap& bitmap, CSize& size);
BOOL LoadBitmapResource(UINT id, LPCWSTR type, CBitmap& bitmap, CSize& size);
BOOL LoadBitmapFromMemory(const BYTE* data, DWORD length, CBitmap& bitmap, CSize& size);

// The shell's icon for a file: there is no shell icon store here, so this
// always fails and leaves `icon` null.
BOOL GetFileIcon(LPCWSTR path, HICON& icon);
// An icon resource ("ICO" picture data stored under RT_ICON-like type
// "ICON") of the program.
BOOL LoadIconResource(UINT id, HICON& icon);
BOOL IconFromMemory(const BYTE* data, DWORD length, HICON& icon);
