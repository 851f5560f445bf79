#include "api/json_file.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <iterator>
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

}  // namespace

bool ReadTextFile(rapidjson::Document& doc, const CString& path, std::uintmax_t maxBytes) {
  std::ifstream in(api::LinuxPath(path), std::ios::binary);
  if (!in) return false;
  // Read in pieces up to one byte past the limit, so that a file that grows
  // while it is read is bounded too.
  std::string text;
  char piece[64 * 1024];
  while (in && text.size() <= maxBytes) {
    const std::uintmax_t left = maxBytes - text.size();
    in.read(piece, left < sizeof piece ? static_cast<std::streamsize>(left + 1) : std::streamsize{sizeof piece});
    text.append(piece, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return false;
  if (text.size() > maxBytes) {
    if (Log_isInitialised()) {
      CString line;
      line.Format(u"Read %s refused: longer than %I64u bytes", path.Mid(path.ReverseFind(u'\\') + 1).GetString(),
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
    line.Format(u"Write %s failed: %d", path.Mid(path.ReverseFind(u'\\') + 1).GetString(), cause);
    Log_writeChar(line.GetString(), u'E');
  }
  return false;
}
