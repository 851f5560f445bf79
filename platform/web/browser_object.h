// The web browser control of the web module (CLSID_WebBrowser, ProgID
// "Shell.Explorer.2"): an OLE control activated in place as a windowed
// control (a page window of its own under the site's window, following
// SetObjectRects), IWebBrowser2 navigation, and DWebBrowserEvents2 to every
// sink advised on its connection point:
//
//   BeforeNavigate2 (cancel stops the navigation), NavigateComplete2,
//   DocumentComplete, TitleChange, DownloadBegin / DownloadComplete,
//   NavigateError, FileDownload (cancel: nothing is saved; otherwise the
//   engine saves the file in the user's download folder), WindowClosing
//   when a page calls window.close (cancel keeps the page; otherwise the
//   browser deactivates and its window goes).
//
// The site's IDocHostUIHandler is asked about the page's context menu
// (ShowContextMenu S_OK: no menu), scroll bars (GetHostInfo with
// DOCHOSTUIFLAG_SCROLL_NO) and each key-down (TranslateAccelerator S_OK:
// the page never sees the key).
//
// Without a display the object cannot be made (E_FAIL). UI thread only.
#pragma once

#include "platform/com/unknown.h"

namespace platform::web {

// The class factory's maker of a browser object (one reference).
HRESULT MakeBrowserObject(REFCLSID clsid, IUnknown** object);

}  // namespace platform::web
