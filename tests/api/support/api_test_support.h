// A program folder of the test's own (SYS\SET\Keys.ini with a fresh
// string-cipher key, USER\SET), made the home folder of the requests while
// it lives; and the process log, written into a folder of its own at the
// debug level so that tests can read what was logged.
#pragma once

#include <string>

namespace apitest {

class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::string& Path() const { return folder_; }
  // `relative` uses "/".
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Permission bits of a file, or -1.
  int Mode(const std::string& relative) const;

 private:
  std::string folder_;
};

// Everything logged so far (UTF-8).
std::string LogText();

}  // namespace apitest
