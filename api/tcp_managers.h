// The two process-wide platform TCP managers, made from the server lists
// of discovery: the platform manager (CVRFTcpManager) and the member-centre
// manager (CKESTOTcpManager). They live until the finishing step deletes
// them; request_conventions.h hands them out.
#pragma once

#include "net/vrf_socket_manager.h"

// TLS unless VRF.ini names a server by HRX alone (no HRXOfficial).
bool PlatformManagersUseTls();

// What each manager is built from. The platform manager's configuration
// chooses the run's platform server first (SelectVRFServerAddress).
SVRFManagerConfig BuildVRFManagerConfig();
SVRFManagerConfig BuildKESTOManagerConfig();

// Create, store and start the manager (a manager made earlier is stopped
// and deleted first); true when it runs.
bool CreateVRFTcpManager();
bool CreateKESTOTcpManager();

// Stops and deletes both managers.
void DeleteTcpManagers();
