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
  // Ten classes. The rounding below never picks 8 KiB or 16 KiB: every
  // count from 4097 bytes to 1 MiB gets the 1 MiB class. That costs address
  // space, not memory, because a buffer is never cleared: only the pages a
  // message writes are ever touched.
  static constexpr std::size_t kClassCount = 10;
  static constexpr std::uint32_t kClassSizes[kClassCount] = {
      512, 1024, 2048, 4096, 8192, 16384, 1048576, 2097152, 4194304, 8388608};

  vrkCharPool();
  virtual ~vrkCharPool();
  vrkCharPool(const vrkCharPool&) = delete;
  vrkCharPool& operator=(const vrkCharPool&) = delete;

  // The class size the connections request for `n` bytes: 512, 1024, 2048,
  // 4096, then 1, 2, 4 or 8 MiB; 0 above 8 MiB (no buffer).
  static void RoundUpSize(std::uint32_t n, std::uint32_t& size);

  // A buffer of exactly `size` bytes, or null when `size` is not a class
  // size or the heap refuses to grow the class. A class grows by a block of
  // 32 buffers first, then by blocks twice as large as the one before. Its bytes are whatever the
  // last user left: callers read only what they wrote.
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

// A buffer of the process pool's class that holds `n` bytes, handed back
// when it goes out of scope. Null when no class holds `n` or the pool cannot
// grow. Not cleared: whoever reads from it reads only what was written.
class PoolBuffer {
 public:
  explicit PoolBuffer(std::size_t n);
  ~PoolBuffer();
  PoolBuffer(const PoolBuffer&) = delete;
  PoolBuffer& operator=(const PoolBuffer&) = delete;

  unsigned char* get() const { return reinterpret_cast<unsigned char*>(data_); }
  char* chars() const { return data_; }

 private:
  std::uint32_t size_ = 0;
  char* data_ = nullptr;
};
