// Platform centre of the connection layer; the registry only creates it.
#pragma once

#include <deque>
#include <map>

#include "platform/mfc/cstring.h"

class CVRFCenter {
 public:
  virtual ~CVRFCenter() = default;

  std::map<CString, CString> m_mapEntries;
  CString m_strText;
  std::deque<CString> m_listItems;
};
