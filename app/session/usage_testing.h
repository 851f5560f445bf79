// Test hooks of the usage record. Product code never calls them.
#pragma once

#include "platform/base/systime.h"

namespace apptesting {

// The local time the usage record reads; null: GetLocalTime.
void SetUsageClock(SYSTEMTIME (*clock)());

}  // namespace apptesting
