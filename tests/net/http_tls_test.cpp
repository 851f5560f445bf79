// HTTPS through CHttpClient: the certificate table of the TLS fixture, the
// trust setting shared with the platform sockets, and redirects that would
// leave https.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "net/my_curl.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "tools/test_peers/http_peer.h"
#include "tools/test_peers/tls_fixture.h"

namespace {

using peers::HttpPeer;
using peers::HttpRoute;

class HttpTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = peers::MakeTempFolder("http_tls");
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
    CHttpClient::SetDefaultTimeoutMs(10000);
    program_ = folder_ + "/program";
    std::filesystem::create_directories(program_ + "/SYS/SET");
    platform::SetProgramFolderForTests(platform::ToWindowsPath(program_));
    Trust(fixture_->CaFile(), fixture_->CrlFile());
  }
  void TearDown() override {
    platform::SetProgramFolderForTests(u"");
    CHttpClient::SetDefaultTimeoutMs(20000);
  }

  // Writes the [TLS] setting of the program folder; empty removes a key.
  void Trust(const std::string& caFile, const std::string& crlFile) {
    const std::u16string ini = platform::ToWindowsPath(program_ + "/SYS/SET/SystemSetting.ini");
    const std::u16string ca = platform::ToWindowsPath(caFile);
    const std::u16string crl = platform::ToWindowsPath(crlFile);
    WritePrivateProfileStringW(u"TLS", u"EXTRA_CA_FILE", caFile.empty() ? nullptr : ca.c_str(),
                               ini.c_str());
    WritePrivateProfileStringW(u"TLS", u"CRL_FILE", crlFile.empty() ? nullptr : crl.c_str(),
                               ini.c_str());
  }

  static std::unique_ptr<HttpPeer> Serve(const peers::CertFiles& files) {
    auto peer = std::make_unique<HttpPeer>(HttpPeer::TlsFiles{files.cert, files.key});
    HttpRoute route;
    route.body = "secret";
    peer->SetRoute("GET", "/file.bin", route);
    return peer;
  }

  static std::string folder_;
  static peers::TlsFixture* fixture_;
  std::string program_;
};

std::string HttpTlsTest::folder_;
peers::TlsFixture* HttpTlsTest::fixture_ = nullptr;

TEST_F(HttpTlsTest, CertificateTable) {
  struct Case {
    const char* name;
    const peers::CertFiles* files;
    bool connects;
  };
  const std::vector<Case> cases = {
      {"valid", &fixture_->valid, true},
      {"expired", &fixture_->expired, false},
      {"wrong name", &fixture_->wrongName, false},
      {"untrusted CA", &fixture_->untrusted, false},
      {"revoked", &fixture_->revoked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto peer = Serve(*c.files);
    CHttpClient client;
    EXPECT_EQ(client.Get(peer->BaseUrl() + "/file.bin", "", ""), c.connects);
    if (c.connects) {
      EXPECT_EQ(client.ResponseBody(), "secret");
    } else {
      EXPECT_NE(client.LastResult(), 0);
      EXPECT_TRUE(client.ResponseBody().empty());
      // Refused during the handshake: no request ever reached the peer.
      EXPECT_TRUE(peer->Records().empty());
    }
  }
}

TEST_F(HttpTlsTest, RevocationNeedsTheCrlSetting) {
  struct Case {
    const char* name;
    std::string crlFile;
    bool connects;
  };
  // Without a CRL of the chain revocation cannot be checked: the connection
  // goes on (with one warning in the log), the same rule as the platform
  // sockets'; the test CA stays the only trust anchor that knows the peer.
  const std::vector<Case> cases = {{"no CRL setting", "", true},
                                   {"CRL of another CA only", fixture_->ForeignCrlFile(), true},
                                   {"CRL setting", fixture_->CrlFile(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trust(fixture_->CaFile(), c.crlFile);
    auto peer = Serve(fixture_->revoked);
    CHttpClient client;
    EXPECT_EQ(client.Get(peer->BaseUrl() + "/file.bin", "", ""), c.connects);
  }
  // Without the extra CA the test CA is unknown.
  Trust("", "");
  auto peer = Serve(fixture_->valid);
  CHttpClient client;
  EXPECT_FALSE(client.Get(peer->BaseUrl() + "/file.bin", "", ""));
}

TEST_F(HttpTlsTest, RedirectFromHttpsToHttpIsRefused) {
  HttpPeer plain;
  HttpRoute target;
  target.body = "downgraded";
  plain.SetRoute("GET", "/new", target);
  auto secure = Serve(fixture_->valid);
  HttpRoute down;
  down.redirectTo = plain.BaseUrl() + "/new";
  secure->SetRoute("GET", "/old", down);
  HttpRoute up;
  up.redirectTo = secure->BaseUrl() + "/file.bin";
  plain.SetRoute("GET", "/up", up);

  CHttpClient client;
  EXPECT_FALSE(client.Get(secure->BaseUrl() + "/old", "", ""));
  EXPECT_TRUE(plain.RecordsFor("/new").empty());
  // The other way is allowed.
  EXPECT_TRUE(client.Get(plain.BaseUrl() + "/up", "", ""));
  EXPECT_EQ(client.ResponseBody(), "secret");
}

TEST_F(HttpTlsTest, RequestFunctionsVerifyToo) {
  auto bad = Serve(fixture_->wrongName);
  std::string body;
  long long fileTime = 0;
  CString error;
  const std::u16string url = platform::Utf8ToUtf16(bad->BaseUrl() + "/file.bin");
  EXPECT_EQ(CMyCurl::GetFile(CString(url.c_str()), body, fileTime, error), CMyCurl::kFailed);
  EXPECT_EQ(std::u16string(error.GetString()).rfind(u"CMyCurl::GetFile => ", 0), 0u);
  EXPECT_TRUE(bad->Records().empty());
}

}  // namespace
