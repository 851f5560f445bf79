#include "app/startup/tq_app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/local_environment.h"
#include "api/patch_file_list.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "api/telegrams.h"
#include "app/controls/app_controls.h"
#include "app/dialog_builder/app_dialog_builder.h"
#include "app/login/login_links.h"
#include "app/main/main_clock.h"
#include "app/main/main_links.h"
#include "app/module/module_host.h"
#include "app/session/close_dlg.h"
#include "app/session/finish_session.h"
#include "app/session/sudden_end.h"
#include "app/startup/clock_notice.h"
#include "app/startup/main_window_seam.h"
#include "app/startup/startup_rules.h"
#include "app/startup/startup_state.h"
#include "app/startup/system_texts.h"
#include "app/startup/version_texts.h"
#include "dui/core/single_instance.h"
#include "foundation/app_log.h"
#include "foundation/behavior_analysis.h"
#include "foundation/color_center.h"
#include "foundation/debug_manager.h"
#include "foundation/query_tables.h"
#include "foundation/singleton_manager.h"
#include "net/ba_session_texts.h"
#include "net/http_client.h"
#include "platform/base/runtime_dir.h"
#include "platform/base/utf.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/font_preload.h"
#include "platform/mfc/app_support.h"
#include "platform/net/afxsock.h"
#include "platform/user/backend.h"
#include "platform/user/display_settings.h"
#include "platform/windows.h"

namespace {

CTQApp* g_app = nullptr;

// The fonts of the first window, the update dialog, as the skins define
// them (common_resource.xml): its notes ("default"), its subtitle ("big-16")
// and its title ("headline"), in the order it first uses them. Of their
// characters only the notes' time stamps are known before the skin is read.
const std::vector<platform::PreloadFont>& FirstWindowFonts() {
  static const std::vector<platform::PreloadFont> fonts = {
      {u"微軟正黑體", 14, false, u"0123456789/: "}, {u"微軟正黑體", 16, false}, {u"微軟正黑體", 22, true}};
  return fonts;
}

// The application's type library, unregistered by the "unregister" command.
constexpr GUID kTypeLibrary = {0x7B179406, 0x92BA, 0x4242, {0x91, 0x7C, 0x81, 0x70, 0x3F, 0x95, 0x45, 0x9F}};

// To the terminal and the log: the windows of this start cannot be shown.
void SayWindowsCannotBeShown(const std::string& why) { SayToTerminalAndLog("no window can be shown: " + why); }

CString Ini(const CString& file, LPCWSTR section, LPCWSTR key, LPCWSTR fallback = u"") {
  WCHAR buffer[1024] = {};
  ::GetPrivateProfileStringW(section, key, fallback, buffer, 1024, file);
  return buffer;
}

}  // namespace

CTQApp* GetTQApp() { return g_app; }

CTQApp::CTQApp() : CWinApp(u"TQ") { g_app = this; }

CTQApp::~CTQApp() {
  if (g_app == this) g_app = nullptr;
  // The links point into this object.
  api::SetRequestSwitches(nullptr);
  DuiSystem::SetSwitchSet(nullptr);
  GetService<CBehaviorAnalysis>()->SetSwitchSet(nullptr);
  SetLoginLinks({});
  SetSessionShutdownLinks({});
  SetMainWindowLinks({});
  SetMainWindowTimeSource(nullptr);
  if (m_hInstanceCard) ::CloseHandle(m_hInstanceCard);
  if (m_hInstanceMutex) ::CloseHandle(m_hInstanceMutex);
}

checkconnect::_checkConnect& CTQApp::ConnectionRecord() { return StartupConnectionRecord(); }

// ---- the run ------------------------------------------------------------------

