/*
 * Turns a JSON discovery reply into app details, announcements and server lists in the platform
 * record. The two public parsers each pass ParseInto a callback; ParseInto parses the text, lets
 * the callback fill a scratch copy, and commits it when the callback returns true. The small
 * readers take one part of the reply each and are shared where the formats agree; those returning
 * bool can reject the whole reply. The server location has to be read before the "tf" list, which
 * is matched against it. Lists are appended to what the record already held, except the platform
 * hosts and the news hosts, which are emptied first.
 */
#include "api/discovery_reply.h"

#include <rapidjson/document.h>

#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "foundation/json_text.h"
#include "foundation/text_convert.h"

namespace {

using Value = rapidjson::Value;

// `object` must be a JSON object, since RapidJSON's FindMember requires one; callers check
// IsObject first. The pointer refers into the document and lives no longer than it.
const Value* Find(const Value& object, const char* name) {
  const auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

// A missing member and one of another type both give null, so callers treat them alike.
const Value* FindArray(const Value& object, const char* name) {
  const Value* value = Find(object, name);
  return value != nullptr && value->IsArray() ? value : nullptr;
}

// `value` must be a string. The explicit length keeps text after an embedded null character.
CString TextOf(const Value& value) {
  CString out;
  Utf8ToCString(std::string(value.GetString(), value.GetStringLength()), out);
  return out;
}

// Non-empty string elements of an array.
template <class F>
void ForEachText(const Value* array, F&& f) {
  if (array == nullptr) return;
  for (const Value& item : array->GetArray())
    if (item.IsString() && item.GetStringLength() > 0) f(TextOf(item));
}

template <class F>
void ForEachObject(const Value* array, F&& f) {
  // Null is accepted as an empty list, so optional arrays can be passed straight from FindArray.
  if (array == nullptr) return;
  int position = 0;
  for (const Value& item : array->GetArray()) {
    if (item.IsObject()) f(item, position);
    // Counts skipped elements too, so `position` is the index in the reply's array: for [object,
    // 5, object] the callback gets 0 and 2.
    ++position;
  }
}

bool HostPort(const CString& text, int searchFrom, VRF::_ip_port& server) {
  // Cleared first, so that nothing from an earlier address remains when the text does not parse.
  server = VRF::_ip_port{};
  return ParseHostPort(text, searchFrom, server.host, server.port);
}

// ---- members shared by both replies ---------------------------------------

bool ReadCode(const Value& doc, CString& code) {
  // A missing or non-text code counts as success and leaves `code` empty. A refusal code is stored
  // before the comparison, so the caller still receives it when parsing fails.
  const Value* value = Find(doc, "code");
  if (value == nullptr || !value->IsString()) return true;
  code = TextOf(*value);
  return code == kReplySuccess;
}

void ReadApp(const Value& doc, VRF::_VRF& r) {
  const Value* app = Find(doc, "app");
  // Without an "app" object the values copied from the record stay as they were.
  if (app == nullptr || !app->IsObject()) return;
  r.appVersion = JsonMemberText(*app, "ver");
  r.appVersionName = JsonMemberText(*app, "vn");
  r.appUrl = JsonMemberText(*app, "url");
  const CString enforce = JsonMemberText(*app, "enforce");
  // Anything but "Y" or "y", a missing member included, turns enforcement off.
  r.updateEnforced = enforce == u"Y" || enforce == u"y" ? 1 : 0;
  r.appDescription = JsonMemberText(*app, "desc");
}

// Keeps the earlier location when the reply has none. Call it before ReadTf, which compares each
// host's "sl" with the result.
void ReadServerLocation(const Value& doc, VRF::_VRF& r) {
  const Value* value = Find(doc, "server_location");
  if (value != nullptr && value->IsString()) r.serverLocation = TextOf(*value);
}

bool ReadQuote(const Value& doc, VRF::_VRF& r) {
  const Value* quote = FindArray(doc, "quote");
  // What is required is the array itself: an empty one, or one without a MOSA entry, still returns
  // true. Entries of other names are ignored, and so are addresses that do not parse.
  if (quote == nullptr) return false;
  ForEachObject(quote, [&](const Value& item, int) {
    if (JsonMemberText(item, "name") != u"MOSA") return;
    ForEachText(FindArray(item, "ip"), [&](const CString& text) {
      VRF::_ip_port server;
      if (HostPort(text, 0, server)) r.quoteServers.Add(VRF::_quote_server{server.host, server.port});
    });
  });
  return true;
}

void ReadTf(const Value* tf, VRF::_VRF& r) {
  // Null leaves the earlier hosts in place, while an empty array clears them.
  if (tf == nullptr) return;
  r.platformHosts.RemoveAll();
  ForEachObject(tf, [&](const Value& item, int) {
    const CString ip = JsonMemberText(item, "ip");
    if (ip.IsEmpty()) return;
    const CString sl = JsonMemberText(item, "sl");
    CString entry;
    entry.Format(u"%s;%s", ip.GetString(), sl.GetString());
    const INT_PTR index = r.platformHosts.Add(entry);
    // Uses the index returned by Add, not the place in the reply, because entries without an ip
    // are skipped. With location "2", the hosts a;1, b;2 and c;2 select index 2: the last match
    // wins. With no match the earlier choice stays.
    if (sl == r.serverLocation) r.platformHostInUse = static_cast<std::int32_t>(index);
  });
}

// HTTP finds the ":" anywhere; stage 101 only from the seventh character on.
void ReadHrx(const Value* hrx, int colonFrom, VRF::_VRF& r) {
  ForEachObject(hrx, [&](const Value& item, int position) {
    VRF::_ip_port server;
    if (!HostPort(JsonMemberText(item, "ip"), colonFrom, server)) return;
    server.value1 = DecimalPrefix(JsonMemberText(item, "sl"));
    AddServerOnce(r.brokerHosts, server);
    if (server.host == r.chosenPlatformServer.host) r.platformHostInUse = position;
  });
}

// An empty array is enough to pass; a missing one rejects the reply.
bool ReadCdn(const Value& doc, VRF::_VRF& r) {
  const Value* cdn = FindArray(doc, "cdn");
  if (cdn == nullptr) return false;
  ForEachText(cdn, [&](const CString& text) { r.cdnHosts.Add(text); });
  return true;
}

template <class List>
void ReadHostPorts(const Value* array, List& list) {
  // Null adds nothing, and text that does not parse as host and port is skipped without failing
  // the reply.
  ForEachText(array, [&](const CString& text) {
    VRF::_ip_port server;
    if (HostPort(text, 0, server)) list.Add(server);
  });
}

void ReadQdx(const Value& doc, VRF::_VRF& r) {
  // Has its own loop because dataServiceHosts takes push_back, where ReadHostPorts needs a list
  // with Add.
  ForEachText(FindArray(doc, "qdx"), [&](const CString& text) {
    VRF::_ip_port server;
    if (HostPort(text, 0, server)) r.dataServiceHosts.push_back(server);
  });
}

void ReadTextLists(const Value& doc, VRF::_VRF& r) {
  ForEachText(FindArray(doc, "zeph"), [&](const CString& text) { r.analysisHosts.push_back(text); });
  ForEachText(FindArray(doc, "ex"), [&](const CString& text) { r.exchangeTexts.push_back(text); });
}

// ---- scratch and commit ---------------------------------------------------

// Every member a discovery reply may change, moved from the scratch copy.
void Commit(VRF::_VRF& scratch, VRF::_VRF& record) {
  // A member that a reader fills but that is not listed here is lost with the scratch copy. After
  // the moves the scratch must not be read again.
  record.appVersion = std::move(scratch.appVersion);
  record.appVersionName = std::move(scratch.appVersionName);
  record.appUrl = std::move(scratch.appUrl);
  record.updateEnforced = scratch.updateEnforced;
  record.appDescription = std::move(scratch.appDescription);
  record.disclaimerId = std::move(scratch.disclaimerId);
  record.disclaimerTitle = std::move(scratch.disclaimerTitle);
  record.disclaimerContent = std::move(scratch.disclaimerContent);
  record.announcements = std::move(scratch.announcements);
  record.tradeServers = std::move(scratch.tradeServers);
  record.quoteServers = std::move(scratch.quoteServers);
  record.serverLocation = std::move(scratch.serverLocation);
  record.platformHosts = std::move(scratch.platformHosts);
  record.platformHostInUse = scratch.platformHostInUse;
  record.brokerHosts = std::move(scratch.brokerHosts);
  record.cdnHosts = std::move(scratch.cdnHosts);
  record.assistantHosts = std::move(scratch.assistantHosts);
  record.serviceHosts = std::move(scratch.serviceHosts);
  record.dataServiceHosts = std::move(scratch.dataServiceHosts);
  record.analysisHosts = std::move(scratch.analysisHosts);
  record.exchangeTexts = std::move(scratch.exchangeTexts);
  record.newsHosts = std::move(scratch.newsHosts);
  // ParseInto set both selections to 0, so each successful reply starts again at the first server
  // of the lists.
  record.selectedQuoteServer = scratch.selectedQuoteServer;
  record.selectedTradeServer = scratch.selectedTradeServer;
}

template <class Read>
bool ParseInto(const std::string& reply, CString& code, Read&& read) {
  // Emptied before parsing, so a malformed reply does not leave the code of an earlier call.
  code.Empty();
  rapidjson::Document doc;
  ParseJsonText(doc, reply);
  if (doc.HasParseError() || !doc.IsObject()) return false;
  VRF::_VRF& record = PlatformRecord();
  // A full copy rather than an empty record, so that parts the reply leaves out keep their present
  // values when Commit moves everything back.
  VRF::_VRF scratch = record;
  scratch.selectedQuoteServer = 0;
  scratch.selectedTradeServer = 0;
  // The callback may stop halfway: the scratch copy is dropped and the record has not been
  // touched.
  if (!read(static_cast<const Value&>(doc), scratch)) return false;
  Commit(scratch, record);
  return true;
}

}  // namespace

// Collects raw bytes first and converts them at the end, because one character may be spread over
// several escapes: %C3%A9 is two bytes but one letter. For example, "a%2Bb+c%zz" becomes "a+b
// czz": the escape gives a plus, the plus a space, and the last "%" is dropped while its "zz"
// stays.
CString DecodeFormText(const std::string& text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c != '%') {
      bytes.push_back(c);
    } else if (i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      // Steps over the two digits; the loop's own increment steps over the "%".
      i += 2;
    }
  }
  CString out;
  Utf8ToCString(bytes, out);
  return out;
}

