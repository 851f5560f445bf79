// The web engine module against real pages under a private Xvfb: pages
// written by the test load, paint their colours into the host's buffer,
// take typed keys one character per key, and ask before every navigation
// and download, which the host may cancel. The engine runs inside the
// thread's message waits (also with no timer due and inside a modal loop
// opened from one of its events) and tells where a text field's caret is.
// Pages on the project's HTTPS peer load when the program's own TLS trust
// accepts the server (the test's CA as the extra CA) and fail otherwise;
// a load the host cancels never reaches such a server.
// Skipped without Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/threads.h"
#include "platform/base/utf.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/xvfb.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/web/web_view.h"
#include "tests/net/support/net_test_support.h"
#include "tools/test_peers/http_peer.h"

namespace {

namespace fs = std::filesystem;

// Web process start-up is slow on a loaded machine; every wait is bounded.
constexpr DWORD kLoadTimeoutMs = 30000;
constexpr DWORD kEventTimeoutMs = 10000;

using CreateViewFn = HRESULT (*)(IPlatformWebView**);
using ShutdownFn = void (*)();

struct Recorder : IPlatformWebViewEvents {
  std::vector<std::u16string> titles, urls, navigations, downloads;
  int documentReady = 0;
  int finished = 0;
  int lastResult = -1;
  std::vector<int> results;
  std::vector<std::pair<std::u16string, int>> finishes;  // (URL, result)
  int paints = 0;
  int contextMenus = 0;
  bool allowNavigation = true;
  bool allowContextMenu = false;
  std::u16string cancelMarker = u"cancel-me";
  std::function<void()> onFinished;

  void OnTitleChanged(LPCWSTR title) override { titles.emplace_back(title); }
  void OnUrlChanged(LPCWSTR url) override { urls.emplace_back(url); }
  bool OnNavigation(LPCWSTR url) override {
    navigations.emplace_back(url);
    return std::u16string(url).find(cancelMarker) == std::u16string::npos;
  }
  void OnLoadStarted(LPCWSTR) override {}
  void OnLoadCommitted(LPCWSTR) override {}
  void OnDocumentReady(LPCWSTR) override { ++documentReady; }
  void OnLoadingFinished(LPCWSTR url, int result, LPCWSTR) override {
    finishes.emplace_back(url, result);
    ++finished;
    lastResult = result;
    results.push_back(result);
    if (onFinished) onFinished();
  }
  void OnPaintUpdated(int, int, int, int) override { ++paints; }
  bool OnDownload(LPCWSTR url) override {
    downloads.emplace_back(url);
    return false;
  }
  bool OnContextMenu(int, int) override {
    ++contextMenus;
    return allowContextMenu;
  }
};

// Posts WM_QUIT to the thread that made it unless it is gone within
// `timeoutMs`, so that a message loop waiting for an event that never comes
// ends.
class QuitWatchdog {
 public:
  explicit QuitWatchdog(DWORD timeoutMs) : thread_(GetCurrentThreadId()) {
    watcher_ = std::thread([this, timeoutMs] {
      std::unique_lock lock(mu_);
      if (!done_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return stop_; })) {
        PostThreadMessageW(thread_, WM_QUIT, 0, 0);
      }
    });
  }
  ~QuitWatchdog() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    done_.notify_all();
    watcher_.join();
  }

 private:
  const DWORD thread_;
  std::mutex mu_;
  std::condition_variable done_;
  bool stop_ = false;
  std::thread watcher_;
};

// GetMessage and DispatchMessage until WM_QUIT.
void RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

class WebViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (platform::testing::StartXvfb().empty()) return;
    module_ = LoadLibraryW(kWebEngineModule);
    if (module_ == nullptr) return;
    create_ = reinterpret_cast<CreateViewFn>(GetProcAddress(module_, kWebCreateViewExport));
    shutdown_ = reinterpret_cast<ShutdownFn>(GetProcAddress(module_, kWebShutdownExport));
  }
  static void TearDownTestSuite() {
    if (shutdown_ != nullptr) shutdown_();
  }

  void SetUp() override {
    if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(module_, nullptr) << "the web engine module did not load";
    ASSERT_NE(create_, nullptr);
    ASSERT_NE(shutdown_, nullptr);
    ASSERT_EQ(create_(&view_), S_OK);
    view_->SetEvents(&events_);
    folder_ = fs::temp_directory_path() / ("web_view_test_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (view_ != nullptr) {
      view_->SetEvents(nullptr);
      view_->Release();
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::u16string WritePage(const std::string& name, const std::string& html) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << html;
    return platform::ToWindowsPath(path.string());
  }

  bool LoadAndWait(const std::u16string& file) {
    const int before = events_.finished;
    if (view_->LoadFile(file.c_str()) != S_OK) return false;
    return platform::testing::PumpUntil([&] { return events_.finished > before; }, kLoadTimeoutMs);
  }

  // The first end of a load of `url` after the first `before` ends, at `at`
  // (a failed load may show the engine's error page for the same URL next).
  bool WaitForFinishOf(const std::u16string& url, size_t before, size_t& at) {
    return platform::testing::PumpUntil(
        [&] {
          for (at = before; at < events_.finishes.size(); ++at) {
            if (events_.finishes[at].first == url) return true;
          }
          return false;
        },
        kLoadTimeoutMs);
  }

  // The page's pixels once the engine painted them and `pixel` shows `argb`.
  bool WaitForPixel(int x, int y, std::uint32_t argb, std::vector<std::uint32_t>& pixels) {
    pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    return platform::testing::PumpUntil(
        [&] {
          view_->Paint(pixels.data(), kWidth, kHeight, kWidth * 4);
          return pixels[static_cast<size_t>(y) * kWidth + x] == argb;
        },
        kEventTimeoutMs);
  }

  bool WaitForTitle(const std::u16string& title) {
    return platform::testing::PumpUntil(
        [&] {
          BSTR current = view_->GetTitle();
          const bool same = current != nullptr && title == current;
          SysFreeString(current);
          return same;
        },
        kEventTimeoutMs);
  }

  static constexpr int kWidth = 200;
  static constexpr int kHeight = 120;
  static inline HMODULE module_ = nullptr;
  static inline CreateViewFn create_ = nullptr;
  static inline ShutdownFn shutdown_ = nullptr;
  IPlatformWebView* view_ = nullptr;
  Recorder events_;
  fs::path folder_;
};

TEST_F(WebViewTest, PageColoursReachTheHostBuffer) {
  ASSERT_EQ(view_->Resize(kWidth, kHeight), S_OK);
  const std::u16string page = WritePage(
      "colours.htm",
      "<html><head><title>Colours</title></head><body style='margin:0;background:#20c040'>"
      "<div style='width:50px;height:40px;background:#ff0000'></div></body></html>");
  ASSERT_TRUE(LoadAndWait(page));
  EXPECT_EQ(events_.lastResult, kWebLoadSucceeded);
  EXPECT_GE(events_.documentReady, 1);
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(WaitForPixel(10, 10, 0xFFFF0000u, pixels));
  EXPECT_EQ(pixels[100 * kWidth + 150], 0xFF20C040u);
  EXPECT_FALSE(view_->IsDirty());
  EXPECT_GT(events_.paints, 0);
  ASSERT_TRUE(WaitForTitle(u"Colours"));
  ASSERT_FALSE(events_.titles.empty());
  EXPECT_EQ(events_.titles.back(), u"Colours");
  ASSERT_FALSE(events_.urls.empty());
  EXPECT_NE(events_.urls.back().find(u"colours.htm"), std::u16string::npos);
}

