#include "platform/base/heap.h"

#include <malloc.h>

namespace platform {

namespace {

// glibc's own starting threshold: the smallest block it maps on its own.
// Setting it keeps it there (mallopt ends the threshold's growth).
constexpr int kLargeBlockBytes = 128 * 1024;
// The main heap alone (see heap.h).
constexpr int kHeaps = 1;

}  // namespace

void SetUpProcessHeap() {
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  mallopt(M_ARENA_MAX, kHeaps);
}

void ReturnFreedHeapPages() { malloc_trim(0); }

}  // namespace platform
