/*
 * Sends the member-centre requests and turns their replies into a yes or no for the caller. Each
 * request builds a JSON body, passes it through Send and gives a reply that arrived to its parser,
 * which writes the platform record on acceptance. Logins 139 and 140 also save an accepted reply,
 * and on certain refusals or during the no-retry hold parse the saved one again, so the record is
 * filled by the same route. The other requests have no such fallback. The bodies draw on
 * LocalEnvironment, so InitLocalEnvironment has to run first.
 */
#include "api/member_login.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "api/credential_cache.h"
#include "api/json_body.h"
#include "api/local_environment.h"
#include "api/reply_cache.h"
#include "api/request_conventions.h"
#include "api/shared_helpers.h"
#include "foundation/base64.h"
#include "foundation/md5.h"
#include "foundation/text_convert.h"
#include "net/openssl_library.h"
#include "net/tcp_request.h"
#include "platform/base/codepage.h"
#include "platform/base/utf.h"

namespace {

constexpr const char16_t* kGsn = u"00000000000000";
constexpr const char16_t* kLoginReplyFile = u"139.ini";
constexpr const char16_t* kMemberUidFile = u"140u.ini";
constexpr const char16_t* kMemberReplyFile = u"140.ini";

struct Api {
  int number;
  std::uint16_t version;
};
constexpr Api kLogin{139, 4};
constexpr Api kSmsCode{102, 2};
constexpr Api kVerifySms{142, 2};
constexpr Api kMemberLogin{140, 2};
constexpr Api kKeyLogin{141, 2};

// The result ends at the first zero character, as a C string would, so the hashes built on it
// cover only the text before that.
std::string Ansi(const CString& text) {
  std::string bytes =
      platform::WideToAnsi(std::u16string_view(text.GetString(), text.GetLength()), CP_THREAD_ACP);
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

// Values are escaped by the writer: a quote typed into an account cannot
// add members.
CString Body(std::initializer_list<JsonBodyMember> members) {
  return CString(platform::Utf8ToUtf16(CompactJsonBody(members)));
}

// `head` followed by `tail`.
CString Body(std::vector<JsonBodyMember> head, std::initializer_list<JsonBodyMember> tail) {
  head.insert(head.end(), tail);
  return CString(platform::Utf8ToUtf16(CompactJsonBody(head)));
}

// At most one of the two flags is set. When neither is, no answer came or it carried another code,
// and the callers treat that as a failed connection.
struct Sent {
  bool replied = false;  // a reply arrived (transport code 0)
  bool held = false;     // refused during the no-retry hold (code 10)
  std::int32_t code = 0;
  CString text;
};

Sent Send(Api api, const CString& body) {
  SVRFTCPRequestInfo request;
  request.type = kTcpMessageRequest;
  request.reserved = 0;
  request.encoding = 3;
  request.api = api.number;
  request.version = api.version;
  request.text = body;
  SVRFTCPReplyInfo reply;
  const bool answered = TCPRequestAndWait(GetKESTOTcpManager(), request, reply);
  Sent sent;
  // Copied even when no answer came, because the logins pass it on as their transport code.
  sent.code = reply.code;
  sent.replied = answered && reply.code == kTcpReplyOk;
  sent.held = answered && reply.code == kTcpNoRetry;
  sent.text = reply.text;
  return sent;
}

void SetIfEmpty(CString& message, const char16_t* text) {
  if (message.IsEmpty()) message = text;
}

// The program and the device, as every member body but the login's starts.
std::vector<JsonBodyMember> DeviceMembers() {
  const LocalEnvironment& env = GetLocalEnvironment();
  return {{"pid", env.pid},          {"app_key", env.appKey}, {"app_ver", env.appVersion},
          {"platform", env.platform}, {"device", u"PC"},      {"hid", MemberHid()}};
}

// The device members, then the member's identity and an empty profile, as
// the member login and the key login send them.
std::vector<JsonBodyMember> MemberProfileMembers(const CString& type, const CString& uid) {
  const LocalEnvironment& env = GetLocalEnvironment();
  std::vector<JsonBodyMember> members = DeviceMembers();
  members.insert(members.end(), {{"type", type},
                                 {"uid", uid},
                                 {"acc", u""},
                                 {"platform_os", env.osName},
                                 {"conn_type", u"WIFI"},
                                 {"device_mode", env.computerName},
                                 {"app_ver_name", env.appVersionName},
                                 {"name", u""},
                                 {"first_name", u""},
                                 {"last_name", u""},
                                 {"sex", u""},
                                 {"email", u""},
                                 {"age", u""},
                                 {"pic", u""},
                                 {"gsn", kGsn}});
  return members;
}

CString LoginBody(const CString& account, const CString& digest) {
  const LocalEnvironment& env = GetLocalEnvironment();
  return Body({{"type", u"MOB"},
               {"pid", env.pid},
               {"app_key", env.appKey},
               {"app_ver", u"48"},
               {"platform", env.platform},
               {"device", u"PC"},
               {"hid", MemberHid()},
               {"acc", account},
               {"upw", digest},
               {"grade", u"1"},
               {"device_mode", env.computerName},
               {"app_ver_name", env.appVersionName},
               {"conn_type", u"WIFI"},
               {"platform_os", env.osName},
               {"gsn", kGsn}});
}

CString MemberLoginBody(const CString& type, const CString& uid, const CString& ip) {
  return Body(MemberProfileMembers(type, uid),
              {{"rsn", u""}, {"ip", ip}, {"mac", GetLocalEnvironment().hardwareId}});
}

// Tries the server first and the cache second. The cache is asked only when the reply's code
// passes IsCacheFallbackCode or the connection is held; a plain failure to connect does not reach
// it. message counts only on a false return: ParseLoginReply sets it to a failure text before it
// looks at the reply, and acceptance does not clear it.
bool LoginWithDigest(const CString& account, const CString& digest, CString& message,
                     std::int32_t& transportCode) {
  const Sent sent = Send(kLogin, LoginBody(account, digest));
  transportCode = sent.code;
  if (sent.replied) {
    CString code;
    if (ParseLoginReply(CStringToUtf8(sent.text), message, code)) {
      // Only a live reply accepted with "00000" replaces the caches.
      SaveLoginCredential(account, digest);
      SaveStageCache(sent.text, kLoginReplyFile);
      return true;
    }
    if (IsCacheFallbackCode(code) && SkipStage139Digest(account, digest)) return true;
  } else if (sent.held && SkipStage139Digest(account, digest)) {
    return true;
  }
  SetIfEmpty(message, kConnectLoginFailed);
  return false;
}

// The member login by mobile number or hardware identity (api 140).
bool MemberLogin(const CString& type, const CString& uid, CString& message, CString& kid,
                 CString& ktime, std::int32_t& transportCode,
                 const std::function<bool(const CString&)>& skip) {
  const CString ip = RefreshLocalIp();
  const Sent sent = Send(kMemberLogin, MemberLoginBody(type, uid, ip));
  transportCode = sent.code;
  if (sent.replied) {
    CString code;
    if (ParseMemberLoginReply(CStringToUtf8(sent.text), ktime, kid, message, code)) {
      // The mobile and hardware logins share this one pair of files. Once a hardware login is
      // accepted, an earlier mobile login no longer matches the saved uid and cannot stand in.
      SaveStageCache(uid, kMemberUidFile);
      SaveStageCache(sent.text, kMemberReplyFile);
      return true;
    }
    if (IsCacheFallbackCode(code) && skip(uid)) return true;
  } else if (sent.held && skip(uid)) {
    return true;
  }
  // No fallback text is set here: the mobile login keeps the server's message, the hardware login
  // replaces it.
  return false;
}

// Parsing the saved reply is what completes the login: it writes the record just as a live reply
// would. Any kid, ktime or message it yields is dropped, so the caller keeps those of the live
// reply.
bool SkipStage140(const CString& uid) {
  // Logged before the check, so the entry shows that the cache was tried, not that it was
  // accepted.
  api::LogError(u"略過140階段");
  if (LoadStageCache(kMemberUidFile) != uid) return false;
  CString ktime, kid, message, code;
  return ParseMemberLoginReply(CStringToUtf8(LoadStageCache(kMemberReplyFile)), ktime, kid, message,
                               code);
}

}  // namespace

// Empty when OpenSSL cannot be had or the digest fails. SHA-512 gives 64 bytes, hence 88 Base64
// characters. The bytes hashed depend on the ANSI code page, so another code page can change the
// digest of a non-ASCII password.
CString HashPassword(const CString& password) {
  const std::string bytes = Ansi(password);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  const OpenSslLibrary* ssl = OpenSsl();
  if (ssl == nullptr ||
      ssl->EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, ssl->EVP_sha512(), nullptr) != 1)
    return CString();
  return CString(platform::Utf8ToUtf16(Base64Encode(digest.data(), length)));
}

