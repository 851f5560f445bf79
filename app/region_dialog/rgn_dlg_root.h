// What the application reads of a dialog's XML before the dialog exists:
// whether its root element is "rgn_dlg", and the root's "width" and
// "height". The dialog builder chooses the dialog class by it; a region
// dialog built without a size takes it from here when its window is made.
#pragma once

#include "platform/mfc/cstring.h"

struct RgnDlgRoot {
  bool isRegion = false;  // the root element is "rgn_dlg"
  int width = 0;          // its "width" and "height", 0 when absent
  int height = 0;
};

// The document by file name through the skin's file search, else (when the
// text is not empty) the text itself. False when neither loads and parses.
bool ReadRgnDlgRoot(const CString& xmlFile, const CString& xmlText, RgnDlgRoot& out);
