// The shutdown dialog on the headless window system: at least two seconds
// of "程式關閉" with its waiting dots, then the finishing step off the UI
// thread and the release on it, in order, against the probe modules.
#include "app/session/close_dlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/request_conventions.h"
#include "api/usage_time.h"
#include "app/module/module_host.h"
#include "app/session/finish_session.h"
#include "app/session/usage_testing.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "net/kesto_tcp_manager.h"
#include "net/my_curl.h"
#include "net/vrf_tcp_manager.h"
#include "platform/base/threads.h"
#include "platform/base/timer_queue.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/module_folder.h"
#include "tests/net/tcp_manager_test_support.h"

namespace {

namespace t = platform::testing;

TEST(CloseDlgText, DotsCycleFromZeroToSixteen) {
  for (int count = 0; count < 40; ++count) {
    const CString text = CloseDlg::WaitingText(count);
    ASSERT_EQ(text.Left(11), CString(u"儲存程式資料中\n請稍候"));
    EXPECT_EQ(text.GetLength() - 11, count % 17) << count;
  }
}

// Pictures the dialog once its dots have moved, and checks its colours.
class PicturedCloseDlg : public CloseDlg {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = CloseDlg::WindowProc(msg, wParam, lParam);
    if (msg == WM_TIMER && wParam == kDotsTimer && GetDotCount() == 3 && !pictured) {
      UpdateWindow();
      pictured = t::ReadWindowPixels(m_hWnd, true, image);
      ::GetWindowRect(m_hWnd, &placed);
      t::WritePng(image, std::string(APP_PNG_DIR) + "/close_dialog.png");
    }
    if (msg == WM_TIMER) dots = GetDotCount();
    return result;
  }
  std::atomic<int> dots{0};
  bool pictured = false;
  t::PixelImage image;
  RECT placed{};
};

class RecordingHandler : public CDuiHandler {
 public:
  ~RecordingHandler() override { probe::Record("shell", "framework", ""); }
};

DWORD WINAPI CrashListSender(LPVOID) {
  while (!platform::StopRequested()) ::Sleep(5);
  probe::Record("shell", "crash-list", "");
  return 0;
}

void CALLBACK NeverDue(PVOID, BOOLEAN) {}

