// Update files: a downloaded file stored in place of the old one, with the
// server's modification time.
#pragma once

#include <cstddef>

#include "net/http_client.h"
#include "platform/mfc/cstring.h"

class CUpdateHttp {
 public:
  static constexpr int kOk = 0;
  static constexpr int kFailed = 899;

  // Stores `length` bytes as "<folder>\<fileName>". The file name may name
  // subfolders but must stay below the folder: absolute or rooted names,
  // drive letters and ".." are refused. Missing folders are created. The
  // bytes go to a temporary file first, which then replaces the old file in
  // one rename, so a failed write never leaves a cut-off file behind. A
  // file time of 0 or more (seconds since 1970, UTC) becomes the file's
  // last-write time. Returns kOk, or kFailed with the reason in `error`.
  static int Write2FILE(const CString& folder, const CString& fileName, const void* data,
                        std::size_t length, CString& error, long long fileTime);
};

// Downloads the URL and stores it with Write2FILE. False with the reason in
// `error` when either step fails; an answer other than 2xx (an error page)
// is not stored over the file. Only https URLs are fetched (the server's
// chain and host name verified, redirects kept on https); any other URL is
// refused before a connection is made. An answer larger than
// CHttpClient::kMaxFileBytes (after decompression) is aborted as it
// arrives and nothing is stored. The observer, when given, sees the
// download's progress.
bool DownloadUpdateFile(const CString& url, const CString& folder, const CString& fileName,
                        CString& error, CHttpClient::ProgressObserver observer = nullptr,
                        void* observerUser = nullptr);

// True when the path names an existing file or folder.
bool FileExists(const CString& path);
