// One HTTP(S) transfer at a time over one libcurl easy handle: GET, POST of
// a text body or of URL-encoded form fields, multipart upload with file
// parts. The body goes to memory or to a file; the raw response-header text
// and the parsed header pairs are kept. A transfer that completes counts as
// success whatever the HTTP status: callers judge the body.
//
// TLS always verifies the peer's chain and host name. The extra CA file and
// the CRL file of the program's TLS trust setting are handed to libcurl; a
// chain member without a CRL is accepted with one warning in the log, a
// revoked one is refused. A redirect from https never leads to plain http.
//
// Not thread-safe: one thread uses a client at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// libcurl's own spellings, so that this header does not pull in curl.h.
typedef void CURL;
struct curl_slist;

class CHttpClient {
 public:
  using Header = std::pair<std::string, std::string>;
  // (user value, download total, downloaded, upload total, uploaded);
  // a non-zero result aborts the transfer.
  using ProgressObserver = int (*)(void* user, double dlTotal, double dlNow, double ulTotal,
                                   double ulNow);

  struct FormRecord {
    bool isFile = false;
    std::string name;
    std::string value;  // the UTF-8 path for a file part
    std::string note;   // kept with the record, never sent
    std::string contentType;
  };

  enum Mode : int { kIdle = 0, kPost = 1, kUpload = 2, kGet = 3 };

  CHttpClient();
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // The most body bytes one transfer may bring, counted after any
  // decompression (libcurl hands over decoded bytes), so that a small
  // compressed answer cannot swell into gigabytes in memory or on disk. A
  // transfer that passes the limit is aborted at that point with a log
  // line; a target file it had begun is removed.
  //  * kMaxReplyBytes: every client's limit unless set; JSON and form
  //    replies are far smaller (as large as a platform TCP reply may be).
  //  * kMaxFileBytes: update downloads (the program, its modules, skins,
  //    product trees), far above the largest such file.
  static constexpr std::size_t kMaxReplyBytes = std::size_t{8} << 20;
  static constexpr std::size_t kMaxFileBytes = std::size_t{128} << 20;

  static constexpr long kDefaultTimeoutMs = 20000;
  static constexpr long kMinTimeoutSettingMs = 10000;
  static constexpr long kMaxTimeoutSettingMs = 180000;

  // Whole-transfer time-out of clients built from now on, in milliseconds
  // (20000 until the program sets it). A client keeps the value it was
  // built with unless SetTimeoutMs changes it. A transfer always has one:
  // 0 or less (libcurl's "no time-out") gives 20000.
  static void SetDefaultTimeoutMs(long ms);
  static long DefaultTimeoutMs();
  void SetTimeoutMs(long ms);
  long TimeoutMs() const { return timeoutMs_; }
  // The program's setting: [SYS] GET_FILE_TIMEOUT of the given
  // SystemSetting.ini (20000 when absent), raised to 10000 and lowered to
  // 180000, becomes the default above. Returns it; `read`, when given,
  // receives the value as written (signed), for the start-up's log line.
  static long LoadTimeoutSetting(const char16_t* systemSettingIni, long* read = nullptr);

  // Request set-up; headers and form records are cleared after each transfer.
  void SetUrl(const std::string& url);
  const std::string& Url() const { return url_; }
  void AddHeader(const std::string& name, const std::string& value);
  void AddFormField(const std::string& name, const std::string& value);
  void AddFormFile(const std::string& name, const std::string& utf8Path, const std::string& note,
                   const std::string& contentType);
  // "POST", "GET", "PUT" or any other verb for the next transfer; empty
  // leaves the operation's own method.
  void SetMethodText(const std::string& method) { method_ = method; }
  // When set, the next transfer's body goes to this file (UTF-8 path, in
  // Windows or Linux form) instead of memory.
  void SetTargetPath(const std::string& utf8Path) { targetPath_ = utf8Path; }
  // The body limit of this client's transfers (kMaxReplyBytes until set).
  void SetBodyLimit(std::size_t bytes) { bodyLimit_ = bytes; }
  std::size_t BodyLimit() const { return bodyLimit_; }
  void SetProgressObserver(ProgressObserver observer, void* user);
  void SetUserAgent(const std::string& agent) { userAgent_ = agent; }
  // TCP keep-alive probes on this handle's connections (seconds).
  void EnableTcpKeepAlive(long idleSeconds, long intervalSeconds);

