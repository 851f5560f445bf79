// Version bookkeeping of the update step; its operations belong to the
// application shell. The registry only creates it.
#pragma once

#include <map>

#include "platform/mfc/cstring.h"

class CVersionControl {
 public:
  virtual ~CVersionControl() = default;

  std::map<CString, CString> m_mapVersions;
};
