/*
 * Loads two plug-in DLLs, turns their exported C++ functions into typed pointers and hands the
 * modules the shell's shared services. A load runs from the configured path through LoadModuleFile
 * to TakeModule, which walks a table that pairs each decorated name with a field; handle and
 * pointers are stored only once every name has resolved. The quote module is fully bound at load,
 * the trading module in two steps, with framework and builder following in LoadTradeModuleFor.
 * Paths must arrive through OnLoadModule before a load, and FreeModules ends the use of all the
 * pointers.
 */
#include "app/module/module_host.h"

#include <type_traits>

#include "dui/core/dui_system.h"
#include "foundation/singleton_manager.h"
#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/mfc/winapp.h"

// The decorated names encode parameter and return types for 32-bit MSVC, so an export whose
// signature has changed is not found, where a plain name would be found and called wrongly.
// kQuoteSlots refers to the entries by index, so inserting one here shifts every later pairing.
const char* const kQuoteExportNames[23] = {
    "?TQDlg_SetVRFInfo@@YAHAAU_checkConnect@checkconnect@@@Z",
    "?TQDlg_SetAlertCondition@@YAXAAVAlertCondition@VRF@@@Z",
    "?TQDlg_SetDuiSystem@@YAXPAVDuiSystem@@I@Z",
    "?TQDlg_Init@@YAXPAVCWnd@@@Z",
    "?TQDlg_Finish@@YAXPAVCWnd@@@Z",
    "?TQDlg_GetView@@YAPAVCWnd@@PAV1@PB_W1@Z",
    "?TQDlg_GetPanelHandler@@YAPAVCDuiHandler@@PAVCControlBase@@PB_W@Z",
    "?TQDlg_DefWindowProc@@YAHIIJ@Z",
    "?TQDlg_OnTimer@@YAXI@Z",
    "?TQDlg_SetDlgBuilder@@YAXPAVIDuiDialogBuilder@@@Z",
    "?TQDlg_SaveLayoutSetting@@YA_NPAVCDuiPanel@@@Z",
    "?TQDlg_LoadLayoutSetting@@YA_NPAVCDuiPanel@@@Z",
    "?TQDlg_ControlFUZZYVIew@@YAXPAVCDuiEdit@@HH@Z",
    "?TQDlg_GetAllStockProfile@@YAPAXXZ",
    "?TQDlg_GetStockMarketType@@YA?AV?$CStringT@_WV?$StrTraitMFC_DLL@_WV?$ChTraitsCRT@_W@ATL@@@@@ATL@@V12@@Z",
    "?TQDlg_CreateDialog@@YAHIIJ@Z",
    "?TQDlg_SetSystemInfo@@YAXU_systemInfo@tqsystem@@@Z",
    "?TQDlg_SetAppMainWnd@@YAXPAVCWnd@@@Z",
    "?TQDlg_WriteLog@@YAXV?$CStringT@_WV?$StrTraitMFC_DLL@_WV?$ChTraitsCRT@_W@ATL@@@@@ATL@@_W_N@Z",
    "?TQDlg_PreTranslateMessage@@YAHPAUtagMSG@@@Z",
    "?TQDlg_FromHandlePermanent@@YAPAVCWnd@@PAUHWND__@@@Z",
    "?TQDlg_OnShowMainWndDone@@YAXXZ",
    "?TQDlg_SetSingletonManagerInstance@@YAXPAVCSingletonManager@@@Z",
};