TEST_F(WebViewTest, CancelledNavigationLeavesThePage) {
  ASSERT_EQ(view_->Resize(kWidth, kHeight), S_OK);
  const std::u16string page = WritePage(
      "links.htm",
      "<html><head><title>Links</title></head><body style='margin:0'>"
      "<a href='target.htm?cancel-me' style='display:block;width:100px;height:30px'>stay</a>"
      "<a href='target.htm' style='display:block;width:100px;height:30px'>go</a></body></html>");
  WritePage("target.htm", "<html><head><title>Target</title></head><body></body></html>");
  ASSERT_TRUE(LoadAndWait(page));

  const size_t asked = events_.navigations.size();
  view_->FireMouseEvent(WM_MOUSEMOVE, 20, 10, 0);
  view_->FireMouseEvent(WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
  view_->FireMouseEvent(WM_LBUTTONUP, 20, 10, 0);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return events_.navigations.size() > asked; }, kEventTimeoutMs));
  EXPECT_NE(events_.navigations.back().find(u"cancel-me"), std::u16string::npos);

  // The second link is followed, so the first one's cancel had its effect
  // by the time the page changes.
  view_->FireMouseEvent(WM_LBUTTONDOWN, 20, 40, MK_LBUTTON);
  view_->FireMouseEvent(WM_LBUTTONUP, 20, 40, 0);
  ASSERT_TRUE(WaitForTitle(u"Target"));
  for (const std::u16string& url : events_.urls) EXPECT_EQ(url.find(u"cancel-me"), std::u16string::npos);
}

TEST_F(WebViewTest, EachKeyTypesOneCharacter) {
  ASSERT_EQ(view_->Resize(kWidth, kHeight), S_OK);
  const std::u16string page = WritePage(
      "field.htm",
      "<html><head><title>-</title></head><body style='margin:0'>"
      "<input id=f autofocus style='width:150px' oninput='document.title=\"[\"+this.value+\"]\"'>"
      "</body></html>");
  ASSERT_TRUE(LoadAndWait(page));
  view_->SetFocus();
  view_->FireMouseEvent(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  view_->FireMouseEvent(WM_LBUTTONUP, 10, 10, 0);

  // Each key as the host sends it: a key-down, then the character when the
  // key types one. Keys that type nothing never turn into characters.
  struct Key {
    UINT virtualKey;
    UINT character;  // 0: none
  };
  const Key keys[] = {{'A', u'a'}, {'2', u'@'}, {VK_LEFT, 0}, {'Z', u'Z'}, {VK_HOME, 0},
                      {VK_DELETE, 0}, {VK_END, 0}, {VK_BACK, 8}, {0xE5, u'台'}};
  for (const Key& key : keys) {
    view_->FireKeyDownEvent(key.virtualKey, 0, FALSE);
    if (key.character != 0) view_->FireKeyPressEvent(key.character, 0, FALSE);
    view_->FireKeyUpEvent(key.virtualKey, 0, FALSE);
  }
  // a, @, Left, Z -> "aZ@"; Home, Delete -> "Z@"; End, Backspace -> "Z";
  // then the IME's character.
  EXPECT_TRUE(WaitForTitle(u"[Z台]"));
}

TEST_F(WebViewTest, DownloadsAreAskedAndCancelled) {
  ASSERT_EQ(view_->Resize(kWidth, kHeight), S_OK);
  const fs::path data = folder_ / "report.bin";
  std::ofstream(data, std::ios::binary) << std::string("\x01\x02\x03\x04", 4);
  const std::u16string page = WritePage(
      "download.htm",
      "<html><body style='margin:0'><a href='report.bin' style='display:block;width:100px;height:30px'>"
      "get</a><a href='report.bin' download style='display:block;width:100px;height:30px'>save</a>"
      "</body></html>");
  ASSERT_TRUE(LoadAndWait(page));
  view_->FireMouseEvent(WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
  view_->FireMouseEvent(WM_LBUTTONUP, 20, 10, 0);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return events_.downloads.size() >= 1; }, kEventTimeoutMs));
  view_->FireMouseEvent(WM_LBUTTONDOWN, 20, 40, MK_LBUTTON);
  view_->FireMouseEvent(WM_LBUTTONUP, 20, 40, 0);
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return events_.downloads.size() >= 2; }, kEventTimeoutMs));
  for (const std::u16string& url : events_.downloads) EXPECT_NE(url.find(u"report.bin"), std::u16string::npos);
  BSTR url = view_->GetURL();
  ASSERT_NE(url, nullptr);
  EXPECT_NE(std::u16string(url).find(u"download.htm"), std::u16string::npos);
  SysFreeString(url);
}

