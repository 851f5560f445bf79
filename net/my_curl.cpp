/*
 * Runs the program's HTTP transfers over CHttpClient and turns each outcome into a result code, a
 * body and an error text. A request function converts its texts to UTF-8, prepares a client, runs
 * the transfer and hands the client to Finish, the common exit for transfers that were run.
 * RequestJSON, GetFile, PostForm and UploadFile create a client on the stack; PostJSON and
 * PostJSONUtf8 go through PostOnShared to the one held in g_sharedClient. g_sharedMutex guards
 * that pointer and the whole of every transfer made with it, so CreateSharedClient must have run
 * before the first shared post.
 */
#include "net/my_curl.h"

#include <memory>
#include <mutex>
#include <string_view>

#include "foundation/text_convert.h"
#include "platform/base/codepage.h"

namespace {

// Held for the use of the client as well as for access to the pointer; a lock around the pointer
// alone would let DeleteSharedClient destroy a client in mid-transfer.
std::mutex g_sharedMutex;
// Null before CreateSharedClient and again after DeleteSharedClient. Read and written only with
// g_sharedMutex held.
std::unique_ptr<CHttpClient> g_sharedClient;

// Gives "prefix => reason". The reason is converted to UTF-16 first because the format is a wide
// one: there %S takes the narrow prefix and %s the wide reason.
CString FailureText(const char* prefix, int result) {
  CString text;
  const std::u16string reason =
      platform::AnsiToWide(CHttpClient::ResultText(result), CP_THREAD_ACP);
  text.Format(u"%S => %s", prefix, reason.c_str());
  return text;
}

// Must be called after the transfer and before the client goes away, as it reads the body or the
// failure from it. On success `body` is replaced and `error` emptied; on failure `error` is set
// and `body` keeps what the caller had in it.
std::uint16_t Finish(CHttpClient& client, bool ok, const char* prefix, std::string& body,
                     CString& error) {
  if (ok) {
    body = client.TakeResponseBody();
    error.Empty();
    return CMyCurl::kOk;
  }
  // Asked before the general result, so that a transfer stopped for its size is reported with the
  // limit in bytes instead of the client's general result text.
  if (client.BodyOverLimit()) {
    error.Format(u"%S => 回應超過 %llu 位元組，已中止", prefix,
                 static_cast<unsigned long long>(client.BodyLimit()));
  } else {
    error = FailureText(prefix, client.LastResult());
  }
  return CMyCurl::kFailed;
}

// The lock lasts until Finish has taken the body, otherwise the next post could overwrite the
// response first. A slow server therefore holds up every other shared post, and also the creating,
// deleting and querying of the shared client.
std::uint16_t PostOnShared(const std::string& url, const std::string& json, std::string& body,
                           CString& error) {
  // Several timer threads post through the one client; one at a time.
  std::lock_guard<std::mutex> lock(g_sharedMutex);
  // Tested under the lock, so the client cannot vanish between this test and its use. No
  // connection is tried in this case.
  if (!g_sharedClient) {
    error = u"CMyCurl::RequestJSON => the shared HTTP client does not exist";
    return CMyCurl::kFailed;
  }
  CHttpClient& client = *g_sharedClient;
  client.SetUrl(url);
  const bool ok = client.Post(json);
  return Finish(client, ok, "CMyCurl::RequestJSON", body, error);
}

}  // namespace

std::uint16_t CMyCurl::RequestJSON(const CString& url, const CString& json, std::string& body,
                                   CString& error) {
  CHttpClient client;
  client.SetUrl(CStringToUtf8(url));
  const bool ok = client.Post(CStringToUtf8(json));
  return Finish(client, ok, "CMyCurl::RequestJSON", body, error);
}

// `fileTime` is written only when the transfer completes; on failure it keeps the caller's value.
// A completed transfer with an error status such as 404 still returns kOk, with the server's error
// page as the body, so callers that need the file itself should pass `httpStatus` and check it.
std::uint16_t CMyCurl::GetFile(const CString& url, std::string& body, long long& fileTime,
                               CString& error, CHttpClient::ProgressObserver observer,
                               void* observerUser, long* httpStatus) {
  CHttpClient client;
  // The limit and the observer have to be in place before Get, which runs the whole transfer.
  client.SetBodyLimit(CHttpClient::kMaxFileBytes);
  if (observer != nullptr) client.SetProgressObserver(observer, observerUser);
  const std::string escaped = client.EscapeLastPathSegment(CStringToUtf8(url));
  client.SetUrl(escaped);
  const bool ok = client.Get(escaped, std::string(), std::string());
  if (ok) fileTime = client.FileTime();
  // 0 stands for "no completed answer", so the caller's variable never keeps a status from an
  // earlier request.
  if (httpStatus != nullptr) *httpStatus = ok ? client.ResponseCode() : 0;
  return Finish(client, ok, "CMyCurl::GetFile", body, error);
}