// Entry 14 is written as two adjacent literals that the compiler joins, so the array still holds
// 16 names. It is also the one name without the KoPlex_ prefix.
const char* const kTradeExportNames[16] = {
    "?KoPlex_SetDuiSystem@@YAXPAVDuiSystem@@I@Z",
    "?KoPlex_Init@@YAXPAVCWnd@@@Z",
    "?KoPlex_SetDlgWnd@@YAXPAVCWnd@@@Z",
    "?KoPlex_Finish@@YAXPAVCWnd@@@Z",
    "?KoPlex_SetDlgBuilder@@YAXPAVIDuiDialogBuilder@@@Z",
    "?KoPlex_GetView@@YAPAVCWnd@@PAV1@PB_W1@Z",
    "?KoPlex_GetPanelHandler@@YAPAVCDuiHandler@@PAVCControlBase@@PB_W@Z",
    "?KoPlex_DefWindowProc@@YAHIIJ@Z",
    "?KoPlex_SetAllStockProfile@@YAXPAX@Z",
    "?KoPlex_GetCAExpired@@YAHXZ",
    "?KoPlex_GetDecrypt@@YA?AV?$CStringT@_WV?$StrTraitMFC_DLL@_WV?$ChTraitsCRT@_W@ATL@@@@@ATL@@PB_W@Z",
    "?KoPlex_GetEncrypt@@YA?AV?$CStringT@_WV?$StrTraitMFC_DLL@_WV?$ChTraitsCRT@_W@ATL@@@@@ATL@@PB_W@Z",
    "?KoPlex_GetAccount@@YAXAAV?$vector@VCUserDetailInfo@@V?$allocator@VCUserDetailInfo@@@std@@@std@@@Z",
    "?KoPlex_SendInventoryStock@@YAXV?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@00PAUHWND__@@@Z",
    "?Dlg_SendCloudDown@@YAXAAV?$vector@VCUserDetailInfo@@V?$allocator@VCUserDetailInfo@@@std@@@std@@V?$CStringT@_"
    "WV?$StrTraitMFC_DLL@_WV?$ChTraitsCRT@_W@ATL@@@@@ATL@@PAUHWND__@@@Z",
    "?KoPlex_SetSingletonManagerInstance@@YAXPAVCSingletonManager@@@Z",
};

