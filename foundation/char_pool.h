// Byte buffers in fixed size classes for the payload cipher of the platform
// connections, so that every message does not go to the heap.
//
// Callers that pad their output (the payload cipher adds up to one block)
// must ask RoundUpSize for their input length + 16, so that an input of
// exactly a class size never writes past the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class vrkCharPool {
 public:
  static constexpr std::size_t kClassCount = 10;
  static constexpr std::uint32_t kClassSizes[kClassCount] = {
      512, 1024, 2048, 4096, 8192, 16384, 1048576, 2097152, 4194304, 8388608};

  vrkCharPool();
  virtual ~vrkCharPool();
  vrkCharPool(const vrkCharPool&) = delete;
  vrkCharPool& operator=(const vrkCharPool&) = delete;

  // The class size the connections request for `n` bytes; 0 above 8 MiB
  // (no buffer). The 8 KiB and 16 KiB classes are never chosen here.
  static void RoundUpSize(std::uint32_t n, std::uint32_t& size);

  // A buffer of exactly `size` bytes, or null when `size` is not a class
  // size or the heap refuses to grow the class.
  char* Alloc(std::uint32_t size);
  // Puts a buffer back into its class. Null, a size that is not a class size
  // and a buffer the class did not hand out are ignored.
  void Free(std::uint32_t size, char* buffer);

  // The one pool the process shares, created on first use.
  static vrkCharPool& Instance();

 private:
  struct SizeClass;
  std::unique_ptr<SizeClass> classes_[kClassCount];
};
