// Two chores of code that holds or hands out COM interface pointers, shared
// by the layer's OLE hosts so that each says them the same way.
#pragma once

#include "platform/base/wintypes.h"

namespace platform {

// Releases the interface `pointer` holds, if any, and leaves it null.
template <typename T>
void ReleaseAndClear(T*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

// Clears an out-parameter, when the caller gave one, and returns `result`:
// a method that has nothing to hand out still leaves no stale pointer.
template <typename T>
HRESULT ClearOut(T** out, HRESULT result) {
  if (out != nullptr) *out = nullptr;
  return result;
}

}  // namespace platform
