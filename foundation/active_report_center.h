// Active report service of the application shell; the registry only
// creates it.
#pragma once

#include <map>

#include "platform/mfc/cstring.h"

class CActiveReportCenter {
 public:
  virtual ~CActiveReportCenter() = default;

  std::map<CString, CString> m_mapReports;
};
