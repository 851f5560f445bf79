// "htmlviewctrl" with the real web engine under a private Xvfb: a local page
// shows its colours in the dialog, a page command link of a trusted page
// reaches the parent's handler with its values, the same link from an
// untrusted page reaches nothing and is logged, and the view keeps refresh,
// open, print and new-window keys from the page. Skipped without Xvfb.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dui/advanced/html_view_ctrl.h"
#include "platform/base/codepage.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/page_command_support.h"
#include "tests/dui/advanced/web_support.h"

namespace {

using namespace advtest;

using webtest::kPageBack;

// A short wait for something that must not happen.
constexpr DWORD kQuietMs = 400;

class HtmlViewTest : public webtest::HtmlViewPageTest {
 protected:
  void SetUp() override {
    HtmlViewPageTest::SetUp();
    if (!Started()) return;
    env_->Folder().Write("SYS/SET/SystemSetting.ini", "[HTMLVIEW]\r\nCOMMAND_HOSTS=trade.example.tw\r\n");
  }

  // Loads a page and waits until its document completed.
  bool Show(const std::string& linuxPath) {
    const std::u16string url = u"file://" + platform::Utf8ToUtf16(linuxPath);
    view_->Navigate2(url.c_str());
    // The title is parsed with the page; the URL changes as soon as the load
    // is asked for.
    return webtest::WaitFor([&] { return view_->GetLocationName() == u"Form" && !view_->GetBusy(); },
                            webtest::kLoadTimeoutMs);
  }
};

TEST_F(HtmlViewTest, LocalPageShowsItsColoursInTheDialog) {
  env_->Folder().Write("web/form.htm", webtest::PageWithLink("#"));
  ASSERT_TRUE(Show(env_->Folder().LinuxPath() + "/web/form.htm"));
  t::PixelImage image;
  ASSERT_TRUE(webtest::WaitForLinkPage(dialog_->m_hWnd, image))
      << "block " << std::hex << image.ColorAt(20, 20) << " page " << image.ColorAt(200, 150);
  t::WritePng(image, PngPath("html_view_page.png"));
  EXPECT_EQ(image.ColorAt(5, 5), kDialogBack);
  EXPECT_EQ(view_->GetLocationName(), u"Form");
}

TEST_F(HtmlViewTest, TrustedPageCommandReachesTheHandler) {
  env_->Folder().Write("web/form.htm",
                       webtest::PageWithLink("$FORM(FUN=W30202,EMAIL=a%40b.tw,C006=%E5%8F%B0%E5%8C%97,C007=2,C008=3)"));
  ASSERT_TRUE(Show(env_->Folder().LinuxPath() + "/web/form.htm"));
  ASSERT_TRUE(ClickLinkUntil([&] { return !handler_.commands.empty(); }));
  EXPECT_EQ(handler_.commands[0].action, u"tp.e.statement");
  const std::vector<std::string> expected = {"a@b.tw", platform::WideToAnsi(u"台北", CP_ACP), "2", "3"};
  EXPECT_EQ(handler_.commands[0].values, expected);
  // The command was cancelled: the page stays.
  EXPECT_NE(view_->GetLocationURL().Find(u"form.htm"), -1);
  EXPECT_EQ(view_->GetLocationURL().Find(u"$FORM"), -1);
}

TEST_F(HtmlViewTest, UntrustedPageCommandIsCancelledAndLogged) {
  const std::string outside = env_->Folder().LinuxPath() + "_outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside + "/form.htm") << webtest::PageWithLink("$FORM(FUN=W9050,)");
  ASSERT_TRUE(Show(outside + "/form.htm"));
  ASSERT_TRUE(ClickLinkUntil([&] { return LogText().find("untrusted") != std::string::npos; }));
  EXPECT_TRUE(handler_.commands.empty());
  EXPECT_NE(LogText().find("tp.online.service"), std::string::npos);
  EXPECT_EQ(view_->GetLocationURL().Find(u"$FORM"), -1);
  std::filesystem::remove_all(outside);
}

TEST_F(HtmlViewTest, APageThatClosesItsWindowLeavesTheViewOpen) {
  // The title changes after the close request, so the request was made
  // once the title shows.
  env_->Folder().Write("web/close.htm",
                       "<html><head><title>Form</title></head><body style='margin:0;background:#3050d0' "
                       "onload='window.close();document.title=\"Asked\"'></body></html>");
  view_->Navigate2(FileUrl("web/close.htm").c_str());
  ASSERT_TRUE(webtest::WaitFor([&] { return view_->GetLocationName() == u"Asked"; }, webtest::kLoadTimeoutMs));
  webtest::WaitFor([] { return false; }, kQuietMs);
  ASSERT_NE(view_->GetBrowserWnd(), nullptr);
  EXPECT_TRUE(IsWindow(view_->GetBrowserWnd()->GetSafeHwnd()));
  EXPECT_TRUE(IsWindow(view_->GetSafeHwnd()));
  t::PixelImage image = Capture(dialog_->m_hWnd);
  EXPECT_EQ(image.ColorAt(200, 150), kPageBack) << "the page still shows";
}

TEST_F(HtmlViewTest, TheRefreshKeyNeverReachesThePage) {
  env_->Folder().Write("web/keys.htm",
                       "<html><head><title>Keys:</title></head><body style='margin:0;background:#3050d0' "
                       "onkeydown='document.title+=event.keyCode+\",\"'></body></html>");
  view_->Navigate2(FileUrl("web/keys.htm").c_str());
  ASSERT_TRUE(webtest::WaitFor([&] { return view_->GetLocationName() == u"Keys:" && !view_->GetBusy(); },
                               webtest::kLoadTimeoutMs));
  t::Click(view_->GetBrowserWnd()->GetSafeHwnd(), POINT{20, 20});
  t::PumpUntilIdle();
  t::KeyPress(VK_F5);
  t::KeyPress(VK_F6);
  EXPECT_TRUE(webtest::WaitFor([&] { return view_->GetLocationName() != u"Keys:"; }));
  EXPECT_EQ(std::u16string(view_->GetLocationName().GetString()), u"Keys:117,") << "F6 reaches the page, F5 not";
}

TEST_F(HtmlViewTest, RefreshOpenPrintAndNewWindowKeysStayWithTheApplication) {
  struct KeyCase {
    UINT key;
    bool control;
    bool taken;
  };
  const KeyCase cases[] = {{VK_F5, false, true},  {'O', true, true},  {'P', true, true}, {'N', true, true},
                           {'O', false, false},   {'A', true, false}, {VK_F6, false, false}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.control) t::KeyDown(VK_CONTROL);
    t::PumpUntilIdle();
    MSG msg{view_->GetBrowserWnd()->GetSafeHwnd(), WM_KEYDOWN, c.key, 0, 0, {0, 0}};
    EXPECT_EQ(view_->OnTranslateAccelerator(&msg, nullptr, 0), c.taken ? S_OK : S_FALSE);
    if (c.control) t::KeyUp(VK_CONTROL);
    t::PumpUntilIdle();
  }
}

}  // namespace
