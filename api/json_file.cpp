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

bool ReadTextFile(rapidjson::Document& doc, const CString& path) {
  std::ifstream in(api::LinuxPath(path), std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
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
