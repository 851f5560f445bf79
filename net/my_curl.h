// The HTTP request functions of the program. Each converts its texts,
// runs one transfer and returns 0 on success or 899 on failure, with the
// response body as bytes and an error text. Success means the transfer
// completed, whatever the HTTP status; callers judge the body.
//
// RequestJSON, GetFile, PostForm and UploadFile use a client of their own
// and may run on several threads at once. PostJSON and PostJSONUtf8 share
// one process-wide client (it keeps its connection and cookies); calls on
// it are serialised, and before it is created they fail with 899.
#pragma once

#include <cstdint>
#include <string>

#include "net/http_client.h"
#include "platform/mfc/cstring.h"

class CMyCurl {
 public:
  static constexpr std::uint16_t kOk = 0;
  static constexpr std::uint16_t kFailed = 899;

  // Texts of the crash-report upload that follow "id", "im" and "st".
  struct UploadTexts {
    CString os;
    CString unsent1;
    CString unsent2;
    CString unsent3;
    CString pn;
    CString vc;
    CString vn;
  };

  static std::uint16_t RequestJSON(const CString& url, const CString& json, std::string& body,
                                   CString& error);
  // GET with the last path segment escaped; fileTime receives the remote
  // file time (seconds since 1970, -1 when the server sent none). The
  // observer, when given, sees the transfer's progress; httpStatus, when
  // given, receives the answer's status code.
  static std::uint16_t GetFile(const CString& url, std::string& body, long long& fileTime,
                               CString& error,
                               CHttpClient::ProgressObserver observer = nullptr,
                               void* observerUser = nullptr, long* httpStatus = nullptr);
  static std::uint16_t PostForm(const std::string& utf8Url, const CString& formBody,
                                std::string& body, CString& error);
  static std::uint16_t UploadFile(const std::string& utf8Url, const CString& md5,
                                  const std::string& utf8FilePath, const CString& id,
                                  const CString& im, const CString& st,
                                  const UploadTexts& texts, std::string& body, CString& error);
  static std::uint16_t PostJSON(const CString& url, const CString& json, std::string& body,
                                CString& error);
  static std::uint16_t PostJSONUtf8(const std::string& utf8Url, const std::string& utf8Json,
                                    std::string& body, CString& error);

  // The shared client: made by the update stage once the update server has
  // answered (with TCP keep-alive), deleted at shutdown. Creating it again
  // replaces the old one.
  static void CreateSharedClient();
  static void DeleteSharedClient();
  static bool HasSharedClient();
};

// True when the URL starts with "https://" (the scheme in any case).
// Transfers whose content must not be read or changed on the way (program
// files, crash dumps) refuse any other URL before connecting.
bool IsHttpsUrl(const CString& url);
