// The request functions of CMyCurl against the scripted HTTP peer: what
// each sends, what it hands back, its error texts and the shared client.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/my_curl.h"
#include "platform/base/utf.h"
#include "tests/foundation/support/fixed_date_log.h"
#include "tools/test_peers/http_peer.h"

namespace {

using peers::HttpPeer;
using peers::HttpRecord;
using peers::HttpRoute;

// Lets the tests write their literals in UTF-8 although most request functions take CString. The
// conversion goes through a plain pointer, so text with a NUL inside would be cut there.
CString W(const std::string& utf8) {
  const std::u16string wide = platform::Utf8ToUtf16(utf8);
  return CString(wide.c_str());
}

std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.GetString()); }

// GoogleTest builds a new fixture object for each test, so each one starts with its own peer and
// no records. The shared client and the default timeout are process-wide and outlive that object,
// which is why TearDown resets both.
class HttpRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { CHttpClient::SetDefaultTimeoutMs(10000); }
  void TearDown() override {
    // SharedClientMustExist asserts that no client is left over, so this runs after every test,
    // including those that never create one.
    CMyCurl::DeleteSharedClient();
    CHttpClient::SetDefaultTimeoutMs(20000);
  }
  std::string Url(const std::string& path) const { return peer_.BaseUrl() + path; }

  // A URL on which nothing listens.
  static std::string DeadUrl(const std::string& path) {
    // Starting a peer and stopping it again yields a real local port that has just been closed, so
    // a connect is refused at once instead of running into the timeout.
    HttpPeer gone;
    const std::string url = gone.BaseUrl() + path;
    gone.Stop();
    return url;
  }

  // Destroyed after TearDown has run, so the shared client is gone before the peer it was
  // connected to.
  HttpPeer peer_;
};

TEST_F(HttpRequestTest, RequestJSONPostsTheBodyAsUtf8) {
  HttpRoute route;
  route.body = "{\"code\":\"00000\",\"名\":1}";
  peer_.SetRoute("POST", "/v3/getInfo", route);
  std::string body;
  // Filled beforehand to show that a successful call clears the text of an earlier failure.
  CString error = u"stale";
  ASSERT_EQ(CMyCurl::RequestJSON(W(Url("/v3/getInfo")), W("{\"name\":\"台積電\"}"), body, error),
            CMyCurl::kOk);
  EXPECT_EQ(body, route.body);
  EXPECT_TRUE(error.IsEmpty());
  const HttpRecord r = peer_.Records().back();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, "{\"name\":\"台積電\"}");
}

TEST_F(HttpRequestTest, FailuresCarryTheFunctionNameAndLibcurlText) {
  const std::string dead = DeadUrl("/x");
  std::string body = "old";
  CString error;
  long long fileTime = 5;
  // Keeps its own copy of the error text, because the next request overwrites the one CString that
  // all the calls share.
  struct Outcome {
    const char* name;
    std::uint16_t result;
    std::string error;
    const char* prefix;
  };
  std::vector<Outcome> outcomes;
  // Items of a braced list are evaluated left to right, so the request has filled error before
  // U8(error) reads it. As arguments of an ordinary function call the order would be unspecified.
  outcomes.push_back({"RequestJSON", CMyCurl::RequestJSON(W(dead), W("{}"), body, error), U8(error),
                      "CMyCurl::RequestJSON => "});
  // PostForm, like PostJSON below, reports its failures under the name RequestJSON, so the
  // expected prefix differs from the function called.
  outcomes.push_back({"PostForm", CMyCurl::PostForm(dead, W("a=1"), body, error), U8(error),
                      "CMyCurl::RequestJSON => "});
  outcomes.push_back({"GetFile", CMyCurl::GetFile(W(dead), body, fileTime, error), U8(error),
                      "CMyCurl::GetFile => "});
  // Without a shared client PostJSON would fail before trying to connect, and its text would not
  // be the connect error.
  CMyCurl::CreateSharedClient();
  outcomes.push_back({"PostJSON", CMyCurl::PostJSON(W(dead), W("{}"), body, error), U8(error),
                      "CMyCurl::RequestJSON => "});
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.name);
    EXPECT_EQ(o.result, CMyCurl::kFailed);
    // The match is exact: GetFile must give "CMyCurl::GetFile => Couldn't connect to server". A
    // libcurl with another wording for this error would fail every row.
    EXPECT_EQ(o.error, std::string(o.prefix) + "Couldn't connect to server");
  }
  // A failed download leaves the caller's file time as it was.
  EXPECT_EQ(fileTime, 5);
}

