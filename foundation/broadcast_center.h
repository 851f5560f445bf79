// Hands notifications between subsystems; its operations belong to the
// subsystems that use it. The registry only creates it.
#pragma once

#include <deque>

#include "platform/mfc/cstring.h"

class CBroadCastCenter {
 public:
  virtual ~CBroadCastCenter() = default;

  std::deque<CString> m_listMessages;
};
