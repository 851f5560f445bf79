// One file of the application log, appended through its descriptor in
// UTF-16LE. The disk may take only part of a write (a full disk, a file
// size limit): the line it cut is ended before anything else goes into the
// file, and a note then says how many bytes never reached it, so that no
// line runs unmarked into the next and no loss goes unsaid. A file whose
// last line was cut before it was opened (the disk was full when an earlier
// run ended) gets the same: the line is ended and the loss noted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/mfc/cstring.h"

class LogDayFile {
 public:
  // A loss not yet reported in the file: the bytes the disk refused since
  // it was opened, and whether it was opened on a line cut short before
  // (how much of that line is lost is not known).
  struct Loss {
    std::uint64_t bytes = 0;
    bool earlierCut = false;
  };
  // The line (CR LF included) that reports a loss.
  using LossNote = std::function<CString(const Loss& loss)>;

  LogDayFile() = default;
  ~LogDayFile() { Close(); }
  LogDayFile(const LogDayFile&) = delete;
  LogDayFile& operator=(const LogDayFile&) = delete;

  // Opens `name` (a Windows path) for appending, owner-only: the log holds
  // what users do. A new file starts with the byte-order mark FF FE (so
  // does an empty one: the disk refused the mark). A file whose last line
  // has no line end gets one before the next line, and a loss note. A line
  // cut in another file is not ended in this one; a loss not yet reported is
  // reported here. False when the file cannot be opened.
  bool Open(const CString& name);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Appends whole lines, each ending in CR LF, with one write. False when
  // the file did not take them all (or is not open).
  bool Append(std::u16string_view lines, const LossNote& note);
  // True when the open file no longer has a name (it was deleted): what is
  // appended to it then is lost.
  bool Unlinked() const;
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  CString name_;
  std::string owed_;        // the bytes that end a line a write cut short
  std::uint64_t lost_ = 0;  // bytes that never landed, not yet reported
  bool earlierCut_ = false;  // opened on a cut line, not yet reported
};

// Tells the writer whether one of its open day files may have lost its
// name, without asking each file on every batch of lines: the kernel notes
// every change of a watched file's link count, and one read finds no note.
// A file that cannot be watched (no inotify, no /proc) makes every answer
// "maybe", so the writer asks the files as before.
class LogFileWatch {
 public:
  LogFileWatch() = default;
  ~LogFileWatch() { Stop(); }
  LogFileWatch(const LogFileWatch&) = delete;
  LogFileWatch& operator=(const LogFileWatch&) = delete;

  // Watches the file open as `file`, whatever its name. The next Changed
  // answers "maybe": the file may have lost its name before the watch began.
  void Add(const LogDayFile& file);
  // Forgets every file watched.
  void Stop();
  // False only when no watched file's links changed since the last call.
  bool Changed();

 private:
  int fd_ = -1;
  bool maybe_ = true;  // answered by the next Changed
  bool blind_ = false;  // a file could not be watched
};
