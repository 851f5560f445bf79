#include "net/update_http.h"

#include <string>
#include <vector>

#include "foundation/file_replace.h"
#include "net/my_curl.h"
#include "platform/base/files.h"
#include "platform/base/find_files.h"
#include "platform/base/paths.h"
#include "platform/base/stdio_files.h"
#include "platform/base/utf.h"

namespace {

// The file name split into its parts with "." parts dropped; false for a
// name that could leave the folder or is no file name at all.
bool RelativeParts(const std::u16string& name, std::vector<std::u16string>& parts) {
  if (name.empty()) return false;
  if (name[0] == u'\\' || name[0] == u'/') return false;
  if (name.find(u':') != std::u16string::npos) return false;
  std::u16string part;
  auto flush = [&]() -> bool {
    if (part == u"..") return false;
    if (!part.empty() && part != u".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (char16_t c : name) {
    if (c < 0x20) return false;
    if (c == u'\\' || c == u'/') {
      if (!flush()) return false;
    } else {
      part += c;
    }
  }
  if (!flush()) return false;
  // A trailing separator names a folder, not a file.
  if (name.back() == u'\\' || name.back() == u'/') return false;
  return !parts.empty();
}

std::u16string Join(const std::u16string& folder, const std::vector<std::u16string>& parts,
                    std::size_t count) {
  std::u16string path = folder;
  while (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  for (std::size_t i = 0; i < count; ++i) path += u"\\" + parts[i];
  return path;
}

void EnsureFolder(const std::u16string& folder) {
  if (FileExists(CString(folder.c_str()))) return;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return;
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}

}  // namespace

int CUpdateHttp::Write2FILE(const CString& folder, const CString& fileName, const void* data,
                            std::size_t length, CString& error, long long fileTime) {
  if (data == nullptr) {
    error = u"CUpdateHttp::Write2FILE => fdat->File_Data==NULL";
    return kFailed;
  }
  std::vector<std::u16string> parts;
  if (!RelativeParts(std::u16string(fileName.GetString()), parts)) {
    error.Format(u"CUpdateHttp::Write2FILE => 檔名不合法(%s)", fileName.GetString());
    return kFailed;
  }
  const std::u16string folderText(folder.GetString());
  const std::u16string fullPath = Join(folderText, parts, parts.size());
  EnsureFolder(Join(folderText, parts, 0));
  if (parts.size() > 1) EnsureFolder(Join(folderText, parts, parts.size() - 1));

  // Left behind by an earlier scheme that renamed the old file aside.
  const std::u16string oldCopy = fullPath + u".old";
  if (FileExists(CString(oldCopy.c_str()))) _wremove(oldCopy.c_str());

  // Replaced through a temporary file, so that a short write leaves the old
  // file in place; a replaced program keeps its permissions (an executable
  // stays one).
  foundation::ReplaceFileOptions options;
  options.modifiedTime = fileTime;
  switch (foundation::ReplaceFileContents(platform::ToLinuxPath(fullPath), data, length,
                                          options)) {
    case foundation::ReplaceFileResult::kOk:
      break;
    case foundation::ReplaceFileResult::kOpenFailed:
      error.Format(u"CUpdateHttp::Write2FILE => 無法開檔案(%s)", fullPath.c_str());
      return kFailed;
    case foundation::ReplaceFileResult::kWriteFailed:
      error = u"CUpdateHttp::Write2FILE:寫入長度不符合";
      return kFailed;
    case foundation::ReplaceFileResult::kRenameFailed:
      error.Format(u"CUpdateHttp::Write2FILE => 無法改名(%s)", fullPath.c_str());
      return kFailed;
  }
  error.Empty();
  return kOk;
}

bool DownloadUpdateFile(const CString& url, const CString& folder, const CString& fileName,
                        CString& error, CHttpClient::ProgressObserver observer,
                        void* observerUser) {
  // What is downloaded here becomes the program, its modules or files of
  // its folder: over plain http anyone on the path could swap them. The
  // client keeps a transfer that starts on https on https through every
  // redirect. The address stays out of the text, which reaches the log.
  if (!IsHttpsUrl(url)) {
    error = u"DownloadUpdateFile => 下載網址不是https，已拒絕";
    return false;
  }
  std::string body;
  long long fileTime = -1;
  CString failure;
  long status = 0;
  if (CMyCurl::GetFile(url, body, fileTime, failure, observer, observerUser, &status) !=
      CMyCurl::kOk) {
    error = failure;
    return false;
  }
  // An error page must not replace a program file.
  if (status < 200 || status > 299) {
    error.Format(u"DownloadUpdateFile => HTTP %ld", status);
    return false;
  }
  if (CUpdateHttp::Write2FILE(folder, fileName, body.data(), body.size(), failure, fileTime) !=
      CUpdateHttp::kOk) {
    error = failure;
    return false;
  }
  return true;
}

bool FileExists(const CString& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path.GetString(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  const bool named = data.cFileName[0] != 0;
  FindClose(find);
  return named;
}
