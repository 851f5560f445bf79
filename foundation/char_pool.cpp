#include "foundation/char_pool.h"

#include <cstdint>

#include <boost/pool/pool.hpp>
#include <boost/thread/mutex.hpp>

namespace {

int ClassIndex(std::uint32_t size) {
  for (std::size_t i = 0; i < vrkCharPool::kClassCount; ++i) {
    if (vrkCharPool::kClassSizes[i] == size) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

struct vrkCharPool::SizeClass {
  // Boost.Pool's own growth: 32 buffers in the first block, each further
  // block twice the one before, no upper limit. The blocks come from the
  // heap untouched, so a large class reserves address space, and a page
  // becomes memory only once a message writes to it.
  explicit SizeClass(std::uint32_t size) : pool(size) {}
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
  if (n <= 512) size = 512;
  else if (n <= 1024) size = 1024;
  else if (n <= 2048) size = 2048;
  else if (n <= 4096) size = 4096;
  else if (n <= 1048576) size = 1048576;
  else if (n <= 2097152) size = 2097152;
  else if (n <= 4194304) size = 4194304;
  else if (n <= 8388608) size = 8388608;
  else size = 0;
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
