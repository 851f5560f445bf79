// Counting the allocations of a client the benchmarks start: a small
// library (alloc_counter.cpp) preloaded into the client counts every call
// of malloc, calloc, realloc and the aligned allocators (operator new goes
// through malloc) into a file the benchmark made and reads back.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

// The file's layout, shared by the library and the reader.
struct AllocCounts {
  std::atomic<std::uint64_t> all;   // every thread of the client
  std::atomic<std::uint64_t> main;  // its main thread, which runs the UI
};

// The environment variable that names the file to the library.
constexpr const char* kAllocCountsVariable = "BENCH_ALLOC_COUNTS";
constexpr const char* kAllocCounterLibrary = "libbench_alloc_counter.so";

// The benchmark's side: makes the file `file` (removed again at the end)
// and gives the client's environment entries. Without the library (a sanitizer build, whose
// runtime must be the first library loaded, builds none) nothing is counted.
class AllocCounter {
 public:
  AllocCounter(const std::filesystem::path& library, const std::filesystem::path& file)
      : library_(library), file_(file) {
    if (!std::filesystem::exists(library_)) return;
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    if (::ftruncate(fd, sizeof(AllocCounts)) == 0) {
      void* mapped = ::mmap(nullptr, sizeof(AllocCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (mapped != MAP_FAILED) counts_ = static_cast<AllocCounts*>(mapped);
    }
    ::close(fd);
  }
  ~AllocCounter() {
    if (!counts_) return;
    ::munmap(counts_, sizeof(AllocCounts));
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }
  AllocCounter(const AllocCounter&) = delete;
  AllocCounter& operator=(const AllocCounter&) = delete;

  bool ok() const { return counts_ != nullptr; }
  // For LocalRun::StartClient; empty when nothing is counted.
  std::vector<std::string> Environment() const {
    if (!counts_) return {};
    return {"LD_PRELOAD=" + library_.string(), std::string(kAllocCountsVariable) + "=" + file_.string()};
  }
  std::uint64_t All() const { return counts_ ? counts_->all.load() : 0; }
  std::uint64_t Main() const { return counts_ ? counts_->main.load() : 0; }

 private:
  std::filesystem::path library_, file_;
  AllocCounts* counts_ = nullptr;
};

}  // namespace bench
