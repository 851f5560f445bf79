// Records that application messages of the main window carry, beyond those
// of the plug-in boundary (app/plugin_abi.h). Each says who frees it.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CDuiObject;

// Heap objects of 0x519, 0x559 and 0x566: made by the sender with new as a
// class derived from this one; the main window deletes them after the
// handlers have seen them.
struct MainMessageRecord {
  virtual ~MainMessageRecord() = default;
};

// 0x555 lParam: the file and mode a panel loads (heap; the main window
// frees it).
struct PanelFileRequest {
  CString file;
  CString mode;
};

// 0x55B wParam: the six arguments of a framework message box (the
// sender's; not freed).
struct MessageBoxRecord {
  CDuiObject* owner = nullptr;
  CString text;
  CString caption;
  UINT type = 0;
  int width = 0;
  int height = 0;
};
