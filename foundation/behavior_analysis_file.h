// The analytics event file of the day: a JSON array on disk that is
// complete after every append.
//
// It starts as "[{}]" (an empty object as first element). An append writes
// ",\n" + entry + "]" over the final "]" in one write, so after n appends
// the file reads "[{}" + n times (",\n" + entry) + "]". When a write fails
// part-way the file is cut back to the array it was. Entries are bytes in
// the ANSI code page; this class does not look into them.
//
// One mutex serialises every append, whichever thread makes it.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <string_view>

class CBehaviorEventFile {
 public:
  CBehaviorEventFile() = default;
  ~CBehaviorEventFile();
  CBehaviorEventFile(const CBehaviorEventFile&) = delete;
  CBehaviorEventFile& operator=(const CBehaviorEventFile&) = delete;

  // Creates the file owner-only (0600), or empties an existing one, and
  // writes "[{}]". Closes a file opened before. False when it cannot be
  // created or written; the object is then closed.
  bool Open(const std::string& linuxPath);
  void Close();
  bool IsOpen() const;

  // False (and nothing changed on disk) while closed or when the write
  // failed.
  bool Append(std::string_view entry);
  // Hands what was written to the disk.
  void Flush();

 private:
  mutable std::mutex mutex_;
  int fd_ = -1;
  off_t size_ = 0;  // bytes on disk, the final "]" included
};
