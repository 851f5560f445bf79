// The pixel store of a window surface. A surface is made whenever a window
// gets a new size, and the window's paint then draws over it: its memory
// comes straight from the kernel, whose fresh pages read as zero (so what a
// paint leaves undrawn still shows black) without a fill of its own, and
// costs resident memory only where something is drawn. Internal to the
// window system.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace platform::user {

template <typename T>
struct SurfaceAllocator {
  using value_type = T;
  SurfaceAllocator() = default;
  template <typename U>
  SurfaceAllocator(const SurfaceAllocator<U>&) {}

  T* allocate(std::size_t n) {
    void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { ::munmap(p, n * sizeof(T)); }
  // A new element is left as the fresh page has it (zero): no fill.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const SurfaceAllocator<U>&) const {
    return true;
  }
};

using SurfacePixels = std::vector<std::uint32_t, SurfaceAllocator<std::uint32_t>>;

}  // namespace platform::user
