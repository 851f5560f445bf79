// The client on a system where libcurl cannot be loaded, played by a
// library name that no library has: every transfer fails with its message
// and nothing reaches the peer, nothing crashes, and no page is trusted to
// send commands, since without libcurl no address can be taken apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dui/advanced/html_view_commands.h"
#include "foundation/curl_library.h"
#include "foundation/curl_library_testing.h"
#include "net/http_client.h"
#include "net/my_curl.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "tools/test_peers/http_peer.h"
#include "tools/test_peers/tls_fixture.h"

namespace {

// Before any test can load libcurl.
class WithoutCurl : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SetCurlLibraryNameForTests("libcurl-not-installed.so.4")); }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new WithoutCurl);

// An HTTPS peer the program would trust (its CA in the [TLS] setting), with
// something to give for every request.
class WithoutCurlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = peers::MakeTempFolder("without_curl");
    ASSERT_FALSE(folder_.empty());
    fixture_ = new peers::TlsFixture(folder_);
    ASSERT_TRUE(fixture_->ok());
  }
  static void TearDownTestSuite() {
    delete fixture_;
    fixture_ = nullptr;
    peers::RemoveTree(folder_);
  }

  void SetUp() override {
    program_ = folder_ + "/program";
    std::filesystem::create_directories(program_ + "/SYS/SET");
    platform::SetProgramFolderForTests(platform::ToWindowsPath(program_));
    const std::u16string ini = platform::ToWindowsPath(program_ + "/SYS/SET/SystemSetting.ini");
    WritePrivateProfileStringW(u"TLS", u"EXTRA_CA_FILE", platform::ToWindowsPath(fixture_->CaFile()).c_str(),
                               ini.c_str());
    peer_ = std::make_unique<peers::HttpPeer>(peers::HttpPeer::TlsFiles{fixture_->valid.cert, fixture_->valid.key});
    peers::HttpRoute route;
    route.body = "secret";
    for (const char* method : {"GET", "POST"}) peer_->SetRoute(method, "/page", route);
  }
  void TearDown() override {
    CMyCurl::DeleteSharedClient();
    platform::SetProgramFolderForTests(u"");
  }

  static std::string folder_;
  static peers::TlsFixture* fixture_;
  std::string program_;
  std::unique_ptr<peers::HttpPeer> peer_;
};

std::string WithoutCurlTest::folder_;
peers::TlsFixture* WithoutCurlTest::fixture_ = nullptr;

TEST_F(WithoutCurlTest, EveryTransferFailsWithItsMessageAndNothingReachesThePeer) {
  EXPECT_EQ(Curl(), nullptr);
  const std::string url = peer_->BaseUrl() + "/page";
  const CString wideUrl(platform::Utf8ToUtf16(url).c_str());
  const std::string upload = program_ + "/dump.dmp";
  std::ofstream(upload) << "dump";
  CMyCurl::CreateSharedClient();

  using Transfer = std::function<std::uint16_t(std::string& body, CString& error)>;
  struct Case {
    const char* what;
    Transfer run;
    const char* error;
  };
  long status = -1;
  long long fileTime = -1;
  const Case cases[] = {
      {"GetFile",
       [&](std::string& body, CString& error) {
         return CMyCurl::GetFile(wideUrl, body, fileTime, error, nullptr, nullptr, &status);
       },
       "CMyCurl::GetFile => libcurl cannot be loaded"},
      {"RequestJSON",
       [&](std::string& body, CString& error) { return CMyCurl::RequestJSON(wideUrl, u"{}", body, error); },
       "CMyCurl::RequestJSON => libcurl cannot be loaded"},
      {"PostForm",
       [&](std::string& body, CString& error) { return CMyCurl::PostForm(url, u"a=1", body, error); },
       "CMyCurl::RequestJSON => libcurl cannot be loaded"},
      {"UploadFile",
       [&](std::string& body, CString& error) {
         return CMyCurl::UploadFile(url, u"md5", upload, u"id", u"im", u"st", CMyCurl::UploadTexts{}, body, error);
       },
       "CMyCurl::RequestJSON => libcurl cannot be loaded"},
      {"PostJSON on the shared client",
       [&](std::string& body, CString& error) { return CMyCurl::PostJSON(wideUrl, u"{}", body, error); },
       "CMyCurl::RequestJSON => libcurl cannot be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    CString error;
    EXPECT_EQ(c.run(body, error), CMyCurl::kFailed);
    EXPECT_EQ(platform::Utf16ToUtf8(error.View()), c.error);
    EXPECT_TRUE(body.empty());
  }
  EXPECT_EQ(status, 0);

  // Each failure shows in the result too, which stays no success (0).
  CHttpClient client;
  EXPECT_FALSE(client.Get(url, "user", "password"));
  EXPECT_NE(client.LastResult(), 0);
  client.SetUrl(url);
  EXPECT_FALSE(client.Post("{}"));
  EXPECT_NE(client.LastResult(), 0);
  client.AddFormFile("file", upload, "", "");
  EXPECT_FALSE(client.UploadMultipart());
  EXPECT_NE(client.LastResult(), 0);
  EXPECT_EQ(client.ResponseCode(), 0);
  EXPECT_TRUE(client.ResponseBody().empty());
  EXPECT_STREQ(CHttpClient::ResultText(client.LastResult()), "libcurl cannot be loaded");

  EXPECT_EQ(peer_->Connections(), 0);
}

// The HTML view trusts a page by its address taken apart by libcurl's
// parser; without it, neither a listed https host nor a local page below
// the program folder (both trusted where libcurl loads) may send commands.
TEST_F(WithoutCurlTest, NoPageIsTrustedToSendCommands) {
  PageCommandTrust trust;
  trust.programFolder = CString(platform::ToWindowsPath(program_).c_str());
  trust.hosts = {CString(u"trusted.example"), CString(u"127.0.0.1:") + CString(std::to_string(peer_->Port()).c_str())};
  const std::string pages[] = {
      "https://trusted.example/page.html",
      peer_->BaseUrl() + "/page.html",
      "file://" + program_ + "/SYS/page.html",
  };
  for (const std::string& page : pages) {
    EXPECT_FALSE(IsTrustedCommandPage(CString(platform::Utf8ToUtf16(page).c_str()), trust)) << page;
  }
}

}  // namespace
