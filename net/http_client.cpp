/*
 * Runs HTTP transfers through a libcurl easy handle that is kept for the life of the client, so
 * cookies and connection options carry over from one transfer to the next. Callers first queue
 * headers, form records, a method or a target path; Get, Post or UploadMultipart then copies these
 * onto the handle and blocks in easy_perform. During that call libcurl calls back into the object,
 * which collects header text and counts and stores the body. FinishRequest ends a transfer that
 * had a handle: it drops the queued request, parses the headers and turns libcurl's result into
 * true or false.
 */
#include "net/http_client.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/app_log.h"
#include "foundation/curl_library.h"
#include "net/http_tls.h"
#include "platform/base/ini.h"
#include "platform/mfc/cstring.h"
#include "platform/base/stdio_files.h"
#include "platform/base/utf.h"

namespace {

// Atomic because clients may be built on one thread while another changes the default; a client
// reads it once, in its constructor.
std::atomic<long> g_defaultTimeoutMs{CHttpClient::kDefaultTimeoutMs};

// libcurl reads 0 as "no time-out": a transfer could then hang for good.
long BoundedTimeout(long ms) { return ms > 0 ? ms : CHttpClient::kDefaultTimeoutMs; }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Text made up only of white space gives an empty string. Header lines are split at '\n', so this
// is also what removes their trailing '\r'.
std::string Trim(const std::string& text) {
  const char* ws = " \t\r\n";
  const size_t first = text.find_first_not_of(ws);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(ws);
  return text.substr(first, last - first + 1);
}

// File parts are read from the streams the upload opened itself, so a file
// that vanishes between the check and the transfer cannot slip through.
size_t ReadFilePart(char* buffer, size_t size, size_t count, void* arg) {
  // A return of 0 tells libcurl the part has ended, so a read error with no bytes must be told
  // apart from end of file, or a truncated file would pass as complete. If an error comes after
  // some bytes, those are delivered first.
  FILE* file = static_cast<FILE*>(arg);
  const size_t got = std::fread(buffer, 1, size * count, file);
  if (got == 0 && std::ferror(file)) return CURL_READFUNC_ABORT;
  return got;
}

// libcurl calls this when it has to send a part again, for instance after a redirect; without it
// the stream would stay at its end.
int SeekFilePart(void* arg, curl_off_t offset, int origin) {
  FILE* file = static_cast<FILE*>(arg);
  return fseeko(file, static_cast<off_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK
                                                                : CURL_SEEKFUNC_FAIL;
}

// Measures by seeking to the end and leaves the stream at the start, ready for ReadFilePart. -1
// means the size could not be found, which libcurl also reads as an unknown part size.
curl_off_t FileSize(FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t size = ftello(file);
  if (fseeko(file, 0, SEEK_SET) != 0) return -1;
  return static_cast<curl_off_t>(size);
}

// Cuts at either kind of slash, so only the file's own name, not the local directory, goes into
// the upload. "a\b/c.txt" gives "c.txt"; a path ending in a slash gives an empty name.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::u16string Utf8ToWide(const std::string& utf8) { return platform::Utf8ToUtf16(utf8); }

FILE* OpenFileUtf8(const std::string& utf8Path, const char* mode) {
  if (mode == nullptr) return nullptr;
  const std::u16string path = Utf8ToWide(utf8Path);
  const std::u16string wideMode = Utf8ToWide(mode);
  return _wfopen(path.c_str(), wideMode.c_str());
}

void CHttpClient::SetDefaultTimeoutMs(long ms) { g_defaultTimeoutMs.store(BoundedTimeout(ms)); }
long CHttpClient::DefaultTimeoutMs() { return g_defaultTimeoutMs.load(); }

long CHttpClient::LoadTimeoutSetting(const char16_t* systemSettingIni, long* read) {
  // Read as a signed number: "-5" is below the range, not near 4 billion.
  const long setting = static_cast<INT>(
      GetPrivateProfileIntW(u"SYS", u"GET_FILE_TIMEOUT", kDefaultTimeoutMs, systemSettingIni));
  // `read` gets the value before it is clamped: "-5" reports -5 and returns 10000, 5000 also
  // returns 10000, and 200000 returns 180000.
  if (read) *read = setting;
  const long ms = std::clamp(setting, kMinTimeoutSettingMs, kMaxTimeoutSettingMs);
  SetDefaultTimeoutMs(ms);
  return ms;
}

CHttpClient::CHttpClient() {
  // Without libcurl there is no handle, and every transfer fails.
  const CurlLibrary* curl = Curl();
  if (curl == nullptr) return;
  // handle_ is non-null only when the library loaded, so methods that have checked handle_ call
  // Curl() without testing it again.
  handle_ = curl->easy_init();
  if (handle_ == nullptr) return;
  // An empty cookie file switches on the in-memory cookie engine: cookies
  // live as long as this handle.
  Curl()->easy_setopt(handle_, CURLOPT_COOKIEFILE, "");
  Curl()->easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CHttpClient::WriteCallback);
  // The handle keeps raw pointers to this object's members (both contexts, the error buffer and
  // `this`), so the object must stay at one address while the handle lives.
  Curl()->easy_setopt(handle_, CURLOPT_WRITEDATA, &bodyContext_);
  // Headers and body share one callback; the isHeader flag of the context tells them apart.
  Curl()->easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &CHttpClient::WriteCallback);
  Curl()->easy_setopt(handle_, CURLOPT_HEADERDATA, &headerContext_);
  Curl()->easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
  Curl()->easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &CHttpClient::ProgressCallback);
  Curl()->easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
  // libcurl skips the progress callback unless NOPROGRESS is turned off.
  Curl()->easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
  Curl()->easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
  Curl()->easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl()->easy_setopt(handle_, CURLOPT_ACCEPT_ENCODING, "");
  Curl()->easy_setopt(handle_, CURLOPT_SOCKOPTFUNCTION, &CHttpClient::SockOptCallback);
  Curl()->easy_setopt(handle_, CURLOPT_SOCKOPTDATA, this);
  nethttp::ApplyHttpTls(handle_);
  Curl()->easy_setopt(handle_, CURLOPT_AUTOREFERER, 1L);
  Curl()->easy_setopt(handle_, CURLOPT_BUFFERSIZE, 32768L);
  Curl()->easy_setopt(handle_, CURLOPT_VERBOSE, 0L);
  // Time-outs must not raise signals in a program with several threads.
  Curl()->easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  Curl()->easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, 20L);
  SetTimeoutMs(g_defaultTimeoutMs.load());
}

