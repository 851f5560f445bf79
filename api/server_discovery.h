// Server discovery: the platform tells the program its version, disclaimer,
// announcements and every server list, over HTTP ("%s/v3/getInfo") or as
// start-up stage 101 on the platform TCP connection. The caller chooses the
// transport by the "http" switch.
#pragma once

#include "platform/mfc/cstring.h"

// 1 on success, 0 after the last attempt failed. The base URLs of SBKIP.ini
// are tried in list order (one attempt per entry); without any, one of the
// two built-in URLs is drawn; VRF.ini [SYS] VRF overrides both.
int HTTPGetInfo(CString& code);
// Stage 101 on the platform manager: 0 done, 1 transport failure (`errorText`
// = the error number), 2 refused.
int TCPGetInfo(CString& code, CString& errorText);
// The stage's skip path: the reply cached in 101.ini stands in.
bool SkipStage101(CString& code);
// Hands the current platform address to the connection environment.
void FormatVRFServerAddress();
