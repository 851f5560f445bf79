/*
 * Fetches the alert condition catalogue over HTTP or as a TCP stage, parses it into the one
 * process-wide set and keeps the raw reply on disk. Both ways send the version noted with the
 * saved file, so the server can answer that nothing is new. A new catalogue goes through
 * ParseAlertCondition into the set and then through SaveAlertCondition to disk. A nothing-new
 * answer carries no catalogue, so an empty set is filled by running the saved file through the
 * same parse. Whether set.ver is empty tells the two cases apart.
 */
#include "api/alert_condition.h"

#include <rapidjson/document.h>

#include "api/json_body.h"
#include "api/json_file.h"
#include "api/local_environment.h"
#include "api/patch_log.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "foundation/app_log.h"
#include "foundation/json_text.h"
#include "foundation/text_helpers.h"
#include "net/my_curl.h"
#include "platform/base/utf.h"
#include "platform/base/wstring.h"

namespace {

constexpr int kAlertApi = 206;
constexpr std::uint16_t kAlertVersion = 2;
constexpr const char16_t* kNoVersion = u"00000000000000";
// A market-type range names two-digit types; a wider one from a faulty
// reply would fill the map for minutes, so it is passed over.
constexpr long long kWidestMarketRange = 1000;

// The index counts elements that are passed over as well, so it stays the position in the reply's
// array: object, number, object calls `each` with 0 and 2.
template <class Each>
void ForEachObject(const rapidjson::Value& doc, const char* name, Each each) {
  const auto it = doc.FindMember(name);
  if (it == doc.MemberEnd() || !it->value.IsArray()) return;
  int index = 0;
  for (const rapidjson::Value& element : it->value.GetArray()) {
    if (element.IsObject()) each(element, index);
    ++index;
  }
}

void ReadConditions(VRF::AlertCondition& set, const rapidjson::Value& doc) {
  ForEachObject(doc, "condition", [&](const rapidjson::Value& element, int) {
    VRF::AlertConditionItem item;
    item.id = JsonMemberText(element, "id");
    item.code = JsonMemberText(element, "code");
    item.name = JsonMemberText(element, "name");
    item.desc = JsonMemberText(element, "desc");
    item.unit = JsonMemberText(element, "unit");
    item.it = JsonMemberText(element, "it");
    // 0 stands for no unit, 2 for a time of day written as HH:MM, 1 for every other unit text.
    item.unitKind = item.unit.IsEmpty() ? 0 : item.unit == u"HH:MM" ? 2 : 1;
    set.conditions[item.id] = item;
  });
}

// Files the market entry's index under its market id and type. An empty type goes under "default",
// "03" under itself, and "01-03" under "01", "02" and "03". Types already present are overwritten.
void ReadMarketTypes(VRF::AlertCondition& set, const CString& mid, const CString& mt, int index) {
  if (mt.IsEmpty()) {
    set.markets[mid][u"default"] = index;
    return;
  }
  const int dash = mt.Find(u'-');
  if (dash < 0) {
    set.markets[mid][mt] = index;
    return;
  }
  // The bounds are held as long long because the difference of two extreme int values would
  // overflow an int.
  const long long from = _wtoi(mt.Left(dash).GetString());
  const long long to = _wtoi(mt.Mid(dash + 1).GetString());
  // The test is on the difference: "01-1000" gives 999 and fills a thousand keys, while "01-1001"
  // gives 1000 and is passed over. A reversed range such as "05-03" gives -2, passes the test and
  // adds nothing, since the loop below never runs.
  if (to - from >= kWidestMarketRange) {
    CString line;
    line.Format(u"alert condition market %s: range %s passed over", mid.GetString(),
                mt.GetString());
    WritePatchLog(line, u'E');
    return;
  }
  for (long long i = from; i <= to; ++i)
    set.markets[mid][FormatInt(u"%02d", static_cast<int>(i))] = index;
}

// The entry's position links the two maps: set.markets leads from market id and type to the index,
// and set.groups leads from that index to the groups. Both must therefore be filled with the same
// index.
void ReadMarkets(VRF::AlertCondition& set, const rapidjson::Value& doc) {
  ForEachObject(doc, "markets", [&](const rapidjson::Value& element, int index) {
    ReadMarketTypes(set, JsonMemberText(element, "mid"), JsonMemberText(element, "mt"), index);
    ForEachObject(element, "group", [&](const rapidjson::Value& groupValue, int) {
      VRF::AlertConditionGroup group;
      group.code = JsonMemberText(groupValue, "code");
      group.name = JsonMemberText(groupValue, "name");
      const auto items = groupValue.FindMember("items");
      if (items != groupValue.MemberEnd() && items->value.IsArray()) {
        for (const rapidjson::Value& item : items->value.GetArray()) {
          if (!item.IsString()) continue;
          // The ids are UTF-8 like every other text of the reply, so that
          // an id outside ASCII still finds its condition.
          const CString id(
              platform::Utf8ToUtf16(std::string_view(item.GetString(), item.GetStringLength())));
          const auto found = set.conditions.find(id);
          // The condition's code is copied in beside its id. An id without a condition is dropped,
          // but its group is still added below, even with no items left.
          if (found != set.conditions.end()) group.items.emplace_back(id, found->second.code);
        }
      }
      set.groups[index].push_back(group);
    });
  });
}

void ReadNotify(VRF::AlertCondition& set, const rapidjson::Value& doc) {
  ForEachObject(doc, "notify", [&](const rapidjson::Value& element, int) {
    VRF::AlertNotifyItem item;
    item.display = JsonMemberText(element, "display");
    item.desc = JsonMemberText(element, "desc");
    item.value = JsonMemberText(element, "value");
    item.def = JsonMemberText(element, "def");
    // The number is the map key, so values that read as the same number share one entry and the
    // last one stays; text that does not start with a number reads as 0.
    item.intValue = _wtoi(item.value.GetString());
    set.notify[item.intValue] = item;
  });
}

// The saved file into the process's set, with a code of its own.
bool LoadSavedFile(CString& code) {
  rapidjson::Document doc;
  if (!ReadTextFile(doc, AlertConditionFilePath())) return false;
  return ParseAlertCondition(GetAlertCondition(), doc, code) == 1;
}

void LogUnreadableReply() {
  WritePatchLog(u"Parse the server's alert condition response failed.", u'E');
}

}  // namespace

