// The start-up chain's decisions: the DPI choice, the HTTP time-out clamp
// and its log text, one old program deleted per start, the dialog-mode
// file and its migration, the machine key, the message box's type bits,
// the version-name table and the command-line switches.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "api/local_environment.h"
#include "app/login/saved_login.h"
#include "app/startup/clock_notice.h"
#include "app/startup/startup_rules.h"
#include "app/startup/system_texts.h"
#include "app/startup/version_texts.h"
#include "net/http_client.h"
#include "platform/base/clock.h"
#include "platform/base/ini.h"
#include "platform/base/version_info.h"
#include "platform/mfc/app_support.h"
#include "platform/windows.h"
#include "tests/foundation/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using startup::DpiChoice;

// The scale is the display width over the screen width, in truncated percent: 1920 over 1536 gives
// 125 and asks, and 2560 over 1707 is 149.97, taken as 149. At 100 percent the width decides
// instead, with 1920 giving the unaware choice and 1919 the aware one.
TEST(StartupRules, DpiChoice) {
  struct Case {
    const char16_t* setting;
    DWORD displayWidth;
    int screenWidth;
    DpiChoice expected;
  };
  // The first two rows have a scale of 125 percent (1600 over 1280), which would ask under an
  // empty setting, so they show that a stored word is looked at before the widths.
  const Case cases[] = {
      {u"aware", 1600, 1280, DpiChoice::kAware},        // never asks once chosen
      {u"unaware", 1600, 1280, DpiChoice::kLeave},
      {u"", 1920, 1920, DpiChoice::kWriteUnaware},      // unscaled, 1920 wide
      {u"", 1600, 1600, DpiChoice::kWriteAware},        // unscaled, narrower
      {u"other", 1919, 1919, DpiChoice::kWriteAware},
      {u"", 1920, 1536, DpiChoice::kAsk},               // 125 %
      {u"", 2560, 1707, DpiChoice::kAsk},               // 149 % (truncated)
      {u"", 1920, 0, DpiChoice::kWriteUnaware},         // no screen width: unscaled
      {u"AWARE", 1600, 1600, DpiChoice::kWriteAware},   // the words are exact
  };
  for (const Case& c : cases)
    EXPECT_EQ(startup::DecideDpi(c.setting, c.displayWidth, c.screenWidth), c.expected)
        << static_cast<LPSTR>(CW2A(c.setting)) << " " << c.displayWidth << "/" << c.screenWidth;
}

// The start-up asks for the screen only when the stored setting does not
// decide: with it, the display may still be opening. A setting that decides
// gives the same choice whatever the widths.
TEST(StartupRules, OnlyAStoredChoiceDecidesWithoutTheScreen) {
  // An unknown word and a word in the wrong case count as undecided, just like an empty setting.
  const struct {
    const char16_t* setting;
    bool decides;
  } rows[] = {{u"aware", true}, {u"unaware", true}, {u"", false}, {u"other", false}, {u"AWARE", false}};
  for (const auto& row : rows) {
    EXPECT_EQ(startup::DpiSettingDecides(row.setting), row.decides) << static_cast<LPSTR>(CW2A(row.setting));
    if (row.decides) {
      // The two width pairs are far apart on purpose: with an empty setting, 2560 over 1707 leads
      // to the question, so equal results here mean that the widths had no say.
      EXPECT_EQ(startup::DecideDpi(row.setting, 0, 0), startup::DecideDpi(row.setting, 2560, 1707))
          << static_cast<LPSTR>(CW2A(row.setting));
    }
  }
}