// A gzip answer of a few kilobytes may inflate to gigabytes: the JSON
// request functions hold at most CHttpClient::kMaxReplyBytes of decoded
// body, and an answer that passes it is cut off as it arrives and fails
// with a text and a log line of its own.
TEST_F(HttpRequestTest, DecodedRepliesAreBoundedWhileTheyArrive) {
  // The expected texts below spell this limit out as 8388608, so a change of the constant needs a
  // change there too.
  const std::uint64_t limit = CHttpClient::kMaxReplyBytes;
  struct Case {
    const char* name;
    std::uint64_t inflated;
    bool shared;  // through the process-wide client
    bool ok;
  };
  // The limit itself is still accepted. One MiB more makes 9437184 bytes and is refused; a GiB is
  // 128 times the limit and would show up as memory use if the check waited for the whole body.
  const std::vector<Case> cases = {
      {"at the limit", limit, false, true},
      {"a MiB over", limit + (1u << 20), false, false},
      {"a GiB", std::uint64_t{1} << 30, false, false},
      {"a GiB on the shared client", std::uint64_t{1} << 30, true, false},
  };
  // Made once, ahead of the loop, so that the last row and the small request after the loop go
  // through the same client.
  CMyCurl::CreateSharedClient();
  auto& log = testsupport::FixedDateLog::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRoute bomb;
    bomb.gzipBombBytes = c.inflated;
    peer_.SetRoute("POST", "/v1/getTree", bomb);
    // The log keeps growing over the cases; remembering its length here limits the search below to
    // lines written by this request.
    const std::size_t logged = log.Text().size();
    std::string body = "old";
    CString error;
    const std::uint16_t result =
        c.shared ? CMyCurl::PostJSON(W(Url("/v1/getTree")), W("{}"), body, error)
                 : CMyCurl::RequestJSON(W(Url("/v1/getTree")), W("{}"), body, error);
    const std::string lines = log.Text().substr(logged);
    if (c.ok) {
      EXPECT_EQ(result, CMyCurl::kOk) << U8(error);
      EXPECT_EQ(body.size(), limit);
      // The peer's payload inflates to zero bytes only, so any other byte would mean the decoding
      // went wrong.
      EXPECT_EQ(body.find_first_not_of('\0'), std::string::npos);
      EXPECT_EQ(lines.find("[CHttpClient]"), std::string::npos) << lines;
    } else {
      EXPECT_EQ(result, CMyCurl::kFailed);
      // The part that arrived before the cut-off is not handed out; the caller's old body stays.
      EXPECT_EQ(body, "old");
      EXPECT_EQ(U8(error), "CMyCurl::RequestJSON => 回應超過 8388608 位元組，已中止");
      EXPECT_NE(lines.find("[CHttpClient]Answer larger than 8388608 bytes refused"),
                std::string::npos)
          << lines;
    }
  }
  // The shared client goes on serving after a refused answer.
  HttpRoute small;
  small.body = "{\"code\":\"00000\"}";
  peer_.SetRoute("POST", "/v1/getTree", small);
  std::string body;
  CString error;
  ASSERT_EQ(CMyCurl::PostJSON(W(Url("/v1/getTree")), W("{}"), body, error), CMyCurl::kOk);
  EXPECT_EQ(body, small.body);
}

// Only the part after the last slash is escaped: "a b.tree" becomes "a%20b.tree" and 名 becomes its
// three UTF-8 bytes, %E5%90%8D, while the slashes of "/dl/sub/" stay as they are.
TEST_F(HttpRequestTest, GetFileEscapesOnlyTheFileName) {
  HttpRoute file;
  // The explicit length of 9 keeps the NUL in the third place; without it the string would end
  // after two bytes, and the test would not show that binary data survives.
  file.body = std::string("\x1f\x8b\0binary", 9);
  file.lastModified = 1600000000;
  file.contentType = "application/octet-stream";
  peer_.SetRoute("GET", "/dl/sub/a%20b.tree", file);
  peer_.SetRoute("GET", "/dl/%E5%90%8D.txt", HttpRoute{});
  std::string body;
  long long fileTime = 0;
  CString error;
  ASSERT_EQ(CMyCurl::GetFile(W(Url("/dl/sub/a b.tree")), body, fileTime, error), CMyCurl::kOk);
  EXPECT_EQ(body, file.body);
  EXPECT_EQ(fileTime, 1600000000);
  ASSERT_EQ(CMyCurl::GetFile(W(Url("/dl/名.txt")), body, fileTime, error), CMyCurl::kOk);
  // The second route sets no modification time. The result is -1 and not the 1600000000 still in
  // the variable from the first download.
  EXPECT_EQ(fileTime, -1);
  const std::vector<HttpRecord> records = peer_.Records();
  // The records are taken before the third request, hence two. The assertion also guards the
  // indexing below.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].target, "/dl/sub/a%20b.tree");
  EXPECT_EQ(records[1].target, "/dl/%E5%90%8D.txt");
  // A missing file is a completed transfer: the page comes back.
  ASSERT_EQ(CMyCurl::GetFile(W(Url("/dl/none.bin")), body, fileTime, error), CMyCurl::kOk);
  // An HTTP error status does not make GetFile fail, so kOk alone does not tell a caller that the
  // file was there.
  EXPECT_NE(body.find("404"), std::string::npos);
}

TEST_F(HttpRequestTest, PostFormSendsItsContentType) {
  std::string body;
  CString error;
  // The form text is already percent-encoded by the caller. PostForm must send it unchanged, since
  // a second encoding would turn %E5 into %25E5.
  ASSERT_EQ(CMyCurl::PostForm(Url("/feedback"), W("id=7&text=%E5%A5%BD"), body, error),
            CMyCurl::kOk);
  const HttpRecord r = peer_.RecordsFor("/feedback").back();
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(r.body, "id=7&text=%E5%A5%BD");
  ASSERT_EQ(r.form.size(), 2u);
  // The peer's own form parser gets 好 back from %E5%A5%BD, so the body is also valid as a form.
  EXPECT_EQ(r.form[1], (std::pair<std::string, std::string>("text", "好")));
  EXPECT_EQ(body, "{\"result\":\"ok\"}");
}

TEST_F(HttpRequestTest, UploadFileSendsItsPartsInOrder) {
  // The process id in the name keeps test runs in parallel from sharing a dump. The stream that
  // writes it is a temporary, closed at the end of its statement, so the content is on file before
  // the upload reads it.
  const std::filesystem::path dump =
      std::filesystem::temp_directory_path() / ("upload_" + std::to_string(getpid()) + ".dmp");
  { std::ofstream(dump, std::ios::binary) << "MDMP-bytes"; }
  // The three unsent texts carry markers that the check on the raw request body looks for and must
  // not find.
  CMyCurl::UploadTexts texts;
  texts.os = u"Linux";
  texts.unsent1 = u"never-1";
  texts.unsent2 = u"never-2";
  texts.unsent3 = u"never-3";
  texts.pn = u"台股";
  texts.vc = u"105";
  texts.vn = u"1.0.5";
  std::string body;
  CString error;
  ASSERT_EQ(CMyCurl::UploadFile(Url("/upload"), u"d41d8cd9", dump.string(), u"ID1", u"IM1",
                                u"ST1", texts, body, error),
            CMyCurl::kOk);
  const HttpRecord r = peer_.RecordsFor("/upload").back();
  EXPECT_EQ(r.Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
  // The checksum argument is sent twice, as MD5 and as pm, and is not computed from the file. Both
  // "PC" values come from the function, not from an argument.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"MD5", "d41d8cd9"}, {"uploadfile", "MDMP-bytes"}, {"pl", "PC"},   {"id", "ID1"},
      {"pn", "台股"},      {"vc", "105"},                {"vn", "1.0.5"}, {"pm", "d41d8cd9"},
      {"os", "Linux"},     {"im", "IM1"},                {"st", "ST1"},   {"dev", "PC"}};
  ASSERT_EQ(r.parts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(r.parts[i].name, expected[i].first);
    EXPECT_EQ(r.parts[i].data, expected[i].second);
    // Only the dump, at index 1, is sent as a file; the other parts are plain fields.
    EXPECT_EQ(r.parts[i].hasFilename, i == 1);
  }
  EXPECT_EQ(r.body.find("never-"), std::string::npos);

  // A dump that is gone is refused before anything is sent.
  std::filesystem::remove(dump);
  // Connections are counted rather than records, so even a connection opened without a request
  // would be noticed.
  const int connections = peer_.Connections();
  EXPECT_EQ(CMyCurl::UploadFile(Url("/upload"), u"x", dump.string(), u"", u"", u"", texts, body,
                                error),
            CMyCurl::kFailed);
  EXPECT_EQ(U8(error).rfind("CMyCurl::RequestJSON => ", 0), 0u);
  EXPECT_EQ(peer_.Connections(), connections);
}

