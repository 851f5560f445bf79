// The UI thread's way into the application log: a ring of UTF-16 units
// that one thread fills and the log's writer empties, with no lock between
// them. The other threads queue their lines under the log's lock; a thread
// preempted while it holds that lock (on a busy machine, for a time slice
// or many) holds up every thread that queues after it, and the UI thread
// must not be one of them: its log call is bounded as a whole.
//
// A line is a record: a header (when the line was queued, its letter, its
// length, and its place: how many lines the other threads had queued when
// it was, so that the writer puts it after those and before the ones
// queued later), then the line's text. The consumer makes the time stamp:
// turning an instant into local time takes the C library's zone lock,
// which every other thread takes for each of its lines. One thread calls
// the producer's side, one the consumer's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/base/wintypes.h"

class LogLane {
 public:
  // When a line was queued: the calendar instant, or, where a test's clock
  // stands in for the local time, that clock's reading.
  struct Time {
    std::int64_t seconds = 0;  // since 1970 UTC
    std::int32_t nanoseconds = 0;
    std::int32_t local = 0;  // 1: `localTime` holds the reading
    SYSTEMTIME localTime{};
  };

  // One line as the consumer reads it: its text lies in `first` and then,
  // where the ring wraps, `second`.
  struct Line {
    std::uint64_t place = 0;
    WCHAR letter = 0;
    Time time;
    std::u16string_view first, second;
  };

  // `capacityUnits`: a power of two. The ring is touched when made, so
  // that no log call takes a page fault: the kernel's fault path waits for
  // the process's memory map, which another thread's mmap or munmap holds.
  explicit LogLane(std::size_t capacityUnits);

  // Producer. Whether a line of `units` units of text can ever be held,
  // and whether it can be now.
  bool Fits(std::size_t units) const;
  bool HasRoomFor(std::size_t units) const;
  // Appends one line; false when there is no room now.
  bool TryPush(std::uint64_t place, WCHAR letter, const Time& time, std::u16string_view text);
  // Where the consumer has released up to: it changes each time the
  // consumer takes lines.
  std::uint64_t Released() const { return head_.load(std::memory_order_acquire); }

  // Consumer. The end of what the producer has written whole.
  std::uint64_t End() const { return tail_.load(std::memory_order_acquire); }
  // Calls `visit(const Line&)` for each line from what was released last
  // up to `end` (an End() read before), oldest first.
  template <typename Visit>
  void VisitUpTo(std::uint64_t end, Visit visit) const {
    for (std::uint64_t at = head_.load(std::memory_order_relaxed); at < end;) {
      const Line line = ReadAt(at);
      visit(line);
      at += kHeaderUnits + line.first.size() + line.second.size();
    }
  }
  // Gives the room of the lines up to `end` back to the producer.
  void Release(std::uint64_t end);

  // Lines written and not yet released; either side may ask.
  std::uint64_t Lines() const {
    return pushedLines_.load(std::memory_order_acquire) - releasedLines_.load(std::memory_order_acquire);
  }

 private:
  struct Header {
    std::uint64_t place;
    std::uint32_t units;
    WCHAR letter;
    std::uint16_t unused;
    Time time;
  };
  static constexpr std::size_t kHeaderUnits = sizeof(Header) / sizeof(char16_t);

  Line ReadAt(std::uint64_t at) const;
  void CopyIn(std::uint64_t at, const char16_t* units, std::size_t count);
  void CopyOut(std::uint64_t at, char16_t* units, std::size_t count) const;

  const std::size_t capacity_;
  const std::unique_ptr<char16_t[]> units_;
  // Positions count units since the start; the ring holds [head_, tail_).
  std::atomic<std::uint64_t> tail_{0};  // written by the producer
  std::atomic<std::uint64_t> head_{0};  // written by the consumer
  std::atomic<std::uint64_t> pushedLines_{0};
  std::atomic<std::uint64_t> releasedLines_{0};
};
