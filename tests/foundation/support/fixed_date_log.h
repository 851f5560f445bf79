// The process log for tests that read what the program logged: written into
// a throw-away folder at level 4, its clock held at 5 March 2024 so that the
// file's name is known. One per process, started on first use.
#pragma once

#include <string>

namespace testsupport {

class FixedDateLog {
 public:
  static FixedDateLog& Get();
  ~FixedDateLog();
  FixedDateLog(const FixedDateLog&) = delete;
  FixedDateLog& operator=(const FixedDateLog&) = delete;

  // Everything logged so far, as UTF-8.
  std::string Text();

 private:
  FixedDateLog();
  std::string folder_;
};

}  // namespace testsupport
