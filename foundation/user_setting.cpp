/*
 * Fills in the default fonts and step values, and writes single integers to the settings file,
 * whose path must be set from outside before a write can succeed.
 */
#include "foundation/user_setting.h"

#include "foundation/app_log.h"
#include "platform/base/ini.h"

CUserSetting::CUserSetting() {
  static const char16_t kFace[] = u"微軟正黑體";
  // Index 0 also supplies the default font name, so changing this face changes what
  // GetDefaultFontName returns.
  m_fontGroups[0] = {kFace, {22, 1}};
  m_fontGroups[1] = {kFace, {26, 13, 900, 0, 28, 18}};
  m_fontGroups[2] = {kFace, {24, 28, 18}};
  m_fontGroups[3] = {kFace, {22, 28, 18, 16, 18, 14, 16, 18, 14}};
  m_fontGroups[4] = {kFace, {24, 28, 18}};
  m_fontGroups[5] = {kFace, {24, 28, 18}};
  m_fontGroups[6] = {kFace, {22, 26, 18}};
  m_fontGroups[7] = {kFace, {22, 26, 18}};
  m_vecSteps = {1, 2, 3, 5, 10, 15, 20, 30, 50, 100};
}

CString CUserSetting::GetDefaultFontName() const { return m_fontGroups[0].face; }

BOOL CUserSetting::WriteIniInt(LPCWSTR section, LPCWSTR key, int value) {
  if (m_strUserSetFile.IsEmpty() || !section || !key) return FALSE;
  CString text;
  text.Format(u"%d", value);
  if (WritePrivateProfileStringW(section, key, text, m_strUserSetFile)) return TRUE;
  // Reached only after a failed write; the result is FALSE whether or not the log is ready.
  if (Log_isInitialised()) {
    CString line;
    line.Format(u"Write [%s] [%s] to %s failed", section, key, m_strUserSetFile.GetString());
    Log_writeChar(line, u'M');
  }
  return FALSE;
}