CString MemberKeyLoginAk(const CString& kid, const CString& ktime) {
  // A kid of "K7" and a ktime of "20301245" hash "K71245"; a ktime of four characters or fewer is
  // used whole.
  const CString tail = ktime.GetLength() > 4 ? ktime.Right(4) : ktime;
  return CString(platform::Utf8ToUtf16(GetMD5String(Ansi(kid + tail))));
}

// With an adapter and a readable UUID this is 12 plus 32 characters. It is also the uid of the
// hardware login, so a change in either part makes the cached 140 reply stop matching.
CString MemberHid() {
  const LocalEnvironment& env = GetLocalEnvironment();
  return env.hardwareId + env.productUuidNoDash;
}

bool TCPLogin(const CString& account, const CString& password, CString& message,
              std::int32_t& transportCode) {
  return LoginWithDigest(account, HashPassword(password), message, transportCode);
}

bool TCPLoginDigest(const CString& account, const CString& passwordDigest, CString& message,
                    std::int32_t& transportCode) {
  return LoginWithDigest(account, passwordDigest, message, transportCode);
}

bool SkipStage139(const CString& account, const CString& password) {
  return SkipStage139Digest(account, HashPassword(password));
}

// The account and digest are checked before the saved reply is parsed, because parsing writes the
// platform record. The saved reply's own message and code are dropped.
bool SkipStage139Digest(const CString& account, const CString& passwordDigest) {
  api::LogError(u"略過139階段");
  if (!LoginCredentialMatches(account, passwordDigest)) return false;
  CString message, code;
  return ParseLoginReply(CStringToUtf8(LoadStageCache(kLoginReplyFile)), message, code);
}

