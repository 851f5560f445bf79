// The application's control tags. The skin names controls by XML tag; the
// framework's built-in rows come first, then the entries the application
// registers here, in this order:
//   "mfcdatetime" (CMFCDateTime), "myview" (CDuiMyView), "funcbtn"
//   (CFunctionButton), "functabctrl" (CFunctionTabCtrl), "datetimectrl"
//   (CDuiDateTimeCtrl), "htmlviewctrl" (CDuiHtmlViewCtrl), "fhl_edit"
//   (CFocusHighLightEdit), then the market panels' entries up to
//   "tag_button", "wkeview" (CDuiWkeView, whose entry stops the web engine
//   when the framework shuts down), and the rest of the market entries.
// A tag is compared exactly (case-sensitive); no application tag repeats a
// built-in one. A row whose class is not built yet has no entry.
//
// UI thread only.
#pragma once

#include "foundation/switch_set.h"

// Fills the control libraries' rows of the framework's built-in table
// (basic and advanced controls). Before the runtime is made and before
// every DuiSystem::Init, which copy the rows; calling it again is harmless.
void PrepareBuiltInControls();

// Adds the application's entries, then the market panels', to the running
// framework (DuiSystem::Instance), which owns them. Once per runtime, after
// DuiSystem::Init and before skins that use the tags are loaded.
void RegisterAppControls();

// Adds "VRK" to the enabled-switch set unless it is there already.
void RegisterVrkKey(SwitchSet& switches);
