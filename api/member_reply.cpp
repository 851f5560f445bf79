// Parsers of the member replies. Each reads into scratch values and hands
// them to the platform record only when it returns true, so that a refused
// or half-read reply leaves the record as it was.
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include <rapidjson/document.h>

#include "api/member_login.h"
#include "api/member_testing.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "foundation/json_text.h"
#include "foundation/query_tables.h"
#include "foundation/singleton_manager.h"
#include "platform/base/wstring.h"

namespace {

constexpr std::uint32_t kPortfolioParam = 7;

std::mutex g_paramMutex;
std::function<std::optional<CString>(std::uint32_t)> g_paramSource;

// A test source runs while g_paramMutex is held, so it must not call SetParamTextSource. The lock
// ends before the table is asked, so a slow lookup there holds nobody up.
std::optional<CString> ParamText(std::uint32_t id) {
  {
    std::lock_guard lock(g_paramMutex);
    if (g_paramSource) return g_paramSource(id);
  }
  return GetService<dbquery::CDBQueryManager>()->GetParamText(id);
}

// Holds a reply's values until all required ones have been read. hasAccountToken decides whether
// Commit passes on the account token or null.
struct MemberValues {
  CString mem, token, uid, accountToken;
  bool hasAccountToken = false;
  std::map<std::int32_t, CString> authorities;
  std::int32_t portfolioCount = 0;
};

// kMember adds the fixed module grants in Commit; kNone, used by the account login, keeps just
// those the reply lists.
enum class Defaults { kNone, kMember };

// The reply parsed, and true when it is JSON at all (of any type).
bool ParseReplyJson(const std::string& reply, rapidjson::Document& doc) {
  ParseJsonText(doc, reply);
  return !doc.HasParseError();
}

// Reads "code": absent or not a string counts as empty.
CString ReadCode(const rapidjson::Value& doc) {
  CString code;
  JsonGetString(doc, "code", code);
  return code;
}

// Without a usable "message" in the reply, message keeps the general text the caller put there
// beforehand.
void FormatRefusal(const rapidjson::Value& doc, const CString& code, CString& message) {
  CString text;
  if (JsonGetString(doc, "message", text))
    message.Format(kLoginFailedDetail, code.GetString(), text.GetString());
}

// Parameter 7 wins over the reply unless it is missing, empty or exactly "0". With "12" the count
// is 12 whatever the reply lists; with "0" an accepted list of three portfolios gives 3. Text that
// is not a number still counts as set and gives 0 through _wtoi.
std::int32_t PortfolioCount(const rapidjson::Value& doc) {
  const std::optional<CString> param = ParamText(kPortfolioParam);
  if (param && !param->IsEmpty() && *param != u"0") return _wtoi(param->GetString());
  if (!doc.IsObject()) return 0;
  const auto portfolio = doc.FindMember("portfolio");
  if (portfolio == doc.MemberEnd() || !portfolio->value.IsObject()) return 0;
  CString code;
  JsonGetString(portfolio->value, "code", code);
  const auto list = portfolio->value.FindMember("list");
  // The portfolio part carries a code of its own; a refusal there gives a count of 0 and does not
  // undo the login.
  if (code != kReplySuccess || list == portfolio->value.MemberEnd() || !list->value.IsArray())
    return 0;
  return static_cast<std::int32_t>(list->value.Size());
}

// Reads the member values of an accepted reply into `values`; false (and
// the reply's own message, when it has one) when mem, token or uid is
// missing.
bool ReadMemberValues(const rapidjson::Value& doc, CString& message, MemberValues& values) {
  const char* required[] = {"mem", "token", "uid"};
  CString* targets[] = {&values.mem, &values.token, &values.uid};
  for (int i = 0; i < 3; ++i) {
    // A member of another type is as unusable as a missing one.
    if (!JsonGetString(doc, required[i], *targets[i])) {
      CString text;
      if (JsonGetString(doc, "message", text)) message = text;
      return false;
    }
  }
  values.hasAccountToken = JsonGetString(doc, "varkel_token", values.accountToken) == 1;
  const auto authority = doc.FindMember("authority");
  if (authority != doc.MemberEnd() && authority->value.IsArray()) {
    for (const auto& entry : authority->value.GetArray()) {
      if (!entry.IsObject()) continue;
      CString mid, push;
      JsonGetString(entry, "mid", mid);
      JsonGetString(entry, "push", push);
      // An entry without a mid is stored under 0, and when a mid occurs twice the later entry
      // wins.
      values.authorities[_wtoi(mid.GetString())] = push;
    }
  }
  values.portfolioCount = PortfolioCount(doc);
  return true;
}

void Commit(const MemberValues& values, Defaults defaults) {
  VRF::_VRF& record = PlatformRecord();
  VRF::WriteMemberIdentity(record, values.mem, values.uid, values.token,
                           values.hasAccountToken ? &values.accountToken : nullptr);
  std::map<std::int32_t, CString> authorities = values.authorities;
  if (defaults == Defaults::kMember) {
    // The plug-in modules read these mids; the member logins grant them
    // whatever the reply said.
    const bool vrk = record.platformId == u"VRK";
    // On VRK, mids 7 to 10 become "C" and 11 to 13 "D"; otherwise all seven are "C". These replace
    // what the reply listed for the same mids, and other mids stay.
    for (std::int32_t mid = 7; mid <= 13; ++mid)
      authorities[mid] = (vrk && mid >= 11) ? u"D" : u"C";
  }
  VRF::WriteMemberGrants(record, authorities, values.portfolioCount);
}

bool AcceptMember(const rapidjson::Value& doc, CString& message, Defaults defaults) {
  MemberValues values;
  if (!ReadMemberValues(doc, message, values)) return false;
  Commit(values, defaults);
  return true;
}

}  // namespace

