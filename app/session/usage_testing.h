// Test hooks of the usage record. Product code never calls them.
#pragma once

#include "platform/base/systime.h"

namespace apptesting {

// The local time the usage record reads; null: GetLocalTime.
void SetUsageClock(SYSTEMTIME (*clock)());
// The usage record as a new run of the program finds it: open to its
// writers, and the run signed in (as after PostUseTimeLog) or not.
void StartUsageRun(bool signedIn);

}  // namespace apptesting
