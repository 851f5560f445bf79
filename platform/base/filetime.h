// FILETIME counts 100 ns intervals since 1601-01-01 UTC; Linux counts from
// 1970. One place converts between them.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/base/wintypes.h"

namespace platform {

// Seconds between 1601 and 1970, 11644473600, times the 10000000 ticks in a second.
inline constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000LL;

inline std::int64_t FileTimeToInt64(const FILETIME& ft) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                   ft.dwLowDateTime);
}

inline FILETIME Int64ToFileTime(std::int64_t value) {
  const auto v = static_cast<std::uint64_t>(value);
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

// Division by 100 drops nanoseconds below one tick: 1 s and 250 ns becomes the epoch plus
// 10000002.
inline FILETIME TimespecToFileTime(const timespec& ts) {
  return Int64ToFileTime(kFileTimeUnixEpoch + static_cast<std::int64_t>(ts.tv_sec) * 10000000LL +
                         ts.tv_nsec / 100);
}

inline timespec FileTimeToTimespec(const FILETIME& ft) {
  const std::int64_t since1970 = FileTimeToInt64(ft) - kFileTimeUnixEpoch;
  std::int64_t sec = since1970 / 10000000LL;
  std::int64_t rem = since1970 % 10000000LL;
  // C++ division truncates toward zero, so a time before 1970 can leave a negative remainder,
  // which tv_nsec must not hold. One tick before 1970 gives sec 0 and rem -1, corrected to sec -1
  // and rem 9999999, so tv_nsec is 999999900.
  if (rem < 0) {
    rem += 10000000LL;
    --sec;
  }
  return timespec{static_cast<time_t>(sec), static_cast<long>(rem * 100)};
}

}  // namespace platform