// The progress callback is removed first because easy_cleanup may still call it. The header list
// is freed last, once no handle can refer to it.
CHttpClient::~CHttpClient() {
  CloseTargetFile();
  if (handle_ != nullptr) {
    Curl()->easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, nullptr);
    Curl()->easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
    Curl()->easy_cleanup(handle_);
  }
  if (headerList_ != nullptr) Curl()->slist_free_all(headerList_);
}

void CHttpClient::SetTimeoutMs(long ms) {
  timeoutMs_ = BoundedTimeout(ms);
  if (handle_ != nullptr) Curl()->easy_setopt(handle_, CURLOPT_TIMEOUT_MS, timeoutMs_);
}

// url_ is kept as well as given to libcurl because ApplyRedirectRule looks at its scheme. It
// survives ClearRequest, so Post and UploadMultipart use the URL set last.
void CHttpClient::SetUrl(const std::string& url) {
  url_ = url;
  if (handle_ != nullptr) Curl()->easy_setopt(handle_, CURLOPT_URL, url_.c_str());
}

// Two values are special when ApplyHeaders builds the line: an empty one suppresses a header
// libcurl would send by itself, and a lone "\n" sends the header with no value. Names are not
// checked for duplicates.
void CHttpClient::AddHeader(const std::string& name, const std::string& value) {
  requestHeaders_.emplace_back(name, value);
}

void CHttpClient::AddFormField(const std::string& name, const std::string& value) {
  formRecords_.push_back(FormRecord{false, name, value, std::string(), std::string()});
}

