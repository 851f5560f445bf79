// The stand-in modules as the shell meets them: loaded from SYS\DLL through
// the module host, called through the bound entry points.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/module/module_host.h"
#include "app/plugin_abi.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "platform/mfc/wnd.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/module_folder.h"

namespace {

namespace t = platform::testing;

// A main window that keeps what reaches it.
class RecordingWindow : public CWnd {
 public:
  // One message as it arrived. The pointers in wParam and lParam are kept raw, so a test that
  // expects an owned object must take it over itself.
  struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  RecordingWindow() {
    CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr);
  }
  // Destroyed here rather than in the base class, so that messages sent during teardown still find
  // the override and `seen` alive.
  ~RecordingWindow() override { DestroyWindow(); }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Creation and other system messages lie below WM_USER and are left out, which lets the tests
    // expect exact counts.
    if (msg >= WM_USER) seen.push_back({msg, wParam, lParam});
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  std::vector<Seen> seen;
};

class StandInModulesTest : public ::testing::Test {
 protected:
  // The host gets both module paths before either load call. The checks are EXPECT because gtest's
  // fatal assertions cannot be used in a constructor.
  StandInModulesTest() {
    dui_ = std::make_unique<duitest::ScopedDui>(u"");
    modules_.Install("RIDuzaz", "RIDuzaz");
    modules_.Install("KoPlex", "KoPlex");
    host_.OnLoadModule(u"riduzaz", u"SYS\\DLL\\RIDuzaz.dll");
    host_.OnLoadModule(u"koplex", u"SYS\\DLL\\KoPlex.dll");
    EXPECT_TRUE(host_.LoadQuoteModule());
    EXPECT_TRUE(host_.LoadTradeModuleFor(u"TQ"));
  }
  ~StandInModulesTest() override {
    // Messages still queued are delivered while the modules are loaded; after FreeModules their
    // code may be gone.
    t::PumpUntilIdle();
    host_.FreeModules();
  }
  // Valid only between a successful load and FreeModules, since the host's pointer is dereferenced
  // unchecked.
  const QuoteModuleExports& Quote() { return *host_.Quote(); }
  const TradeModuleExports& Trade() { return *host_.Trade(); }

  // Members are destroyed in reverse order, so the folder outlives the host that loaded from it.
  apptest::ModuleFolder modules_;
  std::unique_ptr<duitest::ScopedDui> dui_;
  CModuleHost host_;
};

TEST_F(StandInModulesTest, InitTellsTheMainWindowThatTheModuleIsReady) {
  RecordingWindow main;
  Quote().Init(&main);
  t::PumpUntilIdle();
  // Fatal, because the lines below index `seen`.
  ASSERT_EQ(main.seen.size(), 2u);
  EXPECT_EQ(main.seen[0].msg, tqmsg::kAddPatchNote);
  // The note is the receiver's to free.
  std::unique_ptr<CString> note(reinterpret_cast<CString*>(main.seen[0].wParam));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->IsEmpty());
  EXPECT_EQ(main.seen[1].msg, tqmsg::kEndPatchNote);
}

TEST_F(StandInModulesTest, ShownMainWindowGetsTheServerTime) {
  RecordingWindow main;
  Quote().SetAppMainWnd(&main);
  Quote().OnShowMainWndDone();
  t::PumpUntilIdle();
  ASSERT_EQ(main.seen.size(), 1u);
  EXPECT_EQ(main.seen[0].msg, tqmsg::kServerTime);
  // Read through a plain pointer and not taken over, unlike the patch note.
  const auto* text = reinterpret_cast<const CString*>(main.seen[0].wParam);
  ASSERT_NE(text, nullptr);
  const std::string digits = platform::Utf16ToUtf8(text->GetString());
  EXPECT_EQ(digits.size(), 17u);
  // The cast matters because isdigit is undefined for negative values, which a non-ASCII UTF-8
  // byte can be as a plain char.
  for (char c : digits) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << digits;
}

TEST_F(StandInModulesTest, WithoutAMainWindowNothingIsPosted) {
  Quote().Init(nullptr);
  Quote().OnShowMainWndDone();
  RecordingWindow gone;
  Quote().SetAppMainWnd(&gone);
  // The CWnd object lives on without its window, so a non-null pointer alone must not be enough
  // for the module to post.
  gone.DestroyWindow();
  Quote().OnShowMainWndDone();
  // One count covers all three cases: null window, none set, and destroyed window.
  EXPECT_EQ(t::PumpUntilIdle(), 0);
}