BOOL CTQApp::InitInstance() {
  PrepareProcess();

  // Step 3: the shell's command; step 4: registration commands end the run
  // here, before anything else starts.
  CCommandLineInfo command;
  ParseCommandLine(command);
  if (command.m_bRunEmbedded || command.m_bRunAutomated) {
    COleObjectFactory::RegisterAll();
  } else if (command.m_nShellCommand == CCommandLineInfo::AppUnregister) {
    COleObjectFactory::UpdateRegistryAll(FALSE);
    AfxOleUnregisterTypeLib(kTypeLibrary, 1, 0);
    StartupHooksInUse().onRegistrationCommand(false);
    return FALSE;
  } else {
    COleObjectFactory::UpdateRegistryAll(TRUE);
    AfxOleRegisterTypeLib(AfxGetInstanceHandle(), kTypeLibrary);
    if (command.m_nShellCommand == CCommandLineInfo::AppRegister) {
      StartupHooksInUse().onRegistrationCommand(true);
      return FALSE;
    }
  }

  // The display opens, and then the first window's fonts load, on workers
  // while the steps before the first window run: with the SDL back end the
  // display's set-up takes tens of milliseconds. A screen query waits until
  // the display's monitor is read (at once where it has only one); the first
  // window is built and painted meanwhile, and shown once SDL is set up.
  // Joined when the run ends.
  std::jthread display([] {
    ::SetThreadDescription(::GetCurrentThread(), u"display open");
    platform::Backend();
  });
  std::jthread fonts;

  // Steps 5 and 6.
  GetSingletonManager()->CreateServices();
  CString logFolder;
  logFolder.Format(u"%s\\Log", m_strProgramFolder.GetString());
  Log_init(m_strProgramFolder, logFolder);
  AnnounceClockSchedule();
  GetService<CDebugManager>()->LoadDebugSettings();
  BindSeams();

  // A start whose windows nobody could see ends here, saying why, before it
  // takes the single-instance lock: a later start would hand over to it.
  // The SDL back end may answer before SDL is set up (its set-up overlaps
  // the first window's); a set-up that fails after that ends the process
  // from SDL's thread, as soon as it fails: nothing has been shown.
  platform::Backend();
  if (const std::string why = platform::BackendFailure(); !why.empty()) {
    SayWindowsCannotBeShown(why);
    m_exitCode = kExitCannotShowWindows;
    return FALSE;
  }
  // The fonts load once the display has answered: the first window waits
  // longest for SDL's set-up, and the monitor read that comes before it, one
  // round trip to the display after another, went at the pace of the cores
  // the font load kept busy. Loaded from here, they are still ready before
  // SDL is.
  fonts = platform::PreloadFonts(FirstWindowFonts());
  platform::OnBackendFailure([](const std::string& why) { EndRunAtOnce("no window can be shown: " + why); });

  CrashSystemInfo crashInfo;
  if (CheckSingleInstance()) {
    RunUntilMainWindow(crashInfo);
  } else if (m_bInstanceLockMissing) {
    // Nothing of this run has started, and the finishing step would close
    // the usage period of an instance that may run on the same files.
    return FALSE;
  } else {
    SessionShutdownLinks links = GetSessionShutdownLinks();
    links.handedOver = true;
    SetSessionShutdownLinks(std::move(links));
  }
  RunShutdownDialog();
  RestartWhenAsked();
  return FALSE;
}

void CTQApp::PrepareProcess() {
  // Step 1.
  AfxSocketInit();
  WCHAR path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  m_strProgramFolder = path;
  const int cut = m_strProgramFolder.ReverseFind(u'\\');
  if (cut >= 0) m_strProgramFolder = m_strProgramFolder.Left(cut);
  CString dllFolder;
  dllFolder.Format(u"%s\\SYS\\DLL\\", m_strProgramFolder.GetString());
  ::SetDllDirectoryW(dllFolder);
  // Step 2.
  if (StartupHooksInUse().installCrashFilter) StartupHooksInUse().installCrashFilter();
  // Step 3.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0xFF};
  ::InitCommonControlsEx(&controls);
  AfxEnableControlContainer();
  m_pShellManager = std::make_unique<CShellManager>();
  SetRegistryKey(u"本機 AppWizard 所產生的應用程式");
}

