// Test hooks of the main window's process-wide state. Not for product code.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/base/wintypes.h"

namespace maintest {
// The clock the server-time answer and the clear-time seed read (seconds
// since 1970 UTC); empty: the system clock.
void SetNowForTesting(std::function<std::int64_t()> now);
// The first delay of the tick the last accepted 0x50C armed.
DWORD LastTickDueForTesting();
// Back to the state of a new process (the telemetry session stopped).
void ResetMainStateForTesting();
}  // namespace maintest