TEST_F(StandInModulesTest, LogLinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> writers;
  for (int w = 0; w < kThreads; ++w) {
    // `w` is captured by value because the loop changes it while the threads run.
    writers.emplace_back([this, w] {
      for (int i = 0; i < kLines; ++i) {
        CString text;
        text.Format(u"寫入 %d-%d", w, i);
        // Odd lines are 'E', even ones 'M': writer 2 at i = 7 logs "寫入 2-7" as 'E'.
        Quote().WriteLog(text, i % 2 ? u'E' : u'M', true);
      }
    });
  }
  // All writers must have returned before the file is read and counted.
  for (std::thread& writer : writers) writer.join();
  std::ifstream file(modules_.Folder().LinuxPath() + "/Log/" + [] {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char name[40];
    std::snprintf(name, sizeof name, "RIDuzaz_%04d%02d%02d.log", now.wYear, now.wMonth, now.wDay);
    return std::string(name);
  }());
  ASSERT_TRUE(file.good());
  // getline strips only the \n, so the \r of each line end stays in the pattern. The single \d for
  // the writer holds for up to ten threads.
  const std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \d{3} = [ME] = 寫入 \d-\d+\r)");
  int count = 0;
  for (std::string text; std::getline(file, text); ++count) EXPECT_TRUE(std::regex_match(text, line)) << text;
  // The pattern catches interleaved lines, the count lost or extra ones: 4 * 50 = 200.
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(StandInModulesTest, EveryOtherExportGivesTheNeutralAnswer) {
  RecordingWindow main;
  EXPECT_EQ(Quote().DefWindowProc(WM_USER + 1, 1, 2), 0);
  EXPECT_EQ(Quote().CreateDialog(WM_USER + 1, 1, 2), 0);
  EXPECT_EQ(Quote().GetPanelHandler(nullptr, u"any"), nullptr);
  EXPECT_FALSE(Quote().SaveLayoutSetting(nullptr));
  EXPECT_FALSE(Quote().LoadLayoutSetting(nullptr));
  EXPECT_EQ(Quote().GetAllStockProfile(), nullptr);
  EXPECT_TRUE(Quote().GetStockMarketType(u"2330").IsEmpty());
  EXPECT_EQ(Quote().PreTranslateMessage(nullptr), 0);
  // The handle belongs to a live window, yet the answer is still null.
  EXPECT_EQ(Quote().FromHandlePermanent(main.GetSafeHwnd()), nullptr);
  checkconnect::_checkConnect record;
  EXPECT_EQ(Quote().SetVRFInfo(record), 1);
  Quote().OnTimer(3);
  Quote().ControlFUZZYVIew(nullptr, 1, 2);
  Quote().SetSystemInfo(tqsystem::_systemInfo{u"1.0", u"", u""});

  EXPECT_EQ(Trade().GetCAExpired(), -1);
  std::vector<CUserDetailInfo> accounts;
  // The list is filled through the reference; it stays empty and is passed on to SendCloudDown
  // below.
  Trade().GetAccount(accounts);
  EXPECT_TRUE(accounts.empty());
  EXPECT_EQ(Trade().DefWindowProc(WM_USER + 1, 0, 0), 0);
  EXPECT_EQ(Trade().GetView(&main, u"quote_list", u""), nullptr);
  EXPECT_EQ(Trade().GetPanelHandler(nullptr, u"any"), nullptr);
  EXPECT_TRUE(Trade().GetDecrypt(u"abc").IsEmpty());
  EXPECT_TRUE(Trade().GetEncrypt(u"abc").IsEmpty());
  Trade().SendInventoryStock("9A00", "1234567", "A123456789", main.GetSafeHwnd());
  Trade().SendCloudDown(accounts, u"text", main.GetSafeHwnd());
  Trade().SetAllStockProfile(nullptr);
  // Unlike the quote module's Init, this one must send the window nothing.
  Trade().Init(&main);
  Trade().SetDlgWnd(&main);
  Trade().Finish(&main);
  Quote().Finish(&main);
  // Pumped before `seen` is checked, since a posted message would be recorded only on delivery.
  EXPECT_EQ(t::PumpUntilIdle(), 0);
  EXPECT_TRUE(main.seen.empty());
}

}  // namespace