namespace {

// One entry point: where the looked-up address goes. Null for the registry
// export, which is called at once and not kept.
template <typename Exports>
using AssignFn = void (*)(Exports&, FARPROC);

// Each field gets its own instantiation, all of one plain function type, so they fit in a single
// table. The field's declared type decides the cast and nothing compares it with the export: name
// and field have to be matched by hand.
template <auto Member, typename Exports>
void Assign(Exports& exports, FARPROC proc) {
  using Fn = std::remove_reference_t<decltype(exports.*Member)>;
  exports.*Member = reinterpret_cast<Fn>(proc);
}

template <typename Exports>
struct ExportSlot {
  const char* name;
  AssignFn<Exports> assign;
};

using Q = QuoteModuleExports;
// The order decides which missing export is reported. The row with the null assigner has to stay,
// since it is the one that supplies the registry TakeModule returns.
const ExportSlot<Q> kQuoteSlots[] = {
    {kQuoteExportNames[0], &Assign<&Q::SetVRFInfo, Q>},
    {kQuoteExportNames[1], &Assign<&Q::SetAlertCondition, Q>},
    {kQuoteExportNames[2], &Assign<&Q::SetDuiSystem, Q>},
    {kQuoteExportNames[3], &Assign<&Q::Init, Q>},
    {kQuoteExportNames[4], &Assign<&Q::Finish, Q>},
    {kQuoteExportNames[5], &Assign<&Q::GetView, Q>},
    {kQuoteExportNames[6], &Assign<&Q::GetPanelHandler, Q>},
    {kQuoteExportNames[7], &Assign<&Q::DefWindowProc, Q>},
    {kQuoteExportNames[8], &Assign<&Q::OnTimer, Q>},
    {kQuoteExportNames[9], &Assign<&Q::SetDlgBuilder, Q>},
    {kQuoteExportNames[10], &Assign<&Q::SaveLayoutSetting, Q>},
    {kQuoteExportNames[11], &Assign<&Q::LoadLayoutSetting, Q>},
    {kQuoteExportNames[12], &Assign<&Q::ControlFUZZYVIew, Q>},
    {kQuoteExportNames[13], &Assign<&Q::GetAllStockProfile, Q>},
    {kQuoteExportNames[14], &Assign<&Q::GetStockMarketType, Q>},
    {kQuoteExportNames[15], &Assign<&Q::CreateDialog, Q>},
    {kQuoteExportNames[16], &Assign<&Q::SetSystemInfo, Q>},
    {kQuoteExportNames[17], &Assign<&Q::SetAppMainWnd, Q>},
    {kQuoteExportNames[18], &Assign<&Q::WriteLog, Q>},
    {kQuoteExportNames[19], &Assign<&Q::PreTranslateMessage, Q>},
    {kQuoteExportNames[20], &Assign<&Q::FromHandlePermanent, Q>},
    {kQuoteExportNames[21], &Assign<&Q::OnShowMainWndDone, Q>},
    {kQuoteExportNames[22], nullptr},
};

using T = TradeModuleExports;
// Indexes do not carry over from the quote table: SetDuiSystem is entry 0 here and entry 2 there.
const ExportSlot<T> kTradeSlots[] = {
    {kTradeExportNames[0], &Assign<&T::SetDuiSystem, T>},
    {kTradeExportNames[1], &Assign<&T::Init, T>},
    {kTradeExportNames[2], &Assign<&T::SetDlgWnd, T>},
    {kTradeExportNames[3], &Assign<&T::Finish, T>},
    {kTradeExportNames[4], &Assign<&T::SetDlgBuilder, T>},
    {kTradeExportNames[5], &Assign<&T::GetView, T>},
    {kTradeExportNames[6], &Assign<&T::GetPanelHandler, T>},
    {kTradeExportNames[7], &Assign<&T::DefWindowProc, T>},
    {kTradeExportNames[8], &Assign<&T::SetAllStockProfile, T>},
    {kTradeExportNames[9], &Assign<&T::GetCAExpired, T>},
    {kTradeExportNames[10], &Assign<&T::GetDecrypt, T>},
    {kTradeExportNames[11], &Assign<&T::GetEncrypt, T>},
    {kTradeExportNames[12], &Assign<&T::GetAccount, T>},
    {kTradeExportNames[13], &Assign<&T::SendInventoryStock, T>},
    {kTradeExportNames[14], &Assign<&T::SendCloudDown, T>},
    {kTradeExportNames[15], nullptr},
};

void ShowLoadFailure(const CString& path) {
  // Read first, because the formatting calls that follow may change the thread's last error.
  const DWORD error = GetLastError();
  CString text;
  // Names the path as configured, not the full path that a relative one was expanded to.
  text.Format(u"ERROR: unable to load %s (%d)", path.GetString(), static_cast<int>(error));
  AfxMessageBox(text);
}

void ShowMissingExport(const char* decoratedName) {
  const DWORD error = GetLastError();
  CString text;
  // In a wide format %S takes a narrow string, which is what the decorated name is.
  text.Format(u"ERROR: unable to find %S function (%d)", decoratedName, static_cast<int>(error));
  AfxMessageBox(text);
}

// Looks the slots up in order; the first missing one ends the look-up with
// its message. `registry` receives the last export, which is not kept.
template <typename Exports, std::size_t N>
bool LookUpExports(HMODULE module, const ExportSlot<Exports> (&slots)[N], Exports& exports,
                   plugin::SetSingletonManagerFn& registry) {
  for (const ExportSlot<Exports>& slot : slots) {
    const FARPROC proc = GetProcAddress(module, slot.name);
    if (!proc) {
      ShowMissingExport(slot.name);
      // Drops the addresses found so far: the caller frees the module next, and they would point
      // into unmapped code.
      exports = Exports();
      return false;
    }
    if (slot.assign)
      slot.assign(exports, proc);
    else
      registry = reinterpret_cast<plugin::SetSingletonManagerFn>(proc);
  }
  return true;
}

// A loaded module file (null: it did not load) with its entry points looked
// up: `held` and `kept` take them, and the answer is the module's singleton
// registry, for the caller to call once it has set the module up. Null (the
// failure shown, the module given back) when the file or an export is
// missing.
template <typename Exports, std::size_t N>
plugin::SetSingletonManagerFn TakeModule(HMODULE module, const CString& path, const ExportSlot<Exports> (&slots)[N],
                                         HMODULE& held, Exports& kept) {
  if (!module) {
    ShowLoadFailure(path);
    return nullptr;
  }
  // Results are collected in locals, so a failed load leaves the host's handle and entry points as
  // they were.
  Exports exports;
  plugin::SetSingletonManagerFn registry = nullptr;
  if (!LookUpExports(module, slots, exports, registry)) {
    FreeLibrary(module);
    return nullptr;
  }
  // From here on Quote() or Trade() answers with a pointer. The registry is never null at this
  // point, which lets null stand for failure.
  held = module;
  kept = exports;
  return registry;
}

// The handle and the entry points are cleared before the module goes.
template <typename Exports>
void GiveBackModule(HMODULE& held, Exports& kept) {
  // Makes a repeated call harmless, such as FreeModules at shutdown followed by the one in the
  // destructor.
  if (!held) return;
  HMODULE module = held;
  held = nullptr;
  kept = Exports();
  FreeLibrary(module);
}

UINT DialogTemplateId() {
  const UINT id = DuiSystem::GetDefaultDialogId();
  return id != 0 ? id : kDuiDialogTemplateId;
}

IDuiDialogBuilder* BuilderOr(IDuiDialogBuilder* builder) {
  return builder ? builder : DuiSystem::GetDialogBuilder();
}

// "plugins\a.dll" counts as relative; "\a.dll", "\\host\a.dll" and "C:\a.dll" do not, and neither
// does "C:a.dll", because of its colon. The length test keeps path[1] from being read in a
// one-character path.
bool IsRelativePath(const CString& path) {
  if (path.IsEmpty()) return false;
  if (path[0] == u'\\' || path[0] == u'/') return false;
  return !(path.GetLength() >= 2 && path[1] == u':');
}

}  // namespace

