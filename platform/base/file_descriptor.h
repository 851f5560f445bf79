// The descriptor behind a file HANDLE, for other parts of the platform
// layer (file-backed mappings, dumps). Internal: product code sees only
// HANDLE. The descriptor stays owned by the handle.
#pragma once

#include "platform/base/wintypes.h"

namespace platform {

// -1 (and ERROR_INVALID_HANDLE) when the handle is not an open file.
int FileDescriptorOf(HANDLE file, bool* canRead = nullptr, bool* canWrite = nullptr);

}  // namespace platform
