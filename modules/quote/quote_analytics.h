// What the user opens of the quote module, told to the shell's analytics
// log (the CBehaviorAnalysis of the services the shell handed over) through
// its recorders, as a quote module does: a view shown on a page of the main
// window is a page event carrying the view's page code; a view shown in a
// window of its own (a quotes detail) is a window event carrying the
// window's page code. The log keeps them only under the switch
// "behavioranalysis" and once the main window gives a time. UI thread.
#pragma once

#include "modules/quote/quote_views.h"

namespace quote_module {

// `parent`: the window the view was made in.
void RecordViewShown(ViewKind kind, HWND parent);

}  // namespace quote_module