// The path is only stored here; UploadMultipart opens the file. Post skips file records.
void CHttpClient::AddFormFile(const std::string& name, const std::string& utf8Path,
                              const std::string& note, const std::string& contentType) {
  formRecords_.push_back(FormRecord{true, name, utf8Path, note, contentType});
}

// The observer stays set across transfers. It runs inside easy_perform on the transferring thread,
// so a slow observer holds up the transfer.
void CHttpClient::SetProgressObserver(ProgressObserver observer, void* user) {
  progressObserver_ = observer;
  progressUser_ = user;
}

void CHttpClient::EnableTcpKeepAlive(long idleSeconds, long intervalSeconds) {
  if (handle_ == nullptr) return;
  Curl()->easy_setopt(handle_, CURLOPT_TCP_KEEPALIVE, 1L);
  Curl()->easy_setopt(handle_, CURLOPT_TCP_KEEPIDLE, idleSeconds);
  Curl()->easy_setopt(handle_, CURLOPT_TCP_KEEPINTVL, intervalSeconds);
}

// Gives 0 without a handle or when no response has been received.
long CHttpClient::ResponseCode() const {
  long code = 0;
  if (handle_ != nullptr) Curl()->easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

const char* CHttpClient::ResultText(int code) {
  const CurlLibrary* curl = Curl();
  return curl ? curl->easy_strerror(static_cast<CURLcode>(code)) : "libcurl cannot be loaded";
}

// Returning anything other than the number of bytes offered makes libcurl abort the transfer; a
// failed open and a short fwrite both rely on this.
size_t CHttpClient::WriteCallback(char* data, size_t size, size_t count, void* context) {
  auto* ctx = static_cast<WriteContext*>(context);
  if (ctx == nullptr || ctx->client == nullptr) return 0;
  CHttpClient& self = *ctx->client;
  const size_t bytes = size * count;
  // Header text is not counted against the body limit. When redirects are followed, the headers of
  // each response are appended one after another.
  if (ctx->isHeader) {
    self.responseHeaderText_.append(data, bytes);
    return bytes;
  }
  // Compares with the room left instead of adding, so the sum cannot wrap. With a limit of 8388608
  // and 8380000 bytes held, 8608 more are accepted and 8609 are refused. The inner min keeps the
  // subtraction from going below zero.
  if (bytes > self.bodyLimit_ - std::min(self.bodyBytes_, self.bodyLimit_)) {
    self.RefuseOversizedBody();
    return 0;  // a short count makes libcurl abort the transfer
  }
  self.bodyBytes_ += bytes;
  if (!self.targetPath_.empty()) {
    // The file is opened when the first body data arrives, so a transfer that fails before that
    // does not truncate an existing file.
    if (self.targetFile_ == nullptr) {
      self.targetFile_ = OpenFileUtf8(self.targetPath_, "wb");
      if (self.targetFile_ == nullptr) return 0;
    }
    return std::fwrite(data, 1, bytes, self.targetFile_);
  }
  self.responseBody_.append(data, bytes);
  return bytes;
}

int CHttpClient::ProgressCallback(void* client, std::int64_t dlTotal, std::int64_t dlNow,
                                  std::int64_t ulTotal, std::int64_t ulNow) {
  auto* self = static_cast<CHttpClient*>(client);
  if (self == nullptr || self->progressObserver_ == nullptr) return 0;
  return self->progressObserver_(self->progressUser_, static_cast<double>(dlTotal),
                                 static_cast<double>(dlNow), static_cast<double>(ulTotal),
                                 static_cast<double>(ulNow));
}

// Asks for a send buffer of 65536 + 32 = 65568 bytes on each new socket. The result of setsockopt
// is ignored, so a refusal does not stop the connection.
int CHttpClient::SockOptCallback(void* client, int socket, int /*purpose*/) {
  auto* self = static_cast<CHttpClient*>(client);
  const int size = (self != nullptr ? self->sendBufferBase_ : 65536) + 32;
  setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  return CURL_SOCKOPT_OK;
}

// Queues an empty Expect header, which stops libcurl from sending "Expect: 100-continue" and
// waiting for the answer, and resets everything the callbacks accumulate. Get calls it before each
// attempt; otherwise a retry would append to the previous attempt's body and count its bytes
// twice.
void CHttpClient::HandleExpectHeader() {
  bool present = false;
  for (const Header& h : requestHeaders_) {
    if (h.first == "Expect" && h.second.empty()) present = true;
  }
  if (!present) requestHeaders_.emplace_back("Expect", std::string());
  responseHeaders_.clear();
  responseBody_.clear();
  responseHeaderText_.clear();
  bodyBytes_ = 0;
  bodyOverLimit_ = false;
  // A failed attempt may have left part of a body in the target file; the
  // next one starts it afresh.
  CloseTargetFile();
}

void CHttpClient::ApplyRedirectRule() {
  // Redirects never leave https once a request started on it.
  Curl()->easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR,
                   StartsWithNoCase(url_, "https:") ? "https" : "http,https");
}

