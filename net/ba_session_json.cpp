/*
 * Writes the JSON bodies of the telemetry session and reads its replies. The builders fill a map
 * from a BAIdentity and turn it into text; SessionMap supplies the 14 keys that both session
 * builders share, so the two forms cannot drift apart. The parsers return plain structs whose
 * defaults stand for an unreadable reply, and both apply the same rule to "code". No state is kept
 * between calls.
 */
#include "net/ba_session_json.h"

#include <rapidjson/document.h>

#include <cmath>
#include <limits>

#include "foundation/json_text.h"
#include "foundation/singleton_manager.h"
#include "foundation/system_info.h"
#include "foundation/vrf_record.h"
#include "net/ba_session_texts.h"
#include "platform/base/codepage.h"
#include "platform/base/utf.h"

namespace {

// Must be the code page in which the ANSI text was produced, or its double-byte characters decode
// into others.
constexpr UINT kAnsiCodePage = 950;

// The text of a string member; false when the member is absent or not a
// string.
bool StringMember(const rapidjson::Value& object, const char* name, CString& out) {
  // On false, out keeps its value, so callers can rely on the default already there.
  const auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return false;
  // The length is passed explicitly, so a NUL inside the string does not end the conversion early.
  out = CString(platform::Utf8ToUtf16(
      std::string_view(it->value.GetString(), it->value.GetStringLength())));
  return true;
}

// The value must already be known to be a number. A fraction is cut off, and 4294967296 becomes
// 2147483647.
int ClampedInt(const rapidjson::Value& number) {
  if (number.IsInt()) return number.GetInt();
  const double value = number.GetDouble();
  // NaN fails every comparison, so it would slip past the two bounds below into a cast with
  // undefined behaviour.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Parses `utf8` as a JSON object; false for anything else.
bool ParseObject(const std::string& utf8, rapidjson::Document& doc) {
  ParseJsonText(doc, utf8);
  return !doc.HasParseError() && doc.IsObject();
}

JsonValueMap SessionMap(const BAIdentity& identity, const CString& sessionType,
                        const CString& sessionKey) {
  JsonValueMap map;
  map[u"mem"] = identity.mem;
  map[u"pid"] = identity.pid;
  map[u"app"] = identity.app;
  map[u"vc"] = identity.vc;
  map[u"vn"] = identity.vn;
  map[u"platform"] = CString(u"WINDOWS");
  map[u"device"] = CString(u"PC");
  map[u"hid"] = identity.hid;
  map[u"os"] = identity.os;
  map[u"model"] = identity.model;
  map[u"org"] = CString(u"PC");
  map[u"uid"] = identity.uid;
  map[u"session_type"] = sessionType;
  map[u"session_key"] = sessionKey;
  return map;
}

}  // namespace

// The pid and app texts keep the defaults of the struct; the rest is filled in here.
BAIdentity CurrentBAIdentity() {
  BAIdentity identity;
  const std::shared_ptr<VRF::_VRF> record = GetService<VRF::_VRF>();
  const VRF::MemberIdentity member = VRF::ReadMemberIdentity(*record);
  identity.mem = member.memberId;
  identity.hid = record->hardwareId;
  identity.uid = member.userId;
  const BAStartupTexts texts = GetBAStartupTexts();
  identity.vc = texts.versionCode;
  identity.vn = texts.versionName;
  identity.model = texts.windowsVersionName;
  CSystemInfo system;
  CString name, servicePack;
  system.GetOSDisplayName(name, servicePack);
  identity.os.Format(u"%d.%d.%d", static_cast<int>(system.m_osvi.dwMajorVersion),
                     static_cast<int>(system.m_osvi.dwMinorVersion),
                     static_cast<int>(system.m_osvi.dwBuildNumber));
  return identity;
}

// These are the six values that SendAuth hashes into the cipher key, so times must be the very
// text used there, not a newly read clock.
CString BuildBAAuthJson(const BAIdentity& identity, const CString& times,
                        const std::vector<std::uint8_t>& valid) {
  JsonValueMap map;
  map[u"mem"] = identity.mem;
  map[u"pid"] = identity.pid;
  map[u"app"] = identity.app;
  map[u"vc"] = identity.vc;
  map[u"hid"] = identity.hid;
  map[u"times"] = times;
  map[u"valid"] = std::vector<unsigned char>(valid.begin(), valid.end());
  return MapToJsonText(map);
}

CString BuildBASessionJson(const BAIdentity& identity, const CString& sessionType,
                           const CString& sessionKey, const JsonValueMap& log) {
  JsonValueMap map = SessionMap(identity, sessionType, sessionKey);
  map[u"log"] = log;
  return MapToJsonText(map);
}

CString BuildBASessionJson2(const BAIdentity& identity, const CString& sessionType,
                            const CString& sessionKey) {
  return MapToJsonText(SessionMap(identity, sessionType, sessionKey));
}

// Characters that became "?" on the way to ANSI stay "?" here.
std::string BAWireText(const std::string& ansi) {
  return platform::Utf16ToUtf8(platform::AnsiToWide(ansi, kAnsiCodePage));
}

BAAuthReply ParseBAAuthReply(const std::string& utf8) {
  BAAuthReply reply;
  rapidjson::Document doc;
  if (!ParseObject(utf8, doc)) return reply;
  reply.parsed = true;
  CString code;
  // A missing or non-string code makes StringMember false and so falls through to acceptance.
  if (StringMember(doc, "code", code) && code != u"00000") {
    reply.code = code;
    // Kept apart from the text, so that an empty message differs from an absent one.
    reply.hasMessage = StringMember(doc, "message", reply.message);
    return reply;
  }
  reply.accepted = true;
  const auto detail = doc.FindMember("detail");
  if (detail != doc.MemberEnd() && detail->value.IsObject()) {
    // A missing key does not undo the acceptance; the text just stays empty.
    StringMember(detail->value, "sessionKey", reply.sessionKey);
    const auto deadline = detail->value.FindMember("deadline");
    // A deadline written as a string is ignored and leaves 0, meaning none.
    if (deadline != detail->value.MemberEnd() && deadline->value.IsNumber())
      reply.deadline = ClampedInt(deadline->value);
  }
  return reply;
}

BAResultReply ParseBAResultReply(const std::string& utf8) {
  BAResultReply reply;
  rapidjson::Document doc;
  if (!ParseObject(utf8, doc)) return reply;
  reply.parsed = true;
  CString code;
  if (StringMember(doc, "code", code) && code != u"00000") {
    reply.code = code;
    reply.hasMessage = StringMember(doc, "message", reply.message);
    return reply;
  }
  reply.ok = true;
  return reply;
}
