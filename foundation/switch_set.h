// The set of enabled switch names, built once at start-up from the switch
// table; optional skin parts and panels exist only when their switch is on.
#pragma once

#include <set>

#include "platform/mfc/cstring.h"

namespace dbquery {
class CSwitchQuery;
}

using SwitchSet = std::set<CString>;

// Adds the name of every row whose flag is on, in id order.
void CollectEnabledSwitches(const dbquery::CSwitchQuery* query, SwitchSet& set);
// Adds one implied panel kind, by the first rule that matches:
// streaming_media -> media_news, adnewsflow -> only_adnewsflow,
// adnewscat -> only_adnewscat.
void AddImpliedPanelKinds(SwitchSet& set);
// Exact, case-sensitive.
bool IsSwitchOn(const SwitchSet& set, const CString& name);