// The start-up reads the setting through the HTTP client's own reader (the
// one that takes "-5" as below the range) and logs what it did.
TEST(StartupRules, HttpTimeoutSettingAndLogLine) {
  struct Case {
    const char* value;
    // The value after the clamp to 10000 to 180000, both ends included: 5000 is raised to 10000,
    // 180001 is lowered to 180000, and 10000 and 180000 pass unchanged.
    long stored;
    // The longer text, which names the value first read, belongs to rows the clamp changed; a
    // value within the range gets the short text.
    const char16_t* log;
  };
  const Case cases[] = {
      {"5000", 10000, u"修正原始取得時間5000ms，HTTP timeout設置成10000ms"},
      {"-1", 10000, u"修正原始取得時間-1ms，HTTP timeout設置成10000ms"},
      {"-5", 10000, u"修正原始取得時間-5ms，HTTP timeout設置成10000ms"},
      {"10000", 10000, u"HTTP timeout設置成10000ms"},
      {"20000", 20000, u"HTTP timeout設置成20000ms"},
      {"180000", 180000, u"HTTP timeout設置成180000ms"},
      {"180001", 180000, u"修正原始取得時間180001ms，HTTP timeout設置成180000ms"},
  };
  testsupport::TempProgramFolder folder(false);
  for (const Case& c : cases) {
    folder.WriteFile("SYS/SET/SystemSetting.ini", std::string("[SYS]\r\nGET_FILE_TIMEOUT=") + c.value + "\r\n");
    const CString ini = CString(folder.WindowsPath().c_str()) + u"\\SYS\\SET\\SystemSetting.ini";
    // Receives the number as it stood in the file, before the clamp. The log line needs both: for
    // "-5" it must print -5 as the value read and 10000 as the value set.
    long read = 0;
    EXPECT_EQ(CHttpClient::LoadTimeoutSetting(ini, &read), c.stored) << c.value;
    // Takes the expected value and not the returned one, so a wrong clamp does not also upset the
    // check of the text.
    EXPECT_EQ(startup::HttpTimeoutLogLine(read, c.stored), CString(c.log)) << c.value;
  }
}