TEST_F(WebViewTest, MissingPageAndBrokenHtmlReportWithoutCrashing) {
  ASSERT_TRUE(LoadAndWait(platform::ToWindowsPath((folder_ / "missing.htm").string())));
  // The engine may show its own error page right after.
  EXPECT_EQ(events_.results.front(), kWebLoadFailed);
  // The engine's own error page may still be loading; the new load cancels it.
  ASSERT_EQ(view_->LoadHTML(u"<html><body><div><table><tr><td>broken"), S_OK);
  EXPECT_TRUE(platform::testing::PumpUntil([&] { return events_.lastResult == kWebLoadSucceeded; }, kLoadTimeoutMs));
}

TEST_F(WebViewTest, PagesLoadWhileTheThreadSleepsInGetMessage) {
  // While the clock stands still no timer is ever due: only the engine's own
  // descriptors can wake the thread's wait.
  platform::testing::FrozenClock frozen;
  const std::u16string page = WritePage("sleep.htm", "<html><head><title>Sleep</title></head><body></body></html>");
  events_.onFinished = [] { PostQuitMessage(0); };
  QuitWatchdog watchdog(kLoadTimeoutMs);
  ASSERT_EQ(view_->LoadFile(page.c_str()), S_OK);
  RunMessageLoop();
  ASSERT_EQ(events_.finished, 1);
  EXPECT_EQ(events_.lastResult, kWebLoadSucceeded);
}

TEST_F(WebViewTest, AModalLoopOpenedFromAnEngineEventKeepsTheEngineRunning) {
  IPlatformWebView* other = nullptr;
  ASSERT_EQ(create_(&other), S_OK);
  Recorder otherEvents;
  other->SetEvents(&otherEvents);
  const std::u16string first = WritePage("first.htm", "<html><head><title>First</title></head><body></body></html>");
  const std::u16string second = WritePage("second.htm", "<html><head><title>Second</title></head><body></body></html>");
  // The first page's loading-finished event (run from the engine's dispatch)
  // opens a modal loop that waits for the second page.
  bool nestedSawSecond = false;
  bool opened = false;
  events_.onFinished = [&] {
    if (opened) return;
    opened = true;
    if (other->LoadFile(second.c_str()) == S_OK) {
      nestedSawSecond = platform::testing::PumpUntil([&] { return otherEvents.finished > 0; }, kLoadTimeoutMs);
    }
    PostQuitMessage(0);
  };
  {
    QuitWatchdog watchdog(2 * kLoadTimeoutMs);
    ASSERT_EQ(view_->LoadFile(first.c_str()), S_OK);
    RunMessageLoop();
  }
  EXPECT_TRUE(nestedSawSecond);
  EXPECT_EQ(otherEvents.lastResult, kWebLoadSucceeded);
  // The engine goes on once the modal loop has ended.
  ASSERT_TRUE(LoadAndWait(second));
  EXPECT_EQ(events_.lastResult, kWebLoadSucceeded);
  other->SetEvents(nullptr);
  other->Release();
}

