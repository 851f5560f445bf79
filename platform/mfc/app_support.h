// The application start-up pieces of MFC and OLE that a Linux program has no
// counterpart for, with the results Windows gives a program that registers
// nothing: socket and control-container initialisation, the shell manager,
// the OLE class factories and type libraries. And the command line: the
// process's arguments as one Windows command line, and CCommandLineInfo
// reading the shell's switches as MFC does.
#pragma once

#include "platform/com/unknown.h"
#include "platform/mfc/winapp.h"

// What the shell asked the program to do.
class CCommandLineInfo {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

  CCommandLineInfo() = default;
  virtual ~CCommandLineInfo() = default;

  // One argument: `param` without its leading "/" or "-" when `flag`.
  virtual void ParseParam(LPCWSTR param, BOOL flag, BOOL last);

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  BOOL m_bRegisterPerUser = FALSE;
  int m_nShellCommand = FileNew;
  CString m_strFileName;
};

// The process's arguments (main's argv, UTF-8), set once by the program's
// main before the application runs; quoted as Windows quotes them.
void AfxSetCommandLine(int argc, const char* const* argv);
LPCWSTR GetCommandLineW();
#define GetCommandLine GetCommandLineW

// Nothing to prepare: TRUE.
void AfxEnableControlContainer();
// Nothing to end.
void AfxOleTerm(BOOL justRevoke = FALSE);
BOOL AfxOleRegisterTypeLib(HINSTANCE instance, const GUID& typeLib, LPCWSTR fileName = nullptr,
                           LPCWSTR helpDir = nullptr);
BOOL AfxOleUnregisterTypeLib(const GUID& typeLib, WORD major = 0, WORD minor = 0, LCID lcid = 0);

// No class factory is ever registered: both succeed with nothing to do.
class COleObjectFactory {
 public:
  static BOOL RegisterAll();
  static BOOL UpdateRegistryAll(BOOL registerFactories = TRUE);
};

// The visual manager of the shell's common dialogs; nothing to hold.
class CShellManager {
 public:
  CShellManager() = default;
  virtual ~CShellManager() = default;
};
