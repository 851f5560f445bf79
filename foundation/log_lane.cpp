/*
 * Moves log lines from one producer thread to one consumer through a ring, using atomics instead
 * of a lock. TryPush copies a header and text in and then publishes the new tail_; the consumer
 * reads End, visits the lines and calls Release, which moves head_ and frees the room. Positions
 * only grow and are masked to an index when memory is touched, which is why the capacity must be a
 * power of two.
 */
#include "foundation/log_lane.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof(LogLane::Time) % sizeof(char16_t) == 0);

// Value-initialised: every page is written once here.
LogLane::LogLane(std::size_t capacityUnits)
    : capacity_(capacityUnits), units_(std::make_unique<char16_t[]>(capacityUnits)) {}

bool LogLane::Fits(std::size_t units) const { return kHeaderUnits + units <= capacity_; }

bool LogLane::HasRoomFor(std::size_t units) const {
  // The producer alone writes tail_, so a relaxed load is enough. The acquire on head_ pairs with
  // Release: the consumer has finished reading the room counted as free here.
  const std::uint64_t used = tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire);
  return used + kHeaderUnits + units <= capacity_;
}

bool LogLane::TryPush(std::uint64_t place, WCHAR letter, const Time& time, std::u16string_view text) {
  if (!HasRoomFor(text.size())) return false;
  const Header header{place, static_cast<std::uint32_t>(text.size()), letter, 0, time};
  char16_t headerUnits[kHeaderUnits];
  // A record can start at any unit and wrap in mid-header, so the header travels through a flat
  // array rather than being accessed in place.
  std::memcpy(headerUnits, &header, sizeof header);
  const std::uint64_t at = tail_.load(std::memory_order_relaxed);
  CopyIn(at, headerUnits, kHeaderUnits);
  CopyIn(at + kHeaderUnits, text.data(), text.size());
  // Counted before tail_ is stored, so a consumer that sees the new end also sees the line
  // counted.
  pushedLines_.fetch_add(1, std::memory_order_relaxed);
  // The line is the consumer's to read once it sees the new end.
  tail_.store(at + kHeaderUnits + text.size(), std::memory_order_release);
  return true;
}

void LogLane::Release(std::uint64_t end) {
  std::uint64_t lines = 0;
  // The headers are walked again to count the lines, which has to happen before head_ moves and
  // the producer may overwrite them. `end` must fall on a line boundary, as a value from End does.
  VisitUpTo(end, [&lines](const Line&) { ++lines; });
  releasedLines_.fetch_add(lines, std::memory_order_release);
  // The producer may write over the room once it sees the new start.
  head_.store(end, std::memory_order_release);
}

// Copies the header but not the text: the views point into the ring and hold only until Release
// passes this line. `second` is empty when the text does not wrap.
LogLane::Line LogLane::ReadAt(std::uint64_t at) const {
  char16_t headerUnits[kHeaderUnits];
  CopyOut(at, headerUnits, kHeaderUnits);
  Header header;
  std::memcpy(&header, headerUnits, sizeof header);
  const std::size_t start = static_cast<std::size_t>((at + kHeaderUnits) & (capacity_ - 1));
  const std::size_t inFirst = std::min<std::size_t>(header.units, capacity_ - start);
  Line line;
  line.place = header.place;
  line.letter = header.letter;
  line.time = header.time;
  line.first = std::u16string_view(units_.get() + start, inFirst);
  line.second = std::u16string_view(units_.get(), header.units - inFirst);
  return line;
}

void LogLane::CopyIn(std::uint64_t at, const char16_t* units, std::size_t count) {
  const std::size_t start = static_cast<std::size_t>(at & (capacity_ - 1));
  // With capacity 1024, position 5000 is index 904; of 200 units, 120 fit before the edge and 80
  // go to the front.
  const std::size_t inFirst = std::min(count, capacity_ - start);
  std::memcpy(units_.get() + start, units, inFirst * sizeof(char16_t));
  std::memcpy(units_.get(), units + inFirst, (count - inFirst) * sizeof(char16_t));
}

void LogLane::CopyOut(std::uint64_t at, char16_t* units, std::size_t count) const {
  const std::size_t start = static_cast<std::size_t>(at & (capacity_ - 1));
  const std::size_t inFirst = std::min(count, capacity_ - start);
  std::memcpy(units, units_.get() + start, inFirst * sizeof(char16_t));
  std::memcpy(units + inFirst, units_.get(), (count - inFirst) * sizeof(char16_t));
}
