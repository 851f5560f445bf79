// A program with the crash filter and the crash-report mode, as the real
// program's main() has them (its windows on the SDL back end unless
// PLATFORM_BACKEND names one):
//   crash_child crash <server URL>         installs the filter, then writes
//                                          through a null pointer
//   crash_child /crashreport <dump name>   the report mode the filter starts
// The program folder comes from PLATFORM_PROGRAM_DIR. In the report mode the
// feedback dialog is a stand-in: a window that waits, as the dialog waits
// for its user, until it is closed; "feedback dialog shown" on standard
// output says it is up. With CRASH_CHILD_BACKEND_FAILS set, the window back
// end reports that reason as its failure once the window is up, as the SDL
// back end does when its set-up fails after it answered. The crashing run
// has signed in unless CRASH_CHILD_NOT_SIGNED_IN is set.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/server_lists.h"
#include "app/crash/crash_filter.h"
#include "app/crash/crash_report_mode.h"
#include "app/crash/crash_system_info.h"
#include "app/session/usage_testing.h"
#include "platform/base/utf.h"
#include "platform/user/backend.h"
#include "platform/user/user.h"

namespace {

volatile int* g_nowhere = nullptr;

void ShowFeedbackStandIn(const CrashFeedbackReport&) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"CrashFeedbackStandIn";
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, u"CrashFeedbackStandIn", u"crash feedback", WS_POPUP | WS_VISIBLE, 100, 100,
                                400, 300, nullptr, nullptr, nullptr, nullptr);
  std::printf("feedback dialog shown\n");
  std::fflush(stdout);
  if (const char* why = std::getenv("CRASH_CHILD_BACKEND_FAILS")) platform::ReportBackendFailure(why);
  MSG msg;
  while (IsWindow(window) && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  platform::ChooseBackendUnlessNamed("sdl");
  std::string dumpName;
  if (IsCrashReportCommandLine(argc, argv, dumpName)) {
    SetCrashFeedbackPresenter(ShowFeedbackStandIn);
    return RunCrashReportMode(dumpName);
  }
  if (argc != 3 || std::strcmp(argv[1], "crash") != 0) {
    std::fprintf(stderr, "usage: crash_child crash <server>\n");
    return 2;
  }
  PlatformRecord().exchangeTexts = {CString(platform::Utf8ToUtf16(argv[2]).c_str())};
  PlatformRecord().loginAccount = u"A123456789";
  PlatformRecord().hardwareId = u"001122AABBCC";
  apptesting::StartUsageRun(std::getenv("CRASH_CHILD_NOT_SIGNED_IN") == nullptr);
  InstallCrashFilter();
  SetCrashSystemInfo(CrashSystemInfo{"Debian 12 x64 6.1", "cpu", "8192 MB", "1920 * 1080", "1.0.48", "2.1", "3.2"});
  g_nowhere[4] = 1;
  return 0;
}
