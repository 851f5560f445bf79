// The allocation counter preloaded into a client (see alloc_counts.h). It
// counts and hands every call to glibc's own allocator. The file is named
// by the environment, which the library then drops, so that the programs
// the client starts count nothing into it.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include "bench/support/alloc_counts.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

bench::AllocCounts* g_counts = nullptr;
pid_t g_mainThread = 0;
// -1 until the thread's first allocation tells whether it is the main one.
[[gnu::tls_model("initial-exec")]] thread_local int t_isMain = -1;

void Count() {
  if (!g_counts) return;
  g_counts->all.fetch_add(1, std::memory_order_relaxed);
  if (t_isMain < 0) t_isMain = ::gettid() == g_mainThread;
  if (t_isMain) g_counts->main.fetch_add(1, std::memory_order_relaxed);
}

[[gnu::constructor]] void Attach() {
  const char* path = std::getenv(bench::kAllocCountsVariable);
  if (!path) return;
  const int fd = ::open(path, O_RDWR);
  if (fd < 0) return;
  void* mapped = ::mmap(nullptr, sizeof(bench::AllocCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  ::unsetenv(bench::kAllocCountsVariable);
  if (mapped == MAP_FAILED) return;
  g_mainThread = ::getpid();
  g_counts = static_cast<bench::AllocCounts*>(mapped);
}

bool PowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  Count();
  return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (!PowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
  Count();
  void* block = __libc_memalign(alignment, size);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}

void* valloc(std::size_t size) {
  Count();
  return __libc_memalign(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), size);
}

}  // extern "C"
