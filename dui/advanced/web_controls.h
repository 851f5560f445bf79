// Factory entries of the application's web tags, which the application
// registers with DuiSystem::AddControlFactory (the runtime owns them then):
// "htmlviewctrl" (CDuiHtmlViewCtrl) and "wkeview" (CDuiWkeView), whose
// release, run when the runtime frees its entries at shutdown, stops the
// web engine.
#pragma once

struct ControlFactoryEntry;

ControlFactoryEntry* NewHtmlViewCtrlFactoryEntry();
ControlFactoryEntry* NewWkeViewFactoryEntry();