// On the system's clock the program says nothing of a clock schedule (the
// notice under a schedule is tried in app_stage_window_clock_test).
TEST(StartupRules, NoClockNoticeOnTheSystemsClock) {
  // Under a schedule a notice would be right, so the silence checked below has a meaning only once
  // this holds.
  ASSERT_FALSE(platform::ClockIsScheduled());
  testing::internal::CaptureStderr();
  AnnounceClockSchedule();
  // Fetching the text also ends the capture, which must happen before another capture can start.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each call removes at most one ".old" file and returns a text that is empty only when there was
// nothing to delete. The three calls here take the two old programs one by one and then find none.
TEST(StartupRules, OneOldProgramDeletedPerStart) {
  testsupport::TempProgramFolder folder(false);
  folder.WriteFile("a.exe.old", "1");
  folder.WriteFile("b.exe.old", "2");
  folder.WriteFile("c.exe", "3");
  const CString home(folder.WindowsPath().c_str());
  const CString first = startup::DeleteOneOldProgram(home);
  EXPECT_FALSE(first.IsEmpty());
  // The files are counted, not named, because the order in which a folder lists its entries is not
  // fixed and either one may go first.
  int left = 0;
  for (const char* name : {"a.exe.old", "b.exe.old"}) left += fs::exists(fs::path(folder.LinuxPath()) / name) ? 1 : 0;
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(startup::DeleteOneOldProgram(home).IsEmpty());
  EXPECT_TRUE(startup::DeleteOneOldProgram(home).IsEmpty());
  // The program whose name does not end in ".old" must outlast all three calls.
  EXPECT_TRUE(fs::exists(fs::path(folder.LinuxPath()) / "c.exe"));
}

// The new name is "W", the platform and the user key without its first three characters: XYZ with
// ABCDEFGH gives WXYZDEFGH. Platform VRK keeps the plain key as its name unless `rename` is set,
// while XYZ takes the new name even without it.
TEST(StartupRules, DialogModeFileAndMigration) {
  struct Case {
    const char* name;
    const char16_t* platform;
    const char16_t* userKey;
    bool rename;
    bool oldExists;
    bool newExists;
    const char* expectedFile;
    // An empty value leaves out the content check. In the first row the expected file is the old
    // file itself, so `oldRemains` covers it.
    const char* newContent;  // what the new file holds afterwards ("" none)
    bool oldRemains;
  };
  const Case cases[] = {
      {"VRK keeps the old name", u"VRK", u"ABCDEFGH", false, true, false, "ABCDEFGH_dialog_mode.ini", "", true},
      {"renaming moves the old file", u"VRK", u"ABCDEFGH", true, true, false, "WVRKDEFGH_dialog_mode.ini", "old",
       false},
      {"another platform renames", u"XYZ", u"ABCDEFGH", false, true, false, "WXYZDEFGH_dialog_mode.ini", "old",
       false},
      {"an existing new file is kept", u"XYZ", u"ABCDEFGH", false, true, true, "WXYZDEFGH_dialog_mode.ini", "new",
       false},
      {"no old file", u"XYZ", u"ABCDEFGH", false, false, false, "WXYZDEFGH_dialog_mode.ini", "", false},
      {"empty user key", u"XYZ", u"", false, false, false, "WXYZ12345_dialog_mode.ini", "", false},
  };
  for (const Case& c : cases) {
    // Several rows expect the same file name, so each gets its own folder; otherwise the file left
    // by one row would count as an existing new file in the next.
    testsupport::TempProgramFolder folder(false);
    const std::string key = static_cast<LPSTR>(CW2A(c.userKey));
    // With no user key the old name is built from "W", the platform and the number 0912345,
    // whereas the new name in that row drops the number's first two digits and ends in 12345.
    const std::string oldName = (key.empty() ? std::string("WXYZ0912345") : key) + "_dialog_mode.ini";
    if (c.oldExists) folder.WriteFile(oldName, "old");
    // When both files exist, the different contents tell which one survived: "new" must stay, and
    // the old file must go without overwriting it.
    if (c.newExists) folder.WriteFile(c.expectedFile, "new");
    const CString file = startup::DialogModeFile(folder.WindowsPath().c_str(), c.platform, c.userKey, u"0912345", c.rename);
    EXPECT_EQ(file, CString(folder.WindowsPath().c_str()) + u"\\" + CString(CA2W(c.expectedFile))) << c.name;
    if (*c.newContent) {
      EXPECT_EQ(folder.ReadFile(c.expectedFile), c.newContent) << c.name;
    }
    // In the rows that never create an old file this expects it to be absent still, so the call
    // must not create one under the old name.
    EXPECT_EQ(fs::exists(fs::path(folder.LinuxPath()) / oldName), c.oldRemains) << c.name;
  }
}

// Every settings write from the `g_cutFrom`-th on never lands, as if the
// program had been killed before it.
int g_settingsWrites = 0;
// Counted from 1: with 3, the first two writes land and the third and all later ones are lost.
int g_cutFrom = 0;
// Gets the path of the temporary file that is about to replace the settings file. With that file
// removed the replacement cannot happen and the earlier settings stay. The comparison is "at
// least", since a killed program makes no later writes either.
void CutOffWrites(const std::string& temporary) {
  if (++g_settingsWrites >= g_cutFrom) ::unlink(temporary.c_str());
}

// A missing key and an empty one both come back as empty text, so a key that was lost in the move
// shows up as a mismatch with the value expected.
CString SavedKey(const char16_t* key) {
  char16_t buffer[256] = {};
  GetPrivateProfileStringW(u"LOGIN", key, u"", buffer, 256, SavedLoginPath().GetString());
  return CString(buffer);
}

// Moving the older saved-login keys: wherever a kill cuts the move short,
// the next start still finds the saved login and finishes the move.
TEST(StartupRules, SavedLoginMoveSurvivesAKillAtAnyWrite) {
  // With 1 no write lands at all, and each higher value lets one more through, so the cut falls at
  // a different step of the move in each pass.
  for (int cutFrom = 1; cutFrom <= 8; ++cutFrom) {
    SCOPED_TRACE(cutFrom);
    testsupport::TempProgramFolder folder(false);
    // The home folder is process-wide and is put back at the end of the pass. The checks in
    // between are non-fatal ones for that reason: a fatal one would return early and leave it
    // pointing at a deleted folder.
    const CString home = std::exchange(GetLocalEnvironment().homeFolder, CString(folder.WindowsPath().c_str()));
    folder.WriteFile("USER/SET/VRKLogin.ini", "[LOGIN]\r\nLOGIN_WAY=0\r\nLOGIN_ID=ACC-OLD\r\nLOGIN_ID_PWD=PWD-OLD\r\n");
    // The count belongs to one pass and must start again before the hook is set, or the cut would
    // come too early.
    g_settingsWrites = 0;
    g_cutFrom = cutFrom;
    platform::SetIniReplaceHookForTests(&CutOffWrites);
    MigrateLoginSettings();
    // The hook has to be gone before the second call, which stands for a start whose writes all
    // land.
    platform::SetIniReplaceHookForTests(nullptr);

    MigrateLoginSettings();  // the next start
    EXPECT_EQ(SavedKey(u"LOGIN_WAY"), CString(u"0"));
    EXPECT_EQ(SavedKey(u"LOGIN_MACC"), CString(u"ACC-OLD"));
    EXPECT_EQ(SavedKey(u"LOGIN_MACC_MM"), CString(u"PWD-OLD"));
    // This text is also the beginning of LOGIN_ID_PWD, so one search shows that both older keys
    // are gone.
    EXPECT_EQ(folder.ReadFile("USER/SET/VRKLogin.ini").find("LOGIN_ID"), std::string::npos);
    GetLocalEnvironment().homeFolder = home;
  }
}

TEST(StartupRules, MachineKeyAndMessageBoxBits) {
  // An empty first part keeps its separator, so the text starts with "^^" and the other parts stay
  // in their places.
  EXPECT_EQ(startup::MachineKeyText(u"", u"0011AABBCCDD", u"guid"), CString(u"^^0011AABBCCDD^!^guid"));
  // MB_YESNO is 4 and MB_ICONQUESTION is 0x20, so the type is 0x24 and the button group is its
  // lowest four bits, 4.
  EXPECT_EQ(startup::MessageBoxGroup(MB_YESNO | MB_ICONQUESTION), 4u);
  struct Icon {
    UINT type;
    const char16_t* image;
  };
  // The icon is chosen by the whole value of the second hex digit, not by single bits: 0x30
  // contains the bits of 0x10 and 0x20 yet means the warning, and 0x50 contains those of 0x40 and
  // 0x10 yet gets the fallback icon, as 0 does. In 0x24 the button bits are ignored.
  for (const Icon& c : {Icon{0x40, u"skin:IDB_ICON_INFO"}, Icon{0x24, u"skin:IDB_ICON_QUESTION"},
                        Icon{0x30, u"skin:IDB_ICON_WARN"}, Icon{0x10, u"skin:IDB_ICON_ERROR"},
                        Icon{0x00, u"skin:IDB_ICON_CHECK"}, Icon{0x50, u"skin:IDB_ICON_CHECK"}})
    EXPECT_EQ(CString(startup::MessageBoxIcon(c.type)), CString(c.image)) << c.type;
}

TEST(StartupRules, WindowsVersionNames) {
  using startup::WindowsVersionFacts;
  struct Case {
    WindowsVersionFacts facts;
    const char16_t* name;
  };
  // Leaves the platform, suite and service pack at their defaults, which stand for a plain NT
  // system. Type 1 gives client names, 2 and 3 give server names: 6.1 is Windows 7 with 1 and
  // Windows Server 2008 R2 with 2.
  auto nt = [](unsigned major, unsigned minor, unsigned build, unsigned type = 1) {
    WindowsVersionFacts f;
    f.major = major;
    f.minor = minor;
    f.build = build;
    f.productType = type;
    return f;
  };
  WindowsVersionFacts sevenSp1 = nt(6, 1, 7601);
  sevenSp1.servicePack = 1;
  WindowsVersionFacts xpHome = nt(5, 1, 2600);
  // The same 5.1.2600 without this suite bit is the Professional edition.
  xpHome.suiteMask = 0x0200;
  WindowsVersionFacts xp64 = nt(5, 2, 3790);
  // Version 5.2 is shared by Windows Server 2003 and the x64 edition of XP; this architecture with
  // the client type selects the latter.
  xp64.architecture = 9;
  WindowsVersionFacts server2003 = nt(5, 2, 3790, 3);
  server2003.suiteMask = 0x0002;
  WindowsVersionFacts r2 = nt(5, 2, 3790, 3);
  // No suite bit is set here, so the R2 name ends in the Standard Edition.
  r2.serverR2 = true;
  WindowsVersionFacts win95 = nt(4, 0, 950);
  // Without this platform number, version 4.0 would be read as Windows NT 4.0, as the row with
  // build 1381 shows.
  win95.platformId = 1;
  win95.csdLetter = u'C';
  WindowsVersionFacts win98 = nt(4, 10, 2222);
  win98.platformId = 1;
  win98.csdLetter = u'A';
  WindowsVersionFacts me = nt(4, 90, 3000);
  me.platformId = 1;
  // The version numbers stay at their defaults, because platform 0 alone decides the name.
  WindowsVersionFacts win32s;
  win32s.platformId = 0;
  // All the 10.0 rows share one version number, so the build tells them apart: as a client 22631
  // is Windows 11 and 19045 is Windows 10, and as a server 20348, 17763 and 14393 are 2022, 2019
  // and 2016.
  const Case cases[] = {
      {nt(10, 0, 22631), u"Windows 11"},
      {nt(10, 0, 19045), u"Windows 10"},
      {nt(10, 0, 20348, 3), u"Windows Server 2022"},
      {nt(10, 0, 17763, 3), u"Windows Server 2019"},
      {nt(10, 0, 14393, 3), u"Windows Server 2016"},
      {nt(6, 3, 9600), u"Windows 8.1"},
      {nt(6, 3, 9600, 3), u"Windows Server 2012 R2"},
      {nt(6, 2, 9200), u"Windows 8"},
      {nt(6, 2, 9200, 3), u"Windows Server 2012"},
      {sevenSp1, u"Windows 7 Service Pack 1"},
      {nt(6, 1, 7600, 2), u"Windows Server 2008 R2"},
      {nt(6, 0, 6000), u"Windows Vista"},
      {nt(6, 0, 6001, 3), u"Windows Server 2008"},
      {r2, u"Windows Server 2003 R2 Standard Edition"},
      {xp64, u"Windows XP Professional x64 Edition"},
      {server2003, u"Windows Server 2003 Enterprise Edition"},
      {nt(5, 1, 2600), u"Windows XP Professional"},
      {xpHome, u"Windows XP Home Edition"},
      {nt(5, 0, 2195), u"Windows 2000 Professional"},
      {nt(5, 0, 2195, 3), u"Windows 2000 Server"},
      {nt(4, 0, 1381), u"Windows NT Workstation 4.0"},
      {win95, u"Windows 95 OSR2"},
      {win98, u"Windows 98 SE"},
      {me, u"Windows Millennium Edition"},
      {win32s, u"Microsoft Win32s"},
  };
  for (const Case& c : cases) {
    CString name, build;
    startup::WindowsVersionName(c.facts, name, build);
    EXPECT_EQ(name, CString(c.name)) << static_cast<LPSTR>(CW2A(c.name));
  }
  CString name, build;
  startup::WindowsVersionName(nt(10, 0, 19045), name, build);
  EXPECT_EQ(build, CString(u"10.0.19045.0"));
}

// The test program carries the project's version block, as the program does.
TEST(StartupRules, VersionTextsFromTheEmbeddedResource) {
  EXPECT_EQ(GetProductVersion(nullptr), CString(u"4.8.0.0"));
  WCHAR path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
  // Stops here on failure, since the queries below need a block with something in it.
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(::GetFileVersionInfoW(path, handle, size, block.data()));
  struct Query {
    const char16_t* path;
    const char16_t* value;  // null: not found
  };
  // Block names and keys are matched without regard to case, as the second row shows. A language
  // that is not in the block, an absent key and the bare root path all count as not found.
  for (const Query& q : {Query{u"\\StringFileInfo\\040404b0\\FileDescription", u"startup rules test"},
                         Query{u"\\StringFileInfo\\040404B0\\productversion", u"4.8.0.0"},
                         Query{u"\\StringFileInfo\\040904b0\\ProductVersion", nullptr},
                         Query{u"\\StringFileInfo\\040404b0\\Comments", nullptr},
                         Query{u"\\", nullptr}}) {
    LPVOID value = nullptr;
    UINT length = 0;
    const BOOL found = ::VerQueryValueW(block.data(), q.path, &value, &length);
    EXPECT_EQ(found != FALSE, q.value != nullptr) << static_cast<LPSTR>(CW2A(q.path));
    // The pointer is read only after a successful query; it points into `block`, which therefore
    // has to outlive every use of it.
    if (found && q.value) {
      EXPECT_EQ(CString(static_cast<const char16_t*>(value)), CString(q.value));
    }
  }
  LPVOID translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &translation, &length));
  // One translation takes two 16-bit words, the language and the code page, so 4 bytes mean
  // exactly one. Its language, 0x0404, is the first half of the "040404b0" in the paths above.
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(static_cast<WORD*>(translation)[0], 0x0404);
  // A module without a version block, and a file that is no module.
  EXPECT_EQ(::GetFileVersionInfoSizeW(u"no_such_module.so", &handle), 0u);
}

