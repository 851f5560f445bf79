/*
 * Both functions share one thread-local variable, and reading it leaves it unchanged.
 */
#include "platform/base/lasterror.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }
