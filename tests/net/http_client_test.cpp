// CHttpClient against the scripted HTTP peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "platform/base/paths.h"
#include "tools/test_peers/http_peer.h"
#include "tools/test_peers/tls_fixture.h"

namespace {

using peers::HttpPeer;
using peers::HttpRecord;
using peers::HttpRoute;

// Checks CHttpClient against a scripted HTTP server: a test sets routes on the peer, runs one or
// more transfers, then compares the client's result, body and headers with the requests the peer
// recorded. A true return means that the transfer finished, whatever the HTTP status, so several
// tests use a path without a route and take its 404 as an ordinary answer. The default time-out is
// static and shared by the clients, so SetUp and TearDown set it around each test. Request headers
// last for one transfer, while cookies stay with the client object.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { CHttpClient::SetDefaultTimeoutMs(10000); }
  // Puts back 20000, the value LoadTimeoutSetting gives when nothing is configured, because some
  // tests leave the shared default changed.
  void TearDown() override { CHttpClient::SetDefaultTimeoutMs(20000); }

  std::string Url(const std::string& path) const { return peer_.BaseUrl() + path; }

  // gtest builds a new fixture object for each test, so routes, records and the connection count
  // start afresh and exact counts can be compared.
  HttpPeer peer_;
};

HttpRoute Answer(int status, const std::string& body) {
  HttpRoute r;
  r.status = status;
  r.body = body;
  r.contentType = "text/plain";
  return r;
}

TEST_F(HttpClientTest, AnyHttpStatusIsACompletedTransferWithThePageAsBody) {
  peer_.SetRoute("GET", "/gone", Answer(410, "gone page"));
  peer_.SetRoute("POST", "/broken", Answer(500, "server fault page"));
  struct Case {
    const char* method;
    const char* path;
    long status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"GET", "/missing.txt", 404, "<html><body><h1>404 Not Found</h1></body></html>"},
      {"POST", "/missing", 404, "<html><body><h1>404 Not Found</h1></body></html>"},
      {"GET", "/gone", 410, "gone page"},
      {"POST", "/broken", 500, "server fault page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CHttpClient client;
    bool ok;
    if (std::string(c.method) == "GET") {
      ok = client.Get(Url(c.path), "", "");
    } else {
      client.SetUrl(Url(c.path));
      ok = client.Post("{}");
    }
    EXPECT_TRUE(ok);
    // LastResult is the result of the transport and stays 0 for 404, 410 and 500; the status has
    // to be read from ResponseCode.
    EXPECT_EQ(client.LastResult(), 0);
    EXPECT_EQ(client.ResponseCode(), c.status);
    EXPECT_EQ(client.ResponseBody(), c.body);
  }
  // A missing page is asked for once: it is no network failure.
  EXPECT_EQ(peer_.RecordsFor("/missing.txt").size(), 1u);
}

TEST_F(HttpClientTest, NoRequestCarriesExpectAndLargeBodiesArriveWhole) {
  HttpRoute echo;
  echo.echoBody = true;
  peer_.SetRoute("POST", "/echo", echo);
  // Large enough for libcurl to want "Expect: 100-continue"; the zero byte
  // must not end the body.
  std::string body(2 * 1024 * 1024 + 5, 'x');
  body[10] = '\0';
  CHttpClient client;
  client.SetUrl(Url("/echo"));
  ASSERT_TRUE(client.Post(body));
  EXPECT_EQ(client.ResponseBody().size(), body.size());
  ASSERT_TRUE(client.Get(Url("/missing"), "", ""));

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("http_expect_" + std::to_string(getpid()));
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }
  client.SetUrl(Url("/upload"));
  client.AddFormFile("f", file.string(), "", "");
  ASSERT_TRUE(client.UploadMultipart());
  std::filesystem::remove(file);

  const std::vector<HttpRecord> records = peer_.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].body, body);
  ASSERT_EQ(records[2].parts.size(), 1u);
  EXPECT_EQ(records[2].parts[0].data, body);
  for (const HttpRecord& r : records) {
    SCOPED_TRACE(r.method + " " + r.path);
    EXPECT_FALSE(r.HasHeader("Expect"));
  }
}

TEST_F(HttpClientTest, HeaderValueRules) {
  // An empty value and a lone newline differ. libcurl takes a header with nothing after the colon
  // as an order to drop it, so an empty value removes the Accept line libcurl would add by itself,
  // while "\n" asks for a header sent with no value. received is compared only where sent is true.
  struct Case {
    const char* name;
    const char* value;
    bool sent;
    const char* received;
  };
  const std::vector<Case> cases = {
      {"X-Plain", "value 1", true, "value 1"},
      {"X-Empty", "\n", true, ""},           // sent with an empty value
      {"Accept", "", false, ""},             // empty value removes libcurl's own
      {"X-Spaces", "a: b: c", true, "a: b: c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHttpClient client;
    client.AddHeader(c.name, c.value);
    ASSERT_TRUE(client.Get(Url("/h"), "", ""));
    const HttpRecord r = peer_.Records().back();
    EXPECT_EQ(r.HasHeader(c.name), c.sent);
    if (c.sent) {
      EXPECT_EQ(r.Header(c.name), c.received);
    }
  }
  // Request headers belong to one transfer only.
  CHttpClient client;
  client.AddHeader("X-Once", "1");
  ASSERT_TRUE(client.Get(Url("/h"), "", ""));
  ASSERT_TRUE(client.Get(Url("/h"), "", ""));
  const std::vector<HttpRecord> records = peer_.Records();
  EXPECT_TRUE(records[records.size() - 2].HasHeader("X-Once"));
  EXPECT_FALSE(records.back().HasHeader("X-Once"));
  EXPECT_EQ(records.back().Header("User-Agent"), "Mozilla/5.0");
}

TEST_F(HttpClientTest, FormFieldsAreEscapedAndEndWithAnAmpersand) {
  // Name and value are escaped separately, then joined by a bare = and closed by a bare &: "k&="
  // with "v/?#" becomes k%26%3D=v%2F%3F%23&. A space is %20, not +, and text outside ASCII is
  // escaped by its UTF-8 bytes, so 名 gives %E5%90%8D.
  struct Case {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{{"a", "1"}, {"b", "x y"}}, "a=1&b=x%20y&"},
      {{{"k&=", "v/?#"}}, "k%26%3D=v%2F%3F%23&"},
      {{{"名", "台積電"}}, "%E5%90%8D=%E5%8F%B0%E7%A9%8D%E9%9B%BB&"},
      {{{"empty", ""}}, "empty=&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CHttpClient client;
    client.SetUrl(Url("/form"));
    for (const auto& f : c.fields) client.AddFormField(f.first, f.second);
    ASSERT_TRUE(client.Post(""));
    const HttpRecord r = peer_.Records().back();
    EXPECT_EQ(r.body, c.text);
    ASSERT_EQ(r.form.size(), c.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(r.form[i], c.fields[i]);
  }
}

TEST_F(HttpClientTest, ResponseHeadersAreSplitAtTheirFirstColon) {
  HttpRoute route = Answer(200, "ok");
  // The clock value has colons of its own, so a split at a later colon would put part of it into
  // the name. Names keep their case, blanks and tabs around a value go, and a repeated header
  // stays as two entries in order of arrival.
  route.headers = {{"X-Clock", "2024-01-02 12:34:56"}, {"x-lower", "  padded\t"},
                   {"X-Twice", "1"}, {"X-Twice", "2"}};
  peer_.SetRoute("GET", "/headers", route);
  CHttpClient client;
  ASSERT_TRUE(client.Get(Url("/headers"), "", ""));
  const auto& headers = client.ResponseHeaders();
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.first);
  EXPECT_EQ(client.ResponseHeaderText().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  auto find = [&](const std::string& name) {
    std::vector<std::string> values;
    for (const auto& h : headers) {
      if (h.first == name) values.push_back(h.second);
    }
    return values;
  };
  EXPECT_EQ(find("X-Clock"), std::vector<std::string>{"2024-01-02 12:34:56"});
  EXPECT_EQ(find("x-lower"), std::vector<std::string>{"padded"});
  EXPECT_EQ(find("X-Twice"), (std::vector<std::string>{"1", "2"}));
  for (const auto& h : headers) EXPECT_EQ(h.first.find("HTTP/"), std::string::npos);
}

TEST_F(HttpClientTest, GetTriesThreeTimes) {
  // failures is how many requests the peer fails first. Two failures leave the third attempt to
  // succeed; three use up the attempts, so Get gives false with an empty body. attempts is 3 in
  // both, as the peer records failed requests too.
  struct Case {
    int failures;
    bool ok;
    size_t attempts;
  };
  const std::vector<Case> cases = {{0, true, 1}, {2, true, 3}, {3, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    const std::string path = "/flaky" + std::to_string(c.failures);
    HttpRoute route = Answer(200, "third time lucky");
    route.failTimes = c.failures;
    peer_.SetRoute("GET", path, route);
    CHttpClient client;
    EXPECT_EQ(client.Get(Url(path), "", ""), c.ok);
    EXPECT_EQ(peer_.RecordsFor(path).size(), c.attempts);
    EXPECT_EQ(client.ResponseBody(), c.ok ? "third time lucky" : "");
    if (!c.ok) {
      EXPECT_NE(client.LastResult(), 0);
    }
  }
  // A POST is sent once.
  HttpRoute route = Answer(200, "x");
  // One failure would be cured by a second attempt, so false with a single record shows that Post
  // makes none.
  route.failTimes = 1;
  peer_.SetRoute("POST", "/flakypost", route);
  CHttpClient client;
  client.SetUrl(Url("/flakypost"));
  EXPECT_FALSE(client.Post("{}"));
  EXPECT_EQ(peer_.RecordsFor("/flakypost").size(), 1u);
}

TEST_F(HttpClientTest, FileTimeComesFromLastModified) {
  HttpRoute stamped = Answer(200, "data");
  stamped.lastModified = 1700000000;
  peer_.SetRoute("GET", "/stamped.bin", stamped);
  peer_.SetRoute("GET", "/plain.bin", Answer(200, "data"));
  CHttpClient client;
  ASSERT_TRUE(client.Get(Url("/stamped.bin"), "", ""));
  EXPECT_EQ(client.FileTime(), 1700000000);
  // Same client, but no Last-Modified in this answer: FileTime has to go back to -1 and not keep
  // 1700000000 from the transfer before.
  ASSERT_TRUE(client.Get(Url("/plain.bin"), "", ""));
  EXPECT_EQ(client.FileTime(), -1);
}

TEST_F(HttpClientTest, MultipartPartsKeepTheirOrder) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("http_part_" + std::to_string(getpid()) + ".dmp");
  // The length is given because the text holds a zero byte at index 4, where construction from a C
  // string would stop. The line break and two dashes resemble the start of a multipart boundary
  // and must still arrive as data.
  const std::string content("dump\0bytes\r\n--not a boundary", 28);
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  CHttpClient client;
  client.SetUrl(Url("/upload"));
  client.AddFormField("first", "1");
  // Just the last component of the path is sent as the file name. The third argument does not
  // reach the request, as the search through the raw body at the end checks.
  client.AddFormFile("file", file.string(), "not sent", "application/x-dump");
  client.AddFormField("last", "名");
  ASSERT_TRUE(client.UploadMultipart());
  std::filesystem::remove(file);

  const HttpRecord r = peer_.RecordsFor("/upload").back();
  ASSERT_EQ(r.parts.size(), 3u);
  EXPECT_EQ(r.parts[0].name, "first");
  EXPECT_EQ(r.parts[0].data, "1");
  EXPECT_FALSE(r.parts[0].hasFilename);
  EXPECT_EQ(r.parts[1].name, "file");
  EXPECT_EQ(r.parts[1].filename, file.filename().string());
  EXPECT_EQ(r.parts[1].contentType, "application/x-dump");
  EXPECT_EQ(r.parts[1].data, content);
  EXPECT_EQ(r.parts[2].name, "last");
  EXPECT_EQ(r.parts[2].data, "名");
  EXPECT_EQ(r.body.find("not sent"), std::string::npos);
}

TEST_F(HttpClientTest, MissingUploadFileIsRefusedBeforeAnyConnection) {
  CHttpClient client;
  client.SetUrl(Url("/upload"));
  client.AddFormField("MD5", "abc");
  client.AddFormFile("uploadfile", "/nonexistent/folder/crash.dmp", "", "");
  EXPECT_FALSE(client.UploadMultipart());
  EXPECT_NE(client.LastResult(), 0);
  EXPECT_EQ(peer_.Connections(), 0);
  // The refused request leaves nothing behind for the next one.
  ASSERT_TRUE(client.UploadMultipart());
  // The URL outlives the refused upload, since the second request reaches /upload without another
  // SetUrl; the MD5 field and the file part are gone.
  const HttpRecord r = peer_.RecordsFor("/upload").back();
  EXPECT_TRUE(r.parts.empty());
}

TEST_F(HttpClientTest, GzipBodiesAreDecoded) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  HttpRoute route = Answer(200, text);
  route.gzip = true;
  peer_.SetRoute("GET", "/big.txt", route);
  CHttpClient client;
  ASSERT_TRUE(client.Get(Url("/big.txt"), "", ""));
  EXPECT_EQ(client.ResponseBody(), text);
  const HttpRecord r = peer_.Records().back();
  EXPECT_NE(r.Header("Accept-Encoding").find("gzip"), std::string::npos);
  // The list keeps Content-Encoding as received although ResponseBody is already decoded, so a
  // caller must not unpack the body again because of this header.
  bool gzipped = false;
  for (const auto& h : client.ResponseHeaders()) {
    if (h.first == "Content-Encoding" && h.second == "gzip") gzipped = true;
  }
  EXPECT_TRUE(gzipped);
}

TEST_F(HttpClientTest, CookiesStayWithTheirClient) {
  HttpRoute login = Answer(200, "welcome");
  login.headers = {{"Set-Cookie", "sid=abc123; Path=/"}};
  peer_.SetRoute("POST", "/login", login);
  CHttpClient first;
  first.SetUrl(Url("/login"));
  ASSERT_TRUE(first.Post("{}"));
  ASSERT_TRUE(first.Get(Url("/after"), "", ""));
  CHttpClient second;
  ASSERT_TRUE(second.Get(Url("/after"), "", ""));
  const std::vector<HttpRecord> after = peer_.RecordsFor("/after");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].Header("Cookie"), "sid=abc123");
  EXPECT_FALSE(after[1].HasHeader("Cookie"));
}

TEST_F(HttpClientTest, SlowAnswerEndsAtTheTotalTimeOut) {
  HttpRoute slow = Answer(200, "late");
  slow.delayMs = 30000;
  peer_.SetRoute("POST", "/slow", slow);
  // 150 ms against an answer held back for 30 s. The default is changed before the client is made,
  // and since Post makes one attempt, the time-out runs once.
  CHttpClient::SetDefaultTimeoutMs(150);
  CHttpClient client;
  client.SetUrl(Url("/slow"));
  EXPECT_FALSE(client.Post("{}"));
  EXPECT_EQ(std::string(CHttpClient::ResultText(client.LastResult())),
            "Timeout was reached");
}

TEST_F(HttpClientTest, TimeOutSettingIsKeptWithinTenSecondsAndThreeMinutes) {
  const std::string folder = peers::MakeTempFolder("http_timeout_");
  ASSERT_FALSE(folder.empty());
  const std::string ini = folder + "/SystemSetting.ini";
  const std::u16string windowsIni = platform::ToWindowsPath(ini);
  // A missing file or key gives 20000, while a value that is there but too small or not a number
  // gives 10000. The limits themselves are accepted: 10000 and 180000 stay, 9999 and 180001 move
  // to the nearest limit. 4294967295 is 2^32 - 1, the bit pattern of a 32-bit -1, and ends at the
  // lower limit, not the upper.
  const struct {
    const char* line;  // of [SYS]; null: no file at all
    long ms;
  } rows[] = {
      {nullptr, 20000},
      {"OTHER=1", 20000},
      {"GET_FILE_TIMEOUT=45000", 45000},
      {"GET_FILE_TIMEOUT=10000", 10000},
      {"GET_FILE_TIMEOUT=180000", 180000},
      {"GET_FILE_TIMEOUT=9999", 10000},
      {"GET_FILE_TIMEOUT=0", 10000},  // not "no time-out"
      {"GET_FILE_TIMEOUT=-5", 10000},
      {"GET_FILE_TIMEOUT=abc", 10000},
      {"GET_FILE_TIMEOUT=180001", 180000},
      {"GET_FILE_TIMEOUT=4294967295", 10000},
  };
  for (const auto& row : rows) {
    std::remove(ini.c_str());
    if (row.line != nullptr) std::ofstream(ini) << "[SYS]\r\n" << row.line << "\r\n";
    // A number that no row expects, so a load that left the old default in place would be noticed.
    CHttpClient::SetDefaultTimeoutMs(12345);
    EXPECT_EQ(CHttpClient::LoadTimeoutSetting(windowsIni.c_str()), row.ms) << row.line;
    EXPECT_EQ(CHttpClient::DefaultTimeoutMs(), row.ms) << row.line;
    EXPECT_EQ(CHttpClient().TimeoutMs(), row.ms) << row.line;
  }
  peers::RemoveTree(folder);
}

TEST_F(HttpClientTest, ZeroNeverSwitchesTheTimeOutOff) {
  // libcurl reads a time-out of 0 as no limit at all, so zero and negative values become
  // kDefaultTimeoutMs, both for the shared default and for a single client.
  for (const long ms : {0L, -1L}) {
    CHttpClient::SetDefaultTimeoutMs(ms);
    EXPECT_EQ(CHttpClient::DefaultTimeoutMs(), CHttpClient::kDefaultTimeoutMs) << ms;
    CHttpClient client;
    EXPECT_EQ(client.TimeoutMs(), CHttpClient::kDefaultTimeoutMs) << ms;
    // 150 is accepted: the ten-second minimum applies to the setting file, not to this call. It
    // also moves the client off the default, so that the next SetTimeoutMs has something to put
    // back.
    client.SetTimeoutMs(150);
    EXPECT_EQ(client.TimeoutMs(), 150);
    client.SetTimeoutMs(ms);
    EXPECT_EQ(client.TimeoutMs(), CHttpClient::kDefaultTimeoutMs) << ms;
  }
}

TEST_F(HttpClientTest, RedirectsAreFollowed) {
  HttpRoute moved;
  moved.redirectTo = "/new";
  peer_.SetRoute("GET", "/old", moved);
  peer_.SetRoute("GET", "/new", Answer(200, "new place"));
  CHttpClient client;
  ASSERT_TRUE(client.Get(Url("/old"), "", ""));
  EXPECT_EQ(client.ResponseBody(), "new place");
  EXPECT_EQ(peer_.RecordsFor("/new").size(), 1u);
  EXPECT_NE(peer_.RecordsFor("/new")[0].Header("Referer").find("/old"), std::string::npos);
}

TEST_F(HttpClientTest, DownloadToATargetFile) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("http_target_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  HttpRoute route = Answer(200, "file body");
  // The first attempt fails and the second fills the file, which must then hold the body once.
  route.failTimes = 1;
  peer_.SetRoute("GET", "/t.bin", route);
  CHttpClient client;
  client.SetTargetPath((dir / "t.bin").string());
  ASSERT_TRUE(client.Get(Url("/t.bin"), "", ""));
  EXPECT_TRUE(client.ResponseBody().empty());
  std::FILE* f = std::fopen((dir / "t.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  const size_t n = std::fread(buf, 1, sizeof(buf), f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "file body");
  // A target that cannot be created aborts the transfer.
  client.SetTargetPath((dir / "no" / "such" / "t.bin").string());
  // The route's single failure was spent above, so this false comes from the target, whose parent
  // folders do not exist.
  EXPECT_FALSE(client.Get(Url("/t.bin"), "", ""));
  std::filesystem::remove_all(dir);
}

// The limit counts decoded bytes, whether they go to memory or to a file,
// and an answer past it leaves neither a cut-off body nor a cut-off file.
// It is not fetched again: it would only be as large the next time.
TEST_F(HttpClientTest, BodiesPastTheLimitLeaveNothingBehind) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("http_limit_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  HttpRoute bomb;
  bomb.gzipBombBytes = 64u << 20;
  peer_.SetRoute("GET", "/bomb.bin", bomb);
  // A limit of 0 leaves the client's default, which the first two cases show to lie below 64 MiB.
  // The limit is inclusive: a decoded body of 67108864 bytes passes at exactly that limit and
  // fails at 67108863.
  struct Case {
    const char* name;
    bool toFile;
    std::size_t limit;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"memory, default limit", false, 0, false},
      {"file, default limit", true, 0, false},
      {"file, limit raised to the size", true, 64u << 20, true},
      {"memory, limit a byte short", false, (64u << 20) - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records pile up over the cases, so the count is taken before each transfer. Exactly one more
    // afterwards shows that going past the limit is not retried, unlike the network failures that
    // Get tries up to three times.
    const std::size_t before = peer_.RecordsFor("/bomb.bin").size();
    const std::filesystem::path target = dir / "bomb.bin";
    CHttpClient client;
    if (c.limit != 0) client.SetBodyLimit(c.limit);
    if (c.toFile) client.SetTargetPath(target.string());
    EXPECT_EQ(client.Get(Url("/bomb.bin"), "", ""), c.ok);
    EXPECT_EQ(client.BodyOverLimit(), !c.ok);
    EXPECT_EQ(peer_.RecordsFor("/bomb.bin").size(), before + 1);
    if (c.ok) {
      EXPECT_EQ(std::filesystem::file_size(target), 64u << 20);
    } else {
      EXPECT_TRUE(client.ResponseBody().empty());
      EXPECT_FALSE(std::filesystem::exists(target));
    }
    // Keeps the file of the successful case from being found by the next one; where no target
    // exists, remove just returns false.
    std::filesystem::remove(target);
  }
  std::filesystem::remove_all(dir);
}

TEST(HttpClientEscape, OnlyTheLastSegmentIsEscaped) {
  CHttpClient client;
  // The escaping starts after the last slash, so the host and the folders stay as they are. A URL
  // that ends in a slash has an empty last segment and is unchanged; text without a slash counts
  // as one segment.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://h/dl/sub/a b.txt", "http://h/dl/sub/a%20b.txt"},
      {"http://h/dl/名.tree", "http://h/dl/%E5%90%8D.tree"},
      {"http://h/dir/", "http://h/dir/"},
      {"a b", "a%20b"},
  };
  for (const auto& c : cases) EXPECT_EQ(client.EscapeLastPathSegment(c.first), c.second);
}

}  // namespace