// The arrays "quote", "tf" and "cdn" are required; the other lists may be missing. The required
// ones are tested along the way, after earlier parts have already gone into the scratch copy.
bool ParseGetInfoReply(const std::string& reply, CString& code) {
  return ParseInto(reply, code, [&](const Value& doc, VRF::_VRF& r) {
    if (!ReadCode(doc, code)) return false;
    ReadApp(doc, r);
    const Value* disclaimer = Find(doc, "disclaimer");
    if (disclaimer != nullptr && disclaimer->IsObject()) {
      r.disclaimerId = JsonMemberText(*disclaimer, "id");
      r.disclaimerTitle = JsonMemberText(*disclaimer, "title");
      const Value* content = Find(*disclaimer, "content");
      r.disclaimerContent =
          content != nullptr && content->IsString()
              ? DecodeFormText(std::string(content->GetString(), content->GetStringLength()))
              : CString();
    }
    ForEachObject(FindArray(doc, "ann"), [&](const Value& item, int) {
      VRF::_announcement ann;
      const CString type = JsonMemberText(item, "type");
      const CString occasion = JsonMemberText(item, "occasion");
      // Keeps just the first character; the test for empty text prevents indexing into nothing,
      // and 0 then stands for no value.
      ann.type = type.IsEmpty() ? 0 : type[0];
      ann.occasion = occasion.IsEmpty() ? 0 : occasion[0];
      ann.title = JsonMemberText(item, "title");
      ann.url = JsonMemberText(item, "url");
      ann.startDate = JsonMemberText(item, "sd");
      ann.endDate = JsonMemberText(item, "ed");
      r.announcements.Add(ann);
    });
    // Here each object is a server of its own with an array of addresses, unlike the stage 101
    // form. A server is added even when none of its addresses parse.
    ForEachObject(FindArray(doc, "trade"), [&](const Value& item, int) {
      VRF::_trade_server trade;
      trade.name = JsonMemberText(item, "name");
      ReadHostPorts(FindArray(item, "ip"), trade.hosts);
      r.tradeServers.Add(trade);
    });
    if (!ReadQuote(doc, r)) return false;
    ReadServerLocation(doc, r);
    const Value* tf = FindArray(doc, "tf");
    if (tf == nullptr) return false;
    ReadTf(tf, r);
    ReadHrx(FindArray(doc, "hrx"), 0, r);
    if (!ReadCdn(doc, r)) return false;
    ReadHostPorts(FindArray(doc, "ai"), r.assistantHosts);
    ReadQdx(doc, r);
    ReadHostPorts(FindArray(doc, "kesto"), r.serviceHosts);
    ReadTextLists(doc, r);
    return true;
  });
}

