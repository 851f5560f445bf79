/*
 * Carries requests for the plug-in modules over the two TCP managers. DispatchTelegram takes a
 * posted record, looks up its id in the registry and runs the function, which reads its input from
 * the record's params or appends its result there. The favourites functions build a JSON body,
 * send it and check the reply's code; the watch-list functions are called directly and return the
 * raw reply text. Requests from both groups pass through Send, which waits for the answer.
 * Registration has to be finished before the first dispatch, because the registry has no lock.
 */
#include "api/telegrams.h"

#include <rapidjson/document.h>

#include <map>
#include <memory>

#include "api/json_body.h"
#include "api/local_environment.h"
#include "api/member_login.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "api/shared_helpers.h"
#include "foundation/json_text.h"
#include "foundation/text_convert.h"
#include "net/tcp_request.h"
#include "platform/base/utf.h"

namespace {

// Written during start-up only, read afterwards without a lock.
std::map<std::int32_t, TelegramFunction>& Registry() {
  static std::map<std::int32_t, TelegramFunction> registry;
  return registry;
}

// Succeeds only if the exchange worked and the answer carries kTcpReplyOk. `reply` is written in
// that case alone, which is why the watch-list functions clear it beforehand. A code inside the
// JSON text is not looked at here.
bool Send(CVRFSocketManager* manager, int api, std::uint16_t version, const CString& body,
          std::string& reply) {
  SVRFTCPRequestInfo request;
  request.type = kTcpMessageRequest;
  request.reserved = 0;
  request.encoding = 3;
  request.api = api;
  request.version = version;
  request.text = body;
  SVRFTCPReplyInfo answer;
  if (!TCPRequestAndWait(manager, request, answer) || answer.code != kTcpReplyOk) return false;
  reply = CStringToUtf8(answer.text);
  return true;
}

// The part shared by upload and download; the upload adds "list" to it. The member id is read from
// the record on each call, so a change of member shows in the next request.
JsonValueMap FavouritesBody(const CString& times) {
  JsonValueMap body;
  body[u"device"] = CString(u"PC");
  body[u"hid"] = GetLocalEnvironment().hardwareId;
  body[u"mem"] = VRF::ReadMemberIdentity(PlatformRecord()).memberId;
  body[u"pid"] = CString(u"VRK");
  body[u"platform"] = CString(u"WINDOWS");
  body[u"times"] = times;
  return body;
}

// Watch-list platform and device by the platform-sync choice.
std::pair<CString, CString> WatchListPlatform() {
  // Any value other than 1 or 2 falls back to the Windows pair.
  switch (PlatformRecord().platformSync) {
    case 2: return {u"IOS", u"PHONE"};
    case 1: return {u"ANDROID", u"PHONE"};
    default: return {u"WINDOWS", u"PC"};
  }
}

// `failed` selects the wording: true for a code the server returned, false for a reply that could
// not be read as a JSON object.
void LogFailure(const char16_t* function, bool failed, const CString& code) {
  CString line;
  line.Format(failed ? u"%s Failed Error Code:%s" : u"%s Error Code:%s", function,
              code.GetString());
  api::LogError(line);
}

}  // namespace

void RegisterTelegramFunction(TelegramFunction function, std::int32_t id) {
  Registry().emplace(id, std::move(function));
}

void RegisterTelegramHandlers() {
  RegisterTelegramFunction(TCPSetMainForceCommonUse, 1024);
  RegisterTelegramFunction(TCPGetMainForceCommonUse, 1025);
}

void CALLBACK DispatchTelegram(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // Takes ownership at once, so the record is deleted on every way out of this function. The
  // poster must not delete it or use it after posting.
  const std::unique_ptr<SVRFTCPMessageInfo> telegram(reinterpret_cast<SVRFTCPMessageInfo*>(user));
  if (!telegram) return;
  const auto it = Registry().find(telegram->id);
  // An unknown id ends here with a log line; `done` is not called.
  if (it == Registry().end()) {
    CString line;
    line.Format(u"電文Function未註冊 id = %d", telegram->id);
    api::LogError(line);
    return;
  }
  // The function works on the record's own params, so results it appends are still there while
  // `done` runs; the record is deleted only after that.
  const bool result = it->second(telegram->params);
  if (telegram->done) telegram->done(result);
}

