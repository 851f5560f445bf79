// The machine and settings snapshot that opens every telemetry session
// (the "log" of the begin message):
//   {"ip": last adapter's IPv4 address, "metrics": {...13 entries and
//    "settings": {...15 integers}}, "pckey": the machine key, "time": T}
// Values the system cannot give are empty, never made up ("_browser" has
// no source on Linux).
#pragma once

#include "foundation/json_text.h"

JsonValueMap CollectPCSnapshot(int time);

// "%d * %d (%d%)": screen size and the scale percent of the mean DPI,
// 100 + 25 * ((dpiX + dpiY) / 2 - 96) / 24 in integers, at least 100.
CString ScreenResolutionText(int width, int height, int dpiX, int dpiY);
// The browser named by a file-type ProgId: "htmlfile" is Internet
// Explorer; a ProgId holding "Chrome", "MSEdge", "Firefox" or "Opera"
// (tested in that order) gives that word; any other is sent as it is.
CString BrowserFromProgId(const CString& progId);