// Requires "hrx", "kesto", "quote" and "cdn", whereas "tf" is optional here and "hrx" and "kesto"
// are optional over HTTP.
bool ParseStage101Reply(const std::string& reply, CString& code) {
  return ParseInto(reply, code, [&](const Value& doc, VRF::_VRF& r) {
    constexpr int kStage101ColonFrom = 6;
    if (!ReadCode(doc, code)) return false;
    ReadServerLocation(doc, r);
    ReadApp(doc, r);
    ReadTf(FindArray(doc, "tf"), r);
    const Value* hrx = FindArray(doc, "hrx");
    if (hrx == nullptr) return false;
    ReadHrx(hrx, kStage101ColonFrom, r);
    const Value* kesto = FindArray(doc, "kesto");
    if (kesto == nullptr) return false;
    ReadHostPorts(kesto, r.serviceHosts);
    if (!ReadQuote(doc, r)) return false;
    if (!ReadCdn(doc, r)) return false;
    if (const Value* trade = FindArray(doc, "trade")) {
      // Every object is one address of a single trade server.
      VRF::_trade_server server;
      ForEachObject(trade, [&](const Value& item, int) {
        // Set for every object, before its address is checked, so the name of the last object
        // stays, even if that address is skipped. Three objects with valid addresses give one
        // server with three hosts.
        server.name = JsonMemberText(item, "name");
        VRF::_ip_port address;
        if (!HostPort(JsonMemberText(item, "ip"), 0, address)) return;
        address.value1 = DecimalPrefix(JsonMemberText(item, "ct"));
        server.hosts.Add(address);
      });
      r.tradeServers.Add(server);
    }
    ReadHostPorts(FindArray(doc, "ai"), r.assistantHosts);
    ReadQdx(doc, r);
    ReadTextLists(doc, r);
    // Cleared even when the reply has no "news", so news hosts from an earlier reply do not
    // survive a successful stage 101. The ip text is taken whole, without being split at a colon.
    r.newsHosts.clear();
    ForEachObject(FindArray(doc, "news"), [&](const Value& item, int) {
      const CString ip = JsonMemberText(item, "ip");
      if (!ip.IsEmpty())
        r.newsHosts.push_back(VRF::_ip_port{ip, -1, DecimalPrefix(JsonMemberText(item, "sl")), 0});
    });
    return true;
  });
}
