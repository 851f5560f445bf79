/*
 * Low-level helpers for use inside a signal handler: clock time, output, file creation and running
 * a program. Work that a handler cannot do is done ahead by PrepareSafeLocalTime and
 * PrepareExecutablePath, which leave their results in two file-level variables that SafeLocalNow
 * and ExecutablePath only read. Without those calls the time is UTC and the path is empty.
 * SafeTrace writes through SafeWriteAll and ignores its result.
 */
#include "platform/crash/signal_safe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

extern char** environ;

namespace platform::crash {
namespace {

std::atomic<long> g_utcOffsetSeconds{0};
char g_executablePath[4096] = {};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long days, int& year, int& month, int& day) {
  // Counts from 1 March of year 0, so that a leap day comes last in its year. Day 0 becomes
  // 719468: era 4, year 369 of the era, day 306 of that year, which is 1 January 1970.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthPart = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthPart + 2) / 5 + 1);
  month = static_cast<int>(monthPart < 10 ? monthPart + 3 : monthPart - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

void PrepareSafeLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  g_utcOffsetSeconds.store(local.tm_gmtoff);
}

SafeLocalTime SafeLocalNow() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long seconds = static_cast<long long>(now.tv_sec) + g_utcOffsetSeconds.load();
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 need a step back: -1 second becomes day -1
  // with 86399 left, which is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  SafeLocalTime out {};
  CivilFromDays(days, out.year, out.month, out.day);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

void SafeTrace(const char* text) {
  std::size_t length = 0;
  while (text[length]) ++length;
  SafeWriteAll(STDOUT_FILENO, text, length);
}

bool SafeWriteAll(int fd, const void* data, std::size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t n = ::write(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    // A short write continues after the bytes taken; a result of 0 counts as failure, as retrying
    // it might never end.
    if (n <= 0) return false;
    p += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

int SafeCreateNewFile(const char* path) {
  for (;;) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

void SafeClose(int fd) {
  if (fd >= 0) ::close(fd);
}

int SafeRunAndWait(const char* path, char* const argv[]) {
  // _Fork skips the pthread_atfork handlers, which may not be async-signal-safe.
  const pid_t child = _Fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The crashing signal is blocked in its handler, and exec keeps the
    // mask: the report program must start with a clean one.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path, argv, environ);
    _exit(127);
  }
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, 0);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void PrepareExecutablePath() {
  const ssize_t n = ::readlink("/proc/self/exe", g_executablePath, sizeof g_executablePath - 1);
  g_executablePath[n > 0 ? n : 0] = '\0';
}

const char* ExecutablePath() { return g_executablePath; }

}  // namespace platform::crash