bool SkipStage140MOB(const CString& uid) { return SkipStage140(uid); }
bool SkipStage140HW(const CString& uid) { return SkipStage140(uid); }

bool TCPRequestSmsCode(const CString& mobile, CString& message) {
  const Sent sent =
      Send(kSmsCode, Body(DeviceMembers(), {{"mobile", mobile}, {"platform_os", GetLocalEnvironment().osName}}));
  // No cache stands behind this request, so a held connection counts as a failed one.
  // ParseSmsCodeReply always leaves a text, so the fallback below appears only when no reply came
  // and message was empty.
  if (sent.replied && ParseSmsCodeReply(CStringToUtf8(sent.text), message)) return true;
  SetIfEmpty(message, kConnectFailed);
  return false;
}

bool TCPVerifySmsCode(const CString& uid, const CString& otp, CString& message) {
  const LocalEnvironment& env = GetLocalEnvironment();
  const CString ip = RefreshLocalIp();
  const Sent sent = Send(kVerifySms, Body(DeviceMembers(), {{"type", u"MOB"},
                                           {"uid", uid},
                                           {"platform_os", env.osName},
                                           {"conn_type", u"WIFI"},
                                           {"device_mode", env.computerName},
                                           {"app_ver_name", env.appVersionName},
                                           {"otp", otp},
                                           {"name", u""},
                                           {"gsn", kGsn},
                                           {"rsn", u""},
                                           {"ip", ip},
                                           {"mac", env.hardwareId},
                                           {"ua", u""}}));
  // An accepted check fills the member values like a login but saves no cache files.
  if (sent.replied && ParseVerifySmsReply(CStringToUtf8(sent.text), message)) return true;
  SetIfEmpty(message, kConnectLoginFailed);
  return false;
}

bool TCPMemberLoginMOB(const CString& uid, CString& message, std::int32_t& transportCode) {
  CString kid, ktime;
  if (MemberLogin(u"MOB", uid, message, kid, ktime, transportCode, SkipStage140MOB)) return true;
  // The server's own message, when it gave one, reaches the user.
  SetIfEmpty(message, kConnectLoginFailed);
  return false;
}

// A refusal hands back the reply's kid and ktime, the pair TCPMemberKeyLogin takes; a live
// acceptance leaves both as the caller passed them.
bool TCPMemberLoginHW(CString& message, CString& kid, CString& ktime, CString& uid,
                      std::int32_t& transportCode) {
  // Set before sending, so the caller has the uid even after a failure.
  uid = MemberHid();
  // Takes the server's text, which this login does not pass on: a failure gives the fixed message
  // below.
  CString scratch;
  if (MemberLogin(u"HW", uid, scratch, kid, ktime, transportCode, SkipStage140HW)) return true;
  message = kConnectLoginFailed;
  return false;
}

bool TCPMemberKeyLogin(CString& message, const CString& kid, const CString& ktime) {
  const CString ip = RefreshLocalIp();
  // rsn carries kGsn here, where the other bodies that have it leave it empty. ak is derived from
  // the same kid and ktime that the body sends, so the three must stay in step.
  const Sent sent = Send(kKeyLogin, Body(MemberProfileMembers(u"HW", MemberHid()), {{"rsn", kGsn},
                                                                                     {"ip", ip},
                                                                                     {"ktime", ktime},
                                                                                     {"kid", kid},
                                                                                     {"ak", MemberKeyLoginAk(kid, ktime)}}));
  if (sent.replied && ParseMemberKeyLoginReply(CStringToUtf8(sent.text), message)) return true;
  SetIfEmpty(message, kConnectLoginFailed);
  return false;
}
