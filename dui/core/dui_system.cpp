/*
 * Starts, restarts and ends the skin runtime, and answers lookups in the tables the skin
 * description fills. The constructor and Init both copy a record into the object and call StartUp,
 * which starts GDI+, finds the program folder, reads the description and only then sets up the
 * log, because the log's settings come from it. InitDpi and GetDefaultFont are called back while
 * the description is being read. Instance and Release create and delete the shared object under
 * one recursive lock, while the callback, the switches and the default dialog id lie outside it in
 * atomics.
 */
#include "dui/core/dui_system.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include "dui/core/control_message.h"
#include "dui/core/dui_dpi.h"
#include "dui/core/dui_tray.h"
#include "dui/core/dui_zip.h"
#include "foundation/singleton_manager.h"
#include "foundation/user_setting.h"
#include "platform/base/paths.h"
#include "platform/base/sysinfo.h"
#include "platform/base/threads.h"
#include "platform/com/unknown.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/base/wstring.h"

namespace {

// Recursive: a destructor run by Release may reach Instance again.
std::recursive_mutex g_instanceMutex;
// Kept outside the object, so these values survive Release. The pointers are not owned: what they
// point to must live as long as they are set.
std::atomic<IDuiLoadCallback*> g_loadCallback{nullptr};
std::atomic<UINT> g_defaultDialogId{0};
std::atomic<const SwitchSet*> g_switches{nullptr};
std::mutex g_osNameMutex;
std::optional<CString> g_osNameOverride;

}  // namespace

DuiSystem::DuiSystem(const DuiStartRecord& record) {
  // Comes first, so that a call of Instance during start-up finds this object and does not build a
  // second one.
  BecomeInstance();
  m_hInst = record.hInstance;
  m_nAppId = record.nAppId;
  g_loadCallback = record.pLoadCallback;
  m_nLangId = record.nLangId;
  m_strCurStyle = record.strStyle;
  // The exchange succeeds only while the stored id is still 0, so the first id given is kept: 100
  // and later 200 leaves 100.
  UINT none = 0;
  if (record.nDialogTemplateId != 0)
    g_defaultDialogId.compare_exchange_strong(none, record.nDialogTemplateId);
  m_nDpiAwareType = 0;
  m_strResourceFile =
      record.strResourceFile.IsEmpty() ? CString(u"xml\\resource.xml") : record.strResourceFile;
  // The relay is there before StartUp starts the task manager; the destructor goes the other way
  // and stops the task manager before it destroys the relay.
  CreateTaskRelay();
  StartUp();
  InitializeCom();
  RegisterDefaultControls();
  InstallControlServices();
}

DuiSystem::~DuiSystem() {
  // The icon goes with the runtime, before the main dialog it reports to.
  RemoveTrayIcon();
  // The runtime owns what is still listed; the application normally removed
  // it already. First, while the tables still answer the dialogs'
  // destructors.
  RemoveAllDuiObjects();
  ClearTables();
  FreeMemFiles();
  CloseSkinArchive();
  if (m_bComInitialized) {
    CoUninitialize();
    m_bComInitialized = false;
  }
  for (ControlFactoryEntry* entry : m_vecControlFactory) {
    if (!entry) continue;
    if (entry->release) entry->release(entry);
    delete entry;
  }
  m_vecControlFactory.clear();
  if (auto freeTextServices = GetDuiControlServices().freeTextServices) freeTextServices();
  m_taskMgr.Stop(INFINITE);
  DestroyTaskRelay();
  LogEvent(1, u"------------------End-------------------");
  DuiLogFile::Instance().Close();
  // Near the end for a reason: GDI+ requires its objects to be gone before shutdown, and
  // FreeMemFiles has cleared the kept images by now.
  StopGdiplus();
}

// Always under the lock: a reader without it could take the pointer while
// Release deletes the object.
DuiSystem* DuiSystem::Instance() {
  std::lock_guard lock(g_instanceMutex);
  if (DuiSystem* existing = GetInstancePtr()) return existing;
  return new DuiSystem(DuiStartRecord{});
}

void DuiSystem::Release() {
  std::lock_guard lock(g_instanceMutex);
  delete GetInstancePtr();
}

