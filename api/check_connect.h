// The connection-state record handed to the quote module by reference
// after the connection test and after every change of a connection. The
// field order is part of that interface.
#pragma once

#include "platform/mfc/cstring.h"

namespace checkconnect {

struct _checkConnect {
  CString vrfServerText;    // platform connection "(%s:%d)", host masked
  CString kestoServerText;  // member-centre connection "(%s:%d)", host masked
  int quoteReachable = 0;   // the selected quote (MOSA) server
  CString quoteServerText;
  int aiReachable = 0;      // the AI servers
  CString aiServerText;
  int tradeReachable = 0;   // the trade host
  CString tradeServerText;
  int qdxReachable = 0;     // the QDX server
  CString qdxServerText;
  CString zephServerText;   // first ZEPH entry
  CString newsServerText;   // first news-convergence host
};

}  // namespace checkconnect
