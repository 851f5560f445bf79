/*
 * Reads a binary's product version from its version resource and spreads the collected versions to
 * the code that reports them. PublishVersions stores them in function-local statics, which
 * PublishedVersions and FullVersionText read back, so both give empty texts until it has run.
 */
#include "app/startup/version_texts.h"

#include <vector>

#include "api/local_environment.h"
#include "api/patch_file_list.h"
#include "app/module/module_host.h"
#include "net/ba_session_texts.h"
#include "platform/base/version_info.h"
#include "platform/windows.h"

namespace {

// A static inside a function is built on first use, so callers do not depend on the order in which
// global objects are set up.
ModuleVersions& Published() {
  static ModuleVersions versions;
  return versions;
}

CString& FullVersion() {
  static CString text;
  return text;
}

}  // namespace

CString GetProductVersion(HMODULE module) {
  WCHAR path[MAX_PATH] = {};
  if (!::GetModuleFileNameW(module, path, MAX_PATH)) return CString();
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return CString();
  std::vector<char> block(size);
  if (!::GetFileVersionInfoW(path, handle, size, block.data())) return CString();
  WORD* translation = nullptr;
  UINT length = 0;
  // Each translation entry is two 16-bit words, language then code page, hence the minimum of 4
  // bytes. Only the first entry is used.
  if (!::VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                        &length) ||
      length < 4)
    return CString();
  CString query;
  // The words 0x0404 and 0x04b0 give "\StringFileInfo\040404b0\ProductVersion".
  query.Format(u"\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]);
  LPVOID value = nullptr;
  // The value points into block, so the text is copied into a CString before block goes.
  if (!::VerQueryValueW(block.data(), query, &value, &length) || !value) return CString();
  return CString(static_cast<const char16_t*>(value));
}

void PublishVersions(const ModuleVersions& versions) {
  Published() = versions;
  CString stamp = ReadVerTimestamp();
  // Program "2.5" with stamp "100" gives "2.5.100".
  FullVersion() = versions.program + u"." + stamp;
  GetLocalEnvironment().appVersionName = versions.program;
  if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->SetSystemInfo) {
    tqsystem::_systemInfo info;
    info.programVersion = versions.program;
    info.quoteModuleVersion = versions.quoteModule;
    info.tradeModuleVersion = versions.tradeModule;
    quote->SetSystemInfo(info);
  }
  // The telemetry session keys its authentication on the version code; it
  // refuses to start while that is empty.
  BAStartupTexts texts = GetBAStartupTexts();
  texts.versionCode = GetLocalEnvironment().appVersion;
  texts.versionName = versions.program;
  texts.windowsVersionName = GetLocalEnvironment().osName;
  texts.programVersion = versions.program;
  texts.quoteModuleVersion = versions.quoteModule;
  texts.tradeModuleVersion = versions.tradeModule;
  SetBAStartupTexts(texts);
}

const ModuleVersions& PublishedVersions() { return Published(); }
CString FullVersionText() { return FullVersion(); }

std::string AnsiText(const CString& text) {
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating zero: 1 means an empty text, 0 a failed conversion. "abc"
  // gives 4, and the final resize cuts the bytes back to 3.
  if (size <= 1) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), -1, bytes.data(), size, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(size - 1));
  return bytes;
}
