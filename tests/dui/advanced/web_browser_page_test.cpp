// "webbrowser" with the real web engine under a private Xvfb: with "invoke"
// the parent hears 250, 252 and 259 for a local page (and cancelling 250
// keeps the page), without it nothing reaches the parent; the page's colour
// block shows in the dialog; a download link is cancelled and writes
// nothing; window.close from a page is honoured only when the parent lets
// it happen; a missing page and broken HTML leave a working control.
// Skipped without Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dui/advanced/web_browser_ctrl.h"
#include "platform/com/web_browser.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/web_support.h"

namespace {

using namespace advtest;
namespace fs = std::filesystem;

using webtest::kPageBack;

// A short wait for something that must not happen.
constexpr DWORD kQuietMs = 400;

struct Event {
  UINT id;
  std::u16string url;  // BeforeNavigate2, NavigateComplete2, DocumentComplete, NavigateError
};

std::u16string TextOf(const VARIANT& arg) {
  const VARIANT* value = arg.vt == (VT_VARIANT | VT_BYREF) ? arg.pvarVal : &arg;
  return value != nullptr && value->vt == VT_BSTR && value->bstrVal != nullptr ? value->bstrVal : u"";
}

// The dialog's handler: the browser's events as the parent receives them.
class EventHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM wParam, LPARAM) override {
    if (name != u"wb") return 0;
    auto* params = reinterpret_cast<DISPPARAMS*>(wParam);
    Event event{msg, u""};
    const UINT count = params != nullptr ? params->cArgs : 0;
    // The URL is the second argument: rgvarg[count - 2].
    if ((msg == DISPID_BEFORENAVIGATE2 || msg == DISPID_NAVIGATECOMPLETE2 || msg == DISPID_DOCUMENTCOMPLETE ||
         msg == DISPID_NAVIGATEERROR) &&
        count >= 2)
      event.url = TextOf(params->rgvarg[count - 2]);
    const bool cancel = (msg == DISPID_BEFORENAVIGATE2 && event.url.find(u"blocked") != std::u16string::npos) ||
                        (msg == DISPID_WINDOWCLOSING && keepOnClose);
    if (cancel && count >= 1 && params->rgvarg[0].vt == (VT_BOOL | VT_BYREF))
      *static_cast<VARIANT_BOOL*>(params->rgvarg[0].byref) = VARIANT_TRUE;
    events.push_back(event);
    if (msg == DISPID_DOCUMENTCOMPLETE && onComplete) onComplete();
    return 0;
  }
  bool Has(UINT id, const std::u16string& urlPart = u"") const {
    for (const Event& e : events)
      if (e.id == id && e.url.find(urlPart) != std::u16string::npos) return true;
    return false;
  }
  std::vector<Event> events;
  bool keepOnClose = false;
  std::function<void()> onComplete;
};

class WebBrowserPage : public webtest::WebEngineTest {
 protected:
  void TearDown() override {
    DropBrowser();
    WebEngineTest::TearDown();
  }