TEST_F(WebViewTest, CaretRectangleFollowsTheFocusedField) {
  ASSERT_EQ(view_->Resize(kWidth, kHeight), S_OK);
  RECT caret{1, 1, 1, 1};
  ASSERT_EQ(view_->GetCaretRect(&caret), S_OK);
  EXPECT_TRUE(caret.left == 0 && caret.top == 0 && caret.right == 0 && caret.bottom == 0) << "no field had the focus";
  constexpr int kFieldLeft = 40, kFieldTop = 50, kFieldWidth = 120, kFieldHeight = 30;
  const std::u16string page = WritePage(
      "caret.htm",
      "<html><head><title>-</title></head><body style='margin:0'>"
      "<input id=f style='position:absolute;left:40px;top:50px;width:120px;height:30px;"
      "box-sizing:border-box;border:0;padding:0 4px;font:16px sans-serif' "
      "onfocus='document.title=\"focus\"' oninput='document.title=\"[\"+this.value+\"]\"'>"
      "</body></html>");
  ASSERT_TRUE(LoadAndWait(page));
  view_->SetFocus();
  view_->FireMouseEvent(WM_MOUSEMOVE, 45, 60, 0);
  view_->FireMouseEvent(WM_LBUTTONDOWN, 45, 60, MK_LBUTTON);
  view_->FireMouseEvent(WM_LBUTTONUP, 45, 60, 0);
  ASSERT_TRUE(WaitForTitle(u"focus"));
  for (UINT c : {u'm', u'm', u'm', u'm'}) {
    view_->FireKeyPressEvent(c, 0, FALSE);
  }
  ASSERT_TRUE(WaitForTitle(u"[mmmm]"));
  // The caret stands after the typed text, inside the field.
  ASSERT_TRUE(platform::testing::PumpUntil(
      [&] { return view_->GetCaretRect(&caret) == S_OK && caret.left > kFieldLeft + 4 + 10; }, kEventTimeoutMs))
      << caret.left << "," << caret.top << " " << caret.right << "," << caret.bottom;
  EXPECT_LT(caret.left, kFieldLeft + kFieldWidth);
  EXPECT_GE(caret.top, kFieldTop);
  EXPECT_LE(caret.bottom, kFieldTop + kFieldHeight);
  EXPECT_GT(caret.bottom - caret.top, 8);
}

TEST_F(WebViewTest, HttpsPagesLoadOnlyWhenTheProgramsTlsTrustAcceptsTheServer) {
  nettest::TrustedFolder trust;  // the program folder, with a CA made now
  ASSERT_TRUE(trust.ok());
  const peers::TlsFixture& certs = trust.Certs();
  // A second CA for a second accepted server: a certificate once accepted
  // stays accepted for its host in this process.
  const std::string otherFolder = trust.Folder() + "/other";
  std::filesystem::create_directories(otherFolder);
  const peers::TlsFixture other(otherFolder);
  ASSERT_TRUE(other.ok());
  struct CertificateCase {
    const char* name;
    const peers::CertFiles* server;
    std::string caFile;
    std::string crlFile;
    bool loads;
  };
  // The refusals come first: a refused certificate is not remembered.
  const CertificateCase cases[] = {
      {"no extra CA configured", &certs.valid, "", "", false},
      {"issued for another name", &certs.wrongName, certs.CaFile(), "", false},
      {"expired", &certs.expired, certs.CaFile(), "", false},
      {"issued by a CA nobody trusts", &certs.untrusted, certs.CaFile(), "", false},
      {"revoked by the CRL", &certs.revoked, certs.CaFile(), certs.CrlFile(), false},
      {"CRL file cannot be read", &certs.valid, certs.CaFile(), trust.Folder() + "/missing.crl", false},
      {"another extra CA", &certs.valid, other.CaFile(), "", false},
      {"issued by the extra CA", &certs.valid, certs.CaFile(), "", true},
      {"extra CA, its CRL revokes another", &other.valid, other.CaFile(), other.CrlFile(), true},
  };
  for (const CertificateCase& c : cases) {
    SCOPED_TRACE(c.name);
    trust.SetTrust(c.caFile, c.crlFile);
    peers::HttpPeer peer(peers::HttpPeer::TlsFiles{c.server->cert, c.server->key});
    peers::HttpRoute route;
    route.contentType = "text/html";
    route.body = "<html><head><title>Secure</title></head><body>page</body></html>";
    peer.SetRoute("GET", "/secure.htm", route);
    const std::u16string url = platform::Utf8ToUtf16(peer.BaseUrl() + "/secure.htm");
    const size_t asked = events_.navigations.size();
    const size_t before = events_.finishes.size();
    ASSERT_EQ(view_->LoadURL(url.c_str()), S_OK);
    size_t at = before;
    ASSERT_TRUE(WaitForFinishOf(url, before, at));
    const int result = events_.finishes[at].second;
    EXPECT_GE(peer.Connections(), 1);
    if (c.loads) {
      EXPECT_EQ(result, kWebLoadSucceeded);
      EXPECT_TRUE(WaitForTitle(u"Secure"));
      EXPECT_EQ(peer.RecordsFor("/secure.htm").size(), 1u);
      // The host was asked once, before the server was checked.
      EXPECT_EQ(std::count(events_.navigations.begin() + static_cast<std::ptrdiff_t>(asked),
                           events_.navigations.end(), url),
                1);
    } else {
      EXPECT_EQ(result, kWebLoadFailed);
      EXPECT_TRUE(peer.RecordsFor("/secure.htm").empty());
      // The engine shows its error page next; a load asked for before that
      // page is in would be cancelled by it.
      EXPECT_TRUE(platform::testing::PumpUntil([&] { return events_.finishes.size() > at + 1; }, kLoadTimeoutMs));
    }
  }
}

