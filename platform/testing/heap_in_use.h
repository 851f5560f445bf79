// The bytes the process's heap holds now, for tests that check that what
// a piece of code allocates is freed again (the sanitizer's own heap in a
// sanitizer build, whose allocator replaces malloc's).
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime answers (the compiler here ships no header for
// it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace platform::testing {

inline std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace platform::testing