  // Opens a dialog with the browser (the test keeps one reference to it) in
  // place of an earlier one.
  void Open(const std::string& attributes) {
    DropBrowser();
    dialog_ = MakeBodyDialog("<webbrowser name=\"wb\" pos=\"10,10,-10,-10\"" + attributes + "/>", 300, 200);
    ASSERT_NE(dialog_, nullptr);
    dialog_->SetDuiHandler(&handler_);
    control_ = ControlAs<CDuiWebBrowserCtrl>(*dialog_, u"wb");
    ASSERT_NE(control_, nullptr);
    ASSERT_NE(control_->GetOleObject(), nullptr) << "the web module made the browser";
    ASSERT_EQ(control_->GetOleObject()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_)), S_OK);
  }

  void DropBrowser() {
    if (browser_ != nullptr) browser_->Release();
    browser_ = nullptr;
  }
  // Closes the dialog and lets go of the test's reference to the browser;
  // the references left.
  ULONG CloseDialogAndReleaseBrowser() {
    CloseDialog();
    const ULONG left = browser_->Release();
    browser_ = nullptr;
    return left;
  }

  std::u16string LocationName() {
    BSTR name = nullptr;
    browser_->get_LocationName(&name);
    return webtest::TakeText(name);
  }
  std::u16string LocationUrl() {
    BSTR url = nullptr;
    browser_->get_LocationURL(&url);
    return webtest::TakeText(url);
  }
  bool Busy() {
    VARIANT_BOOL busy = VARIANT_FALSE;
    browser_->get_Busy(&busy);
    return busy != VARIANT_FALSE;
  }
  bool ShowsTitle(const std::u16string& title) {
    return webtest::WaitFor([&] { return LocationName() == title && !Busy(); }, webtest::kLoadTimeoutMs);
  }
  // The page window of the browser, under the host's ActiveX window.
  HWND PageWindow() {
    HWND host = control_->GetHostWnd();
    return host != nullptr ? GetWindow(host, GW_CHILD) : nullptr;
  }
  bool ClickLinkUntil(const std::function<bool()>& done) { return webtest::ClickLinkUntil(PageWindow(), done); }

  EventHandler handler_;
  CDuiWebBrowserCtrl* control_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
};

// The position of the first event `id` (whose URL holds `part`), or -1.
int IndexOf(const std::vector<Event>& events, UINT id, const std::u16string& part) {
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].id == id && events[i].url.find(part) != std::u16string::npos) return static_cast<int>(i);
  return -1;
}

TEST_F(WebBrowserPage, InvokeGivesTheParentBeforeNavigateNavigateCompleteAndDocumentComplete) {
  env_->Folder().Write("web/page.htm", webtest::PageWithLink("blocked.htm", "Browser"));
  env_->Folder().Write("web/blocked.htm", webtest::PageWithLink("#", "Blocked"));
  ASSERT_NO_FATAL_FAILURE(Open(" duimsg=\"invoke\""));
  ASSERT_EQ(control_->Navigate(u"file://web\\page.htm"), S_OK);
  ASSERT_TRUE(webtest::WaitFor([&] { return handler_.Has(DISPID_DOCUMENTCOMPLETE, u"page.htm"); },
                               webtest::kLoadTimeoutMs));
  const int before = IndexOf(handler_.events, DISPID_BEFORENAVIGATE2, u"/web/page.htm");
  const int committed = IndexOf(handler_.events, DISPID_NAVIGATECOMPLETE2, u"/web/page.htm");
  const int complete = IndexOf(handler_.events, DISPID_DOCUMENTCOMPLETE, u"/web/page.htm");
  ASSERT_GE(before, 0);
  EXPECT_LT(before, committed);
  EXPECT_LT(committed, complete);
  EXPECT_TRUE(webtest::WaitFor([&] { return handler_.Has(DISPID_TITLECHANGE); }));
  EXPECT_TRUE(handler_.Has(DISPID_DOWNLOADBEGIN));

  // A navigation the parent cancels never happens.
  ASSERT_TRUE(ClickLinkUntil([&] { return handler_.Has(DISPID_BEFORENAVIGATE2, u"blocked.htm"); }));
  EXPECT_FALSE(webtest::WaitFor([&] { return handler_.Has(DISPID_NAVIGATECOMPLETE2, u"blocked.htm"); }, kQuietMs));
  EXPECT_NE(LocationUrl().find(u"page.htm"), std::u16string::npos);
  EXPECT_EQ(LocationName(), u"Browser");

  // The event connection is unadvised and the site, the control and the
  // connection let go of the browser with the dialog: only the test's
  // reference is left.
  EXPECT_EQ(CloseDialogAndReleaseBrowser(), 0u);
}

