#include "foundation/log_day_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "foundation/file_replace.h"
#include "platform/base/paths.h"

namespace {

const std::string kLineEnd("\r\0\n\0", 4);
const std::string kByteOrderMark("\xFF\xFE", 2);

// Appends the text's UTF-16LE bytes: on a little-endian machine those are
// the string's own bytes.
void AppendUtf16Le(std::string& bytes, const CString& text) {
  const std::u16string_view units = text.View();
  if constexpr (std::endian::native == std::endian::little) {
    const std::size_t at = bytes.size();
    bytes.resize(at + units.size() * 2);
    std::memcpy(bytes.data() + at, units.data(), units.size() * 2);
  } else {
    for (char16_t c : units) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
  }
}

// What ends `line` after only `landed` of its bytes reached the file: the
// rest of its own CR LF when only that was missing, else a zero byte when
// half a character landed (so later characters stay whole) and CR LF.
std::string EndOfCutLine(const std::string& line, std::size_t landed) {
  if (landed + kLineEnd.size() >= line.size()) return line.substr(landed);
  return (landed % 2 ? std::string(1, '\0') : std::string()) + kLineEnd;
}

// The bytes of the line's text that never reached the file.
std::uint64_t TextLost(const std::string& line, std::size_t landed) {
  const std::size_t text = line.size() - kLineEnd.size();
  return landed < text ? text - landed : 0;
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

bool LogDayFile::Append(const std::vector<const CString*>& lines, const LossNote& note) {
  if (fd_ < 0) return false;
  // One buffer: the end owed to a cut line, the loss note, then the lines;
  // `ends` marks where each of these pieces ends in it.
  std::string buffer;
  std::vector<std::size_t> ends;
  ends.reserve(lines.size() + 2);
  const bool owes = !owed_.empty();
  if (owes) {
    buffer = owed_;
    ends.push_back(buffer.size());
  }
  const bool notes = (lost_ > 0 || earlierCut_) && note;
  if (notes) {
    AppendUtf16Le(buffer, note(Loss{lost_, earlierCut_}));
    ends.push_back(buffer.size());
  }
  for (const CString* line : lines) {
    AppendUtf16Le(buffer, *line);
    ends.push_back(buffer.size());
  }
  const std::size_t landed = foundation::WriteAll(fd_, buffer.data(), buffer.size());
  if (landed == buffer.size()) {
    owed_.clear();
    lost_ = 0;
    earlierCut_ = false;
    return true;
  }
  std::string owed;
  std::uint64_t lost = lost_;
  bool earlierCut = earlierCut_;
  std::size_t start = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const std::size_t end = ends[i];
    const std::string piece = buffer.substr(start, end - start);
    const bool isOwed = owes && i == 0;
    const bool isNote = notes && i == (owes ? 1u : 0u);
    if (landed >= end) {
      if (isNote) {  // reported
        lost -= lost_;
        earlierCut = false;
      }
    } else if (landed <= start) {
      if (isOwed) owed = piece;
      else if (!isNote) lost += piece.size();
    } else if (isOwed) {
      owed = piece.substr(landed - start);
    } else {
      owed = EndOfCutLine(piece, landed - start);
      if (!isNote) lost += TextLost(piece, landed - start);
    }
    start = end;
  }
  owed_ = std::move(owed);
  lost_ = lost;
  earlierCut_ = earlierCut;
  return false;
}