// Needs a handle. HandleExpectHeader must come first because the list below is built from
// requestHeaders_, including the entry it adds.
void CHttpClient::ApplyHeaders() {
  HandleExpectHeader();
  ApplyRedirectRule();
  Curl()->easy_setopt(handle_, CURLOPT_USERAGENT, userAgent_.c_str());
  // libcurl keeps the list pointer without copying the list, so the option is cleared before the
  // old list is freed. The new list has to live until FinishRequest detaches it.
  Curl()->easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
  Curl()->slist_free_all(headerList_);
  headerList_ = nullptr;
  for (const Header& h : requestHeaders_) {
    // "name;" sends the header with an empty value; "name: " with nothing
    // after it tells libcurl to leave the header out.
    const std::string line = h.second == "\n" ? h.first + ";" : h.first + ": " + h.second;
    // slist_append returns null on failure and leaves the existing list intact; keeping the old
    // pointer loses this one header, not the whole list.
    curl_slist* grown = Curl()->slist_append(headerList_, line.c_str());
    if (grown != nullptr) headerList_ = grown;
  }
  Curl()->easy_setopt(handle_, CURLOPT_HTTPHEADER, headerList_);
}

// Clears the verb and upload flag a previous transfer may have left on the handle. False means no
// method was queued and the caller has to select its own.
bool CHttpClient::SetMethod() {
  Curl()->easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, nullptr);
  Curl()->easy_setopt(handle_, CURLOPT_UPLOAD, 0L);
  if (method_.empty()) return false;
  if (method_ == "POST") {
    Curl()->easy_setopt(handle_, CURLOPT_POST, 1L);
  } else if (method_ == "GET") {
    Curl()->easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
  } else if (method_ == "PUT") {
    Curl()->easy_setopt(handle_, CURLOPT_UPLOAD, 1L);
  } else {
    Curl()->easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }
  return true;
}

// Runs inside easy_perform, called from WriteCallback, while targetPath_ is still set. The flag
// also stops Get from trying again.
void CHttpClient::RefuseOversizedBody() {
  bodyOverLimit_ = true;
  // Neither a cut-off body nor a cut-off file is of any use to a caller.
  responseBody_.clear();
  // clear() alone would keep the memory allocated, which can be as much as the body limit.
  responseBody_.shrink_to_fit();
  // A file is removed only if it is open for this attempt; when the very first chunk is refused,
  // nothing has been opened and an existing file stays.
  if (targetFile_ != nullptr) {
    CloseTargetFile();
    _wremove(Utf8ToWide(targetPath_).c_str());
  }
  CString text;
  text.Format(u"[CHttpClient]Answer larger than %llu bytes refused; transfer aborted.",
              static_cast<unsigned long long>(bodyLimit_));
  if (Log_isInitialised()) Log_writeChar(text.GetString(), u'E');
}

void CHttpClient::CloseTargetFile() {
  if (targetFile_ != nullptr) {
    std::fclose(targetFile_);
    targetFile_ = nullptr;
  }
}