TEST_F(WebBrowserPage, WithoutInvokeNothingReachesTheParent) {
  env_->Folder().Write("web/page.htm", webtest::PageWithLink("#", "Browser"));
  ASSERT_NO_FATAL_FAILURE(Open(" url=\"file://web\\page.htm\""));
  ASSERT_TRUE(ShowsTitle(u"Browser"));
  EXPECT_TRUE(handler_.events.empty());
  EXPECT_TRUE(MessagesOf(u"wb").empty());

  // The control, its site and the event connection let go of the browser
  // with the dialog: only the test's reference is left.
  EXPECT_EQ(CloseDialogAndReleaseBrowser(), 0u);
}

TEST_F(WebBrowserPage, ThePagesColourBlockShowsInTheDialog) {
  env_->Folder().Write("web/page.htm", webtest::PageWithLink("#", "Browser"));
  ASSERT_NO_FATAL_FAILURE(Open(" url=\"file://web\\page.htm\""));
  ASSERT_TRUE(ShowsTitle(u"Browser"));
  t::PixelImage image;
  ASSERT_TRUE(webtest::WaitForLinkPage(dialog_->m_hWnd, image))
      << "block " << std::hex << image.ColorAt(20, 20) << " page " << image.ColorAt(200, 150);
  t::WritePng(image, PngPath("web_browser_page.png"));
  EXPECT_EQ(image.ColorAt(5, 5), kDialogBack);

  // The browser's window follows the layout.
  control_->SetControlRect(CRect(40, 40, 240, 180));
  RECT placed{};
  GetWindowRect(control_->GetHostWnd(), &placed);
  POINT corner{placed.left, placed.top};
  ScreenToClient(dialog_->m_hWnd, &corner);
  EXPECT_EQ(corner.x, 40);
  EXPECT_EQ(corner.y, 40);
  RECT page{};
  GetClientRect(PageWindow(), &page);
  EXPECT_EQ(page.right, 200);
  EXPECT_EQ(page.bottom, 140);
}

TEST_F(WebBrowserPage, ShowScrollFalseHidesThePagesScrollBars) {
  env_->Folder().Write("web/tall.htm",
                       "<html><head><title>Tall</title></head><body style='margin:0;background:#3050d0'>"
                       "<div style='height:3000px'></div></body></html>");
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    ASSERT_NO_FATAL_FAILURE(Open(std::string(" url=\"file://web\\tall.htm\" show-scroll=\"") +
                                 (shown ? "true" : "false") + "\""));
    ASSERT_TRUE(ShowsTitle(u"Tall"));
    // The right strip of the page: a scroll bar draws in it, else the page.
    auto barPixels = [&] {
      const t::PixelImage image = Capture(dialog_->m_hWnd);
      if (image.ColorAt(100, 100) != kPageBack) return -1;  // not painted yet
      int count = 0;
      for (int y = 10; y < 190; ++y)
        for (int x = 270; x < 290; ++x) count += image.ColorAt(x, y) != kPageBack;
      return count;
    };
    int pixels = -1;
    webtest::WaitFor([&] { return (pixels = barPixels()) > 0; }, shown ? webtest::kEventTimeoutMs : kQuietMs);
    if (shown)
      EXPECT_GT(pixels, 0);
    else
      EXPECT_EQ(pixels, 0);
  }
}

// Whether a file whose name begins with `stem` lies anywhere below `folder`.
bool HoldsFileNamed(const fs::path& folder, const std::string& stem) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->path().filename().string().rfind(stem, 0) == 0) return true;
  }
  return false;
}

TEST_F(WebBrowserPage, ADownloadLinkIsCancelledAndWritesNothing) {
  // The engine saves downloads in the user's download folder: a private one
  // here, set before the engine starts in this test's process.
  const fs::path home = fs::path(env_->Folder().LinuxPath() + "_home");
  fs::create_directories(home / ".config");
  fs::create_directories(home / "Downloads");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << (home / "Downloads").string()
                                                     << "\"\n";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);

  env_->Folder().Write("web/page.htm", webtest::PageWithLink("archive.zip", "Browser"));
  env_->Folder().Write("web/archive.zip", std::string("PK\x03\x04") + " not really a zip");
  ASSERT_NO_FATAL_FAILURE(Open(" duimsg=\"invoke\" url=\"file://web\\page.htm\""));
  ASSERT_TRUE(ShowsTitle(u"Browser"));
  ASSERT_TRUE(ClickLinkUntil([&] { return handler_.Has(DISPID_FILEDOWNLOAD); }));
  EXPECT_FALSE(webtest::WaitFor([&] { return HoldsFileNamed(home, "archive"); }, kQuietMs));
  EXPECT_FALSE(HoldsFileNamed(home, "archive"));
  EXPECT_EQ(LocationName(), u"Browser") << "the page stays";
  fs::remove_all(home);
}

