// The analytics page codes of function windows: the code a window's events
// carry ("1" for a window, then the key). Two windows change code with a
// feature switch.
#pragma once

#include "platform/mfc/cstring.h"

// Asks whether a feature switch is on; null means no switch is on.
using PageCodeSwitchTest = bool (*)(const CString& name);

// The page code of a window name ("win_quotes" gives "1pc_v1201_c01"); the
// empty text for a name not in the table. "win_diagnosis" follows the switch
// "diagnosis", "win_stkselexpert" the switch "wclosing".
CString GetWindowPageCode(const CString& windowName, PageCodeSwitchTest isSwitchOn);