  // Transfers; true when the transfer completed. Get sets the URL itself
  // when `url` is not empty and tries up to three times.
  bool Get(const std::string& url, const std::string& user, const std::string& password);
  bool Post(const std::string& body);
  bool UploadMultipart();

  std::string Escape(const std::string& text) const;
  // Escapes what follows the last "/" (a URL without "/" is escaped whole).
  std::string EscapeLastPathSegment(const std::string& url) const;

  // Results of the last transfer.
  const std::string& ResponseBody() const { return responseBody_; }
  // Moves the body out (a download need not exist twice in memory).
  std::string TakeResponseBody() { return std::move(responseBody_); }
  const std::string& ResponseHeaderText() const { return responseHeaderText_; }
  const std::vector<Header>& ResponseHeaders() const { return responseHeaders_; }
  int LastResult() const { return lastResult_; }
  // The last transfer was aborted because its body passed the limit.
  bool BodyOverLimit() const { return bodyOverLimit_; }
  long ResponseCode() const;
  // Remote file time of the last GET in seconds since 1970, -1 when the
  // server gave none.
  long long FileTime() const { return fileTime_; }
  std::string ErrorText() const { return errorBuffer_; }
  int TransferMode() const { return mode_; }

  // libcurl's text for a result code.
  static const char* ResultText(int code);

 private:
  static size_t WriteCallback(char* data, size_t size, size_t count, void* context);
  static int ProgressCallback(void* client, std::int64_t dlTotal, std::int64_t dlNow,
                              std::int64_t ulTotal, std::int64_t ulNow);
  static int SockOptCallback(void* client, int socket, int purpose);

  struct WriteContext {
    bool isHeader;
    CHttpClient* client;
  };

  void ApplyHeaders();
  bool SetMethod();
  void HandleExpectHeader();
  void ApplyRedirectRule();
  bool FinishRequest();
  // What one request set (headers, form fields, method, target file).
  void ClearRequest();
  // A transfer asked of a client without a libcurl handle: it fails, and
  // says so in its result, as a transfer libcurl could not start would.
  bool NoHandle();
  void ParseResponseHeaders();
  void CloseTargetFile();
  void RefuseOversizedBody();

  int sendBufferBase_ = 65536;
  CURL* handle_ = nullptr;
  long timeoutMs_ = kDefaultTimeoutMs;
  FILE* targetFile_ = nullptr;
  bool targetFailed_ = false;
  std::string targetPath_;
  std::size_t bodyLimit_ = kMaxReplyBytes;
  std::size_t bodyBytes_ = 0;  // body bytes of the current attempt
  bool bodyOverLimit_ = false;
  int mode_ = kIdle;
  WriteContext bodyContext_{false, this};
  WriteContext headerContext_{true, this};
  ProgressObserver progressObserver_ = nullptr;
  void* progressUser_ = nullptr;
  std::string url_;
  int lastResult_ = 0;
  std::vector<FormRecord> formRecords_;
  std::vector<Header> requestHeaders_;
  std::vector<Header> responseHeaders_;
  std::string responseBody_;
  std::string responseHeaderText_;
  std::string userAgent_ = "Mozilla/5.0";
  char errorBuffer_[256] = {};
  std::string method_;
  std::string postBody_;
  curl_slist* headerList_ = nullptr;
  long long fileTime_ = -1;
};

// UTF-8 text to UTF-16.
std::u16string Utf8ToWide(const std::string& utf8);
// _wfopen of a UTF-8 path; null when the open fails.
FILE* OpenFileUtf8(const std::string& utf8Path, const char* mode);
