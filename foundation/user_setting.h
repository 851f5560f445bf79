// User-interface defaults (font faces and sizes of the text groups and a few
// numeric settings) and the path of the user settings file that single
// values are written to.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

struct CUserFontGroup {
  CString face;
  std::vector<int> sizes;
};

class CUserSetting {
 public:
  CUserSetting();
  virtual ~CUserSetting() = default;

  // Face of font group 1: the framework's default font.
  CString GetDefaultFontName() const;

  // Writes value ("%d") to [section] key of the user settings file. FALSE
  // while the path is empty or when the write fails; a failed write is
  // logged with letter M.
  BOOL WriteIniInt(LPCWSTR section, LPCWSTR key, int value);

  CString m_strText1;
  CString m_strUserSetFile;  // set by the application
  CString m_strText3;
  int m_nValue1 = 2;
  int m_nFontMode = 0;        // "fontMode"
  int m_nFontModeTrade = 0;   // "fontMode_Trade"
  int m_nLargeNoteA = 0;
  int m_nLargeNoteB = 0;
  int m_nLargeNoteD = 0;
  int m_nLargeNoteC = 0;
  int m_nBest5IODiff = 0;
  int m_nBest5VolDiff = 0;
  int m_nValue2 = 0;
  CUserFontGroup m_fontGroups[8];
  int m_nFlagsA[4] = {1, 2, 1, -1};
  int m_nFlagsB[6] = {0, 0, 0, 0, 0, 0};
  int m_nFlagsC[6] = {1, 0, 1, 1, 1, 0};
  std::vector<std::uint32_t> m_vecSteps;
  int m_nFlagsD[4] = {0, 1, 1, 0};
};
