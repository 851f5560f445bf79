// What other parts of the platform layer ask of the file mappings.
// Internal: product code uses CreateFileMappingW and MapViewOfFile.
#pragma once

#include <cstddef>

#include "platform/base/wintypes.h"

namespace platform {

// The mapping behind CreateFileMappingW for a file handle.
HANDLE CreateFileBackedMapping(HANDLE file, DWORD access, DWORD sizeHigh, DWORD sizeLow, LPCWSTR name);
// Length of the view that starts at `address`; 0 when none does.
std::size_t MappedViewSize(const void* address);

}  // namespace platform