bool CTQApp::RunUntilMainWindow(CrashSystemInfo& crashInfo) {
  const StartupHooks& hooks = StartupHooksInUse();
  auto failAt = [&](int step) { return hooks.failStep && hooks.failStep(step); };

  // Step 8.
  CString folder;
  folder.Format(u"%s\\USER", m_strProgramFolder.GetString());
  ::CreateDirectoryW(folder, nullptr);
  folder += u"\\SET";
  ::CreateDirectoryW(folder, nullptr);
  startup::RemoveKilledSaves(m_strProgramFolder);
  ChooseDpiMode();
  // Steps 9 to 12.
  RegisterTelegramHandlers();
  LoadHttpTimeout();
  CString systemName, systemBuild;
  startup::RunningSystemName(systemName, systemBuild);
  GetLocalEnvironment().osName = systemName;
  PlatformRecord().systemName = systemName;
  {
    CString text;
    text.Format(u"%s %s %s", systemName.GetString(), sizeof(void*) == 8 ? u"x64" : u"x86", systemBuild.GetString());
    crashInfo.windows = platform::Utf16ToUtf8(text.GetString());
  }
  RegisterVrkKey(m_switches);

  // Step 13.
  if (failAt(13) || !ShowPatchDialog()) return false;
  // Step 14.
  LoadSettingsTables();
  // Steps 15 and 16.
  if (failAt(15) || !LoadSkinAndControls()) return false;
  if (failAt(16) || !GetModuleHost().LoadQuoteModule(this)) return false;
  // Step 17.
  MakeMachineKey();
  // Step 18.
  if (failAt(18) || !GetModuleHost().LoadTradeModuleFor(PlatformRecord().platformId, this)) return false;
  // Step 19.
  startup::DeleteOneOldProgram(m_strProgramFolder);
  // Step 20.
  CString noteFile;
  noteFile.Format(u"%s\\USER\\UPDATE\\UpdateNote.ini", m_strProgramFolder.GetString());
  if (failAt(20)) return false;
  if (Ini(noteFile, u"VerInfo", u"licenseCheck").IsEmpty() && !ShowAgreementDialog()) return false;
  // Steps 21 to 23.
  FillVersions(crashInfo);
  if (!m_hCrashListThread && hooks.startCrashListSender) m_hCrashListThread = hooks.startCrashListSender(&crashInfo);
  m_hTimerQueue = ::CreateTimerQueue();
  // Step 24.
  if (failAt(24) || !ShowLoginDialog()) {
    StopCrashListSender();
    return false;
  }
  // Step 25.
  if (CVRFSocketManager* manager = GetVRFTcpManager()) manager->ReleaseNoRetry();
  if (CVRFSocketManager* manager = GetKESTOTcpManager()) manager->ReleaseNoRetry();
  InitToolbarSplit();
  RunMainDialog();
  return true;
}

void CTQApp::StopCrashListSender() {
  if (!m_hCrashListThread) return;
  DWORD code = 0;
  if (::WaitForSingleObject(m_hCrashListThread, 0) != WAIT_OBJECT_0 && ::GetExitCodeThread(m_hCrashListThread, &code) &&
      code == STILL_ACTIVE)
    ::TerminateThread(m_hCrashListThread, static_cast<DWORD>(-1));
  ::CloseHandle(m_hCrashListThread);
  m_hCrashListThread = nullptr;
}

void CTQApp::BindSeams() {
  api::SetRequestSwitches(&m_switches);
  DuiSystem::SetSwitchSet(&m_switches);
  // The analytics log records what the user opens only under the
  // "behavioranalysis" switch of this set.
  GetService<CBehaviorAnalysis>()->SetSwitchSet(&m_switches);
  LoginLinks login;
  login.passConnectionState = [this] { PassConnectionState(); };
  login.mainWindow = [] { CWnd* main = AfxGetMainWnd(); return main ? main->GetSafeHwnd() : HWND(nullptr); };
  login.mainThreadId = ::GetCurrentThreadId();
  SetLoginLinks(std::move(login));
  SessionShutdownLinks shutdown;
  shutdown.crashListThread = &m_hCrashListThread;
  shutdown.timerQueue = &m_hTimerQueue;
  shutdown.timerQueueTimer = &m_hTimerQueueTimer;
  shutdown.finishPendingUpdates = StartupHooksInUse().finishPendingUpdates;
  SetSessionShutdownLinks(std::move(shutdown));
  BindMainWindowLinks(*this);
  SetMainWindowTimeSource(&MainWindowTimeForAnalytics);
}

void CTQApp::PassConnectionState() {
  const QuoteModuleExports* quote = GetModuleHost().Quote();
  if (quote && quote->SetVRFInfo) quote->SetVRFInfo(ConnectionRecord());
}

void CTQApp::ChooseDpiMode() {
  CString settings;
  settings.Format(u"%s\\USER\\SET\\USER_SET.Ini", m_strProgramFolder.GetString());
  const CString stored = Ini(settings, u"SYS", u"DPI_AWARE");
  // A stored choice needs no screen: the display may still be opening.
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  int screenWidth = 0;
  if (!startup::DpiSettingDecides(stored)) {
    ::EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  }
  const startup::DpiChoice choice = startup::DecideDpi(stored, mode.dmPelsWidth, screenWidth);
  bool aware = false;
  switch (choice) {
    case startup::DpiChoice::kLeave:
      return;
    case startup::DpiChoice::kAware:
      ::SetProcessDPIAware();
      return;
    case startup::DpiChoice::kWriteAware:
      aware = true;
      break;
    case startup::DpiChoice::kWriteUnaware:
      aware = false;
      break;
    case startup::DpiChoice::kAsk: {
      INT_PTR answer = ScriptedDialogAnswer(u"dlg_msgbox_dpi");
      if (answer < 0) answer = AskDpiQuestion();
      aware = answer != IDYES;
      break;
    }
  }
  if (aware) ::SetProcessDPIAware();
  ::WritePrivateProfileStringW(u"SYS", u"DPI_AWARE", aware ? u"aware" : u"unaware", settings);
}

