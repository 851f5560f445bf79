// The identity values every platform request carries, set once at
// start-up by InitLocalEnvironment (the operating-system and version names
// by the application) and only read afterwards.
//
// On Linux: the hardware id is the first adapter's hardware address in the
// platform layer's adapter order (interface index), the product UUID the
// machine's DMI product UUID, the computer name the host name's first
// label; all three stay the same from run to run. A value Linux cannot give
// (an unreadable DMI record) is empty, never made up; a machine without an
// adapter carries the connection managers' stand-in id
// (CVRFSocketManager::kMissingHardwareId), so that the platform sees one id
// per client in every body.
#pragma once

#include "foundation/switch_set.h"
#include "platform/mfc/cstring.h"

struct LocalEnvironment {
  CString homeFolder;         // program folder, no trailing "\"
  CString appVersion;         // "48"
  CString hardwareId;         // 12 upper-case hex digits
  CString computerName;
  CString productUuid;        // as the machine gives it
  CString productUuidNoDash;
  CString osName;             // set by the application
  CString appVersionName;     // set by the application
  CString platform = u"WINDOWS";
  CString device = u"PC";
  CString deviceKey;          // hardware id "_" first 5 and last 5 of the UUID
  CString appKey = u"com.varkel.tq";
  CString pid = u"VRK";
  int platformSync = 0;       // 0 none, 1 Android, 2 iOS
};

// The process's values.
LocalEnvironment& GetLocalEnvironment();

// Returns 1. Fills the values above, loads the connection-environment lists,
// creates USER and USER\UPDATE, and writes the pid, application key,
// hardware id, device key and platform-sync choice into the platform
// record.
int InitLocalEnvironment();
// Product UUID from /sys/class/dmi/id/product_uuid (upper case, as WMI
// reports it); both values empty when it cannot be read.
void GetWmiProductUuid();
// First IPv4 address of the host name, "127.0.0.1" when it does not
// resolve; stored and returned. Request threads refresh and read it at the
// same time, so it is kept apart from the values above, under a lock.
CString RefreshLocalIp();
// The address of the last refresh ("127.0.0.1" before the first).
CString GetLocalIp();
// "<home folder>\<relative>"; the program folder stands in while the home
// folder is not set.
CString HomeFilePath(const CString& relative);
// Local time as 17 digits: "%04d%02d%02d%02d%02d%02d%03d".
CString GetTimestampMs();

namespace api {

// The application's enabled-switch set, read for "SelfSelectedPlatformSync".
void SetRequestSwitches(const SwitchSet* switches);
const SwitchSet* RequestSwitches();
// The "http" switch is on: requests go to the platform's HTTPS addresses
// rather than over its TCP frames.
bool HttpRequestMode();

// Local time for the request stamps and the update window; empty:
// GetLocalTime.
void SetLocalTimeSourceForTests(SYSTEMTIME (*source)());
SYSTEMTIME LocalNow();

}  // namespace api
