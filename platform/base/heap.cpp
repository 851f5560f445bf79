#include "platform/base/heap.h"

#include <malloc.h>

namespace platform {

namespace {

// glibc's own starting threshold: the smallest block it maps on its own.
// Setting it keeps it there (mallopt ends the threshold's growth).
constexpr int kLargeBlockBytes = 128 * 1024;

}  // namespace

void ReturnLargeBlocksToSystem() { mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes); }

}  // namespace platform