CModuleHost::~CModuleHost() {
  // The process-wide host outlives the modules' users; a test's own host
  // gives its modules back.
  FreeModules();
}

// Only stores the path: one that arrives while its module is loaded takes effect at the next load
// after FreeModules. A repeated key overwrites the earlier path.
void CModuleHost::OnLoadModule(const CString& key, const CString& path) {
  if (key == u"riduzaz")
    m_strQuotePath = path;
  else if (key == u"koplex")
    m_strTradePath = path;
  else if (key == u"ntdll")
    m_strNtdllPath = path;
}

HMODULE CModuleHost::LoadModuleFile(const CString& path) {
  if (path.IsEmpty()) {
    // Gives ShowLoadFailure a fitting code to print; without it the box would show whatever error
    // an earlier call had left.
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!IsRelativePath(path)) return LoadLibraryW(path);
  // With a program folder of C:\App, "plugins\a.dll" becomes "C:\App\plugins\a.dll". A bare file
  // name given straight to LoadLibraryW would go through the system's search order.
  CString full(platform::ProgramFolder());
  full += u"\\";
  full += path;
  return LoadLibraryW(full);
}

BOOL CModuleHost::LoadQuoteModule(IDuiDialogBuilder* builder) {
  // A loaded module is not bound a second time, so a different builder passed now is ignored.
  if (m_hQuote) return TRUE;
  const plugin::SetSingletonManagerFn registry =
      TakeModule(LoadModuleFile(m_strQuotePath), m_strQuotePath, kQuoteSlots, m_hQuote, m_quote);
  if (!registry) return FALSE;
  // The entry points can be called without a check because TakeModule succeeds only with all of
  // them found. The registry goes last here, after framework and builder; for the trading module
  // it goes first.
  m_quote.SetDuiSystem(DuiSystem::Instance(), DialogTemplateId());
  m_quote.SetDlgBuilder(BuilderOr(builder));
  registry(GetSingletonManager());
  return TRUE;
}

BOOL CModuleHost::LoadTradeModule() {
  if (m_hTrade) return TRUE;
  const plugin::SetSingletonManagerFn registry =
      TakeModule(LoadModuleFile(m_strTradePath), m_strTradePath, kTradeSlots, m_hTrade, m_trade);
  if (!registry) return FALSE;
  // Framework and builder are not handed over here, so a caller that needs them has to go through
  // LoadTradeModuleFor.
  registry(GetSingletonManager());
  return TRUE;
}

BOOL CModuleHost::LoadTradeModuleFor(const CString& platformId, IDuiDialogBuilder* builder) {
  // TRUE does not promise a module: Trade() stays null unless one was loaded before.
  if (platformId == kPlatformWithoutTrading) return TRUE;
  if (!LoadTradeModule()) return FALSE;
  // Unlike the binding in LoadQuoteModule, this also runs when the module was loaded earlier, so a
  // later call hands over its own builder.
  m_trade.SetDuiSystem(DuiSystem::Instance(), DialogTemplateId());
  m_trade.SetDlgBuilder(BuilderOr(builder));
  return TRUE;
}

// The configured paths are kept, so both modules can be loaded again. A pointer taken earlier from
// Quote() or Trade() still points at the host's member, whose entries are now null.
void CModuleHost::FreeModules() {
  GiveBackModule(m_hQuote, m_quote);
  GiveBackModule(m_hTrade, m_trade);
}

// The first caller creates the host; a function-local static is initialised once even when several
// threads arrive together.
CModuleHost& GetModuleHost() {
  // Never destroyed: modules are given back by the shutdown step, not by
  // static destruction, when the window system may be gone already.
  static CModuleHost* host = new CModuleHost;
  return *host;
}