// The queued headers and method are applied once and serve all the attempts. User and password are
// set only for a non-empty user and taken off afterwards, so the next transfer on this handle does
// not send them.
bool CHttpClient::Get(const std::string& url, const std::string& user,
                      const std::string& password) {
  if (handle_ == nullptr) return NoHandle();
  if (!url.empty()) SetUrl(url);
  ApplyHeaders();
  if (!SetMethod()) Curl()->easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
  if (!user.empty()) {
    Curl()->easy_setopt(handle_, CURLOPT_USERNAME, user.c_str());
    Curl()->easy_setopt(handle_, CURLOPT_PASSWORD, password.c_str());
  }
  Curl()->easy_setopt(handle_, CURLOPT_FILETIME, 1L);
  mode_ = kGet;
  // Only a libcurl failure leads to another attempt. An HTTP error status such as 500 still yields
  // CURLE_OK and ends the loop.
  for (int attempt = 0; attempt < 3; ++attempt) {
    HandleExpectHeader();
    errorBuffer_[0] = 0;
    lastResult_ = Curl()->easy_perform(handle_);
    // An oversized answer would only be as large the next time.
    if (lastResult_ == CURLE_OK || bodyOverLimit_) break;
  }
  curl_off_t fileTime = -1;
  if (Curl()->easy_getinfo(handle_, CURLINFO_FILETIME_T, &fileTime) != CURLE_OK) fileTime = -1;
  fileTime_ = fileTime;
  if (!user.empty()) {
    Curl()->easy_setopt(handle_, CURLOPT_USERNAME, nullptr);
    Curl()->easy_setopt(handle_, CURLOPT_PASSWORD, nullptr);
  }
  return FinishRequest();
}

// A non-empty `body` is sent as it is and the queued form fields are ignored; an empty one is
// replaced by the encoded fields. Unlike Get, this makes a single easy_perform call.
bool CHttpClient::Post(const std::string& body) {
  if (handle_ == nullptr) return NoHandle();
  ApplyHeaders();
  if (!SetMethod()) Curl()->easy_setopt(handle_, CURLOPT_POST, 1L);
  if (!body.empty()) {
    postBody_ = body;
  } else {
    postBody_.clear();
    for (const FormRecord& r : formRecords_) {
      if (r.isFile) continue;
      // Each field ends in "&", the last one too: a=1 and b="x y" give "a=1&b=x%20y&".
      postBody_ += Escape(r.name) + "=" + Escape(r.value) + "&";
    }
  }
  // The size goes with the text, so a body holding a zero byte is sent whole.
  Curl()->easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(postBody_.size()));
  // libcurl does not copy POSTFIELDS, so the text sits in a member that stays unchanged until the
  // transfer is over.
  Curl()->easy_setopt(handle_, CURLOPT_POSTFIELDS, postBody_.c_str());
  mode_ = kPost;
  errorBuffer_[0] = 0;
  lastResult_ = Curl()->easy_perform(handle_);
  // Detaches the buffer and sets the size back to -1, libcurl's default, so neither carries over
  // to a later transfer.
  Curl()->easy_setopt(handle_, CURLOPT_POSTFIELDS, nullptr);
  Curl()->easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
  return FinishRequest();
}

