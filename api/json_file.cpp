#include "api/json_file.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "api/local_environment.h"
#include "api/shared_helpers.h"
#include "foundation/app_log.h"
#include "foundation/file_replace.h"
#include "foundation/json_text.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

void MakeFolderOf(const CString& path) {
  const int slash = path.ReverseFind(u'\\');
  if (slash <= 0) return;
  const CString folder = path.Left(slash);
  if (PathIsDirectoryW(folder.GetString())) return;
  const CString home = HomeFilePath(u"");
  if (folder.GetLength() > home.GetLength() &&
      folder.Left(home.GetLength()).CompareNoCase(home) == 0) {
    SHCreateDirectoryExW(nullptr, folder.GetString(), nullptr);
  } else {
    CreateDirectoryW(folder.GetString(), nullptr);
  }
}

// The file's own name, for log lines (the folder may hold the user's name).
CString FileNameOf(const CString& path) { return path.Mid(path.ReverseFind(u'\\') + 1); }

// A descriptor of the regular file at `path`, or -1. What is there is
// looked at before anything is opened: opening a FIFO waits for a writer,
// for ever, and a device may never end. A link to a regular file is
// followed, as these files' readers always did; a link to nothing is no
// file, as a missing one is. The open
// does not wait either, and the file opened must be the one looked at, for
// a path changed in between. `notAFile` is set when something other than a
// regular file stands at the path.
int OpenRegularFile(const std::string& path, bool& notAFile) {
  notAFile = false;
  struct stat seen;
  if (::stat(path.c_str(), &seen) != 0) return -1;
  if (!S_ISREG(seen.st_mode)) {
    notAFile = true;
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != seen.st_dev ||
      opened.st_ino != seen.st_ino) {
    notAFile = true;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool ReadTextFile(rapidjson::Document& doc, const CString& path, std::uintmax_t maxBytes) {
  bool notAFile = false;
  const int fd = OpenRegularFile(api::LinuxPath(path), notAFile);
  if (fd < 0) {
    if (notAFile && Log_isInitialised()) {
      CString line;
      line.Format(u"Read %s refused: not a regular file", FileNameOf(path).GetString());
      Log_writeChar(line.GetString(), u'E');
    }
    return false;
  }
  // Read in pieces up to one byte past the limit, so that a file that grows
  // while it is read is bounded too.
  std::string text;
  char piece[64 * 1024];
  bool failed = false;
  while (text.size() <= maxBytes) {
    const std::uintmax_t left = maxBytes - text.size();
    const ssize_t got = ::read(fd, piece, left < sizeof piece ? static_cast<size_t>(left + 1) : sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got <= 0) break;
    text.append(piece, static_cast<size_t>(got));
  }
  ::close(fd);
  if (failed) return false;
  if (text.size() > maxBytes) {
    if (Log_isInitialised()) {
      CString line;
      line.Format(u"Read %s refused: longer than %I64u bytes", FileNameOf(path).GetString(),
                  static_cast<unsigned long long>(maxBytes));
      Log_writeChar(line.GetString(), u'E');
    }
    return false;
  }
  ParseJsonText(doc, text);
  return !doc.HasParseError();
}

bool WriteTextFile(const rapidjson::Document& doc, const CString& path, const foundation::ReplaceFileOptions& options) {
  MakeFolderOf(path);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  if (!doc.Accept(writer)) return false;
  int cause = 0;
  const foundation::ReplaceFileResult result = foundation::ReplaceFileContents(
      api::LinuxPath(path), buffer.GetString(), buffer.GetSize(), options, &cause);
  if (result == foundation::ReplaceFileResult::kOk) return true;
  if (Log_isInitialised()) {
    CString line;
    line.Format(u"Write %s failed: %d", FileNameOf(path).GetString(), cause);
    Log_writeChar(line.GetString(), u'E');
  }
  return false;
}
