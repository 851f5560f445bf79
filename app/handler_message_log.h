// The framework log line every application handler writes for a control
// message it is offered (all but message 7, which arrives too often to be
// worth a line).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CDuiHandler;

// "<handler>::OnDuiMessage:uID=.., name=.., msg=.., wParam=.., lParam=.." at
// level 1; nothing for message 7, nor for a key message of an edit of
// `handler` that takes a secret: its key codes would spell the password.
void LogHandlerMessage(CDuiHandler* handler, const char16_t* handlerName, UINT uID, const CString& name,
                       UINT msg, WPARAM wParam, LPARAM lParam);