bool TCPSetMainForceCommonUse(std::deque<boost::any>& params) {
  if (params.empty()) return false;
  // The pointer form of any_cast returns null for another type instead of throwing, so a wrong
  // parameter becomes a plain false.
  const auto* list = boost::any_cast<std::vector<CString>>(&params.front());
  if (list == nullptr) return false;
  JsonValueMap body = FavouritesBody(GetTimestampMs());
  body[u"list"] = *list;
  std::string reply;
  if (!Send(GetVRFTcpManager(), 168, 1, MapToJsonText(body), reply)) return false;
  rapidjson::Document doc;
  ParseJsonText(doc, reply);
  if (doc.HasParseError() || !doc.IsObject()) {
    LogFailure(u"TCPSetMainForceCommonUse", false, u"json讀取失敗");
    return false;
  }
  CString code;
  // The reply is refused only when a code was read and differs from kReplySuccess. A JSON object
  // from which no code can be read counts as success.
  if (JsonGetString(doc, "code", code) && code != kReplySuccess) {
    LogFailure(u"TCPSetMainForceCommonUse", true, code);
    return false;
  }
  return true;
}

bool TCPGetMainForceCommonUse(std::deque<boost::any>& params) {
  std::string reply;
  // Uses the same body as the upload, but with fourteen zeros in "times" instead of the current
  // timestamp.
  if (!Send(GetVRFTcpManager(), 169, 1, MapToJsonText(FavouritesBody(u"00000000000000")), reply))
    return false;
  std::vector<CString> list;
  if (!ParseMainForceCommonUse(reply, list)) return false;
  // Reached only after a complete parse, so a failed request leaves params as they were.
  params.emplace_back(std::move(list));
  return true;
}

// Appends to `list` without clearing it first. Kept apart from the sending, so a reply text can be
// parsed without a connection.
bool ParseMainForceCommonUse(const std::string& reply, std::vector<CString>& list) {
  rapidjson::Document doc;
  ParseJsonText(doc, reply);
  if (doc.HasParseError() || !doc.IsObject()) {
    LogFailure(u"TCPGetMainForceCommonUse", false, u"json讀取失敗");
    return false;
  }
  CString code;
  if (JsonGetString(doc, "code", code) && code != kReplySuccess) {
    LogFailure(u"TCPGetMainForceCommonUse", true, code);
    return false;
  }
  const auto entries = doc.FindMember("list");
  // A missing "list", or one that is not an array, still returns true and adds nothing. Entries
  // that are not strings are skipped, so ["2330", 5] adds one item.
  if (entries != doc.MemberEnd() && entries->value.IsArray()) {
    for (const auto& entry : entries->value.GetArray())
      if (entry.IsString())
        list.emplace_back(platform::Utf8ToUtf16(
            std::string_view(entry.GetString(), entry.GetStringLength())));
  }
  return true;
}

// Failures are not logged here, and a code inside the reply is left for the caller to judge: true
// means only that the exchange succeeded.
bool TCPGetSelfSelectedStocks(const CString& request, std::string& reply) {
  const LocalEnvironment& env = GetLocalEnvironment();
  const VRF::MemberIdentity member = VRF::ReadMemberIdentity(PlatformRecord());
  const auto [platformName, device] = WatchListPlatform();
  const CString body = CString(platform::Utf8ToUtf16(CompactJsonBody(
      {{"pid", u"VRK"},
       {"platform", platformName},
       {"device", device},
       {"hid", MemberHid()},
       {"varkel_token", member.platformToken},
       {"mem", member.memberId},
       {"gsn", request},
       {"app_key", u"com.varkel.tq"},
       {"app_ver", u"48"},
       {"platform_os", env.osName},
       {"device_mode", env.computerName}})));
  // Send does not touch `reply` when it fails, so without this the caller would see text from an
  // earlier request.
  reply.clear();
  return Send(GetKESTOTcpManager(), 105, 6, body, reply);
}

bool TCPSetSelfSelectedStocks(const CString& list, std::string& reply) {
  const auto [platformName, device] = WatchListPlatform();
  std::string head = CompactJsonBody({{"pid", u"VRK"},
                                      {"platform", platformName},
                                      {"device", device},
                                      {"hid", MemberHid()},
                                      {"mem", VRF::ReadMemberIdentity(PlatformRecord()).memberId},
                                      {"app_key", u"com.varkel.tq"}});
  // The module's tail supplies the rest of the object.
  head.pop_back();
  const CString body = CString(platform::Utf8ToUtf16(head)) + list;
  reply.clear();
  if (Send(GetKESTOTcpManager(), 106, 6, body, reply)) return true;
  reply.clear();
  return false;
}