TEST_F(WebBrowserPage, WindowCloseFromAPageIsHonouredOnlyWhenTheParentLetsIt) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "closed");
    handler_.events.clear();
    handler_.keepOnClose = keep;
    env_->Folder().Write("web/close.htm",
                         webtest::PageWithLink("#", "Closing", "onload='setTimeout(function(){window.close()},0)'"));
    ASSERT_NO_FATAL_FAILURE(Open(" duimsg=\"invoke\" url=\"file://web\\close.htm\""));
    ASSERT_TRUE(webtest::WaitFor([&] { return handler_.Has(DISPID_WINDOWCLOSING); }, webtest::kLoadTimeoutMs));
    t::PumpUntilIdle();
    EXPECT_EQ(PageWindow() != nullptr && IsWindow(PageWindow()), keep);
    EXPECT_EQ(control_->GetOleObject() != nullptr, true) << "the control keeps its browser";
  }
}

TEST_F(WebBrowserPage, ThePageSurvivesItsBrowserBeingFreedInsideAnEvent) {
  env_->Folder().Write("web/page.htm", webtest::PageWithLink("#", "Browser"));
  ASSERT_NO_FATAL_FAILURE(Open(" duimsg=\"invoke\""));
  DropBrowser();  // the control holds the only references
  bool released = false;
  handler_.onComplete = [&] {
    control_->ReleaseControl();
    released = true;
  };
  ASSERT_EQ(control_->Navigate(u"file://web\\page.htm"), S_OK);
  ASSERT_TRUE(webtest::WaitFor([&] { return released; }, webtest::kLoadTimeoutMs));
  // The engine finishes its call into the page freed with the browser.
  webtest::WaitFor([] { return false; }, kQuietMs);
  EXPECT_EQ(control_->GetOleObject(), nullptr);
  EXPECT_EQ(control_->Navigate(u"file://web\\page.htm"), -1);
}

TEST_F(WebBrowserPage, AMissingPageOrBrokenHtmlLeavesAWorkingControl) {
  env_->Folder().Write("web/broken.htm", "<html><head><title>Broken</title><body><table><tr><td><div>no end");
  env_->Folder().Write("web/page.htm", webtest::PageWithLink("#", "Browser"));
  ASSERT_NO_FATAL_FAILURE(Open(" duimsg=\"invoke\""));
  EXPECT_EQ(control_->Navigate(u"file://web\\missing.htm"), S_OK);
  EXPECT_TRUE(webtest::WaitFor([&] { return handler_.Has(DISPID_NAVIGATEERROR, u"missing.htm"); },
                               webtest::kLoadTimeoutMs));
  // The engine's error page follows the error.
  EXPECT_TRUE(webtest::WaitFor([&] { return handler_.Has(DISPID_DOCUMENTCOMPLETE, u"missing.htm"); },
                               webtest::kLoadTimeoutMs));
  EXPECT_EQ(control_->Navigate(u"file://web\\broken.htm"), S_OK);
  EXPECT_TRUE(ShowsTitle(u"Broken"));
  // Still working afterwards.
  EXPECT_EQ(control_->Navigate(u"file://web\\page.htm"), S_OK);
  EXPECT_TRUE(ShowsTitle(u"Browser"));
  EXPECT_TRUE(IsWindow(PageWindow()));
}

}  // namespace