// Starts the existing object again with new settings. The relay and the control services stay as
// the constructor made them, and COM and a running task manager are left alone too.
void DuiSystem::Init(const DuiInitRecord& record) {
  m_hInst = record.hInstance;
  m_nAppId = record.nAppId;
  m_strSkinSet = record.strSkinSet;
  g_loadCallback = record.pLoadCallback;
  m_nLangId = record.nLangId;
  m_nDpiAwareType = 0;
  UINT none = 0;
  if (record.nDialogTemplateId != 0)
    g_defaultDialogId.compare_exchange_strong(none, record.nDialogTemplateId);
  m_strCurStyle = record.strStyle;
  m_strResourceFile =
      record.strResourceFile.IsEmpty() ? CString(u"xml\\resource.xml") : record.strResourceFile;
  // The dialog kept ready is forgotten here; it stays in the dialog list,
  // which owns it.
  m_pPreCreatedDialog = nullptr;
  // LoadResourceXml closes an old archive only where it opens another, so without this a change to
  // a plain folder would leave the old archive answering lookups.
  CloseSkinArchive();
  StartUp();
  InitializeCom();
  RegisterDefaultControls();
}

// The order counts: LoadResourceXml builds its paths from m_strExePath, and InitLog needs the
// configuration it has read.
void DuiSystem::StartUp() {
  StartGdiplus();
  m_strExePath = GetExePath();
  LoadResourceXml();
  InitLog();
  int dpiX = 96, dpiY = 96;
  DuiGetDpi(dpiX, dpiY);
  LogEvent(1, u"DPI: dpiAwareType=%d, dpix=%d, dpiy=%d", m_nDpiAwareType, dpiX, dpiY);
  if (!m_taskMgr.IsRunning()) m_taskMgr.Start(THREAD_PRIORITY_NORMAL);
}

// A second start-up (Init) first ends the one before, so that every
// start-up has its shutdown.
void DuiSystem::StartGdiplus() {
  StopGdiplus();
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr) == Gdiplus::Ok) m_bGdiplusStarted = true;
}

void DuiSystem::StopGdiplus() {
  if (!m_bGdiplusStarted) return;
  Gdiplus::GdiplusShutdown(m_gdiplusToken);
  m_gdiplusToken = 0;
  m_bGdiplusStarted = false;
}

// Once per object: the destructor uninitialises once.
void DuiSystem::InitializeCom() {
  if (m_bComInitialized) return;
  // S_FALSE, for a thread that already has COM, is a success too and needs its own CoUninitialize.
  // A failure needs none, so the flag stays false.
  const HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) {
    LogEvent(4, u"CoInitialize failed");
    return;
  }
  m_bComInitialized = true;
}

void DuiSystem::SetSwitchSet(const SwitchSet* switches) { g_switches = switches; }

bool DuiSystem::IsSwitchOn(const CString& name) {
  const SwitchSet* switches = g_switches.load();
  return switches && ::IsSwitchOn(*switches, name);
}

UINT DuiSystem::GetDefaultDialogId() { return g_defaultDialogId.load(); }

void DuiSystem::RememberDefaultDialogId(UINT id) {
  UINT none = 0;
  if (id != 0) g_defaultDialogId.compare_exchange_strong(none, id);
}

IDuiLoadCallback* DuiSystem::GetLoadCallback() { return g_loadCallback.load(); }

namespace {

template <typename Map>
CString Lookup(const Map& map, LPCWSTR name) {
  // A null name, an unknown name and an entry with an empty value all give an empty string;
  // callers cannot tell them apart.
  if (!name) return CString();
  const auto it = map.find(CString(name));
  return it == map.end() ? CString() : it->second;
}

}  // namespace

CString DuiSystem::GetConfig(LPCWSTR name) const { return Lookup(m_mapCfgPool, name); }

CString DuiSystem::GetStyle(LPCWSTR name) const { return Lookup(m_mapStylePool, name); }

CString DuiSystem::GetXmlFile(LPCWSTR name) const { return Lookup(m_mapXmlPool, name); }

// "main" is answered with its declared file, "a.xml" becomes "xml:a.xml", "xml:a.xml" stays as it
// is, and text that starts with "<?xml" is itself the document and passes through.
CString DuiSystem::GetXmlName(LPCWSTR text) const {
  const CString value(text ? text : u"");
  if (value.Left(5) == u"<?xml") return value;
  if (value.Find(u".xml") < 0) return GetXmlFile(value);
  if (value.Find(u':') < 0) return CString(u"xml:") + value;
  return value;
}

CString DuiSystem::GetSkin(LPCWSTR name) const {
  CString key(name ? name : u"");
  if (key.Left(5) == u"skin:") key = key.Mid(5);
  return Lookup(m_mapSkinPool, key);
}