// A link of a page to such a server goes through the same check.
TEST_F(WebViewTest, AnHttpsLinkLoadsWhenTheProgramsTlsTrustAcceptsTheServer) {
  nettest::TrustedFolder trust;  // a CA made now, as the extra CA
  ASSERT_TRUE(trust.ok());
  peers::HttpPeer peer(peers::HttpPeer::TlsFiles{trust.Certs().valid.cert, trust.Certs().valid.key});
  peers::HttpRoute route;
  route.contentType = "text/html";
  route.body = "<html><head><title>Secure</title></head><body>page</body></html>";
  peer.SetRoute("GET", "/secure.htm", route);
  const std::string target = peer.BaseUrl() + "/secure.htm";
  ASSERT_EQ(view_->Resize(kWidth, kHeight), S_OK);
  ASSERT_TRUE(LoadAndWait(WritePage("link.htm", "<html><body style='margin:0'><a href='" + target +
                                                    "' style='display:block;width:100px;height:30px'>go</a>"
                                                    "</body></html>")));
  const std::u16string url = platform::Utf8ToUtf16(target);
  const size_t before = events_.finishes.size();
  view_->FireMouseEvent(WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
  view_->FireMouseEvent(WM_LBUTTONUP, 20, 10, 0);
  size_t at = before;
  ASSERT_TRUE(WaitForFinishOf(url, before, at));
  EXPECT_EQ(events_.finishes[at].second, kWebLoadSucceeded);
  EXPECT_EQ(peer.RecordsFor("/secure.htm").size(), 1u);
}

// The engine would reach a server as soon as it had the load, before the
// host's answer and the server check: while the program's trust needs the
// check, nothing reaches the server of a load the host cancels.
TEST_F(WebViewTest, AnHttpsLoadTheHostCancelsNeverReachesTheServer) {
  nettest::TrustedFolder trust;  // the test's CA as the extra CA
  ASSERT_TRUE(trust.ok());
  peers::HttpPeer peer(peers::HttpPeer::TlsFiles{trust.Certs().valid.cert, trust.Certs().valid.key});
  const std::u16string url = platform::Utf8ToUtf16(peer.BaseUrl() + "/secure.htm?cancel-me");
  ASSERT_EQ(view_->LoadURL(url.c_str()), S_OK);
  // By the end of a later load the engine has long had whatever it was given
  // of the first one.
  ASSERT_TRUE(LoadAndWait(WritePage("after.htm", "<html><head><title>After</title></head><body></body></html>")));
  EXPECT_EQ(events_.lastResult, kWebLoadSucceeded);
  EXPECT_EQ(std::count(events_.navigations.begin(), events_.navigations.end(), url), 1);
  EXPECT_EQ(peer.Connections(), 0);
}

// Runs last in this program (the name sorts last is not relied on: a later
// view starts the engine again).
TEST_F(WebViewTest, ShutdownClosesLiveViews) {
  shutdown_();
  EXPECT_EQ(view_->LoadHTML(u"<p>x</p>"), S_FALSE);
  EXPECT_EQ(view_->GetURL(), nullptr);
  EXPECT_FALSE(view_->FireKeyPressEvent(u'a', 0, FALSE));
  IPlatformWebView* again = nullptr;
  ASSERT_EQ(create_(&again), S_OK);
  EXPECT_EQ(again->LoadHTML(u"<p>y</p>"), S_OK);
  again->Release();
}

}  // namespace