// The texts depend on the machine, so the checks are for their form only: something is there, the
// name does not contain "Windows", and the memory text carries its unit.
TEST(StartupRules, RunningSystemIsNeverAWindowsName) {
  CString name, build;
  startup::RunningSystemName(name, build);
  EXPECT_FALSE(name.IsEmpty());
  EXPECT_EQ(name.Find(u"Windows"), -1);
  EXPECT_FALSE(build.IsEmpty());
  EXPECT_NE(startup::MemoryText().Find(u" MB"), -1);
  EXPECT_FALSE(startup::CpuName().IsEmpty());
}

// Switches may start with "/" or "-" and are matched without regard to case. The embedding and
// automation switches set their flag and leave the command at FileNew, while a plain argument
// turns it into FileOpen.
TEST(StartupRules, CommandLineSwitches) {
  struct Case {
    std::vector<const char*> args;
    int shellCommand;
    BOOL embedded;
    BOOL automated;
  };
  const Case cases[] = {
      {{"TQ"}, CCommandLineInfo::FileNew, FALSE, FALSE},
      {{"TQ", "/Register"}, CCommandLineInfo::AppRegister, FALSE, FALSE},
      {{"TQ", "-regserver"}, CCommandLineInfo::AppRegister, FALSE, FALSE},
      {{"TQ", "/Unregister"}, CCommandLineInfo::AppUnregister, FALSE, FALSE},
      {{"TQ", "/unregserver"}, CCommandLineInfo::AppUnregister, FALSE, FALSE},
      {{"TQ", "/Embedding"}, CCommandLineInfo::FileNew, TRUE, FALSE},
      {{"TQ", "-Automation"}, CCommandLineInfo::FileNew, FALSE, TRUE},
      {{"TQ", "a file.txt"}, CCommandLineInfo::FileOpen, FALSE, FALSE},
  };
  CWinApp app;
  for (const Case& c : cases) {
    // The first argument is the program's own name and is not parsed, so "TQ" alone means a new
    // file and not one to open.
    AfxSetCommandLine(static_cast<int>(c.args.size()), c.args.data());
    // Made anew for each row, because a flag set by one command line would otherwise still be set
    // for the next.
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, c.shellCommand) << c.args.back();
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded) << c.args.back();
    EXPECT_EQ(info.m_bRunAutomated, c.automated) << c.args.back();
  }
  // The argument with a space must arrive as one file name, neither split nor wrapped in quotes.
  const char* spaced[] = {"TQ", "a file.txt"};
  AfxSetCommandLine(2, spaced);
  CCommandLineInfo info;
  app.ParseCommandLine(info);
  EXPECT_EQ(info.m_strFileName, CString(u"a file.txt"));
}

}  // namespace
