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
  // Powers of two from 512 bytes to 8 MiB: a message never gets a buffer
  // more than twice its size (a 64 KiB body padded by one block takes the
  // 128 KiB class, not a 1 MiB one).
  static constexpr std::size_t kClassCount = 15;
  static constexpr std::uint32_t kClassSizes[kClassCount] = {
      512,   1024,   2048,   4096,    8192,    16384,   32768,  65536,
      131072, 262144, 524288, 1048576, 2097152, 4194304, 8388608};

  vrkCharPool();
  virtual ~vrkCharPool();
  vrkCharPool(const vrkCharPool&) = delete;
  vrkCharPool& operator=(const vrkCharPool&) = delete;

  // The smallest class size that holds `n` bytes; 0 above 8 MiB (no
  // buffer).
  static void RoundUpSize(std::uint32_t n, std::uint32_t& size);

  // A buffer of exactly `size` bytes, or null when `size` is not a class
  // size or the heap refuses to grow the class. Its bytes are whatever the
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
