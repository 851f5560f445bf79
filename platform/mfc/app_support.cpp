/*
 * Stores the program's arguments as one quoted command line, then splits that line again and hands
 * each argument to CCommandLineInfo. AfxSetCommandLine has to run before ParseCommandLine, as the
 * line starts out empty. The OLE functions at the end do nothing, and those with a result report
 * TRUE.
 */
#include "platform/mfc/app_support.h"

#include <mutex>
#include <string>

#include "platform/base/utf.h"
#include "platform/shell/shellapi.h"
#include "platform/base/globalmem.h"

namespace {

std::mutex g_commandLineMutex;
std::u16string* g_commandLine = new std::u16string;  // never freed: read by any thread until exit
std::u16string* g_registryKey = new std::u16string;

// Quoted as CommandLineToArgvW reads it back: backslashes before a quote
// doubled, quotes escaped, arguments with spaces, tabs or quotes (or empty)
// enclosed.
void AppendQuoted(std::u16string& line, const std::u16string& arg) {
  if (!line.empty()) line += u' ';
  if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string::npos) {
    line += arg;
    return;
  }
  line += u'"';
  std::size_t slashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    // One backslash before a quote becomes three: two stand for the backslash, the third escapes
    // the quote. Backslashes before other characters stay as they are.
    if (c == u'"') line.append(slashes * 2 + 1, u'\\');
    else line.append(slashes, u'\\');
    slashes = 0;
    line += c;
  }
  line.append(slashes * 2, u'\\');
  line += u'"';
}

}  // namespace

void CCommandLineInfo::ParseParam(LPCWSTR param, BOOL flag, BOOL) {
  const CString text(param ? param : u"");
  if (!flag) {
    if (m_strFileName.IsEmpty()) m_strFileName = text;
    // Replaces only the default, so a command set by an earlier switch such as /Register survives
    // a file name. Later file names are ignored.
    if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
    return;
  }
  if (text.CompareNoCase(u"Embedding") == 0) {
    m_bRunEmbedded = TRUE;
    m_bShowSplash = FALSE;
  } else if (text.CompareNoCase(u"Automation") == 0) {
    m_bRunAutomated = TRUE;
    m_bShowSplash = FALSE;
  } else if (text.CompareNoCase(u"Register") == 0 || text.CompareNoCase(u"Regserver") == 0) {
    m_nShellCommand = AppRegister;
  } else if (text.CompareNoCase(u"RegisterPerUser") == 0 || text.CompareNoCase(u"RegserverPerUser") == 0) {
    m_nShellCommand = AppRegister;
    m_bRegisterPerUser = TRUE;
  } else if (text.CompareNoCase(u"Unregister") == 0 || text.CompareNoCase(u"Unregserver") == 0) {
    m_nShellCommand = AppUnregister;
  } else if (text.CompareNoCase(u"UnregisterPerUser") == 0 || text.CompareNoCase(u"UnregserverPerUser") == 0) {
    m_nShellCommand = AppUnregister;
    m_bRegisterPerUser = TRUE;
  }
}

void AfxSetCommandLine(int argc, const char* const* argv) {
  std::u16string line;
  for (int i = 0; i < argc; ++i) AppendQuoted(line, platform::Utf8ToUtf16(argv[i] ? argv[i] : ""));
  std::lock_guard lock(g_commandLineMutex);
  *g_commandLine = line;
}

// The pointer outlives the lock, so it holds only until AfxSetCommandLine runs again.
LPCWSTR GetCommandLineW() {
  std::lock_guard lock(g_commandLineMutex);
  return g_commandLine->c_str();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  int count = 0;
  LPWSTR* args = ::CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return;
  // The first entry is the program itself.
  for (int i = 1; i < count; ++i) {
    LPCWSTR arg = args[i];
    // An empty argument is no flag; a lone "-" is one with empty text, which ParseParam ignores.
    const BOOL flag = arg[0] == u'/' || arg[0] == u'-';
    info.ParseParam(flag ? arg + 1 : arg, flag, i == count - 1);
  }
  ::LocalFree(args);
}

void CWinApp::SetRegistryKey(LPCWSTR key) {
  *g_registryKey = key ? key : u"";
  // Points into the stored copy, so the caller's string need not live on.
  m_pszRegistryKey = g_registryKey->c_str();
}

void AfxEnableControlContainer() {}
void AfxOleTerm(BOOL) {}
BOOL AfxOleRegisterTypeLib(HINSTANCE, const GUID&, LPCWSTR, LPCWSTR) { return TRUE; }
BOOL AfxOleUnregisterTypeLib(const GUID&, WORD, WORD, LCID) { return TRUE; }
BOOL COleObjectFactory::RegisterAll() { return TRUE; }
BOOL COleObjectFactory::UpdateRegistryAll(BOOL) { return TRUE; }
