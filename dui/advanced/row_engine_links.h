// Row engine, link actions (see row_engine.h). A list row, a grid cell or a
// tree item may carry a link whose action runs when it is clicked: the
// control queues it as a framework action task (DuiSystem::AddDuiActionTask)
// with message 2, wParam the row (or node) and lParam the link or cell index;
// the task runs it on the UI thread like a clicked control's action.
//
// These actions are texts that code and plug-in modules fill from outside
// (quotes, news, server replies), not skin texts, so they must not become a
// way to start programs: only "dlg:", "win:", "close-window:",
// "show-window:" and "link:" to an http, https or mailto address are
// queued. Anything else ("run:", "open", "link:" to a file, an unknown word)
// is dropped with a framework log line. The click message itself still
// reaches the handler either way. Skin actions of buttons and menu items do
// not come here and are unchanged.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CControlBase;

// True for the actions a row link may run (the prefixes are matched as the
// action runner matches them: exactly, case and all; the address scheme of
// "link:" in any case).
bool IsRowLinkActionAllowed(const CString& action);

// Queues `action` for the link `index` of row `row` of `control` (control
// id, message 2, the control's name and parent). Nothing for an empty
// action; an action the filter refuses is logged and dropped. True when a
// task was queued.
bool QueueRowLinkAction(CControlBase& control, WPARAM row, LPARAM index, const CString& action);
