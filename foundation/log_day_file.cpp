#include "foundation/log_day_file.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/file_replace.h"
#include "platform/base/paths.h"

namespace {

const std::string kLineEnd("\r\0\n\0", 4);
const std::string kByteOrderMark("\xFF\xFE", 2);

// Appends the text's UTF-16LE bytes: on a little-endian machine those are
// the string's own bytes.
void AppendUtf16Le(std::string& bytes, std::u16string_view units) {
  if constexpr (std::endian::native == std::endian::little) {
    bytes.append(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  } else {
    for (char16_t c : units) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
  }
}

// After a write of whole lines (each ending in CR LF) of which only `at`
// bytes landed: puts in `owed` what ends the line the disk cut (the rest of
// its own CR LF when only that was missing, else a zero byte when half a
// character landed, so that later characters stay whole, and CR LF), and
// returns how many bytes of the lines' text never landed.
std::uint64_t CutLines(std::string_view bytes, std::size_t at, std::string& owed) {
  owed.clear();
  if (at >= bytes.size()) return 0;
  if (at == 0 || (at % 2 == 0 && at >= kLineEnd.size() && bytes.substr(at - kLineEnd.size(), kLineEnd.size()) == kLineEnd))
    return bytes.size() - at;  // cut between two lines
  // The CR LF that ends the cut line: the first, at a character's offset,
  // that ends after `at`.
  std::size_t end = at >= 3 ? at - 3 : 0;
  end += end % 2;
  while (end + kLineEnd.size() <= bytes.size() && bytes.substr(end, kLineEnd.size()) != kLineEnd) end += 2;
  const std::string pad = at % 2 ? std::string(1, '\0') : std::string();
  if (end + kLineEnd.size() > bytes.size()) {
    owed = pad + kLineEnd;
    return bytes.size() - at;
  }
  const std::size_t next = end + kLineEnd.size();
  if (at >= end) {
    owed = std::string(bytes.substr(at, next - at));
    return bytes.size() - next;
  }
  owed = pad + kLineEnd;
  return (end - at) + (bytes.size() - next);
}

// What ends the last line of a file of `size` bytes (more than the mark)
// whose last bytes are `tail`: nothing when it ends in CR LF; else a zero
// byte when it ends in half a character, then the rest of CR LF. `textCut`
// tells whether the line's text itself was cut (more than its CR LF is
// missing).
std::string EndOfLastLine(const std::string& tail, std::size_t size, bool& textCut) {
  std::string end;
  std::string units = tail;
  if (size % 2) {
    end += '\0';
    units += '\0';
  }
  const auto unitAt = [&units](std::size_t fromEnd) -> char16_t {
    if (units.size() < 2 * fromEnd) return 0;
    const std::size_t at = units.size() - 2 * fromEnd;
    return static_cast<char16_t>(static_cast<unsigned char>(units[at]) |
                                 static_cast<unsigned char>(units[at + 1]) << 8);
  };
  textCut = false;
  if (unitAt(1) == u'\n' && unitAt(2) == u'\r') return end;
  if (unitAt(1) == u'\r') return end + kLineEnd.substr(2);
  textCut = true;
  return end + kLineEnd;
}

}  // namespace

bool LogDayFile::Open(const CString& name) {
  Close();
  const std::string path = platform::ToLinuxPath(name.View());
  fd_ = foundation::OpenOwnerOnlyForAppend(path);
  if (fd_ < 0) return false;
  struct stat st {};
  const std::size_t size = ::fstat(fd_, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  // Only the same file still holds the line that was cut.
  if (name != name_) owed_.clear();
  name_ = name;
  if (size < kByteOrderMark.size()) {
    // New, or the disk refused (part of) its mark.
    foundation::WriteAll(fd_, kByteOrderMark.data() + size, kByteOrderMark.size() - size);
    return true;
  }
  // A line this run cut is ended by what it owes; any other cut line was
  // left by an earlier writer of the file.
  if (!owed_.empty() || size == kByteOrderMark.size()) return true;
  // The last two characters, or one and a half (the descriptor only
  // writes).
  std::string tail(std::min<std::size_t>(size - kByteOrderMark.size(), size % 2 ? 3 : 4), '\0');
  const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (reader < 0) return true;
  const ssize_t read = ::pread(reader, tail.data(), tail.size(), static_cast<off_t>(size - tail.size()));
  ::close(reader);
  if (read != static_cast<ssize_t>(tail.size())) return true;
  bool textCut = false;
  owed_ = EndOfLastLine(tail, size, textCut);
  earlierCut_ = earlierCut_ || textCut;
  return true;
}

void LogDayFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LogDayFile::Unlinked() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

bool LogDayFile::Append(std::u16string_view lines, const LossNote& note) {
  if (fd_ < 0) return false;
  // Before the lines: the end owed to a cut line, then the note of a loss
  // not yet reported. Usually neither, and the lines go out as they are.
  std::string front = owed_;
  const std::size_t owedSize = front.size();
  const bool notes = (lost_ > 0 || earlierCut_) && note;
  if (notes) AppendUtf16Le(front, note(Loss{lost_, earlierCut_}).View());
  std::string converted;
  std::string_view body;
  if constexpr (std::endian::native == std::endian::little) {
    body = std::string_view(reinterpret_cast<const char*>(lines.data()), lines.size() * 2);
  } else {
    AppendUtf16Le(converted, lines);
    body = converted;
  }
  std::size_t landed = 0;
  if (front.empty()) {
    landed = foundation::WriteAll(fd_, body.data(), body.size());
  } else {
    // Still one write, so that no other writer of the file comes between.
    const std::string whole = front + std::string(body);
    landed = foundation::WriteAll(fd_, whole.data(), whole.size());
  }
  if (landed == front.size() + body.size()) {
    owed_.clear();
    lost_ = 0;
    earlierCut_ = false;
    return true;
  }
  if (landed < owedSize) {
    owed_ = owed_.substr(landed);
    lost_ += body.size();
  } else if (landed < front.size()) {
    // The note was cut: it is ended, and the loss is reported again.
    CutLines(std::string_view(front).substr(owedSize), landed - owedSize, owed_);
    lost_ += body.size();
  } else {
    // The note, if there was one, is in.
    if (notes) {
      lost_ = 0;
      earlierCut_ = false;
    }
    lost_ += CutLines(body, landed - front.size(), owed_);
  }
  return false;
}

void LogFileWatch::Add(const LogDayFile& file) {
  maybe_ = true;
  if (fd_ < 0 && !blind_) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The descriptor's own link names the open file even after a rename.
  const std::string path = "/proc/self/fd/" + std::to_string(file.Descriptor());
  if (fd_ < 0 || file.Descriptor() < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_ATTRIB) < 0)
    blind_ = true;
}

void LogFileWatch::Stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  maybe_ = true;
  blind_ = false;
}

bool LogFileWatch::Changed() {
  bool changed = std::exchange(maybe_, false) || blind_ || fd_ < 0;
  if (fd_ < 0) return changed;
  // Link counts, permissions and times all come as IN_ATTRIB; any note
  // sends the writer to ask the files. Read until none is left.
  alignas(inotify_event) char notes[4096];
  for (;;) {
    const ssize_t got = ::read(fd_, notes, sizeof notes);
    if (got > 0) {
      changed = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN) changed = true;
    return changed;
  }
}