TEST(Shutdown, FinishesThenReleasesInOrder) {
  apptest::CleanJournal journal;
  apptest::ModuleFolder modules;
  auto dui = std::make_unique<duitest::ScopedDui>(u"");
  RegisterDuiDialogTemplate(102);
  modules.Install("probe_quote", "RIDuzaz");
  modules.Install("probe_trade", "KoPlex");
  CModuleHost& host = GetModuleHost();
  host.OnLoadModule(u"riduzaz", u"SYS\\DLL\\RIDuzaz.dll");
  host.OnLoadModule(u"koplex", u"SYS\\DLL\\KoPlex.dll");
  DuiDialogBuilderOf<CDlgBase> builder;
  ASSERT_TRUE(host.LoadQuoteModule(&builder));
  ASSERT_TRUE(host.LoadTradeModuleFor(u"TQ", &builder));
  (*dui)->AddDuiHandler(new RecordingHandler);

  // Both managers held (no servers): the usage report fails, the end stays.
  tcptest::Waits waits;
  for (bool kesto : {true, false}) {
    CVRFSocketManager* manager = kesto ? static_cast<CVRFSocketManager*>(new CKESTOTcpManager(tcptest::Config({})))
                                       : new CVRFTcpManager(tcptest::Config({}));
    manager->SetTiming(tcptest::Timing(waits));
    manager->Start();
    (kesto ? SetKESTOTcpManager : SetVRFTcpManager)(manager);
  }
  // A run that signed in: its period is its own to end.
  apptesting::StartUsageRun(true);
  WriteUseTimeNote(u"2024-03-05 09:00:00", u"LoginTime");
  CMyCurl::CreateSharedClient();

  HANDLE crashList = CreateThread(nullptr, 0, &CrashListSender, nullptr, 0, nullptr);
  HANDLE queue = CreateTimerQueue();
  HANDLE timer = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue, &NeverDue, nullptr, 600000, 0, 0));
  SessionShutdownLinks links;
  links.crashListThread = &crashList;
  links.timerQueue = &queue;
  links.timerQueueTimer = &timer;
  links.finishPendingUpdates = [] { probe::Record("shell", "pending-updates", ""); };
  SetSessionShutdownLinks(links);

  t::SetMonitors({platform::MonitorDesc{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96}});
  // The window system's clock moves 50 ms at a time while the dialog runs,
  // and waits (a bounded while) for each due dot to be drawn, so that a
  // slow UI thread does not see two seconds pass in one turn.
  t::FrozenClock clock;
  std::atomic<bool> done{false};
  std::atomic<DWORD> advanced{0};
  const DWORD uiThread = ::GetCurrentThreadId();
  PicturedCloseDlg dialog;
  std::thread mover([&] {
    while (!done) {
      t::AdvanceTime(50);
      advanced += 50;
      ::PostThreadMessageW(uiThread, WM_NULL, 0, 0);
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      while (!done && dialog.dots.load() < static_cast<int>(advanced / 500) &&
             std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const INT_PTR result = dialog.DoModal();
  done = true;
  mover.join();
  SetSessionShutdownLinks({});

  EXPECT_EQ(result, IDCANCEL);
  EXPECT_GE(advanced.load(), 2000u);
  // One more dot every 500 ms.
  EXPECT_GE(dialog.GetDotCount(), 4);
  EXPECT_LE(dialog.GetDotCount(), static_cast<int>(advanced.load() / 500));
  std::vector<std::string> order;
  for (const probe::Call& call : probe::Journal())
    if (call.module == "shell" || call.name == "unload") order.push_back(call.module + ":" + call.name);
  EXPECT_EQ(order, (std::vector<std::string>{"shell:pending-updates", "shell:crash-list", "shell:framework",
                                             "quote:unload", "trade:unload"}));
  EXPECT_EQ(GetKESTOTcpManager(), nullptr);
  EXPECT_EQ(GetVRFTcpManager(), nullptr);
  EXPECT_FALSE(CMyCurl::HasSharedClient());
  EXPECT_EQ(crashList, nullptr);
  EXPECT_EQ(queue, nullptr);
  EXPECT_EQ(timer, nullptr);
  EXPECT_EQ(host.Quote(), nullptr);
  EXPECT_EQ((*dui)->GetDuiHandlerCount(), 0);
  EXPECT_EQ(ReadUseTimeNote(u"EndTime").IsEmpty(), false);
  apptesting::StartUsageRun(false);

  ASSERT_TRUE(dialog.pictured);
  // The dark skin's colours: a dark band and body, and the waiting text
  // light on the body (no light grey box on a dark desktop of windows).
  EXPECT_EQ(dialog.image.ColorAt(4, 4), RGB(0x1E, 0x23, 0x29));
  EXPECT_EQ(dialog.image.ColorAt(4, 60), RGB(0x2B, 0x31, 0x39));
  int lightInBody = 0;
  for (int y = 31; y < dialog.image.height; ++y)
    for (int x = 0; x < dialog.image.width; ++x)
      if (GetRValue(dialog.image.ColorAt(x, y)) > 0xC0 && GetBValue(dialog.image.ColorAt(x, y)) > 0xC0) ++lightInBody;
  EXPECT_GT(lightInBody, 50);
  // 150 x 100 dialog units, client area.
  EXPECT_EQ(dialog.image.width, 225);
  EXPECT_EQ(dialog.image.height, 162);
  // In the middle of the work area, not at the template's 0,0.
  EXPECT_NEAR((dialog.placed.left + dialog.placed.right) / 2, 960, 1);
  EXPECT_NEAR((dialog.placed.top + dialog.placed.bottom) / 2, 520, 1);
  t::SetMonitors({});
}

TEST(Shutdown, AStartUpThatFailedEarlyFindsNothingToStop) {
  apptest::ModuleFolder modules;
  t::FrozenClock clock;
  CloseDlg dialog;
  {
    const t::ClockMover mover(100);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_TRUE(ReadUseTimeNote(u"EndTime").IsEmpty());
}

// What the user may do to the shutdown dialog before its finishing step
// has run, sent as the loop and the desktop would; then the dialog ends
// itself as the finished step would.
class PressedCloseDlg : public CloseDlg {
 public:
  static constexpr UINT kPress = WM_APP + 1;
  BOOL OnInitDialog() override {
    const BOOL result = CloseDlg::OnInitDialog();
    PostMessage(kPress, 0, 0);
    return result;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != kPress) return CloseDlg::WindowProc(msg, wParam, lParam);
    WCHAR text[32] = {};
    ::GetWindowTextW(m_hWnd, text, 32);
    title = text;
    for (const UINT key : {VK_ESCAPE, VK_RETURN}) {
      MSG press{m_hWnd, WM_KEYDOWN, key, 0, 0, {}};
      if (!PreTranslateMessage(&press)) ::DispatchMessageW(&press);
    }
    SendMessage(WM_SYSKEYDOWN, VK_F4, 0x20000000);
    SendMessage(WM_CLOSE, 0, 0);
    survived = !m_endModal && ::IsWindowVisible(m_hWnd);
    EndDialog(IDCANCEL);
    return 0;
  }
  CString title;
  bool survived = false;
};

TEST(Shutdown, ItHasItsTitleAndKeysOrACloseRequestDoNotEndIt) {
  apptest::ModuleFolder modules;
  t::FrozenClock clock;
  PressedCloseDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.title, CString(u"程式關閉"));
  EXPECT_TRUE(dialog.survived);
}

}  // namespace
