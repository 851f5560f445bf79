// Which platform the program talks to: development, acceptance test (UAT)
// or production, from the platform server address in use. The main window
// shows the mark of the first two.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"

class CConnectEnvironment {
 public:
  enum Mode { kUndetected = 0, kDevelopment = 1, kUat = 2, kProduction = 3 };

  // The built-in lists are empty: the site's development and UAT addresses
  // come from SYS\SET\CoverEnvir.ini.
  CConnectEnvironment() = default;
  virtual ~CConnectEnvironment() = default;

  // [ENVIR] develop= and UAT=: comma-separated lists that replace the
  // built-in ones (sorted). Nothing happens when the file does not exist.
  void LoadEnvirLists(const CString& path);
  // A list from the file matches an equal address, a built-in list an
  // address that contains an entry. UAT wins over development; no match
  // with the mode still undetected gives production.
  void DetectEnvironment(const CString& address);
  // "開發" or "UAT" (with a leading "*" when the mark flag is set), else
  // empty.
  CString GetEnvironmentMark() const;

  int m_nMode = kUndetected;
  bool m_bMark = false;
  bool m_bDevelopFromFile = false;
  bool m_bUatFromFile = false;
  std::vector<CString> m_vecDevelop;
  std::vector<CString> m_vecUat;
};
