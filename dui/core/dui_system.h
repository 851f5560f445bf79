// DuiSystem: the framework's one runtime object. It reads the skin's
// resource description into its tables (configuration, styles, XML
// templates, images, strings, fonts), opens the skin source (a folder below
// the program folder, a ".ui" zip archive or a "UI" resource holding one),
// finds and caches skin files, applies the skin's DPI rule and configures the
// framework log. It keeps the dialogs and handlers of the program, the
// control factories, the task worker, and hands control messages and named
// timers to the handlers. The same pointer is handed to the plug-in modules,
// so its public operations keep their names, argument order and results.
//
// Everything except LogEvent, AddDuiActionTask and Instance/Release runs on
// the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "dui/core/control_factory.h"
#include "dui/core/dui_log.h"
#include "dui/core/dui_system_dialog.h"
#include "dui/core/dui_weak_ref.h"
#include "dui/core/dui_xml.h"
#include "dui/core/kept_images.h"
#include "dui/core/task_worker.h"
#include "dui/core/singleton.h"
#include "foundation/switch_set.h"
// PathCanonicalize below is the TCHAR macro name, as in the Windows headers.
#include "platform/base/paths.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

struct HZIP__;
class CBitmap;
class CControlBase;
class CDlgBase;
class CDuiHandler;
class CDuiObject;
namespace Gdiplus {
class Image;
}
class DuiTrayIcon;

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

  // Dialog builders: the application's (used when set) and the dialog
  // base's default. Neither is owned.
  static void SetDialogBuilder(IDuiDialogBuilder* builder);
  static IDuiDialogBuilder* GetDialogBuilder();
  static void SetDefaultDialogBuilder(IDuiDialogBuilder* builder);

  // Dialog list. The first entry is the main dialog: handler timers, the
  // tray icon and task delivery use it.
  void AddDuiDialog(IDuiSystemDialog* dialog);
  // Lists the dialog first (moving it there when it is listed already): the
  // application's main window becomes the main dialog while another
  // dialog's loop still runs.
  void AddMainDuiDialog(IDuiSystemDialog* dialog);
  // Removes the first occurrence and deletes the dialog. A dialog that is not
  // listed is left to its owner: FALSE.
  BOOL RemoveDuiDialog(IDuiSystemDialog* dialog);
  int GetDuiDialogCount() const { return static_cast<int>(m_vecDuiDialog.size()); }
  CDlgBase* GetDuiDialogAt(int index) const;
  IDuiSystemDialog* GetSystemDialogAt(int index) const;
  // The first dialog whose object name equals `name`.
  CDlgBase* GetDuiDialog(const CString& name) const;
  IDuiSystemDialog* GetSystemDialog(const CString& name) const;
  // The first dialog whose XML template name contains `text`.
  CDlgBase* FindDuiDialog(const CString& text) const;
  bool IsDialogListed(const IDuiSystemDialog* dialog) const;
  // In the dialog list or the created-dialog list: not destroyed yet.
  bool IsDialogAlive(const IDuiSystemDialog* dialog) const;
  // A dialog going away: out of every list and set, not deleted.
  void ForgetDialog(IDuiSystemDialog* dialog);
  // Its window was initialised (AddCreatedDialog).
  void DialogInitialized(IDuiSystemDialog* dialog) { AddCreatedDialog(dialog); }

  // Dialogs whose window was initialised, by XML template name.
  void AddCreatedDialog(IDuiSystemDialog* dialog);
  void RemoveCreatedDialog(IDuiSystemDialog* dialog);
  CDlgBase* FindCreatedDialog(const CString& xmlName) const;
  IDuiSystemDialog* FindCreatedSystemDialog(const CString& xmlName) const;
  const std::vector<IDuiSystemDialog*>& GetCreatedDialogs() const { return m_vecCreatedDialog; }

  // Shown dialogs, filed by their function flags and template name.
  void RegisterShownDialog(IDuiSystemDialog* dialog);
  void UnregisterShownDialog(IDuiSystemDialog* dialog);
  int GetAmountLimitCount() const { return static_cast<int>(m_setFlag8.size()); }
  const std::vector<IDuiSystemDialog*>& GetCustomSaveDialogs() const { return m_vecFlag4; }
  bool IsShownNonMain(const IDuiSystemDialog* dialog) const;
  bool IsShownAutoOffset(const IDuiSystemDialog* dialog) const;

  // WM_USER+9 to every listed dialog window, in list order.
  void BroadcastToDialogs();
  void RefreshDialogBackgrounds();
  // Posts WM_USER+3 (task, manager) to the main dialog with one more
  // reference on the task; 0 without a main dialog or when the post fails
  // (the extra reference is then dropped again).
  BOOL PostTaskToMainDialog(DuiFrame::IBaseTask* task, DuiFrame::DuiTaskMgr* manager);
  // From the task worker: the dialog list belongs to the UI thread, so the
  // task (with one more reference) goes to a message-only window of the
  // thread that made the runtime, which hands it on with
  // PostTaskToMainDialog. FALSE when it cannot be queued.
  BOOL QueueTaskForUIThread(DuiFrame::IBaseTask* task, DuiFrame::DuiTaskMgr* manager);

  // Dialog creation (a reference is a template name, a file ".xml" or the
  // XML text itself).
  IDuiSystemDialog* CreateDuiDialog(LPCWSTR xmlTemplate, CDuiObject* parent, const CString& dialogName, BOOL modal,
                                    UINT resourceId, BOOL registerDialog, BOOL activate, UINT value,
                                    const CString& tag);
  using DialogCallback = std::function<void(IDuiSystemDialog*)>;
  INT_PTR ShowDuiDialog(LPCWSTR xmlTemplate, CDuiObject* parent, const CString& dialogName, BOOL modal,
                        int placement, const DialogCallback& callback = {}, UINT value = 0,
                        const CString& tag = CString());
  void CreateHiddenDialog(LPCWSTR xmlTemplate, const CString& dialogName);
  IDuiSystemDialog* GetPreCreatedDialog() const { return m_pPreCreatedDialog; }

  // Handler list.
  int AddDuiHandler(CDuiHandler* handler);
  // Removes and deletes a listed handler; FALSE for one that is not listed.
  BOOL RemoveDuiHandler(CDuiHandler* handler);
  // Takes a listed handler out of the list without deleting it; the caller
  // owns it then. FALSE for one that is not listed.
  BOOL DetachDuiHandler(CDuiHandler* handler);
  BOOL RegisterHandler(CDuiObject* object, CDuiHandler* handler, const CString& controlName, BOOL init);
  int GetDuiHandlerCount() const { return static_cast<int>(m_vecDuiHandler.size()); }
  CDuiHandler* GetDuiHandlerAt(int index) const;
  // Deletes every listed handler, then every listed dialog.
  void RemoveAllDuiObjects();
  // OnDuiMessage of every listed handler in list order; returns 0.
  LRESULT CallDuiHandler(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam);
  // OnTimer, then RunTimerFunction, of every listed handler.
  void CallDuiHandlerTimer(UINT uTimerID, const CString& strTimerName);

  // Control look-up below an object: the object itself, a dialog's body and
  // base controls, a popup's controls, a control's descendants; by id, the
  // body controls of every listed dialog when nothing else matched.
  CControlBase* GetControlById(CDuiObject* object, UINT id) const;
  // The same look-up below `object` only, without the other dialogs.
  static CControlBase* GetControlByIdBelow(CDuiObject* object, UINT id);
  CControlBase* GetControlByName(CDuiObject* object, const CString& name) const;

  // Skin exchange with the main handler ("skin.wnd", id 905).
  LRESULT QuerySkinType(int& kind, LPARAM value0, LPARAM value1, LPARAM value2);
  LRESULT SetSkinType(int kind, LPARAM value0, LPARAM value1, const CString& text);

  // Control factories.
  int AddControlFactory(ControlFactoryEntry* entry);
  int GetControlFactoryCount() const { return static_cast<int>(m_vecControlFactory.size()); }
  // The index-th entry in the order of asking, or null past the end.
  const ControlFactoryEntry* GetControlFactory(int index) const {
    return index >= 0 && index < GetControlFactoryCount() ? m_vecControlFactory[index] : nullptr;
  }
  void RegisterDefaultControls();
  CControlBase* CreateControlByName(LPCWSTR tag, HWND hWnd, CDuiObject* parent);

  // Task worker.
  void AddDuiActionTask(UINT uID, UINT uMsg, WPARAM wParam, LPARAM lParam, const CString& strName,
                        const CString& strAction, CDuiObject* pParent);
  DuiFrame::DuiTaskMgr& GetTaskMgr() { return m_taskMgr; }

  // Single instance: the record and the broadcast to the first instance
  // (single_instance.cpp); FALSE when the shared record cannot be opened.
  BOOL SendToOtherInstance(UINT message, int appId, LPARAM value, LPCWSTR appName, LPCWSTR commandLine);
  // The main dialog's tray icon (dui_tray.cpp): the result of adding it, 0
  // without a main dialog or an icon.
  int InitTray(CDuiHandler* handler, LPCWSTR iconName, LPCWSTR tipText, LPCWSTR menuName);
  bool HasTrayIcon() const;
  void RemoveTrayIcon();

  // Starts a program: elevated ("runas") or directly; waits for it when
  // asked. FALSE when it cannot be started.
  static BOOL RunProcess(const CString& file, const CString& parameters, BOOL elevated, BOOL wait);
  // "link:": the shell's "open" verb on a URL or file.
  static BOOL OpenLink(const CString& target);

  // Children of an XML node; "version_ctrl" blocks are entered only when
  // their "version" switch is on and never reach the callback themselves.
  static void EnumXmlChildren(const DuiXmlNode& node, const std::function<void(const DuiXmlNode&)>& callback);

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
  // Pictures found by that search: a disk file is decoded from the file, an
  // archive item from the cached bytes (which stay cached). False, with the
  // output empty, when the name is not found or does not decode; the caller
  // owns what it gets. `ecm`: the picture's embedded colour management.
  bool LoadImageFile(LPCWSTR name, Gdiplus::Image*& image, BOOL ecm = FALSE);
  // The same from a decoded picture kept for the next call (DuiKeptImages),
  // for a picture a control changes to again and again; the file is read
  // (or its archive bytes taken) each time, so a file replaced is decoded
  // anew.
  bool LoadKeptImageFile(LPCWSTR name, Gdiplus::Image*& image, BOOL ecm = FALSE);
  // Also gives the picture's size.
  bool LoadBitmapFile(LPCWSTR name, CBitmap& bitmap, CSize& size);
  bool LoadIconFile(LPCWSTR name, HICON& icon);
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
  // Descriptions read by one top-level LoadResource, includes counted: the
  // depth alone does not bound the work, as a description that includes
  // itself three times would be read 3^16 times.
  static constexpr int kMaxDescriptionsPerLoad = 256;

 private:
  void StartUp();
  void StartGdiplus();
  void StopGdiplus();
  void InitializeCom();
  void InstallControlServices();
  void CreateTaskRelay();
  // The first non-zero template id becomes the default.
  static void RememberDefaultDialogId(UINT id);
  void DestroyTaskRelay();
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
  DuiKeptImages m_keptImages;  // let go of with the unpacked items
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
  int m_nDescriptionsRead = 0;
  // The program folder, taken once per resource load: every skin file look-up
  // needs it.
  CString m_strExePath;

  DuiFrame::DuiTaskMgr m_taskMgr;
  // Set before the worker starts and cleared after it stopped.
  HWND m_hTaskRelay = nullptr;
  std::vector<ControlFactoryEntry*> m_vecControlFactory;
  std::vector<IDuiSystemDialog*> m_vecDuiDialog;
  // Owned by the runtime, held weakly: a handler deleted elsewhere reads
  // null and is skipped.
  std::vector<DuiWeakRef<CDuiHandler>> m_vecDuiHandler;
  IDuiSystemDialog* m_pPreCreatedDialog = nullptr;
  std::vector<IDuiSystemDialog*> m_setNonMain;
  std::vector<IDuiSystemDialog*> m_vecCreatedDialog;
  std::vector<IDuiSystemDialog*> m_setFlag1;
  std::vector<IDuiSystemDialog*> m_vecFlag4;
  std::vector<IDuiSystemDialog*> m_setFlag8;
  ULONG_PTR m_gdiplusToken = 0;
  bool m_bGdiplusStarted = false;
  bool m_bComInitialized = false;
  std::unique_ptr<DuiTrayIcon> m_pTray;
};
