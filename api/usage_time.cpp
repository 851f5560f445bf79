/*
 * Builds a usage-time report as JSON text, sends it over HTTP or the TCP connection, and records
 * the outcome in the update note. Both senders follow the same path: take the kept body or build a
 * new one, send it, judge the reply text with ParseUseTimeReply, then let Settle clear or store
 * the PostJson value. That stored value is the only state carried from one attempt to the next,
 * and the caller passes it back in as keptBody.
 */
#include "api/usage_time.h"

#include <rapidjson/document.h>

#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "foundation/app_log.h"
#include "foundation/json_text.h"
#include "net/my_curl.h"
#include "platform/base/utf.h"

namespace {

constexpr int kUsageApi = 127;
constexpr std::uint16_t kUsageVersion = 2;
constexpr const char16_t* kPostJson = u"PostJson";

// Placeholders and arguments pair up by position alone, so a new field needs both at the same
// place. The temporaries behind each GetString() live until the whole Format statement ends, which
// keeps their pointers valid during the call.
CString HttpBody(const CString& sdt, const CString& edt, const CString& ip) {
  const LocalEnvironment& env = GetLocalEnvironment();
  const VRF::MemberIdentity member = VRF::ReadMemberIdentity(PlatformRecord());
  const CString hid = EscapeJsonText(env.hardwareId);
  CString body;
  body.Format(
      u"{\"mem\":\"%s\",\"varkel_token\":\"%s\",\"pid\":\"%s\",\"app_key\":\"%s\","
      u"\"app_ver\":\"%s\",\"platform\":\"WINDOWS\",\"device\":\"PC\",\"hid\":\"%s\","
      u"\"mac\":\"%s\",\"device_mode\":\"%s\",\"app_ver_name\":\"%s\",\"ua\":\"\","
      u"\"conn_type\":\"WIFI\",\"platform_os\":\"%s\",\"ip\":\"%s\",\"sdt\":\"%s\","
      u"\"edt\":\"%s\"}",
      EscapeJsonText(member.memberId).GetString(), EscapeJsonText(member.platformToken).GetString(),
      u"VRK", u"com.varkel.tq", EscapeJsonText(env.appVersion).GetString(), hid.GetString(),
      hid.GetString(), EscapeJsonText(env.computerName).GetString(),
      EscapeJsonText(env.appVersionName).GetString(), EscapeJsonText(env.osName).GetString(),
      EscapeJsonText(ip).GetString(), EscapeJsonText(sdt).GetString(),
      EscapeJsonText(edt).GetString());
  return body;
}

// Differs from HttpBody in more than field order: hid is the hardware id with the dashless product
// UUID appended, while mac carries the hardware id alone. HttpBody puts the bare hardware id in
// both.
CString TcpBody(const CString& sdt, const CString& edt, const CString& ip) {
  const LocalEnvironment& env = GetLocalEnvironment();
  const VRF::MemberIdentity member = VRF::ReadMemberIdentity(PlatformRecord());
  CString body;
  body.Format(
      u"{\"mem\":\"%s\",\"varkel_token\":\"%s\",\"pid\":\"%s\",\"app_key\":\"%s\","
      u"\"app_ver\":\"%s\",\"platform\":\"%s\",\"device\":\"%s\",\"hid\":\"%s\","
      u"\"platform_os\":\"%s\",\"conn_type\":\"%s\",\"device_mode\":\"%s\","
      u"\"app_ver_name\":\"%s\",\"sdt\":\"%s\",\"edt\":\"%s\",\"ip\":\"%s\",\"mac\":\"%s\","
      u"\"ua\":\"%s\"}",
      EscapeJsonText(member.memberId).GetString(), EscapeJsonText(member.platformToken).GetString(),
      u"VRK", u"com.varkel.tq", EscapeJsonText(env.appVersion).GetString(),
      EscapeJsonText(env.platform).GetString(), u"PC",
      EscapeJsonText(env.hardwareId + env.productUuidNoDash).GetString(),
      EscapeJsonText(env.osName).GetString(), u"WIFI", EscapeJsonText(env.computerName).GetString(),
      EscapeJsonText(env.appVersionName).GetString(), EscapeJsonText(sdt).GetString(),
      EscapeJsonText(edt).GetString(), EscapeJsonText(ip).GetString(),
      EscapeJsonText(env.hardwareId).GetString(), u"");
  return body;
}

// Delivered: nothing waits any more; not delivered: this exact body waits.
int Settle(bool delivered, const CString& body) {
  // A resent body that fails again is written back unchanged, so repeated failures do not alter
  // the report.
  WriteUseTimeNote(delivered ? CString() : body, kPostJson);
  return delivered ? 1 : 0;
}

}  // namespace

CString ReadUseTimeNote(const char16_t* key) { return ReadUpdateNote(u"UseTime", key); }

void WriteUseTimeNote(const CString& value, const char16_t* key) {
  WriteUpdateNote(u"UseTime", key, value);
}

bool ParseUseTimeReply(const std::string& reply) {
  rapidjson::Document doc;
  ParseJsonText(doc, reply);
  if (doc.HasParseError() || !doc.IsObject()) return false;
  const auto code = doc.FindMember("code");
  // Only a text code can reject a report here: {"code":0} and {} both count as delivered, while
  // {"code":"1"} does not.
  if (code == doc.MemberEnd() || !code->value.IsString()) return true;
  CString text;
  JsonGetString(doc, "code", text);
  return text == kReplySuccess;
}

int HTTPSendUseTimeLog(const CString& sdt, const CString& edt, const CString& keptBody) {
  // Runs before the platform checks, so the address is refreshed even when the call then returns
  // without sending. The result goes into a new body only.
  const CString ip = RefreshLocalIp();
  if (PlatformRecord().platformHosts.IsEmpty()) return 0;
  CString base;
  if (!GetCurrentPlatformUrl(base)) return 0;
  const CString body = keptBody.IsEmpty() ? HttpBody(sdt, edt, ip) : keptBody;
  std::string reply;
  CString error;
  // A failed transfer may leave part of a reply behind. Clearing it makes the parse fail, so
  // Settle keeps the body for another attempt.
  if (CMyCurl::PostJSON(base + u"/v1/useTimeLog", body, reply, error) != CMyCurl::kOk)
    reply.clear();
  return Settle(ParseUseTimeReply(reply), body);
}

int TCPSendUseTimeLog(const CString& sdt, const CString& edt, const CString& keptBody) {
  SVRFTCPRequestInfo request;
  request.api = kUsageApi;
  request.version = kUsageVersion;
  request.text = keptBody.IsEmpty() ? TcpBody(sdt, edt, GetLocalIp()) : keptBody;
  SVRFTCPReplyInfo reply;
  // This is the transport's code. The server's verdict on the report is a separate code inside
  // reply.text, judged below, and only that one reaches Settle.
  if (!TCPRequestAndWait(GetKESTOTcpManager(), request, reply) || reply.code != kTcpReplyOk)
    return 0;
  const std::string text =
      platform::Utf16ToUtf8(std::u16string_view(reply.text.GetString(), reply.text.GetLength()));
  return Settle(ParseUseTimeReply(text), request.text);
}
