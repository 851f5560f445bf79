/*
 * Closes handles by unregistering them and names the process; CloseHandle reports failure through
 * the last error.
 */
#include "platform/base/handles.h"

#include <unistd.h>

#include "platform/base/kernel_object.h"
#include "platform/base/lasterror.h"

namespace {
// GetCurrentThread()'s pseudo handle: closing it is a harmless no-op.
const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}  // namespace

BOOL CloseHandle(HANDLE handle) {
  if (handle == kCurrentThreadPseudo) return TRUE;
  // INVALID_HANDLE_VALUE is also what GetCurrentProcess returns, so it is refused here before
  // UnregisterHandle is asked.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !platform::UnregisterHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

HANDLE GetCurrentProcess() { return INVALID_HANDLE_VALUE; }
