/*
 * Runs the announcement and TV channel stages on the platform connection and parses their replies,
 * and the warrant presets, into the platform record. In each stage Send makes the request and
 * sorts the answer into an Outcome, a Parse function fills the record from the text, and Finish
 * turns both into the stage result. The parsers add to the record's lists and do not clear them.
 * An ini file under USER\UPDATE remembers announcement ids already seen and the last login day,
 * which decide what a later start shows again.
 */
#include "api/content_stages.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "api/json_body.h"
#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "foundation/app_log.h"
#include "foundation/json_text.h"
#include "foundation/text_convert.h"
#include "net/tcp_request.h"
#include "platform/base/ini.h"
#include "platform/base/utf.h"
#include "platform/base/wstring.h"

namespace {

constexpr const char16_t* kSection = u"Announcement";

CString NotePath() { return HomeFilePath(u"USER\\UPDATE\\User_Instructions.ini"); }

// With neither `replied` nor `held` set the request failed, and `code` is the number to report.
struct Outcome {
  bool replied = false;
  bool held = false;
  std::int32_t code = 0;
  std::string text;
};

Outcome Send(int api, std::uint16_t version) {
  const LocalEnvironment& env = GetLocalEnvironment();
  SVRFTCPRequestInfo request;
  request.type = kTcpMessageRequest;
  request.reserved = 0;
  request.encoding = 3;
  request.api = api;
  request.version = version;
  request.text = CString(platform::Utf8ToUtf16(CompactJsonBody({{"pid", u"VRK"},
                                                                {"app_key", u"com.varkel.tq"},
                                                                {"app_ver", u"48"},
                                                                {"platform", u"WINDOWS"},
                                                                {"device", u"PC"},
                                                                {"hid", env.hardwareId},
                                                                {"t", GetTimestampMs()}})));
  SVRFTCPReplyInfo reply;
  const bool answered = TCPRequestAndWait(GetVRFTcpManager(), request, reply);
  Outcome outcome;
  outcome.code = reply.code;
  outcome.replied = answered && reply.code == kTcpReplyOk;
  // Judged by the code alone, whatever TCPRequestAndWait returned.
  outcome.held = reply.code == kTcpNoRetry;
  outcome.text = CStringToUtf8(reply.text);
  if (outcome.held) {
    CString line;
    line.Format(u"略過%d階段", api);
    Log_write(line.GetString(), 1);
  }
  return outcome;
}

// A reply is done or refused depending on `accepted`. A held stage counts as done although nothing
// was loaded, so `accepted` has no say there. Anything else is a transport failure, with its
// number put in errorText if the caller gave one.
int Finish(const Outcome& outcome, bool accepted, CString* errorText) {
  if (outcome.replied) return accepted ? kStageDone : kStageRefused;
  if (outcome.held) return kStageDone;
  if (errorText != nullptr) errorText->Format(u"%d", static_cast<int>(outcome.code));
  return kStageTransportFailed;
}

// The reply parsed, and true when it is a JSON object.
bool ParseReplyObject(const std::string& reply, rapidjson::Document& doc) {
  ParseJsonText(doc, reply);
  return !doc.HasParseError() && doc.IsObject();
}

// Turns a stamp into one number for comparing. Fourteen digits do not fit 32 bits, hence _wtoi64.
// The order is right only for stamps written year first with equal digit counts; an empty stamp
// gives 0 and counts as the oldest.
long long SdtNumber(CString sdt) {
  sdt.Remove(u'-');
  sdt.Remove(u' ');
  sdt.Remove(u':');
  return _wtoi64(sdt.GetString());
}

// Whole ids of ",12,40": "4" is not found in ",14".
bool ListHoldsId(const CString& list, const CString& id) {
  int start = 0;
  while (start <= list.GetLength()) {
    // For ",12,40" the pieces are empty (skipped), "12" from 1 to 3 and "40" from 4 to the end at
    // 6; start then becomes 7 and the loop ends. Empty pieces never match, so neither does an
    // empty id.
    int comma = list.Find(u',', start);
    if (comma < 0) comma = list.GetLength();
    if (comma > start && list.Mid(start, comma - start) == id) return true;
    start = comma + 1;
  }
  return false;
}

// The text is compared with the stored LoginDate, so a change of format would make the stored day
// look like another one.
CString Today() {
  const SYSTEMTIME now = api::LocalNow();
  CString date;
  date.Format(u"%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
  return date;
}

}  // namespace

void ReadAnnouncementNote(CString& text, const CString& key) {
  const CString path = NotePath();
  // Grows until the value fits: a long ReadIDList is read whole, never cut.
  for (DWORD size = 2048;; size *= 2) {
    std::vector<char16_t> buffer(size, 0);
    const DWORD length = GetPrivateProfileStringW(kSection, key.GetString(), u"", buffer.data(),
                                                  size, path.GetString());
    // A value that was cut comes back with length size - 1, so only a shorter one is known to be
    // complete: with 2048 a length of 2046 is accepted and 2047 leads to another round with 4096.
    // The second test ends the doubling at 2^24 characters.
    if (length + 1 < size || size >= (1u << 24)) {
      text = CString(std::u16string(buffer.data(), length));
      return;
    }
  }
}

// Adds `id` to the end of the stored list. The first id is stored as ",12", with a comma in front,
// which ListHoldsId allows for. The whole value is read and written back, so it must have been
// read uncut.
void WriteAnnouncementNote(const CString& id, const CString& key) {
  CString text;
  ReadAnnouncementNote(text, key);
  text += u",";
  text += id;
  WritePrivateProfileStringW(kSection, key.GetString(), text.GetString(), NotePath().GetString());
}

// True means only that the reply was a JSON object. The "pub" members are taken whatever the code
// says, and the caller compares the code.
bool ParseAnnouncement1Reply(const std::string& reply, CString& code) {
  rapidjson::Document doc;
  if (!ParseReplyObject(reply, doc)) return false;
  CString text;
  if (JsonGetString(doc, "code", text)) code = text;
  const auto pub = doc.FindMember("pub");
  if (pub != doc.MemberEnd()) {
    VRF::_VRF& record = PlatformRecord();
    if (pub->value.IsObject() && pub->value.HasMember("t"))
      JsonGetString(pub->value, "t", record.announcementPubT);
    if (pub->value.IsObject() && pub->value.HasMember("d"))
      JsonGetString(pub->value, "d", record.announcementPubD);
  }
  return true;
}

bool ParseAnnouncement2Reply(const std::string& reply) {
  // Read once before the loop and not refreshed when the loop writes today's date, so all "p" 1
  // items of the day's first reply are shown, not just the first of them.
  CString loginDate;
  ReadAnnouncementNote(loginDate, u"LoginDate");
  const CString today = Today();
  rapidjson::Document doc;
  if (!ParseReplyObject(reply, doc)) return false;
  const auto code = doc.FindMember("code");
  // A reply without a code, or with one that is not a string, goes on to the list; only a
  // different code text refuses it.
  if (code != doc.MemberEnd() && code->value.IsString() &&
      std::string(code->value.GetString()) != "00000")
    return false;
  const auto list = doc.FindMember("list");
  if (list == doc.MemberEnd() || !list->value.IsArray() || list->value.Empty()) return false;
  CString readIds;
  ReadAnnouncementNote(readIds, u"ReadIDList");
  std::vector<VRF::AnnouncementItem>& items = PlatformRecord().announcementList;
  bool complete = true;
  for (const auto& element : list->value.GetArray()) {
    if (!element.IsObject()) {
      // Ends the reading and makes the result false, but the items taken so far stay in the record
      // and are still sorted.
      complete = false;
      break;
    }
    VRF::AnnouncementItem item;
    JsonGetString(element, "id", item.id);
    JsonGetString(element, "t", item.t);
    JsonGetString(element, "p", item.p);
    JsonGetString(element, "k", item.k);
    JsonGetString(element, "c", item.c);
    // A seen id is passed over only when "c" is 2 or "p" is 3; other items come again at each
    // start even if their id is in the list.
    if (!readIds.IsEmpty() && ListHoldsId(readIds, item.id) && (item.c == u"2" || item.p == u"3"))
      continue;
    // The seen list is the one read before the loop: an id that comes twice
    // in one reply is shown twice, and only later starts pass it over.
    if (item.p == u"3") {
      // Noted as seen when it is taken into the list, not when it is displayed.
      WriteAnnouncementNote(item.id, u"ReadIDList");
    } else if (item.p == u"1") {
      if (loginDate == today) continue;
      WritePrivateProfileStringW(kSection, u"LoginDate", today.GetString(),
                                 NotePath().GetString());
    }
    JsonGetString(element, "sdt", item.sdt);
    items.push_back(std::move(item));
  }
  // Newest first; equal stamps keep their order.
  for (std::size_t i = 1; i < items.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (SdtNumber(items[i].sdt) > SdtNumber(items[j].sdt)) std::swap(items[i], items[j]);
  return complete;
}

bool ParseTVChannelReply(const std::string& reply, CString& code) {
  rapidjson::Document doc;
  if (!ParseReplyObject(reply, doc)) return false;
  CString text;
  if (JsonGetString(doc, "code", text)) code = text;
  const auto list = doc.FindMember("list");
  if (list != doc.MemberEnd() && list->value.IsArray()) {
    for (const auto& element : list->value.GetArray()) {
      if (!element.IsObject()) continue;
      VRF::TVChannelItem item;
      JsonGetString(element, "n", item.n);
      JsonGetString(element, "t", item.t);
      JsonGetString(element, "url", item.url);
      JsonGetString(element, "s", item.s);
      const auto seq = element.FindMember("seq");
      // Only a JSON integer within int range is taken; a number sent as text leaves the default.
      if (seq != element.MemberEnd() && seq->value.IsInt()) item.seq = seq->value.GetInt();
      PlatformRecord().tvChannelList.push_back(std::move(item));
    }
  }
  return true;
}

// `text` ends up as the success code, or on refusal as the server's message, or the code itself if
// there is no message. A reply without a code leaves `text` alone and its list is read.
bool ParseWarrantPresetList(const std::string& reply, CString& text) {
  rapidjson::Document doc;
  if (!ParseReplyObject(reply, doc)) return false;
  VRF::_VRF& record = PlatformRecord();
  CString value;
  if (JsonGetString(doc, "ver", value)) record.warrantPresetVersion = value;
  if (JsonGetString(doc, "code", value)) {
    text = value;
    if (value != kReplySuccess) {
      if (JsonGetString(doc, "message", value)) text = value;
      return false;
    }
  }
  const auto list = doc.FindMember("list");
  if (list != doc.MemberEnd() && list->value.IsArray()) {
    for (const auto& element : list->value.GetArray()) {
      if (!element.IsObject()) continue;
      VRF::WarrantPreset preset;
      // Pairs each JSON name with its field in `preset`. The pointers lead into that object, so
      // the table must be used before the move below.
      const std::pair<const char*, CString*> fields[] = {
          {"title", &preset.title},         {"broker", &preset.broker},
          {"type", &preset.type},           {"iao", &preset.iao},
          {"leverage", &preset.leverage},   {"remaindays", &preset.remaindays},
          {"rate", &preset.rate},           {"striked", &preset.striked},
          {"percentage", &preset.percentage}, {"iv_l", &preset.iv_l},
          {"iv_h", &preset.iv_h},           {"v", &preset.v},
          {"threshold", &preset.threshold}, {"spreadratio_l", &preset.spreadratio_l},
          {"spreadratio_h", &preset.spreadratio_h}};
      for (const auto& [name, target] : fields) JsonGetString(element, name, *target);
      record.warrantPresetList.push_back(std::move(preset));
    }
  }
  return true;
}

int TCPGetAnnouncement1(CString& code, CString& errorText) {
  const Outcome outcome = Send(214, 3);
  // The parse has to come first in the chain, because it fills the `code` compared after it.
  const bool accepted = outcome.replied && ParseAnnouncement1Reply(outcome.text, code) &&
                        code == kReplySuccess;
  return Finish(outcome, accepted, &errorText);
}

int TCPGetAnnouncement2(CString& /*code*/, CString& errorText) {
  const Outcome outcome = Send(228, 1);
  // The parser checks the reply's code itself, so the caller's `code` is left untouched.
  const bool accepted = outcome.replied && ParseAnnouncement2Reply(outcome.text);
  return Finish(outcome, accepted, &errorText);
}

int TCPGetTVChannel(CString& code) {
  const Outcome outcome = Send(235, 1);
  const bool accepted =
      outcome.replied && ParseTVChannelReply(outcome.text, code) && code == kReplySuccess;
  // This stage has no error text to fill, so the number of a transport failure is not passed on.
  return Finish(outcome, accepted, nullptr);
}
