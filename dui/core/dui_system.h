// DuiSystem: the framework's one runtime object. It reads the skin's
// resource description into its tables (configuration, styles, XML
// templates, images, strings, fonts), opens the skin source (a folder below
// the program folder, a ".ui" zip archive or a "UI" resource holding one),
// finds and caches skin files, applies the skin's DPI rule and configures the
// framework log. The same pointer is handed to the plug-in modules, so its
// public operations keep their names, argument order and results.
//
// Everything except LogEvent runs on the UI thread.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "dui/core/dui_log.h"
#include "dui/core/dui_xml.h"
#include "dui/core/singleton.h"
#include "foundation/switch_set.h"
// PathCanonicalize below is the TCHAR macro name, as in the Windows headers.
#include "platform/base/paths.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

struct HZIP__;

// The application's receiver of module paths ("api" entries) while a
// resource description is read.
class IDuiLoadCallback {
 public:
  virtual void OnLoadApi(LPCWSTR name, LPCWSTR file) = 0;

 protected:
  virtual ~IDuiLoadCallback() = default;
};

struct DuiFontInfo {
  CString strName;
  CString strFont;      // face
  int nFontWidth = 0;   // pixel size, DPI-scaled when read
  int nFontStyle = 0;   // 1 bold, 2 italic, 4 underline, 8 strikeout
  CString strOS;        // the "os" value as written
};

// One unpacked archive item: the bytes followed by one zero byte; size
// without it.
struct MemFileInfo {
  std::unique_ptr<BYTE[]> buffer;
  DWORD size = 0;
};

// Passed to the constructor.
struct DuiStartRecord {
  HINSTANCE hInstance = nullptr;
  IDuiLoadCallback* pLoadCallback = nullptr;
  int nLangId = 0;  // 0: the system's default language
  CString strResourceFile;  // "xml\resource.xml" when empty
  int nAppId = 0;
  UINT nDialogTemplateId = 0;
  CString strStyle;
};

// Passed to Init.
struct DuiInitRecord {
  CString strSkinSet;
  HINSTANCE hInstance = nullptr;
  IDuiLoadCallback* pLoadCallback = nullptr;
  int nLangId = 0;
  CString strResourceFile;
  int nAppId = 0;
  UINT nDialogTemplateId = 0;
  CString strStyle;
};

// Where a skin file was found (FindSkinFile).
struct DuiSkinFile {
  enum Source { None = 0, Disk = 1, Archive = 2 };
  Source source = None;
  CString diskPath;             // Disk: the file to open
  const BYTE* data = nullptr;   // Archive: the cached bytes (zero-terminated)
  DWORD size = 0;
};

class DuiSystem : public Singleton<DuiSystem> {
 public:
  explicit DuiSystem(const DuiStartRecord& record);
  virtual ~DuiSystem();
  DuiSystem(const DuiSystem&) = delete;
  DuiSystem& operator=(const DuiSystem&) = delete;

  // Made on first call with an empty start record.
  static DuiSystem* Instance();
  static void Release();

  // Reloads everything for another skin.
  void Init(const DuiInitRecord& record);

  // The application's enabled-switch set that gates "version" entries; it
  // must outlive its use. Null: no switch is on.
  static void SetSwitchSet(const SwitchSet* switches);
  static bool IsSwitchOn(const CString& name);

  // Resource tables.
  CString GetConfig(LPCWSTR name) const;
  CString GetStyle(LPCWSTR name) const;
  CString GetXmlFile(LPCWSTR name) const;
  CString GetXmlName(LPCWSTR text) const;
  CString GetSkin(LPCWSTR name) const;
  CString GetString(LPCWSTR name) const;
  void ParseDuiString(CString& text) const;
  bool GetFont(LPCWSTR name, DuiFontInfo& font) const;
  CString GetDefaultFont(LPCWSTR face) const;
  CString GetLanguage() const;
  int GetLanguageId() const { return m_nLangId; }
  CString GetOSName() const;
  // The module paths declared by "api" entries the framework keeps itself.
  CString GetDwmApiPath() const { return m_strDwmApiPath; }
  CString GetRichEditPath() const { return m_strRichEditPath; }
  CString GetRichEdit20Path() const { return m_strRichEdit20Path; }