INT_PTR CTQApp::AskDpiQuestion() {
  DuiSystem* dui = DuiSystem::Instance();
  IDuiSystemDialog* question =
      dui->CreateDuiDialog(u"dlg_msgbox_dpi", nullptr, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
  if (!question)
    return ShowMessageBox(u"偵測到您的字體大小可能過小，是否立即調整字體大小來改善閱讀體驗\n登入後可於[個人設定]->[系統設定]再次變更。",
                          u"字體大小調整", MB_YESNO, 300, u"15,40,-15,-40");
  const INT_PTR answer = question->RunSystemModal();
  if (!dui->RemoveDuiDialog(question)) delete question;
  return answer;
}

void CTQApp::LoadHttpTimeout() {
  CString settings;
  settings.Format(u"%s\\SYS\\SET\\SystemSetting.ini", m_strProgramFolder.GetString());
  long read = 0;
  const long stored = CHttpClient::LoadTimeoutSetting(settings, &read);
  Log_write(startup::HttpTimeoutLogLine(read, stored), 3);
}

void CTQApp::LoadSettingsTables() {
  auto queries = GetService<dbquery::CDBQueryManager>();
  auto switches = queries->GetQuery<dbquery::CSwitchQuery>();
  queries->GetQuery<dbquery::CColorQuery>();
  CollectEnabledSwitches(switches.get(), m_switches);
  AddImpliedPanelKinds(m_switches);
  GetService<CColorCenter>()->LoadColors();
}

void CTQApp::FillVersions(CrashSystemInfo& crashInfo) {
  ModuleVersions versions;
  versions.program = GetProductVersion(nullptr);
  if (HMODULE quote = GetModuleHost().GetQuoteModule()) versions.quoteModule = GetProductVersion(quote);
  if (HMODULE trade = GetModuleHost().GetTradeModule()) versions.tradeModule = GetProductVersion(trade);
  PublishVersions(versions);
  crashInfo.processor = platform::Utf16ToUtf8(startup::CpuName().GetString());
  crashInfo.memory = platform::Utf16ToUtf8(startup::MemoryText().GetString());
  CString screen;
  screen.Format(u"%d * %d", ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  crashInfo.screen = platform::Utf16ToUtf8(screen.GetString());
  crashInfo.programVersion = AnsiText(versions.program);
  crashInfo.quoteVersion = AnsiText(versions.quoteModule);
  crashInfo.tradingVersion = AnsiText(versions.tradeModule);
}

void CTQApp::RunShutdownDialog() {
  // Step 26: the finishing step runs from the dialog whatever failed.
  if (StartupHooksInUse().beforeShutdownDialog) StartupHooksInUse().beforeShutdownDialog();
  auto close = std::make_unique<CloseDlg>();
  m_pMainWnd = close.get();
  close->DoModal();
  m_pMainWnd = nullptr;
  close.reset();
  DuiSystem::Release();
  m_pShellManager.reset();
}

void CTQApp::RestartWhenAsked() {
  // Step 27.
  if (!m_nRestart) return;
  // The new instance must find the single-instance lock free. Held until
  // this process has ended, the lock would make a new instance that starts
  // faster than this one ends hand over to this one, whose windows are
  // gone, and end as well: the program would be gone instead of restarted.
  if (m_hInstanceMutex) {
    ::CloseHandle(m_hInstanceMutex);
    m_hInstanceMutex = nullptr;
  }
  WCHAR path[MAX_PATH] = {};
  ::GetModuleFileNameW(m_hInstance, path, MAX_PATH);
  if (StartupHooksInUse().startProcess) {
    StartupHooksInUse().startProcess(path);
  } else {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, path, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &start,
                         &process)) {
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
    }
  }
  m_nRestart = 0;
}

int CTQApp::ExitInstance() {
  AfxOleTerm(FALSE);
  return CWinApp::ExitInstance();
}

