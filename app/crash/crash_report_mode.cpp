#include "app/crash/crash_report_mode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "app/crash/crash_context.h"
#include "app/crash/crash_paths.h"
#include "app/crash/crash_report.h"
#include "app/crash/crash_text.h"
#include "app/crash/dump_list.h"
#include "app/session/usage_record.h"
#include "app/startup/clock_notice.h"
#include "foundation/debug_manager.h"
#include "foundation/singleton_manager.h"
#include "foundation/text_convert.h"
#include "platform/base/paths.h"
#include "platform/crash/minidump.h"
#include "platform/user/backend.h"

namespace {

std::mutex g_presenterMutex;
CrashFeedbackPresenter g_presenter;

void Note(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  LogCrashLine(CrashWide(text), u'W');
}

// "YYYYMMDD_hhmmss.dmp", as the filter names dumps.
bool IsDumpName(const std::string& name) {
  if (name.size() != 19 || name.compare(15, 4, ".dmp") != 0 || name[8] != '_') return false;
  for (std::size_t i = 0; i < 15; ++i)
    if (i != 8 && (name[i] < '0' || name[i] > '9')) return false;
  return true;
}

// Why the feedback dialog could not be seen, "" when it can: the back end
// shows windows on the user's display. A dialog nobody sees would wait for
// ever, and the crashed process waits for the report. A back end that fails
// once the dialog is up (the SDL one may answer before it is set up) ends
// the report then: the dump is listed and sent by that time.
std::string WhyNoDialogCanBeSeen() {
  platform::WindowBackend& backend = platform::Backend();
  if (std::string why = platform::BackendFailure(); !why.empty()) return why;
  if (std::strcmp(backend.Name(), "headless") == 0) return "no display";
  platform::OnBackendFailure([](const std::string& why) {
    Note("crash report: " + why + ", feedback dialog ended");
    Log_shutdown();
    std::_Exit(0);
  });
  return "";
}

}  // namespace

bool IsCrashReportCommandLine(int argc, char** argv, std::string& dumpName) {
  if (argc != 3 || std::strcmp(argv[1], kCrashReportSwitch) != 0) return false;
  dumpName = argv[2];
  return true;
}

void SetCrashFeedbackPresenter(CrashFeedbackPresenter presenter) {
  std::lock_guard lock(g_presenterMutex);
  g_presenter = std::move(presenter);
}

int RunCrashReportMode(const std::string& dumpName) {
  // The services and the log as the client starts them: the report's
  // lines (and its dialog's) go to the program's log at the level its
  // debug settings give; the log writes them out when the report returns.
  GetSingletonManager()->CreateServices();
  const CString programFolder(platform::ProgramFolder().c_str());
  Log_init(programFolder, programFolder + u"\\Log");
  AnnounceClockSchedule();
  GetService<CDebugManager>()->LoadDebugSettings();
  if (!IsDumpName(dumpName)) {
    Note("crash report: not a dump name: " + dumpName);
    return 1;
  }
  InitCrashPaths();
  const CString name = CrashWide(dumpName);
  const CString dumpPath = GetCrashPaths().dumpFolder + u"\\" + name;
  const std::string linuxPath = CrashLinuxPath(dumpPath);
  std::ifstream in(linuxPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    Note("crash report: the dump cannot be read: " + linuxPath);
    return 1;
  }

  CrashContext context;
  const void* stream = nullptr;
  ULONG size = 0;
  const bool haveContext =
      platform::crash::ReadDumpStream(bytes.data(), bytes.size(), kCrashContextStream, &stream, &size) &&
      ParseCrashContext(stream, size, context);
  if (!haveContext) Note("crash report: the dump carries no crash context; the next start sends it");
  SetCrashReportServer(CrashWide(context.reportServer));

  CString reason;
  ReadCrashReasonOfFile(dumpPath, reason);
  CString md5;
  GetBufferMD5(bytes.data(), bytes.size(), md5);
  std::printf("MD5: %s\n", CStringToUtf8(md5).c_str());
  std::fflush(stdout);

  CrashUploadRecord record;
  record.md5 = CStringToUtf8(md5);
  record.dumpPath = linuxPath;
  record.hid = context.hid;
  record.loginId = context.loginId;
  record.report = CStringToUtf8(CrashReportText(CrashWide(context.loginId), reason));
  record.os = context.info.windows;
  record.processor = context.info.processor;
  record.memory = context.info.memory;
  record.screen = context.info.screen;
  record.programVersion = context.info.programVersion;
  record.quoteVersion = context.info.quoteVersion;
  record.tradingVersion = context.info.tradingVersion;

  // The entry is saved before anything is sent, so a report cut short
  // still leaves it for the next start's sender.
  LoadDumpList();
  AddDumpRecord(CrashWide(dumpName.substr(0, 8)), record, name);
  SaveDumpList();

  // Without the crashed process's context the server is not known here;
  // the entry waits for the sender thread of the next start.
  CString formBody;
  if (haveContext) {
    SendCrashException(record, formBody);
    if (UploadDump(record) == 0) MarkDumpSent(name);
    SaveDumpList();
  }
  // No platform connection here: the end of use is written for the next
  // start to report, when the usage period was the crashed run's to end.
  if (context.signedIn) {
    RecordEndTimeOnCrash(0, 0, 0, 0, 0);
  } else {
    Note("crash report: the crashed run had not signed in; its usage record is left as it was");
  }

  CrashFeedbackPresenter presenter;
  {
    std::lock_guard lock(g_presenterMutex);
    presenter = g_presenter;
  }
  if (!presenter) {
    Note("crash report: no feedback dialog in this program, skipped");
  } else if (const std::string why = WhyNoDialogCanBeSeen(); !why.empty()) {
    Note("crash report: " + why + ", feedback dialog skipped");
  } else {
    CrashFeedbackReport report;
    report.crashTexts = {context.info.windows,        context.info.processor,    context.info.memory,
                         context.info.screen,         context.info.programVersion, context.info.quoteVersion,
                         context.info.tradingVersion};
    report.dumpDigest = md5;
    report.commonFields = formBody;
    report.serverAddress = GetCrashPaths().reportServer;
    presenter(report);
  }
  return 0;
}
