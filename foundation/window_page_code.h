// The analytics page codes of function windows and of the views that fill
// the split pages' tabs: the code a window's or view's events carry ("1"
// for a window, "0" for a view, then the key). A few names change code with
// a feature switch.
#pragma once

#include "platform/mfc/cstring.h"

// Asks whether a feature switch is on; null means no switch is on.
using PageCodeSwitchTest = bool (*)(const CString& name);

// The page code of a window name ("win_quotes" gives "1pc_v1201_c01"); the
// empty text for a name not in the table. "win_diagnosis" follows the switch
// "diagnosis", "win_stkselexpert" the switch "wclosing".
CString GetWindowPageCode(const CString& windowName, PageCodeSwitchTest isSwitchOn);

// The page code of a view name ("view_main_order" gives "0pc_v8801"); the
// empty text for a name not in the table. "view_diagnosis" follows the
// switch "diagnosis", "view_stkselexpert" the switch "wclosing".
CString GetViewPageCode(const CString& viewName, PageCodeSwitchTest isSwitchOn);