BOOL CTQApp::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == kMsgSwitchDialogMode) SwitchDialogMode();
  return CWinApp::PreTranslateMessage(msg);
}

IDuiSystemDialog* CTQApp::BuildDialog(UINT resourceId, HWND owner, BOOL activate, const CString& xmlFile,
                                      const CString& xmlText) {
  return AppDialogBuilder().BuildDialog(resourceId, owner, activate, xmlFile, xmlText);
}

void CTQApp::OnLoadApi(LPCWSTR name, LPCWSTR file) {
  GetModuleHost().OnLoadModule(name ? name : u"", file ? file : u"");
}

// ---- single instance and skin -----------------------------------------------------

BOOL CTQApp::CheckSingleInstance() {
  if (StartupHooksInUse().failStep && StartupHooksInUse().failStep(7)) return FALSE;
  PrepareBuiltInControls();
  DuiStartRecord record;
  record.hInstance = m_hInstance;
  record.pLoadCallback = this;
  record.strResourceFile = u".\\SYS\\SET\\Patch.ui";
  record.nAppId = kFrameworkNumber;
  record.nDialogTemplateId = kDialogTemplateId;
  new DuiSystem(record);
  RegisterDuiDialogTemplate(kDialogTemplateId);

  m_hInstanceMutex = ::CreateMutexW(nullptr, TRUE, u"Global\\VRK");
  const DWORD error = ::GetLastError();
  if (!m_hInstanceMutex && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
    // Without the lock nothing tells whether another instance runs on this
    // program folder's files: two at once would write over each other.
    std::string why = platform::RuntimeFolderRefusal();
    if (why.empty()) why = "the single-instance lock cannot be made (error " + std::to_string(error) + ")";
    SayToTerminalAndLog("the program cannot make sure that it runs once: " + why);
    m_bInstanceLockMissing = true;
    m_exitCode = kExitNoInstanceLock;
    DuiSystem::Release();
    return FALSE;
  }
  if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
    // Later starts name this run when it does not take their hand-over.
    const std::u16string display = platform::Utf8ToUtf16(platform::Backend().DisplayName());
    m_hInstanceCard = PublishRunningInstance(u"VRK", display.c_str());
    return TRUE;
  }

  int count = 0;
  LPWSTR* args = ::CommandLineToArgvW(GetCommandLineW(), &count);
  const CString first = args && count > 1 ? CString(args[1]) : CString();
  if (args) ::LocalFree(args);
  DuiSystem::LogEvent(1, u"Command line:%s", first.GetString());
  // lParam 1 and the first argument only: a plain second start hands over
  // an empty text, which the first instance answers by coming to the front.
  const std::chrono::milliseconds limit = StartupHooksInUse().handOverLimit.count() > 0
                                              ? StartupHooksInUse().handOverLimit
                                              : std::chrono::milliseconds(kHandOverAnswerMs);
  if (!HandOverToRunningInstance(0, kFrameworkNumber, 1, u"VRK", first.GetString(), limit)) {
    // Ended quietly, this start would leave the user with nothing shown
    // anywhere: the instance that holds the lock did not take the record
    // (it is hung, stopped, or its display is). Where it runs is said.
    RunningInstance running;
    std::string who = "the program runs already";
    if (ReadRunningInstance(u"VRK", running)) {
      who += running.display.IsEmpty()
                 ? " on no display"
                 : " on the display \"" + platform::Utf16ToUtf8(running.display.GetString()) + "\"";
      who += " (process " + std::to_string(running.processId) + ")";
    }
    const std::string waited = limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                                         : std::to_string(limit.count()) + " ms";
    SayToTerminalAndLog(who + " and does not answer: this start was not handed over to it within " + waited);
    m_exitCode = kExitRunningInstanceSilent;
  }
  DuiSystem::Release();
  return FALSE;
}

BOOL CTQApp::LoadSkinAndControls() {
  PrepareBuiltInControls();
  DuiInitRecord record;
  record.strSkinSet = PlatformRecord().platformId;
  record.hInstance = m_hInstance;
  record.pLoadCallback = this;
  record.strResourceFile = u".\\SYS\\SET\\TQ.ui";
  record.nAppId = kFrameworkNumber;
  record.nDialogTemplateId = kDialogTemplateId;
  DuiSystem::Instance()->Init(record);
  DuiSystem::SetDialogBuilder(this);
  RegisterAppControls();
  return TRUE;
}
