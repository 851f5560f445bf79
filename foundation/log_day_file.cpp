#include "foundation/log_day_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <string_view>

#include "foundation/file_replace.h"
#include "platform/base/paths.h"

namespace {

const std::string kLineEnd("\r\0\n\0", 4);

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

}  // namespace

bool LogDayFile::Open(const CString& name) {
  Close();
  const std::string path = platform::ToLinuxPath(name.View());
  struct stat st {};
  const bool existed = ::stat(path.c_str(), &st) == 0;
  fd_ = foundation::OpenOwnerOnlyForAppend(path);
  if (fd_ < 0) return false;
  // Only the same file still holds the line that was cut.
  if (name != name_) owed_.clear();
  name_ = name;
  if (!existed) {
    static const std::string kBom("\xFF\xFE", 2);
    foundation::WriteAll(fd_, kBom.data(), kBom.size());
  }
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
  const bool notes = lost_ > 0 && note;
  if (notes) {
    AppendUtf16Le(buffer, note(lost_));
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
    return true;
  }
  std::string owed;
  std::uint64_t lost = lost_;
  std::size_t start = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const std::size_t end = ends[i];
    const std::string piece = buffer.substr(start, end - start);
    const bool isOwed = owes && i == 0;
    const bool isNote = notes && i == (owes ? 1u : 0u);
    if (landed >= end) {
      if (isNote) lost -= lost_;  // reported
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
  return false;
}
