// The platform requests of the update dialog. Each is the body of a
// one-shot multimedia timer that a stage starts with the handler as its
// user value; it runs one request (a TCP request in the try loop below),
// then hands the outcome to the handler (CDuiHandlerPatch::StoreRequestOutcome)
// and touches nothing else of it.
//
// TCP try loop: a TCP request answers 0 (done), 1 (transport failure, tried
// again) or another value (failure). It is called until it answers other
// than 1, at most PatchTryCount() times, and no more once three minutes
// have passed since the first try; running out of tries is a failure. An
// HTTP request is called once.
#pragma once

#include "platform/base/mmtimer.h"
#include "platform/mfc/cstring.h"

class CVRFSocketManager;

// The program-wide try count of the TCP try loop: 7 until the platform
// connection is made, then (servers of the platform manager) x (its retry
// limit) + 1.
int PatchTryCount();
void SetPatchTryCount(int count);
inline constexpr int kDefaultPatchTryCount = 7;
void UpdatePatchTryCount(const CVRFSocketManager* platformManager);
inline constexpr int kTcpTryWindowMs = 180000;

// "[%Y-%m-%d %H:%M:%S]" of the request clock (api::LocalNow).
CString PatchTimeStamp();

void CALLBACK PatchCreatePlatformConnection(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
void CALLBACK PatchCreateMemberConnection(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
void CALLBACK PatchDiscoveryRequest(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
void CALLBACK PatchFileListRequest(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
void CALLBACK PatchAlertRequest(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
void CALLBACK PatchTreeRequest(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
void CALLBACK PatchTVChannelRequest(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
void CALLBACK PatchAnnouncement1Request(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
void CALLBACK PatchAnnouncement2Request(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

// The warrant presets (api 222) after a successful tree request; failures
// reach the log only.
void RequestWarrantPresets();
