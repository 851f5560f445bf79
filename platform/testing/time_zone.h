// A time zone for the local times of a test (the variable TZ), put back as
// it was when the object goes.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace platform::testing {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      hadZone_ = true;
      oldZone_ = old;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (hadZone_) ::setenv("TZ", oldZone_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

}  // namespace platform::testing