VRF::AlertCondition& GetAlertCondition() {
  // Built by the first call; C++ makes other threads that arrive during the construction wait for
  // it.
  static auto* set = new VRF::AlertCondition;
  return *set;
}

CString AlertConditionFilePath() {
  return HomeFilePath(u"DAT\\AlertCondition\\AlertCondition.json");
}

int ParseAlertCondition(VRF::AlertCondition& set, const rapidjson::Value& doc, CString& code) {
  JsonGetString(doc, "code", code);
  if (code != kReplySuccess && code != kReplyNothingNew) return 0;
  // Leaves before the version is read, so a nothing-new answer can't make an empty set look filled
  // to HTTPGetAlert or TCPGetAlert.
  if (code == kReplyNothingNew) return 1;
  JsonGetString(doc, "ver", set.ver);
  // Conditions first: the groups of the markets only keep known ids.
  ReadConditions(set, doc);
  ReadMarkets(set, doc);
  ReadNotify(set, doc);
  return 1;
}

CString ReadAlertConditionVersion() {
  const CString version = ReadUpdateNote(u"AlertSetting", u"Condition_Version");
  return version.IsEmpty() ? CString(kNoVersion) : version;
}

bool SaveAlertCondition(const CString& ver, const rapidjson::Document& doc) {
  if (!WriteTextFile(doc, AlertConditionFilePath())) {
    WritePatchLog(u"Save alert condition file failed.", u'E');
    return false;
  }
  WriteUpdateNote(u"AlertSetting", u"Condition_Version", ver);
  return true;
}