TEST_F(HttpRequestTest, SharedClientMustExist) {
  std::string body = "old";
  CString error;
  ASSERT_FALSE(CMyCurl::HasSharedClient());
  EXPECT_EQ(CMyCurl::PostJSON(W(Url("/v1/getFileList")), W("{}"), body, error), CMyCurl::kFailed);
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(CMyCurl::PostJSONUtf8(Url("/v1/getTree"), "{}", body, error), CMyCurl::kFailed);
  EXPECT_FALSE(error.IsEmpty());
  // Neither call created a client on demand or fell back to one of its own; nothing reached the
  // peer.
  EXPECT_TRUE(peer_.Records().empty());

  CMyCurl::CreateSharedClient();
  EXPECT_EQ(CMyCurl::PostJSON(W(Url("/v1/getFileList")), W("{\"a\":\"名\"}"), body, error),
            CMyCurl::kOk);
  EXPECT_EQ(body, "{\"code\":\"00000\",\"msg\":\"ok\"}");
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(peer_.Records().back().body, "{\"a\":\"名\"}");
  CMyCurl::DeleteSharedClient();
  // Deleting the client brings back the same failure as before its creation.
  EXPECT_EQ(CMyCurl::PostJSONUtf8(Url("/v1/getTree"), "{}", body, error), CMyCurl::kFailed);
}

TEST_F(HttpRequestTest, SharedClientKeepsCookiesAcrossCalls) {
  HttpRoute login;
  login.body = "{}";
  // The cookie names no path, so it applies to the folder of the URL that set it, /v1, where the
  // next request also goes.
  login.headers = {{"Set-Cookie", "route=abc"}};
  peer_.SetRoute("POST", "/v1/getAlert", login);
  CMyCurl::CreateSharedClient();
  std::string body;
  CString error;
  ASSERT_EQ(CMyCurl::PostJSONUtf8(Url("/v1/getAlert"), "{}", body, error), CMyCurl::kOk);
  ASSERT_EQ(CMyCurl::PostJSONUtf8(Url("/v1/useTimeLog"), "{}", body, error), CMyCurl::kOk);
  EXPECT_EQ(peer_.RecordsFor("/v1/useTimeLog").back().Header("Cookie"), "route=abc");
  // A request function with its own client starts without cookies.
  ASSERT_EQ(CMyCurl::RequestJSON(W(Url("/v3/getInfo")), W("{}"), body, error), CMyCurl::kOk);
  EXPECT_FALSE(peer_.RecordsFor("/v3/getInfo").back().HasHeader("Cookie"));
}

TEST_F(HttpRequestTest, SharedClientServesSeveralThreads) {
  HttpRoute echo;
  // The peer returns what it was sent, so a reply delivered to the wrong thread differs from that
  // thread's own text.
  echo.echoBody = true;
  peer_.SetRoute("POST", "/v1/useTimeLog", echo);
  CMyCurl::CreateSharedClient();
  constexpr int kThreads = 4;
  constexpr int kCalls = 10;
  // Each thread counts in its own slot, so no lock is needed, and the checks wait until all
  // threads are joined.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the rest may be
    // captured by reference since the threads are joined before it goes out of scope.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        const std::string json = "{\"t\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) + "}";
        std::string body;
        CString error;
        if (CMyCurl::PostJSONUtf8(Url("/v1/useTimeLog"), json, body, error) != CMyCurl::kOk ||
            body != json) {
          ++wrong[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  // Four threads with ten calls each make 40 records: no call was lost and none was sent twice.
  EXPECT_EQ(peer_.RecordsFor("/v1/useTimeLog").size(), static_cast<size_t>(kThreads * kCalls));
}

}  // namespace
