// The stage callbacks of the login dialog, as StageWork functions run on
// the multimedia-timer thread (stage_call.h). Each takes its input texts
// in the order below and gives its output texts; none touches the handler.
//
//   LoginStageAccount    in: account, secret, message, digest flag ("1":
//                        the secret is the saved password digest)
//                        out: account, secret, message           retries
//   LoginStageMemberMob  in: mobile, message  out: mobile, message  retries
//   LoginStageMemberHw   in: none  out: message, kid, ktime, device id
//                        retries; a device refused with a key pair
//                        (a trial login's) signs in with the key
//   LoginStageVerifySms  in: mobile, code, message
//                        out: mobile, code, message
//   LoginStageMemberKey  in: none  out: the device id on success, none on
//                        failure; the member login, then the key login
//   LoginStageRequestSms in: mobile, message  out: mobile, message
//
// A retrying callback sends its request again while it fails without a
// reply (a transport code other than 0), within the attempt limit and the
// try window of real time (TryWithinStageWindow, stage_call.h).
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"

bool LoginStageAccount(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool LoginStageMemberMob(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool LoginStageMemberHw(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool LoginStageVerifySms(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool LoginStageMemberKey(const std::vector<CString>& inputs, std::vector<CString>& outputs);
bool LoginStageRequestSms(const std::vector<CString>& inputs, std::vector<CString>& outputs);
