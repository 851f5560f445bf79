// The whole crash path in a second process: the child installs the filter
// and writes through a null pointer; the filter dumps and starts the
// child's report mode, which lists, reports and uploads the dump to the
// scripted server; the child then ends by SIGSEGV.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/crash/crash_report.h"
#include "platform/testing/xvfb.h"
#include "tests/app/crash_scene.h"

namespace fs = std::filesystem;

namespace {

std::string ChildPath() { return (fs::read_symlink("/proc/self/exe").parent_path() / "app_child_crash_child").string(); }

// Runs the child with the program folder and returns its wait status; the
// child's windows on the headless back end unless `display` names an X
// display (the program's own choice then: the SDL back end). `extraEnv`:
// more "NAME=value" entries.
int RunChild(const std::string& programFolder, const std::vector<std::string>& args,
             const std::string& display = "", const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> env = {"PLATFORM_PROGRAM_DIR=" + programFolder};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  if (display.empty())
    env.push_back("PLATFORM_BACKEND=headless");
  else
    env.push_back("DISPLAY=" + display);
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("PLATFORM_PROGRAM_DIR=", 0) != 0 && entry.rfind("PLATFORM_BACKEND=", 0) != 0 &&
        entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
      env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = ChildPath();
  std::vector<std::string> argsCopy = args;
  std::vector<char*> argv{program.data()};
  for (auto& a : argsCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // A child that waits for a window nobody can see is ended, with the
  // status of its end.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

// What the report process wrote to the program's log.
std::string ReportLog(const crashtest::CrashScene& scene) {
  std::string log;
  for (const std::string& name : scene.folder.List("Log"))
    if (name.find("_msg.LOG") != std::string::npos)
      log += testsupport::ReadUtf16File(scene.folder.LinuxPath() + "/Log/" + name);
  return log;
}

TEST(CrashReport, ANullWriteLeavesADumpAListEntryAReportAndAnUpload) {
  crashtest::CrashScene scene;
  peers::HttpRoute upload;
  upload.body = "{\"code\":\"0000\"}";
  scene.peer.SetRoute("POST", "/upload", upload);
  peers::HttpRoute exception;
  exception.body = "ok";
  scene.peer.SetRoute("POST", "/exception", exception);

  const int status = RunChild(scene.folder.LinuxPath(), {"crash", scene.peer.BaseUrl()});
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  // One dump, named by the local time of the crash.
  std::vector<std::string> dumps;
  for (const auto& name : scene.folder.List("SYS/DMP"))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".dmp") dumps.push_back(name);
  ASSERT_EQ(dumps.size(), 1u);
  const std::string name = dumps[0];
  EXPECT_EQ(name.size(), 19u);
  EXPECT_EQ(name[8], '_');
  const std::string bytes = scene.folder.ReadFile("SYS/DMP/" + name);

  const void* stream = nullptr;
  ULONG size = 0;
  ASSERT_TRUE(platform::crash::ReadDumpStream(bytes.data(), bytes.size(), ExceptionStream, &stream, &size));
  const auto* exception_stream = static_cast<const MINIDUMP_EXCEPTION_STREAM*>(stream);
  EXPECT_EQ(exception_stream->ExceptionRecord.ExceptionCode, 0xC0000005u);
  EXPECT_EQ(exception_stream->ExceptionRecord.ExceptionInformation[0], 1u);   // a write
  EXPECT_EQ(exception_stream->ExceptionRecord.ExceptionInformation[1], 16u);  // g_nowhere[4]
  EXPECT_EQ(exception_stream->Signal, SIGSEGV);

  // Listed and marked sent.
  rapidjson::Document list;
  list.Parse(scene.ListJson().c_str());
  ASSERT_TRUE(list.IsObject() && list.HasMember(name.c_str()));
  const auto& entry = list[name.c_str()][0];
  EXPECT_TRUE(entry["state"].GetBool());
  EXPECT_EQ(std::string(entry["date"].GetString()), name.substr(0, 8));
  EXPECT_EQ(std::string(entry["code"].GetString()), crashtest::Md5Hex(bytes));
  EXPECT_EQ(std::string(entry["loginid"].GetString()), "A123456789");
  EXPECT_EQ(std::string(entry["mac"].GetString()), "001122AABBCC");
  EXPECT_EQ(std::string(entry["koplex"].GetString()), "3.2");

  // The exception report, its values encoded, and the upload.
  const auto reports = scene.peer.RecordsFor("/exception");
  ASSERT_EQ(reports.size(), 1u);
  std::map<std::string, std::string> form(reports[0].form.begin(), reports[0].form.end());
  EXPECT_EQ(form["id"], "VRK");
  EXPECT_EQ(form["pm"], crashtest::Md5Hex(bytes));
  EXPECT_EQ(form["os"], "Debian 12 x64 6.1");
  EXPECT_EQ(form["st"].rfind("LoginID: A123456789\n\nErrorCode: 0xc0000005\nThe instruction", 0), 0u)
      << form["st"];
  EXPECT_NE(reports[0].body.find("os=Debian%2012%20x64%206.1&"), std::string::npos) << reports[0].body;

  const auto uploads = scene.peer.RecordsFor("/upload");
  ASSERT_EQ(uploads.size(), 1u);
  std::map<std::string, std::string> parts;
  for (const auto& part : uploads[0].parts) parts[part.name] = part.data;
  EXPECT_EQ(parts["uploadfile"], bytes);
  EXPECT_EQ(parts["pn"], "1.0.48");

  // The end of use waits in the usage record for the next start.
  EXPECT_NE(scene.folder.ReadFile("USER/UPDATE/UpdateNote.ini").find("EndTime="), std::string::npos);
}

// A run that crashes before it signed in (at the update, the agreement or
// the login) leaves the usage period that a killed run left as it was: its
// crash time is no end of that period.
TEST(CrashReport, ACrashBeforeTheSignInLeavesTheUsageRecordAsItWas) {
  crashtest::CrashScene scene;
  const std::string left = "[UseTime]\r\nLoginTime=2024-03-05 05:25:13\r\nEndTime=2024-03-05 06:00:00\r\n";
  scene.folder.WriteFile("USER/UPDATE/UpdateNote.ini", left);
  const int status =
      RunChild(scene.folder.LinuxPath(), {"crash", scene.peer.BaseUrl()}, "", {"CRASH_CHILD_NOT_SIGNED_IN=1"});
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(scene.folder.ReadFile("USER/UPDATE/UpdateNote.ini"), left);
}

TEST(CrashReport, AReportModeWithABadNameDoesNothing) {
  crashtest::CrashScene scene;
  for (const char* bad : {"../../x.dmp", "20240305_101112.txt", "notadump"}) {
    const int status = RunChild(scene.folder.LinuxPath(), {"/crashreport", bad});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << bad;
  }
  // A cut-off dump is still listed, for the next start to send.
  scene.folder.WriteFile("SYS/DMP/20240305_101112.dmp", "TSDM\x01");
  const int status = RunChild(scene.folder.LinuxPath(), {"/crashreport", "20240305_101112.dmp"});
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  CString reason;
  EXPECT_FALSE(ReadCrashReasonOfFile(CString(platform::Utf8ToUtf16(scene.DumpPath("20240305_101112.dmp")).c_str()),
                                     reason));
  EXPECT_NE(scene.ListJson().find("20240305_101112.dmp"), std::string::npos);
  EXPECT_NE(scene.ListJson().find("\"state\":false"), std::string::npos);
  EXPECT_TRUE(scene.peer.Records().empty());
  // What the report said is in the program's log once it has ended.
  const std::string log = ReportLog(scene);
  EXPECT_NE(log.find("= W = [Crash]crash report: not a dump name: notadump\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("= W = [Crash]crash report: the dump carries no crash context"), std::string::npos) << log;
}

// Started on a display where no X server answers, the report mode lists the
// dump and ends, saying why it showed no feedback dialog: one shown there
// would wait for ever for a user who cannot see it, and the crashed
// process waits for the report.
TEST(CrashReport, OnADisplayWhereNoServerAnswersTheReportEndsWithoutItsDialog) {
  crashtest::CrashScene scene;
  scene.folder.WriteFile("SYS/DMP/20240305_101112.dmp", "TSDM\x01");
  const std::string display = platform::testing::UnusedDisplayName();
  const int status = RunChild(scene.folder.LinuxPath(), {"/crashreport", "20240305_101112.dmp"}, display);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(scene.ListJson().find("20240305_101112.dmp"), std::string::npos);
  const std::string log = ReportLog(scene);
  EXPECT_NE(log.find("= W = [Crash]crash report: the display \"" + display +
                     "\" cannot be opened: no X server answers there"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("feedback dialog skipped"), std::string::npos) << log;
}

// The back end may answer before it is set up and fail after (the SDL one
// reads the display's monitor first): a failure while the feedback dialog
// is up ends the report there, with its note in the log.
TEST(CrashReport, ABackEndThatFailsWhileTheDialogIsUpEndsTheReport) {
  if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string display = platform::testing::StartXvfb();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  crashtest::CrashScene scene;
  scene.folder.WriteFile("SYS/DMP/20240305_101112.dmp", "TSDM\x01");
  const int status = RunChild(scene.folder.LinuxPath(), {"/crashreport", "20240305_101112.dmp"}, display,
                              {"CRASH_CHILD_BACKEND_FAILS=the display went away"});
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string log = ReportLog(scene);
  EXPECT_NE(log.find("= W = [Crash]crash report: the display went away, feedback dialog ended"), std::string::npos)
      << log;
}

// A damaged or made-up dump may put its exception stream at any offset;
// the reason is read from a copy, never through a misaligned pointer.
TEST(CrashReport, TheReasonOfAnExceptionStreamAtAnyOffset) {
  crashtest::CrashScene scene;
  const std::string dump = scene.WriteDump("20240305_101112.dmp");
  MINIDUMP_HEADER header;
  ASSERT_GE(dump.size(), sizeof header);
  std::memcpy(&header, dump.data(), sizeof header);
  std::size_t entryAt = 0;
  MINIDUMP_DIRECTORY entry{};
  for (ULONG32 i = 0; i < header.NumberOfStreams && entry.StreamType != ExceptionStream; ++i) {
    entryAt = header.StreamDirectoryRva + i * sizeof entry;
    std::memcpy(&entry, dump.data() + entryAt, sizeof entry);
  }
  ASSERT_EQ(entry.StreamType, ExceptionStream);
  const std::string stream = dump.substr(entry.Location.Rva, entry.Location.DataSize);
  for (std::size_t padding : {0, 1, 2, 3, 5}) {
    // The same dump with a copy of its exception stream after a few more bytes.
    std::string moved = dump + std::string(padding, '\0');
    entry.Location.Rva = static_cast<RVA>(moved.size());
    moved += stream;
    std::memcpy(moved.data() + entryAt, &entry, sizeof entry);
    scene.folder.WriteFile("SYS/DMP/moved.dmp", moved);
    CString reason;
    ASSERT_TRUE(ReadCrashReasonOfFile(CString(platform::Utf8ToUtf16(scene.DumpPath("moved.dmp")).c_str()), reason))
        << padding;
    EXPECT_EQ(reason.Left(21), CString(u"ErrorCode: 0xc0000005")) << padding;
  }
}

}  // namespace
