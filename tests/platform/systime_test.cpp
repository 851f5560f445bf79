/*
 * Checks conversion between calendar fields and file times, local time offsets, and the clocks.
 * File times are compared as single 64-bit counts of 100 ns ticks, so one hour is 36000000000. The
 * conversion tests use fixed instants, while the clock tests read the clock several times and
 * allow for the time that passes in between. Local time depends on the process-wide TZ variable,
 * which a fixture saves before and restores after each test that changes it.
 */
#include "platform/base/systime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/base/filetime.h"
#include "platform/base/lasterror.h"

namespace {

struct CalendarCase {
  SYSTEMTIME time;  // {year, month, expected day of week, day, ...}
  // Ticks of 100 ns since the start of 1601, so the row one millisecond after it expects 10000.
  std::int64_t fileTime;
};

TEST(SystemTime, ConvertsBothWaysWithTheRightDayOfWeek) {
  const CalendarCase cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},  // the epoch, a Monday
      {{1601, 1, 1, 1, 0, 0, 0, 1}, 10000},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000LL},  // Thursday
      {{2000, 2, 2, 29, 12, 0, 0, 0}, 125962992000000000LL},
      {{2024, 12, 2, 31, 23, 59, 59, 999}, 133801631999990000LL},
      {{2100, 3, 1, 1, 0, 0, 0, 0}, 157520160000000000LL},  // 2100 is no leap year
  };
  for (const auto& c : cases) {
    SYSTEMTIME in = c.time;
    // No row falls on a Saturday, so a conversion that merely carried this value through would
    // fail the check on the way back.
    in.wDayOfWeek = 6;  // ignored on input
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&in, &ft)) << c.time.wYear;
    EXPECT_EQ(platform::FileTimeToInt64(ft), c.fileTime) << c.time.wYear;

    SYSTEMTIME out{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
    EXPECT_EQ(out.wYear, c.time.wYear);
    EXPECT_EQ(out.wMonth, c.time.wMonth);
    EXPECT_EQ(out.wDay, c.time.wDay);
    EXPECT_EQ(out.wDayOfWeek, c.time.wDayOfWeek) << c.time.wYear;
    EXPECT_EQ(out.wHour, c.time.wHour);
    EXPECT_EQ(out.wMinute, c.time.wMinute);
    EXPECT_EQ(out.wSecond, c.time.wSecond);
    EXPECT_EQ(out.wMilliseconds, c.time.wMilliseconds);
  }
}

TEST(SystemTime, OutOfRangeFieldsAreRefused) {
  // Each row has one field out of range: a year before 1601, a 29 February outside a leap year,
  // months 0 and 13, 31 April, hour 24, minute 60, second 60 and millisecond 1000.
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0},
      {2024, 0, 0, 1, 0, 0, 0, 0},   {2024, 4, 0, 31, 0, 0, 0, 0}, {2024, 1, 0, 1, 24, 0, 0, 0},
      {2024, 1, 0, 1, 0, 60, 0, 0},  {2024, 1, 0, 1, 0, 0, 60, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const auto& st : bad) {
    FILETIME ft{1, 1};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // The high half comes second and has its top bit set, which makes the count negative as a signed
  // 64-bit number.
  const FILETIME negative{0, 0x80000000u};
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
}

TEST(SystemTime, CompareFileTimeOrdersBothHalves) {
  // The low halves alone would order these the wrong way round: a is 0x1FFFFFFFF and b is
  // 0x200000000, just one tick later.
  const FILETIME a{0xFFFFFFFFu, 1};
  const FILETIME b{0, 2};
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

class LocalTimeTest : public ::testing::Test {
 protected:
  void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    // Makes the C library take up the changed variable; the tear-down needs it for the same
    // reason.
    tzset();
  }
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    // Copied, because the pointer from getenv may not outlive the setenv calls a test makes.
    if (old) oldZone_ = old;
  }
  void TearDown() override {
    // An unset variable and an empty one are different settings, so the flag decides between
    // restoring and removing.
    if (hadZone_) setenv("TZ", oldZone_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

  static FILETIME Utc(WORD y, WORD mo, WORD d, WORD h) {
    // The day of the week can stay 0, since the conversion ignores it on input.
    SYSTEMTIME st{y, mo, 0, d, h, 0, 0, 0};
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return ft;
  }

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

TEST_F(LocalTimeTest, UsesTheOffsetInEffectAtThatInstant) {
  struct Case {
    const char* zone;
    FILETIME utc;
    int offsetHours;
  };
  // The two Berlin rows differ only by season, 1 hour in January and 2 in July, so using one
  // offset for the whole year would fail one of them.
  const Case cases[] = {
      {"Asia/Taipei", Utc(2024, 1, 1, 0), 8},
      {"Asia/Taipei", Utc(2024, 7, 1, 0), 8},
      {"Europe/Berlin", Utc(2024, 1, 15, 12), 1},
      {"Europe/Berlin", Utc(2024, 7, 15, 12), 2},
  };
  for (const auto& c : cases) {
    SetZone(c.zone);
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&c.utc, &local));
    EXPECT_EQ(platform::FileTimeToInt64(local) - platform::FileTimeToInt64(c.utc),
              c.offsetHours * 36000000000LL)
        << c.zone;
    // The way back must find the same offset from the local time alone. No row lies near a clock
    // change, where a local time could be missing or occur twice.
    FILETIME back{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(CompareFileTime(&back, &c.utc), 0) << c.zone;
  }
}

TEST_F(LocalTimeTest, LocalAndSystemClocksAgree) {
  SetZone("Asia/Taipei");
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  FILETIME utcFt{};
  FILETIME localFt{};
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFt));
  ASSERT_TRUE(SystemTimeToFileTime(&local, &localFt));
  const std::int64_t diff = platform::FileTimeToInt64(localFt) - platform::FileTimeToInt64(utcFt);
  // The zone is 8 hours ahead. The two clocks are read one after the other, so the difference may
  // stray by up to 600000000 ticks, which is 60 seconds.
  EXPECT_NEAR(static_cast<double>(diff), 8 * 36000000000.0, 600000000.0);  // within a minute

  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  EXPECT_NEAR(static_cast<double>(platform::FileTimeToInt64(now) - platform::FileTimeToInt64(utcFt)),
              0.0, 600000000.0);
}

TEST(Clocks, TickCountsAndPerformanceCounterMoveForward) {
  // Read first, so the 32-bit count taken next is the later one. The unsigned subtraction stays
  // right across a wrap: from 0xFFFFFFFF to 1 is 2 ms.
  const ULONGLONG t64 = GetTickCount64();
  // The 32-bit count is the low half of the 64-bit one.
  EXPECT_LE(static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(t64)), 1000u);
  LARGE_INTEGER frequency{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  // Ten million counts a second makes one count 100 ns, the same unit as a file time.
  EXPECT_EQ(frequency.QuadPart, 10000000);
  LARGE_INTEGER a{};
  LARGE_INTEGER b{};
  QueryPerformanceCounter(&a);
  QueryPerformanceCounter(&b);
  // Equality is allowed, as two readings in a row can fall in the same tick.
  EXPECT_LE(a.QuadPart, b.QuadPart);
  EXPECT_GE(GetTickCount64(), t64);
}

}  // namespace