// The form text is only converted to UTF-8 here; this function does no percent-encoding of names
// or values.
std::uint16_t CMyCurl::PostForm(const std::string& utf8Url, const CString& formBody,
                                std::string& body, CString& error) {
  CHttpClient client;
  client.SetUrl(utf8Url);
  client.AddHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  const bool ok = client.Post(CStringToUtf8(formBody));
  return Finish(client, ok, "CMyCurl::RequestJSON", body, error);
}

// The MD5 text comes from the caller and is sent as given; it is neither computed from the file
// nor compared with it here.
std::uint16_t CMyCurl::UploadFile(const std::string& utf8Url, const CString& md5,
                                  const std::string& utf8FilePath, const CString& id,
                                  const CString& im, const CString& st,
                                  const UploadTexts& texts, std::string& body, CString& error) {
  CHttpClient client;
  client.SetUrl(utf8Url);
  client.AddHeader("Content-Type", "multipart/form-data");
  // Converted once because the same digest goes out in two fields, "MD5" and "pm".
  const std::string digest = CStringToUtf8(md5);
  client.AddFormField("MD5", digest);
  client.AddFormFile("uploadfile", utf8FilePath, std::string(), std::string());
  client.AddFormField("pl", "PC");
  client.AddFormField("id", CStringToUtf8(id));
  client.AddFormField("pn", CStringToUtf8(texts.pn));
  client.AddFormField("vc", CStringToUtf8(texts.vc));
  client.AddFormField("vn", CStringToUtf8(texts.vn));
  client.AddFormField("pm", digest);
  client.AddFormField("os", CStringToUtf8(texts.os));
  client.AddFormField("im", CStringToUtf8(im));
  client.AddFormField("st", CStringToUtf8(st));
  client.AddFormField("dev", "PC");
  const bool ok = client.UploadMultipart();
  return Finish(client, ok, "CMyCurl::RequestJSON", body, error);
}

// Both conversions are finished before PostOnShared takes the lock, so they do not lengthen the
// time other threads wait.
std::uint16_t CMyCurl::PostJSON(const CString& url, const CString& json, std::string& body,
                                CString& error) {
  return PostOnShared(CStringToUtf8(url), CStringToUtf8(json), body, error);
}

// For callers that already hold UTF-8; it differs from PostJSON only in skipping the conversion.
std::uint16_t CMyCurl::PostJSONUtf8(const std::string& utf8Url, const std::string& utf8Json,
                                    std::string& body, CString& error) {
  return PostOnShared(utf8Url, utf8Json, body, error);
}

// The new client is built and configured before the lock is taken, so no other thread can see it
// without keep-alive. The assignment then destroys any earlier client, after waiting for a
// transfer running on it.
void CMyCurl::CreateSharedClient() {
  auto client = std::make_unique<CHttpClient>();
  client->EnableTcpKeepAlive(4, 2);
  std::lock_guard<std::mutex> lock(g_sharedMutex);
  g_sharedClient = std::move(client);
}

// Waits for a running shared post to end. The client is moved out under the lock and destroyed
// when `old` leaves scope, after the lock is released, so its clean-up blocks nobody. Later posts
// fail with kFailed, and a second call does nothing.
void CMyCurl::DeleteSharedClient() {
  std::unique_ptr<CHttpClient> old;
  {
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    old = std::move(g_sharedClient);
  }
}

// The answer can be out of date as soon as the lock is released, so a post may still fail after
// true; PostOnShared makes its own test.
bool CMyCurl::HasSharedClient() {
  std::lock_guard<std::mutex> lock(g_sharedMutex);
  return g_sharedClient != nullptr;
}

bool IsHttpsUrl(const CString& url) {
  static constexpr std::u16string_view kScheme = u"https://";
  const std::u16string_view text(url.GetString(), url.GetLength());
  // Keeps the loop inside the text: "https:/" has 7 characters against the scheme's 8 and is
  // refused here.
  if (text.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char16_t c = text[i];
    // Only the URL is folded to lower case, and only A to Z, so kScheme has to stay in lower case.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}