CString DuiSystem::GetString(LPCWSTR name) const {
  CString value = Lookup(m_mapStringPool, name);
  ParseDuiString(value);
  return value;
}

void DuiSystem::ParseDuiString(CString& text) const {
  // A value that holds its own reference would grow for ever; stop after a
  // bounded number of substitutions and a bounded length.
  constexpr int kMaxSubstitutions = 256;
  constexpr int kMaxLength = 65536;
  int substitutions = 0;
  int p = text.Find(u'[');
  while (p >= 0) {
    const int c = text.Find(u']');
    if (p + 1 < c) {
      const CString key = text.Mid(p + 1, c - p - 1);
      const auto it = m_mapStringPool.find(key);
      if (it != m_mapStringPool.end()) {
        if (++substitutions > kMaxSubstitutions) return;
        // Replace handles every occurrence at once: "[A]-[A]" with A = "b" gives "b-b" and counts
        // as one substitution. Working on a copy lets an overlong result be dropped, leaving
        // `text` as it was after the last accepted step.
        CString replaced = text;
        replaced.Replace(CString(u"[") + key + u"]", it->second);
        if (replaced.GetLength() > kMaxLength) return;
        text = replaced;
      }
    }
    p = text.Find(u'[', p + 1);
  }
}

bool DuiSystem::GetFont(LPCWSTR name, DuiFontInfo& font) const {
  if (!name) return false;
  const auto it = m_mapFontPool.find(CString(name));
  if (it == m_mapFontPool.end()) return false;
  font = it->second;
  return true;
}

// "general" asks the user setting in every language, and any other name is used as given; only an
// empty name depends on the language.
CString DuiSystem::GetDefaultFont(LPCWSTR face) const {
  const CString value(face ? face : u"");
  if (value == u"general") return GetService<CUserSetting>()->GetDefaultFontName();
  if (!value.IsEmpty()) return value;
  if (GetLanguage() == u"zh-tw") return GetService<CUserSetting>()->GetDefaultFontName();
  return CString(u"Segoe UI");
}

CString DuiSystem::GetLanguage() const {
  const int id = m_nLangId != 0 ? m_nLangId : GetSystemDefaultLangID();
  switch (id) {
    case 1028:
    case 3076:
    case 4100: return CString(u"zh-tw");
    case 2052: return CString(u"zh-cn");
    default: return CString(u"en-us");
  }
}

// An empty result means an unknown system. Version 6.3 and major version 10 get it, and
// ReadFontEntry then skips entries that list systems.
CString DuiSystem::OSNameFromVersion(DWORD platformId, DWORD major, DWORD minor) {
  if (platformId == VER_PLATFORM_WIN32_WINDOWS && major == 4) {
    if (minor == 0) return CString(u"win95");
    if (minor == 10) return CString(u"win98");
    if (minor == 90) return CString(u"winme");
    return CString();
  }
  if (platformId != VER_PLATFORM_WIN32_NT) return CString();
  if (major < 5) return CString(u"winnt");
  if (major == 5 && minor == 0) return CString(u"win2000");
  if (major == 5 && minor == 1) return CString(u"winxp");
  if (major == 5 && minor == 2) return CString(u"win2003");
  if (major == 6 && minor == 0) return CString(u"vista");
  if (major == 6 && minor == 1) return CString(u"win7");
  if (major == 6 && minor == 2) return CString(u"win8");
  return CString();
}

void DuiSystem::SetOSNameForTests(LPCWSTR name) {
  std::lock_guard lock(g_osNameMutex);
  if (name)
    g_osNameOverride = CString(name);
  else
    g_osNameOverride.reset();
}

CString DuiSystem::GetOSName() const {
  {
    std::lock_guard lock(g_osNameMutex);
    if (g_osNameOverride) return *g_osNameOverride;
  }
  OSVERSIONINFOEXW extended{};
  extended.dwOSVersionInfoSize = sizeof(extended);
  if (GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended)))
    return OSNameFromVersion(extended.dwPlatformId, extended.dwMajorVersion,
                             extended.dwMinorVersion);
  OSVERSIONINFOW basic{};
  basic.dwOSVersionInfoSize = sizeof(basic);
  if (GetVersionExW(&basic))
    return OSNameFromVersion(basic.dwPlatformId, basic.dwMajorVersion, basic.dwMinorVersion);
  return CString();
}

