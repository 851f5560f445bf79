// "htmlviewctrl" with pages of the project's HTTPS peer (127.0.0.1, a CA made
// by the test and configured as the program's extra CA) under a private
// Xvfb: a page command link of a page whose host [HTMLVIEW] COMMAND_HOSTS
// lists reaches the parent's handler with its values (and never the
// server); the same link from a host the list leaves out reaches nothing and
// is logged, and so does a link in a frame of another site inside a listed
// host's page; without the CA configured the page does not load. Skipped
// without Xvfb.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dui/advanced/html_view_ctrl.h"
#include "platform/base/codepage.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/page_command_support.h"
#include "tests/dui/advanced/web_support.h"
#include "tools/test_peers/http_peer.h"
#include "tools/test_peers/tls_fixture.h"

namespace {

using namespace advtest;

constexpr const char* kCommandLink = "$FORM(FUN=W30202,EMAIL=a%40b.tw,C006=%E5%8F%B0%E5%8C%97,C007=2,C008=3)";
// A short wait for something that must not happen.
constexpr DWORD kQuietMs = 1000;

class HtmlViewHttpsTest : public webtest::HtmlViewPageTest {
 protected:
  void SetUp() override {
    HtmlViewPageTest::SetUp();
    if (!Started()) return;
    // A CA of this test's own: a certificate the engine accepted once stays
    // accepted for its host in the process.
    env_->Folder().MakeFolder("certs");
    certs_ = std::make_unique<peers::TlsFixture>(env_->Folder().LinuxPath() + "/certs");
    ASSERT_TRUE(certs_->ok());
    peer_ = std::make_unique<peers::HttpPeer>(peers::HttpPeer::TlsFiles{certs_->valid.cert, certs_->valid.key});
  }
  void TearDown() override {
    CloseDialog();
    peer_.reset();
    HtmlViewPageTest::TearDown();
  }

  void Configure(const std::string& commandHosts, bool trustTestCa) {
    std::string ini = "[HTMLVIEW]\r\nCOMMAND_HOSTS=" + commandHosts + "\r\n";
    if (trustTestCa) ini += "[TLS]\r\nEXTRA_CA_FILE=" + certs_->CaFile() + "\r\n";
    env_->Folder().Write("SYS/SET/SystemSetting.ini", ini);
  }

  // The host as [HTMLVIEW] lists it: with the peer's port, not https's own.
  std::string Listed(const std::string& host) const { return host + ":" + std::to_string(peer_->Port()); }

  std::u16string PageUrl(const std::string& host) const {
    return platform::Utf8ToUtf16("https://" + host + ":" + std::to_string(peer_->Port()) + "/form.htm");
  }

  // Serves the page with the command link, titled `title`, loads it through
  // `host` and waits until it shows.
  bool Show(const std::string& host, const std::string& title) {
    peers::HttpRoute route;
    route.contentType = "text/html";
    route.body = webtest::PageWithLink(kCommandLink, title);
    peer_->SetRoute("GET", "/form.htm", route);
    const std::u16string url = PageUrl(host);
    view_->Navigate2(url.c_str());
    return webtest::WaitFor(
        [&] {
          return std::u16string(view_->GetLocationURL().GetString()) == url &&
                 view_->GetLocationName() == CString(platform::Utf8ToUtf16(title).c_str()) && !view_->GetBusy();
        },
        webtest::kLoadTimeoutMs);
  }

  size_t Count(const std::string& words) const {
    const std::string text = LogText();
    size_t count = 0;
    for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++count;
    return count;
  }
  size_t LoggedRefusals() const { return Count("untrusted"); }

