#include "net/update_http.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "net/my_curl.h"
#include "platform/base/files.h"
#include "platform/base/find_files.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/stdio_files.h"
#include "platform/base/utf.h"

namespace {

std::atomic<unsigned> g_tempCounter{0};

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

bool SetLastWriteTime(const std::u16string& path, long long fileTime) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const ULONGLONG ticks =
      static_cast<ULONGLONG>(fileTime) * 10000000ULL + 116444736000000000ULL;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const BOOL ok = SetFileTime(file, nullptr, nullptr, &ft);
  CloseHandle(file);
  return ok != FALSE;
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

  std::u16string tempPath = fullPath + u"." +
                            platform::Utf8ToUtf16(std::to_string(::getpid())) + u"." +
                            platform::Utf8ToUtf16(std::to_string(g_tempCounter.fetch_add(1))) +
                            u".tmp";
  FILE* file = _wfopen(tempPath.c_str(), u"wbx");
  if (file == nullptr) {
    error.Format(u"CUpdateHttp::Write2FILE => 無法開檔案(%s)", fullPath.c_str());
    return kFailed;
  }
  const std::size_t written = length == 0 ? 0 : std::fwrite(data, 1, length, file);
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const bool closed = std::fclose(file) == 0;
  if (written != length || !flushed || !closed) {
    _wremove(tempPath.c_str());
    error = u"CUpdateHttp::Write2FILE:寫入長度不符合";
    return kFailed;
  }
  // A replaced program keeps its permissions (an executable stays one).
  struct stat oldStat;
  if (::stat(platform::ToLinuxPath(fullPath).c_str(), &oldStat) == 0 && S_ISREG(oldStat.st_mode)) {
    ::chmod(platform::ToLinuxPath(tempPath).c_str(), oldStat.st_mode & 07777);
  }
  if (fileTime >= 0) SetLastWriteTime(tempPath, fileTime);
  if (!MoveFileExW(tempPath.c_str(), fullPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    _wremove(tempPath.c_str());
    error.Format(u"CUpdateHttp::Write2FILE => 無法改名(%s)", fullPath.c_str());
    return kFailed;
  }
  error.Empty();
  return kOk;
}

bool DownloadUpdateFile(const CString& url, const CString& folder, const CString& fileName,
                        CString& error, CHttpClient::ProgressObserver observer,
                        void* observerUser) {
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