// Works in two passes over formRecords_: the first opens all the files, the second builds the
// parts. The URL must have been set before, and a queued method is not applied but is still
// cleared at the end.
bool CHttpClient::UploadMultipart() {
  if (handle_ == nullptr) return NoHandle();
  std::vector<FILE*> files;
  auto closeFiles = [&files] {
    for (FILE* f : files) std::fclose(f);
    files.clear();
  };
  // Every file must open before anything goes on the wire.
  for (const FormRecord& r : formRecords_) {
    if (!r.isFile) continue;
    FILE* f = OpenFileUtf8(r.value, "rb");
    // Files already opened are closed and the previous answer is wiped, so the caller does not
    // take old results for this upload's. FinishRequest then clears the queued request as after a
    // real transfer.
    if (f == nullptr) {
      closeFiles();
      responseHeaders_.clear();
      responseBody_.clear();
      responseHeaderText_.clear();
      bodyOverLimit_ = false;
      lastResult_ = CURLE_READ_ERROR;
      FinishRequest();
      return false;
    }
    files.push_back(f);
  }
  ApplyHeaders();
  curl_mime* mime = Curl()->mime_init(handle_);
  size_t fileIndex = 0;
  for (const FormRecord& r : formRecords_) {
    curl_mimepart* part = Curl()->mime_addpart(mime);
    Curl()->mime_name(part, r.name.c_str());
    if (r.isFile) {
      // Both passes walk the records in the same order, so the n-th file record gets the n-th
      // stream.
      FILE* f = files[fileIndex++];
      // The null argument is the free callback: the part does not own the stream, and closeFiles
      // closes it after the transfer.
      Curl()->mime_data_cb(part, FileSize(f), &ReadFilePart, &SeekFilePart, nullptr, f);
      Curl()->mime_filename(part, BaseName(r.value).c_str());
      if (!r.contentType.empty()) Curl()->mime_type(part, r.contentType.c_str());
    } else {
      // Passing the size keeps zero bytes inside a value; libcurl takes its own copy.
      Curl()->mime_data(part, r.value.data(), r.value.size());
    }
  }
  Curl()->easy_setopt(handle_, CURLOPT_MIMEPOST, mime);
  mode_ = kUpload;
  errorBuffer_[0] = 0;
  lastResult_ = Curl()->easy_perform(handle_);
  // The handle must let go of the form before mime_free destroys it, and the streams stay open
  // until easy_perform has returned.
  Curl()->easy_setopt(handle_, CURLOPT_MIMEPOST, nullptr);
  closeFiles();
  Curl()->mime_free(mime);
  return FinishRequest();
}

// Drops only what belongs to one request. URL, user agent, time-out, body limit, observer and the
// stored answer remain. mode_ goes back to idle, so another value is seen only while a request is
// running.
void CHttpClient::ClearRequest() {
  mode_ = kIdle;
  requestHeaders_.clear();
  formRecords_.clear();
  CloseTargetFile();
  targetPath_.clear();
  method_.clear();
}

bool CHttpClient::NoHandle() {
  ClearRequest();
  lastResult_ = CURLE_FAILED_INIT;
  return false;
}

// Needs a handle. The header list is detached before it is freed, as in ApplyHeaders. The result
// depends on libcurl's code alone, so a 404 answer returns true.
bool CHttpClient::FinishRequest() {
  ClearRequest();
  Curl()->easy_setopt(handle_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  Curl()->easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
  Curl()->slist_free_all(headerList_);
  headerList_ = nullptr;
  ParseResponseHeaders();
  return lastResult_ == CURLE_OK;
}

// Splits each line at its first colon, so "Date: Mon 10:00:00" keeps its later colons in the
// value. Lines without a colon, such as "HTTP/1.1 200 OK" and the blank line ending a block, are
// skipped. Repeated names are kept in the order received.
void CHttpClient::ParseResponseHeaders() {
  responseHeaders_.clear();
  size_t start = 0;
  const std::string& text = responseHeaderText_;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    responseHeaders_.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
}

// An empty result can mean empty input, no handle or a failure in libcurl.
std::string CHttpClient::Escape(const std::string& text) const {
  if (handle_ == nullptr) return std::string();
  char* escaped = Curl()->easy_escape(handle_, text.data(), static_cast<int>(text.size()));
  if (escaped == nullptr) return std::string();
  std::string result(escaped);
  // The text was allocated by libcurl and has to be released with libcurl's own free.
  Curl()->free(escaped);
  return result;
}

// "/files/my file.zip" becomes "/files/my%20file.zip". Everything after the last slash is escaped,
// so a query there loses its meaning: "?" turns into "%3F". Earlier segments are left as they are.
std::string CHttpClient::EscapeLastPathSegment(const std::string& url) const {
  const size_t slash = url.rfind('/');
  if (slash == std::string::npos) return Escape(url);
  return url.substr(0, slash + 1) + Escape(url.substr(slash + 1));
}