  // The server never sees a command: it is cancelled in the view.
  bool ServerSawCommand() const {
    for (const peers::HttpRecord& record : peer_->Records()) {
      if (record.target.find("FORM") != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<peers::TlsFixture> certs_;
  std::unique_ptr<peers::HttpPeer> peer_;
};

TEST_F(HtmlViewHttpsTest, ListedHostsPageCommandReachesTheHandler) {
  Configure("trade.example.tw, " + Listed("127.0.0.1"), true);
  ASSERT_TRUE(Show("127.0.0.1", "Form"));
  ASSERT_TRUE(ClickLinkUntil([&] { return !handler_.commands.empty(); }));
  ASSERT_EQ(handler_.commands.size(), 1u);
  EXPECT_EQ(handler_.commands[0].action, u"tp.e.statement");
  const std::vector<std::string> expected = {"a@b.tw", platform::WideToAnsi(u"台北", CP_ACP), "2", "3"};
  EXPECT_EQ(handler_.commands[0].values, expected);
  EXPECT_EQ(std::u16string(view_->GetLocationURL().GetString()), PageUrl("127.0.0.1"));
  EXPECT_FALSE(ServerSawCommand());
}

TEST_F(HtmlViewHttpsTest, HostsTheListLeavesOutReachNothing) {
  struct HostCase {
    const char* name;
    std::string commandHosts;
    const char* host;  // the peer reached as
  };
  const HostCase cases[] = {
      {"another name of the same server", Listed("127.0.0.1"), "localhost"},
      {"a list without the host", "trade.example.tw", "127.0.0.1"},
      {"the host listed without the page's port", "127.0.0.1", "127.0.0.1"},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.commandHosts, true);
    ASSERT_TRUE(Show(c.host, c.name));
    const size_t logged = LoggedRefusals();
    ASSERT_TRUE(ClickLinkUntil([&] { return LoggedRefusals() > logged; }));
    EXPECT_TRUE(handler_.commands.empty());
    EXPECT_EQ(std::u16string(view_->GetLocationURL().GetString()), PageUrl(c.host));
    EXPECT_FALSE(ServerSawCommand());
  }
}

TEST_F(HtmlViewHttpsTest, OnlyFramesOfTrustedSitesSendCommands) {
  Configure("trade.example.tw, " + Listed("127.0.0.1"), true);
  const std::string port = std::to_string(peer_->Port());
  const std::string trusted = "https://127.0.0.1:" + port;
  // The frame's link block lies where PageWithLink's does.
  auto framePage = [](const std::string& link, const std::string& linkAttributes, const std::string& head) {
    return "<html><head><meta charset='utf-8'>" + head + "</head><body style='margin:0;background:#3050d0'>"
           "<a href='" + link + "' " + linkAttributes +
           " style='display:block;width:120px;height:60px;background:#f0a010'></a></body></html>";
  };
  struct FrameCase {
    const char* name;
    const char* frameSite;
    std::string frame;
    bool reaches;
  };
  const FrameCase cases[] = {
      {"a frame of another site", "localhost", framePage("$FORM(FUN=W9050,)", "", ""), false},
      {"one that sends no referrer", "localhost",
       framePage("$FORM(FUN=W9050,)", "", "<meta name='referrer' content='no-referrer'>"), false},
      {"one that names the trusted site", "localhost", framePage(trusted + "/$FORM(FUN=W9050,)", "", ""), false},
      {"one that aims at the whole page", "localhost", framePage("$FORM(FUN=W9050,)", "target='_top'", ""), false},
      {"a frame of the page's own site", "127.0.0.1", framePage("$FORM(FUN=W9050,)", "", ""), true},
  };
  int number = 0;
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++number;
    const std::string framePath = "/frame" + std::to_string(number) + ".htm";
    const std::string topPath = "/top" + std::to_string(number) + ".htm";
    peers::HttpRoute frame;
    frame.contentType = "text/html";
    frame.body = c.frame;
    peer_->SetRoute("GET", framePath, frame);
    peers::HttpRoute top;
    top.contentType = "text/html";
    top.body = "<html><head><title>" + std::string(c.name) + "</title></head><body style='margin:0'>"
               "<iframe src='https://" + c.frameSite + ":" + port + framePath +
               "' style='border:0;position:absolute;left:0;top:0;width:200px;height:100px'></iframe></body></html>";
    peer_->SetRoute("GET", topPath, top);
    const std::u16string url = platform::Utf8ToUtf16(trusted + topPath);
    view_->Navigate2(url.c_str());
    ASSERT_TRUE(webtest::WaitFor(
        [&] { return view_->GetLocationName() == CString(platform::Utf8ToUtf16(c.name).c_str()) && !view_->GetBusy(); },
        webtest::kLoadTimeoutMs));
    handler_.commands.clear();
    const size_t refused = Count("untrusted frame");
    ASSERT_TRUE(ClickLinkUntil([&] { return !handler_.commands.empty() || Count("untrusted frame") > refused; }));
    if (c.reaches) {
      ASSERT_EQ(handler_.commands.size(), 1u);
      EXPECT_EQ(handler_.commands[0].action, u"tp.online.service");
      EXPECT_EQ(handler_.commands[0].values, std::vector<std::string>{"W9050"});
    } else {
      EXPECT_TRUE(handler_.commands.empty());
      EXPECT_NE(LogText().find("page command tp.online.service from an untrusted frame"), std::string::npos);
    }
    EXPECT_EQ(std::u16string(view_->GetLocationURL().GetString()), url);
    EXPECT_FALSE(ServerSawCommand());
  }
}

TEST_F(HtmlViewHttpsTest, WithoutTheCaConfiguredThePageDoesNotLoad) {
  Configure("127.0.0.1", false);
  peers::HttpRoute route;
  route.contentType = "text/html";
  route.body = webtest::PageWithLink(kCommandLink);
  peer_->SetRoute("GET", "/form.htm", route);
  view_->Navigate2(PageUrl("127.0.0.1").c_str());
  ASSERT_TRUE(webtest::WaitFor([&] { return peer_->Connections() > 0; }, webtest::kLoadTimeoutMs));
  // The server's certificate was refused: the page is never asked for.
  EXPECT_FALSE(webtest::WaitFor(
      [&] { return !peer_->RecordsFor("/form.htm").empty() || view_->GetLocationName() == u"Form"; }, kQuietMs));
  t::Click(view_->GetBrowserWnd()->GetSafeHwnd(), POINT{20, 20});
  t::PumpUntilIdle();
  EXPECT_TRUE(handler_.commands.empty());
}

}  // namespace
