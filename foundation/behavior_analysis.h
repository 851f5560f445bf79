// The behaviour-analysis recorder of the connection layer. The registry
// creates it empty; its operations belong to the connection layer.
#pragma once

#include <deque>
#include <map>

#include "platform/mfc/cstring.h"

class CBehaviorAnalysis {
 public:
  virtual ~CBehaviorAnalysis() = default;

  std::deque<CString> m_listEvents;
  std::map<CString, CString> m_mapPageEvents;
  int m_nSent = 0;
  int m_nFailed = 0;
  int m_nSequence = 0;
};
