#include "app/login/login_stages.h"

#include <cstdint>
#include <functional>

#include "api/member_login.h"
#include "app/login/stage_call.h"
#include "net/tcp_request.h"

namespace {

CString At(const std::vector<CString>& texts, std::size_t index) {
  return index < texts.size() ? texts[index] : CString();
}

// `send` returns the request's success and leaves its transport code; a
// request that failed on the way is sent again.
bool SendWithRetries(const std::function<bool(std::int32_t& transportCode)>& send) {
  bool sent = false;
  TryWithinStageWindow(GetLoginAttemptLimit(), [&] {
    std::int32_t transportCode = kTcpReplyOk;
    sent = send(transportCode);
    return sent || transportCode == kTcpReplyOk;
  });
  return sent;
}

// A device the platform knows by its key only (a trial login) is refused
// by the member login with the key pair it was handed; the key login then
// signs it in. The key login's own message replaces the member login's,
// which only ever says the connection failed.
bool KeyLoginAfterRefusal(CString& message, const CString& kid, const CString& ktime, const CString& deviceId) {
  if (kid.IsEmpty() || ktime.IsEmpty() || deviceId.IsEmpty()) return false;
  message.Empty();
  return TCPMemberKeyLogin(message, kid, ktime);
}

}  // namespace

bool LoginStageAccount(const std::vector<CString>& inputs, std::vector<CString>& outputs) {
  const CString account = At(inputs, 0), secret = At(inputs, 1);
  const bool digest = At(inputs, 3) == u"1";
  CString message = At(inputs, 2);
  const bool ok = SendWithRetries([&](std::int32_t& code) {
    return digest ? TCPLoginDigest(account, secret, message, code)
                  : TCPLogin(account, secret, message, code);
  });
  outputs = {account, secret, message};
  return ok;
}

bool LoginStageMemberMob(const std::vector<CString>& inputs, std::vector<CString>& outputs) {
  const CString mobile = At(inputs, 0);
  CString message = At(inputs, 1);
  const bool ok =
      SendWithRetries([&](std::int32_t& code) { return TCPMemberLoginMOB(mobile, message, code); });
  outputs = {mobile, message};
  return ok;
}

bool LoginStageMemberHw(const std::vector<CString>&, std::vector<CString>& outputs) {
  CString message, kid, ktime, deviceId;
  bool ok = SendWithRetries(
      [&](std::int32_t& code) { return TCPMemberLoginHW(message, kid, ktime, deviceId, code); });
  if (!ok) ok = KeyLoginAfterRefusal(message, kid, ktime, deviceId);
  outputs = {message, kid, ktime, deviceId};
  return ok;
}

bool LoginStageVerifySms(const std::vector<CString>& inputs, std::vector<CString>& outputs) {
  const CString mobile = At(inputs, 0), code = At(inputs, 1);
  CString message = At(inputs, 2);
  const bool ok = TCPVerifySmsCode(mobile, code, message);
  outputs = {mobile, code, message};
  return ok;
}

bool LoginStageMemberKey(const std::vector<CString>&, std::vector<CString>& outputs) {
  CString message, kid, ktime, deviceId;
  std::int32_t code = kTcpReplyOk;
  bool ok = TCPMemberLoginHW(message, kid, ktime, deviceId, code);
  if (!ok) ok = KeyLoginAfterRefusal(message, kid, ktime, deviceId);
  outputs.clear();
  if (ok) outputs.push_back(deviceId);
  return ok;
}

bool LoginStageRequestSms(const std::vector<CString>& inputs, std::vector<CString>& outputs) {
  const CString mobile = At(inputs, 0);
  CString message = At(inputs, 1);
  const bool ok = TCPRequestSmsCode(mobile, message);
  outputs = {mobile, message};
  return ok;
}
