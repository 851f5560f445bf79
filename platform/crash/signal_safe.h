// Tools for an unhandled-exception filter, which runs inside a signal
// handler: every function here is async-signal-safe (no allocation, no
// locks, only system calls on that list), unless it says it prepares.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::crash {

// Text in a fixed buffer; what does not fit is cut off (the text stays
// terminated).
template <std::size_t N>
class SafeText {
 public:
  SafeText() { buffer_[0] = '\0'; }
  SafeText& Append(const char* text) {
    while (text && *text && length_ + 1 < N) buffer_[length_++] = *text++;
    buffer_[length_] = '\0';
    return *this;
  }
  // Decimal digits, zero-padded to `width`.
  SafeText& AppendNumber(std::uint64_t value, int width = 0) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && count < 20);
    while (count < width && count < 20) digits[count++] = '0';
    while (count > 0 && length_ + 1 < N) buffer_[length_++] = digits[--count];
    buffer_[length_] = '\0';
    return *this;
  }
  const char* c_str() const { return buffer_; }
  std::size_t size() const { return length_; }

 private:
  char buffer_[N];
  std::size_t length_ = 0;
};

struct SafeLocalTime {
  int year, month, day, hour, minute, second;
};

// Prepares SafeLocalNow: takes the local time zone's offset from UTC now
// (not signal-safe). Call again when the zone may have changed.
void PrepareSafeLocalTime();
// The local time from the prepared offset (UTC before any preparation).
SafeLocalTime SafeLocalNow();

// Writes the text to standard output.
void SafeTrace(const char* text);
bool SafeWriteAll(int fd, const void* data, std::size_t length);
// Creates a new file (never an existing one) for writing, owner-only; -1
// when it cannot.
int SafeCreateNewFile(const char* path);
void SafeClose(int fd);

// Starts the program `path` with `argv` (null-terminated) and the process's
// environment and all signals unblocked, and waits for it to end. Its exit
// status (0-255), 128 + the signal that ended it, or -1 when it could not
// be started.
int SafeRunAndWait(const char* path, char* const argv[]);

// The running program file as an absolute Linux path; prepared by
// PrepareExecutablePath (not signal-safe), empty before.
void PrepareExecutablePath();
const char* ExecutablePath();

}  // namespace platform::crash
