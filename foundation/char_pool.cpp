#include "foundation/char_pool.h"

#include <algorithm>
#include <cstdint>

#include <boost/pool/pool.hpp>
#include <boost/thread/mutex.hpp>

namespace {

// A class grows one buffer at a time at first and doubles from there, but a
// single heap block never holds more than about 1 MiB of buffers: the large
// classes grow strictly one buffer at a time instead of reserving 32 (or
// 256 MiB) on first use.
constexpr std::uint32_t kMaxBlockBytes = 1048576;

int ClassIndex(std::uint32_t size) {
  for (std::size_t i = 0; i < vrkCharPool::kClassCount; ++i) {
    if (vrkCharPool::kClassSizes[i] == size) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

struct vrkCharPool::SizeClass {
  explicit SizeClass(std::uint32_t size)
      : pool(size, 1, std::max<std::uint32_t>(1, kMaxBlockBytes / size)) {}
  boost::pool<> pool;
  boost::mutex mutex;
};

vrkCharPool::vrkCharPool() {
  for (std::size_t i = 0; i < kClassCount; ++i) {
    classes_[i] = std::make_unique<SizeClass>(kClassSizes[i]);
  }
}

vrkCharPool::~vrkCharPool() = default;

void vrkCharPool::RoundUpSize(std::uint32_t n, std::uint32_t& size) {
  for (std::uint32_t classSize : kClassSizes) {
    if (n <= classSize) {
      size = classSize;
      return;
    }
  }
  size = 0;
}

char* vrkCharPool::Alloc(std::uint32_t size) {
  const int index = ClassIndex(size);
  if (index < 0) return nullptr;
  SizeClass& sc = *classes_[index];
  boost::mutex::scoped_lock lock(sc.mutex);
  return static_cast<char*>(sc.pool.malloc());
}

void vrkCharPool::Free(std::uint32_t size, char* buffer) {
  if (buffer == nullptr) return;
  const int index = ClassIndex(size);
  if (index < 0) return;
  SizeClass& sc = *classes_[index];
  boost::mutex::scoped_lock lock(sc.mutex);
  if (sc.pool.is_from(buffer)) sc.pool.free(buffer);
}

vrkCharPool& vrkCharPool::Instance() {
  static vrkCharPool pool;
  return pool;
}

PoolBuffer::PoolBuffer(std::size_t n) {
  if (n > UINT32_MAX) return;
  vrkCharPool::RoundUpSize(static_cast<std::uint32_t>(n), size_);
  if (size_ == 0) return;
  data_ = vrkCharPool::Instance().Alloc(size_);
}

PoolBuffer::~PoolBuffer() {
  if (data_ != nullptr) vrkCharPool::Instance().Free(size_, data_);
}
