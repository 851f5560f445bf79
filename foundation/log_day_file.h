// One file of the application log, appended through its descriptor in
// UTF-16LE. The disk may take only part of a write (a full disk, a file
// size limit): the line it cut is ended before anything else goes into the
// file, and a note then says how many bytes never reached it, so that no
// line runs unmarked into the next and no loss goes unsaid.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"

class LogDayFile {
 public:
  // The line (CR LF included) that reports a loss of that many bytes.
  using LossNote = std::function<CString(std::uint64_t lostBytes)>;

  LogDayFile() = default;
  ~LogDayFile() { Close(); }
  LogDayFile(const LogDayFile&) = delete;
  LogDayFile& operator=(const LogDayFile&) = delete;

  // Opens `name` (a Windows path) for appending, owner-only: the log holds
  // what users do. A new file starts with the byte-order mark FF FE. A
  // line cut in another file is not ended in this one; a loss not yet
  // reported is reported here. False when the file cannot be opened.
  bool Open(const CString& name);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Appends whole lines, each ending in CR LF. False when the file did not
  // take them all (or is not open).
  bool Append(const std::vector<const CString*>& lines, const LossNote& note);
  // True when the open file no longer has a name (it was deleted): what is
  // appended to it then is lost.
  bool Unlinked() const;

 private:
  int fd_ = -1;
  CString name_;
  std::string owed_;        // the bytes that end a line a write cut short
  std::uint64_t lost_ = 0;  // bytes that never landed, not yet reported
};
