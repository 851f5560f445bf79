/*
 * Sorts the server address into an environment by comparing it with two address lists.
 * LoadEnvirLists has to run before DetectEnvironment for the file's entries to count, because
 * detection reads the lists and their from-file flags as they stand. The resulting mode then
 * decides the text of the mark.
 */
#include "foundation/connect_environment.h"

#include <algorithm>
#include <vector>

#include "foundation/text_split.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"

namespace {

bool ReadList(const CString& path, LPCWSTR key, std::vector<CString>& list) {
  std::vector<WCHAR> buffer(32768);
  const DWORD length = GetPrivateProfileStringW(u"ENVIR", key, u"", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), path);
  // A missing or empty key gives length 0; the list and its flag then stay as they were.
  if (length == 0) return false;
  list = SplitCString(CString(buffer.data(), static_cast<int>(length)), u",");
  std::sort(list.begin(), list.end());
  return true;
}

bool Matches(const std::vector<CString>& list, bool fromFile, const CString& address) {
  for (const CString& entry : list) {
    if (fromFile ? address == entry : address.Find(entry) >= 0) return true;
  }
  return false;
}

}  // namespace

void CConnectEnvironment::LoadEnvirLists(const CString& path) {
  if (!PathFileExistsW(path)) return;
  if (ReadList(path, u"develop", m_vecDevelop)) m_bDevelopFromFile = true;
  if (ReadList(path, u"UAT", m_vecUat)) m_bUatFromFile = true;
}

void CConnectEnvironment::DetectEnvironment(const CString& address) {
  bool matched = false;
  if (Matches(m_vecDevelop, m_bDevelopFromFile, address)) {
    m_nMode = kDevelopment;
    matched = true;
  }
  // Tested even after a development match, so an address in both lists ends as UAT.
  if (Matches(m_vecUat, m_bUatFromFile, address)) {
    m_nMode = kUat;
    matched = true;
  }
  // A mode found by an earlier call survives an address that matches nothing.
  if (!matched && m_nMode == kUndetected) m_nMode = kProduction;
}

CString CConnectEnvironment::GetEnvironmentMark() const {
  CString mark;
  if (m_nMode == kDevelopment) mark = u"開發";
  else if (m_nMode == kUat) mark = u"UAT";
  if (m_bMark && !mark.IsEmpty()) {
    CString starred;
    starred.Format(u"*%s", mark.GetString());
    return starred;
  }
  return mark;
}