namespace apitesting {
void SetParamTextSource(std::function<std::optional<CString>(std::uint32_t)> source) {
  // ParamText calls the source under this same mutex, so once this returns the old source is no
  // longer running.
  std::lock_guard lock(g_paramMutex);
  g_paramSource = std::move(source);
}
}  // namespace apitesting

bool ParseLoginReply(const std::string& reply, CString& message, CString& code) {
  // Set up front, so that each false return below carries at least this text.
  message = kLoginFailed;
  rapidjson::Document doc;
  if (!ParseReplyJson(reply, doc)) return false;
  code = ReadCode(doc);
  if (!doc.IsObject()) return false;
  if (code != kReplySuccess) {
    FormatRefusal(doc, code, message);
    return false;
  }
  return AcceptMember(doc, message, Defaults::kNone);
}

bool ParseSmsCodeReply(const std::string& reply, CString& message) {
  message = kSendFailed;
  rapidjson::Document doc;
  if (!ParseReplyJson(reply, doc)) return false;
  if (!doc.IsObject()) return false;
  const auto code = doc.FindMember("code");
  // A reply without a code string counts as sent; only a code other than success refuses.
  if (code == doc.MemberEnd() || !code->value.IsString()) return true;
  const CString text = ReadCode(doc);
  if (text == kReplySuccess) return true;
  FormatRefusal(doc, text, message);
  return false;
}

// Unlike the other parsers it sets no general message, so message stays as it was when the server
// gives none and the callers can fill in their own. ktime and kid are taken from refusals only.
bool ParseMemberLoginReply(const std::string& reply, CString& ktime, CString& kid,
                           CString& message, CString& code) {
  rapidjson::Document doc;
  if (!ParseReplyJson(reply, doc)) return false;
  code = ReadCode(doc);
  if (!doc.IsObject()) return false;
  if (code != kReplySuccess) {
    CString text;
    if (JsonGetString(doc, "message", text)) message = text;
    if (JsonGetString(doc, "ktime", text)) ktime = text;
    if (JsonGetString(doc, "kid", text)) kid = text;
    return false;
  }
  return AcceptMember(doc, message, Defaults::kMember);
}

namespace {

// With absentCodeAccepted, a missing code is let through and mem, token and uid alone decide.
// Without it, a missing code reads as empty, differs from success and is refused. A code string
// that is present must be success in both cases.
bool ParseMemberCheck(const std::string& reply, CString& message, bool absentCodeAccepted) {
  message = kLoginFailed;
  rapidjson::Document doc;
  if (!ParseReplyJson(reply, doc)) return false;
  if (!doc.IsObject()) return false;
  const auto member = doc.FindMember("code");
  const bool hasCode = member != doc.MemberEnd() && member->value.IsString();
  if (hasCode || !absentCodeAccepted) {
    const CString code = ReadCode(doc);
    if (code != kReplySuccess) {
      FormatRefusal(doc, code, message);
      return false;
    }
  }
  return AcceptMember(doc, message, Defaults::kMember);
}

}  // namespace

bool ParseVerifySmsReply(const std::string& reply, CString& message) {
  return ParseMemberCheck(reply, message, true);
}

bool ParseMemberKeyLoginReply(const std::string& reply, CString& message) {
  return ParseMemberCheck(reply, message, false);
}
