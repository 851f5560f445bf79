// The endpoints built into the program: where it looks for its servers
// when no list from an earlier run is known. The hosts are placeholders in
// the reserved ".invalid" domain until the platform's real names are set
// here; a run that reaches them simply fails discovery.
#pragma once

#include "foundation/vrf_record.h"
#include "platform/mfc/cstring.h"

struct BuiltinEndpoints {
  CString discoveryUrls[2];             // https base URLs of the information service
  VRF::_ip_port platformServers[2];     // platform TCP servers (port 443, sl 3)
  CString newsUrl;                      // https base URL of the news service
};

// The endpoints in force (the built-in ones unless a test replaced them).
BuiltinEndpoints GetBuiltinEndpoints();
