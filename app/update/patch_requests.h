// The platform requests of the update dialog, as stage-call work (the
// stage-call pattern, app/login/stage_call.h): each runs one request (a TCP
// request in the try loop below) on the multimedia-timer thread. Input: one
// text, "http" when the dialog runs over HTTP. Output on failure: one text,
// the failure text the stage shows (empty for the TV channels).
//
// TCP try loop: a TCP request answers 0 (done), 1 (transport failure, tried
// again) or another value (failure). It is called until it answers other
// than 1, at most PatchTryCount() times, and no more once the try window
// of real time has passed since the first try (TryWithinStageWindow,
// app/login/stage_call.h); running out of tries is a failure. An HTTP
// request is called once.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"

class CVRFSocketManager;

// The program-wide try count of the TCP try loop: 7 until the platform
// connection is made, then (servers of the platform manager) x (its retry
// limit) + 1.
int PatchTryCount();
void SetPatchTryCount(int count);
inline constexpr int kDefaultPatchTryCount = 7;
void UpdatePatchTryCount(const CVRFSocketManager* platformManager);

// "[%Y-%m-%d %H:%M:%S]" of the request clock (api::LocalNow).
CString PatchTimeStamp();

bool PatchCreatePlatformConnection(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool PatchCreateMemberConnection(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool PatchDiscoveryRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs);
// Discovery over HTTP (HTTPGetInfo with its own tries over the platform
// URLs); output on failure: the reply code it gave (often empty).
bool PatchHttpDiscoveryRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool PatchFileListRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool PatchAlertRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool PatchTreeRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool PatchTVChannelRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool PatchAnnouncement1Request(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool PatchAnnouncement2Request(const std::vector<CString>& inputs, std::vector<CString>& outputs);
// The alert request, then (over TCP) announcements 1 and 2 in the same
// call: the outcome is the alert's; the announcements' failures reach the
// log only. Fetched inside a stage the dialog waits for anyway, the
// announcements cost no ticks of their own.
bool PatchAlertAndAnnouncementsRequest(const std::vector<CString>& inputs, std::vector<CString>& outputs);

inline constexpr const char16_t* kPatchHttpInput = u"http";

// The warrant presets (api 222) after a successful tree request; failures
// reach the log only.
void RequestWarrantPresets();