CString DuiSystem::GetExePath() {
  // The whole folder, however deep the install: a folder cut at a fixed
  // length would name another (missing) skin folder without a word.
  constexpr DWORD kLongestPath = 32768;
  std::vector<WCHAR> module(MAX_PATH);
  DWORD length = 0;
  // A result as large as the buffer means the path was cut. The buffer doubles from 260 up to
  // 33280 characters, and if that is still too small the answer is empty. A failure gives 0, which
  // also ends the loop.
  while ((length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()))) >=
         module.size()) {
    if (module.size() >= kLongestPath) return CString();
    module.resize(module.size() * 2);
  }
  if (length == 0) return CString();
  const CString path(module.data(), static_cast<int>(length));
  // For "C:\App\a.exe" the cut is 6 and Left(7) is "C:\App\". The separator is kept because
  // callers append names directly and BelowFolder relies on it. Without a separator the cut is -1
  // and the result is empty.
  const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return path.Left(cut + 1);
}

CString DuiSystem::GetXmlPath() { return GetExePath() + u"xml\\"; }

bool DuiSystem::PathCanonicalize(CString& path) {
  WCHAR out[MAX_PATH] = {0};
  if (path.GetLength() >= MAX_PATH || !::PathCanonicalizeW(out, path)) return false;
  path = out;
  return true;
}

// Type 1 only makes the process DPI-aware, 2 also sets the DPI values, and 3 also adapts the
// style; other values are just recorded. It runs while the description is read, right after
// dpiAware is stored.
void DuiSystem::InitDpi(int horizontalOverride, int verticalOverride) {
  const int type = _wtoi(GetConfig(u"dpiAware"));
  m_nDpiAwareType = type;
  if (type == 1) {
    DuiSetProcessDpiAware();
  } else if (type == 2 || type == 3) {
    DuiSetProcessDpiAware();
    DuiInitDpiValues(horizontalOverride, verticalOverride);
    if (type == 3) {
      // With no style set and 144 dpi the result is "default2x"; below 120 no suffix is added. As
      // the style is then no longer empty, a defaultStyle entry that comes later has no effect.
      if (m_strCurStyle.IsEmpty()) m_strCurStyle = u"default";
      int dpiX = 96, dpiY = 96;
      DuiGetDpi(dpiX, dpiY);
      if (dpiX >= 192)
        m_strCurStyle += u"4x";
      else if (dpiX >= 168)
        m_strCurStyle += u"3x";
      else if (dpiX >= 144)
        m_strCurStyle += u"2x";
      else if (dpiX >= 120)
        m_strCurStyle += u"1x";
    }
  }
}

namespace {

// A number of the configuration, or nullopt when the text is not one.
std::optional<long long> ConfigNumber(const CString& text) {
  if (text.IsEmpty()) return std::nullopt;
  long long value = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // Checked after each digit, so the next product cannot overflow: at most 2^40 goes into it.
    // InitLog's factor of 1024 then gives at most 2^50.
    if (value > (1LL << 40)) return std::nullopt;
  }
  return value;
}

}  // namespace

void DuiSystem::InitLog() {
  const CString name = GetConfig(u"logfile");
  if (name.IsEmpty()) return;
  const CString folder = GetExePath();
  const CString path = folder + name;
  CString canonical;
  // Absolute names are refused even when they point into the folder, and "..\a.log" fails once it
  // is canonicalised.
  if (IsAbsolutePath(name) || !BelowFolder(folder, path, canonical)) {
    LogEvent(4, u"DuiSystem::InitLog refused logfile %s, it is not below the program folder",
             name.GetString());
    return;
  }
  DuiLogFile& log = DuiLogFile::Instance();
  log.SetFile(canonical);
  log.SetLevel(_wtoi(GetConfig(u"loglevel")));
  // A size or count the skin leaves out takes the defaults: a limit of 0
  // would rotate on every line and a count of 0 would delete every backup.
  const auto size = ConfigNumber(GetConfig(u"logFileSize"));
  // The setting counts units of 1024 bytes: "500" gives 512000. A 0 and text that is no number
  // take the default.
  log.SetMaxSize(size && *size > 0 ? static_cast<ULONGLONG>(*size) * 1024
                                   : DuiLogFile::kDefaultMaxSize);
  const auto number = ConfigNumber(GetConfig(u"logFileNumber"));
  // "5000" is cut to 1024. Unlike the size, an explicit 0 is passed on.
  log.SetBackupCount(number ? static_cast<int>(std::min<long long>(*number, 1024))
                            : DuiLogFile::kDefaultBackups);
  LogEvent(1, u"------------------%s-%s Start-------------------", GetString(u"APP_NAME").GetString(),
           GetString(u"APP_VER").GetString());
}
