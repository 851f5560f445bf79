// The plug-in module host: finds, loads, binds and frees the quote module
// and the trading module (app/plugin_abi.h), and keeps their entry points
// for the rest of the shell.
//
// Seam for the start-up chain (the application object):
// - its IDuiLoadCallback::OnLoadApi forwards to GetModuleHost().OnLoadModule,
//   which keeps the paths of "riduzaz", "koplex" and "ntdll";
// - after the skin is loaded it calls LoadQuoteModule, then
//   LoadTradeModuleFor(platform id, its dialog builder); a FALSE from either
//   ends the start-up (the host has shown the message box);
// - the shutdown dialog calls FreeModules after all framework objects went.
// Everyone else reaches the modules through GetModuleHost().Quote() and
// .Trade(), which are null while that module is not loaded, and checks each
// entry point's module before calling it.
//
// Threads: loading and freeing run on the UI thread before and after every
// other user of the entry points; the entry points do not change while the
// modules are loaded, so any thread may read them then.
#pragma once

#include "app/plugin_abi.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

// The quote module's entry points, in look-up order. The last export
// (TQDlg_SetSingletonManagerInstance) is called once at load, not kept.
struct QuoteModuleExports {
  plugin::SetVRFInfoFn SetVRFInfo = nullptr;
  plugin::SetAlertConditionFn SetAlertCondition = nullptr;
  plugin::SetDuiSystemFn SetDuiSystem = nullptr;
  plugin::WindowFn Init = nullptr;
  plugin::WindowFn Finish = nullptr;
  plugin::GetViewFn GetView = nullptr;
  plugin::GetPanelHandlerFn GetPanelHandler = nullptr;
  plugin::MessageFn DefWindowProc = nullptr;
  plugin::OnTimerFn OnTimer = nullptr;
  plugin::SetDlgBuilderFn SetDlgBuilder = nullptr;
  plugin::LayoutFn SaveLayoutSetting = nullptr;
  plugin::LayoutFn LoadLayoutSetting = nullptr;
  plugin::ControlFuzzyViewFn ControlFUZZYVIew = nullptr;
  plugin::GetAllStockProfileFn GetAllStockProfile = nullptr;
  plugin::GetStockMarketTypeFn GetStockMarketType = nullptr;
  plugin::MessageFn CreateDialog = nullptr;
  plugin::SetSystemInfoFn SetSystemInfo = nullptr;
  plugin::WindowFn SetAppMainWnd = nullptr;
  plugin::WriteLogFn WriteLog = nullptr;
  plugin::PreTranslateMessageFn PreTranslateMessage = nullptr;
  plugin::FromHandlePermanentFn FromHandlePermanent = nullptr;
  plugin::NotifyFn OnShowMainWndDone = nullptr;
};

// The trading module's entry points, in look-up order; its last export
// (KoPlex_SetSingletonManagerInstance) is called once at load, not kept.
struct TradeModuleExports {
  plugin::SetDuiSystemFn SetDuiSystem = nullptr;
  plugin::WindowFn Init = nullptr;
  plugin::WindowFn SetDlgWnd = nullptr;
  plugin::WindowFn Finish = nullptr;
  plugin::SetDlgBuilderFn SetDlgBuilder = nullptr;
  plugin::GetViewFn GetView = nullptr;
  plugin::GetPanelHandlerFn GetPanelHandler = nullptr;
  plugin::MessageFn DefWindowProc = nullptr;
  plugin::SetAllStockProfileFn SetAllStockProfile = nullptr;
  plugin::GetCAExpiredFn GetCAExpired = nullptr;
  plugin::CipherFn GetDecrypt = nullptr;
  plugin::CipherFn GetEncrypt = nullptr;
  plugin::GetAccountFn GetAccount = nullptr;
  plugin::SendInventoryStockFn SendInventoryStock = nullptr;
  plugin::SendCloudDownFn SendCloudDown = nullptr;
};

// The exports' decorated names, as the platform's modules are asked for
// them, in look-up order (23 and 16).
extern const char* const kQuoteExportNames[23];
extern const char* const kTradeExportNames[16];

// The platform id for which no trading module is loaded.
inline constexpr char16_t kPlatformWithoutTrading[] = u"VRK";

class CModuleHost {
 public:
  CModuleHost() = default;
  ~CModuleHost();
  CModuleHost(const CModuleHost&) = delete;
  CModuleHost& operator=(const CModuleHost&) = delete;

  // A module path from the framework's configuration: keys "riduzaz"
  // (quote), "koplex" (trading) and "ntdll" (the crash report's system
  // message module), compared exactly; other keys are ignored.
  void OnLoadModule(const CString& key, const CString& path);

  // Loads the quote module, looks up its 23 exports and binds it: the
  // framework with its dialog template id, the dialog builder (`builder`,
  // or the framework's when null) and the service registry. On a failure
  // shows "ERROR: unable to load %s (%d)" or "ERROR: unable to find %s
  // function (%d)", frees what it loaded and returns FALSE.
  BOOL LoadQuoteModule(IDuiDialogBuilder* builder = nullptr);
  // The same for the trading module's 16 exports; binds only the service
  // registry.
  BOOL LoadTradeModule();
  // The start-up step: nothing for platform id "VRK" (TRUE); otherwise
  // LoadTradeModule, then the framework and the dialog builder.
  BOOL LoadTradeModuleFor(const CString& platformId, IDuiDialogBuilder* builder = nullptr);
  // The quote module first, then the trading module; both handles and all
  // entry points are cleared.
  void FreeModules();

  const QuoteModuleExports* Quote() const { return m_hQuote ? &m_quote : nullptr; }
  const TradeModuleExports* Trade() const { return m_hTrade ? &m_trade : nullptr; }
  HMODULE GetQuoteModule() const { return m_hQuote; }
  HMODULE GetTradeModule() const { return m_hTrade; }
  const CString& GetQuotePath() const { return m_strQuotePath; }
  const CString& GetTradePath() const { return m_strTradePath; }
  const CString& GetNtdllPath() const { return m_strNtdllPath; }

 private:
  // LoadLibraryW of a configured path; a relative path is taken below the
  // program folder, wherever the program was started from.
  static HMODULE LoadModuleFile(const CString& path);

  CString m_strQuotePath;
  CString m_strTradePath;
  CString m_strNtdllPath;
  HMODULE m_hQuote = nullptr;
  HMODULE m_hTrade = nullptr;
  QuoteModuleExports m_quote;
  TradeModuleExports m_trade;
};

// The process-wide host the shell uses.
CModuleHost& GetModuleHost();