  CString GetCurrentStyle() const { return m_strCurStyle; }
  CString GetResourceFile() const { return m_strResourceFile; }
  CString GetSkinSet() const { return m_strSkinSet; }
  int GetAppId() const { return m_nAppId; }
  HINSTANCE GetInstanceHandle() const { return m_hInst; }
  int GetDpiAwareType() const { return m_nDpiAwareType; }
  static UINT GetDefaultDialogId();
  static IDuiLoadCallback* GetLoadCallback();

  // The program folder with a trailing "\", and that followed by "xml\".
  static CString GetExePath();
  static CString GetXmlPath();
  static bool PathCanonicalize(CString& path);

  // Resource description and skin sources.
  bool LoadResource(LPCWSTR path, LPCWSTR style);
  bool LoadResourceXml();
  bool LoadXmlFile(DuiXmlDocument& document, LPCWSTR name);
  // The cached bytes of an archive item (owned by the cache until the next
  // resource load); null with size 0 on failure.
  const BYTE* LoadZipFile(LPCWSTR name, DWORD& size);
  // A new zero-terminated copy of a whole skin file; free it with delete[].
  bool LoadFileToBuffer(LPCWSTR name, BYTE*& buffer, DWORD& size);
  // The search of LoadFileToBuffer and the image loaders, without reading.
  DuiSkinFile FindSkinFile(LPCWSTR name);
  // 0 absent, 1 on disk, 2 in the skin archive.
  int SkinFileExists(LPCWSTR name);
  bool ZipContains(LPCWSTR name) const;
  bool HasSkinArchive() const { return m_hResourceZip != nullptr; }
  void FreeMemFiles();

  // DPI rule for a "dpiAware" entry.
  void InitDpi(int horizontalOverride, int verticalOverride);

  // Framework log.
  void InitLog();
  template <typename... Args>
  static void LogEvent(int level, LPCWSTR format, const Args&... args) {
    DuiLogFile::Instance().WriteFormat(level, format, args...);
  }

  // Tests: the operating-system word (null: ask the system again).
  static void SetOSNameForTests(LPCWSTR name);
  // The operating-system word of a version record.
  static CString OSNameFromVersion(DWORD platformId, DWORD major, DWORD minor);

  // Archive items above this size are refused.
  static constexpr DWORD kMaxZipItemSize = 4194304;
  // Includes nested deeper than this are refused (a description that
  // includes itself would otherwise recurse until the stack ends).
  static constexpr int kMaxIncludeDepth = 16;

 private:
  void StartUp();
  void ClearTables();
  void CloseSkinArchive();
  bool OpenSkinArchive(const BYTE* data, std::size_t size);
  void ReadResourceEntries(const DuiXmlNode& root);
  void ReadFontEntry(const DuiXmlNode& res);
  // Disk candidates below the program folder; empty when the name would
  // leave it or nothing exists there.
  CString FindOnDisk(LPCWSTR name, bool tryXmlFolder) const;
  // The canonical form of `path` when it lies below `folder` (which ends
  // with "\").
  static bool BelowFolder(const CString& folder, const CString& path, CString& canonical);
  static bool IsAbsolutePath(const CString& path);
  bool ParseFromArchive(DuiXmlDocument& document, const CString& name);

  CString m_strResourceFile;
  HZIP__* m_hResourceZip = nullptr;
  std::unordered_map<CString, CString> m_mapCfgPool;
  std::unordered_map<CString, CString> m_mapStylePool;
  std::unordered_map<CString, CString> m_mapXmlPool;
  std::unordered_map<CString, CString> m_mapSkinPool;
  std::unordered_map<CString, CString> m_mapStringPool;
  std::unordered_map<CString, DuiFontInfo> m_mapFontPool;
  std::unordered_map<CString, MemFileInfo> m_mapMemFiles;
  HINSTANCE m_hInst = nullptr;
  int m_nAppId = 0;
  int m_nLangId = 0;
  CString m_strCurStyle;
  int m_nDpiAwareType = 0;
  CString m_strSkinSet;

  CString m_strDwmApiPath;
  CString m_strRichEditPath;
  CString m_strRichEdit20Path;
  int m_nIncludeDepth = 0;
  // The program folder, taken once per resource load: every skin file look-up
  // needs it.
  CString m_strExePath;
};