int LoadCachedAlertCondition(CString& code) {
  if (Log_isInitialised()) Log_writeChar(u"略過206階段", u'E');
  return LoadSavedFile(code) ? 1 : 0;
}

int HTTPGetAlert(CString& code, CString& errorText) {
  code.Empty();
  VRF::AlertCondition& set = GetAlertCondition();
  std::string reply;
  // Starts as failed so that a missing platform URL takes the same exit as a failed transfer, with
  // this status as the code.
  std::uint16_t status = CMyCurl::kFailed;
  CString base;
  if (GetCurrentPlatformUrl(base)) {
    // The version comes from the note and not from set.ver, which is still empty at the start of a
    // run even when a saved file exists.
    const std::string body =
        CompactJsonBody({{"pid", u"VRK"}, {"ver", ReadAlertConditionVersion()}});
    const CString url = base + u"/v1/getAlert";
    status = CMyCurl::PostJSONUtf8(
        platform::Utf16ToUtf8(std::u16string_view(url.GetString(), url.GetLength())), body, reply,
        errorText);
  } else {
    errorText = u"no platform URL";
  }
  if (status != CMyCurl::kOk) {
    code.Format(u"%d", static_cast<int>(status));
    WritePatchLog(u"Get Alert condition from the server failed.", u'E');
    return 0;
  }

  rapidjson::Document doc;
  ParseJsonText(doc, reply);
  if (doc.HasParseError()) {
    LogUnreadableReply();
    return 0;
  }
  if (ParseAlertCondition(set, doc, code) == 0) {
    CString line;
    line.Format(u"getAlert error message(code:%s message:%s)", code.GetString(),
                errorText.GetString());
    WritePatchLog(line, u'E');
    return 0;
  }
  // If the file can't be written the result is 0 although the set is already filled; the noted
  // version stays the old one, so the next request asks with that again.
  if (code == kReplySuccess) return SaveAlertCondition(set.ver, doc) ? 1 : 0;
  if (!set.ver.IsEmpty()) return 1;
  rapidjson::Document saved;
  if (!ReadTextFile(saved, AlertConditionFilePath())) {
    WritePatchLog(u"Read alert condition file failed.", u'E');
    return 0;
  }
  // From here `code` is the one stored in the saved file and no longer the server's nothing-new
  // answer.
  return ParseAlertCondition(set, saved, code);
}

int TCPGetAlert(CString& code, CString& errorText) {
  CString body;
  body.Format(u"{\"pid\":\"%s\",\"ver\":\"%s\",\"t\":\"%s\"}", u"VRK",
              EscapeJsonText(ReadAlertConditionVersion()).GetString(),
              EscapeJsonText(GetTimestampMs()).GetString());
  TcpStage stage;
  stage.manager = GetVRFTcpManager();
  stage.api = kAlertApi;
  stage.version = kAlertVersion;
  stage.body = body;
  stage.acceptsNothingNew = true;
  // The stage's own steps run inside the parse: a reply counts as accepted
  // only when its catalogue is in the set (and, when new, on disk).
  stage.parse = [](const std::string& reply, CString& replyCode) {
    rapidjson::Document doc;
    ParseJsonText(doc, reply);
    if (doc.HasParseError()) {
      LogUnreadableReply();
      return false;
    }
    VRF::AlertCondition& set = GetAlertCondition();
    // Taken before the parse, so it tells the state in which the reply found the set.
    const bool filled = !set.ver.IsEmpty();
    if (ParseAlertCondition(set, doc, replyCode) == 0) return false;
    if (replyCode == kReplySuccess) return SaveAlertCondition(set.ver, doc);
    // HTTPGetAlert returns 1 in this case; the stage reports the reply as unusable instead.
    if (filled) return false;
    // A separate variable, so replyCode keeps the server's answer and is not overwritten by the
    // code in the file.
    CString savedCode;
    return LoadSavedFile(savedCode);
  };
  stage.skip = [] {
    CString savedCode;
    return LoadSavedFile(savedCode);
  };
  return RunTcpStage(stage, code, errorText);
}
