// Prepares a program folder to run against the local platform peer, and
// nothing else: every built-in server of the client stays untried.
//
//   SYS\SET\VRF.ini          [SYS] HRXOfficial = the peer's TLS listener
//                                  BehaviorAnalysis = its telemetry listener
//   SYS\SET\SBKIP.ini        [VRF] hrx, tf = the peer in the plain list form;
//                                  hrx1, tf1 (an earlier run's lists) emptied
//   SYS\SET\SystemSetting.ini [TLS] EXTRA_CA_FILE = the peer's CA
//   SYS\UPDATE\switch.ini    the switch table with "behavioranalysis" on,
//                            encrypted under the settings-table key of the
//                            folder's SYS\SET\Keys.ini
//
// Other keys of those files are left as they are. The switch table's key
// is read through the platform layer's program folder, which the caller
// must have pointed at `folder` (PLATFORM_PROGRAM_DIR).
#pragma once

#include <string>

#include "tools/platform_peer/seeded_replies.h"

namespace platform_peer {

// `folder` and `caFile` are Linux paths. False with `error` set when a file
// cannot be written or Keys.ini gives no settings-table key.
bool SeedProgramFolder(const std::string& folder, const Endpoints& endpoints,
                       const std::string& caFile, std::string& error);

// The switch table's plain text: "id|text|on|name" lines.
std::string SwitchTableText();

}  // namespace platform_peer
