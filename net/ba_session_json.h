// The JSON bodies of the behaviour-analysis session and the replies it
// reads. Bodies are written by MapToJsonText (keys in their sorted order).
//
// Authentication (api 1101, plain): "app" "hid" "mem" "pid" "times" "valid"
// "vc"; "valid" is the text "ok" encrypted under the session's cipher key,
// written as an array of byte values.
// Session message (api 1201, encrypted): "app" "device" "hid" "log" "mem"
// "model" "org" "os" "pid" "platform" "session_key" "session_type" "uid"
// "vc" "vn"; "session_type" is "session_b" (begin, "log" = the machine
// snapshot), "session_d" (data, "log" = the event batch) or "session_e"
// (end, "log" = {"time":T}).
//
// Text path: the JSON (UTF-16) goes to the ANSI code page 950 (characters
// it lacks become "?"), which is what the event file holds; the wire
// carries those bytes converted to UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/json_text.h"
#include "platform/mfc/cstring.h"

// Who the session speaks for, read afresh for every message.
struct BAIdentity {
  CString mem;                       // member id of the platform record
  CString pid = u"VRK";
  CString app = u"com.varkel.tq";
  CString vc;                        // version code
  CString vn;                        // version name
  CString hid;                       // hardware id of the platform record
  CString uid;                       // user id of the platform record
  CString os;                        // "%d.%d.%d" of the system version
  CString model;                     // Windows version name
};

// From the platform record, the start-up texts and the system information.
BAIdentity CurrentBAIdentity();

CString BuildBAAuthJson(const BAIdentity& identity, const CString& times,
                        const std::vector<std::uint8_t>& valid);
// The 15 keys, "log" included.
CString BuildBASessionJson(const BAIdentity& identity, const CString& sessionType,
                           const CString& sessionKey, const JsonValueMap& log);
// The same without "log": the caller removes the closing brace and appends
// a batch text that brings its own "log" and closing braces.
CString BuildBASessionJson2(const BAIdentity& identity, const CString& sessionType,
                            const CString& sessionKey);

// ANSI (code page 950) bytes to the UTF-8 of the wire.
std::string BAWireText(const std::string& ansi);

// An authentication reply. Accepted when it parses as a JSON object whose
// "code" is "00000" or not a string; "detail" then gives the session key
// text and the deadline when it holds them.
struct BAAuthReply {
  bool parsed = false;
  bool accepted = false;
  CString code;         // a refusal's "code"
  CString message;      // its "message"; empty when it has none
  bool hasMessage = false;
  CString sessionKey;
  int deadline = 0;     // seconds since 1970; 0 = none
};
BAAuthReply ParseBAAuthReply(const std::string& utf8);

// A session message's reply: the same "code" and "message" rule.
struct BAResultReply {
  bool parsed = false;
  bool ok = false;
  CString code;
  CString message;
  bool hasMessage = false;
};
BAResultReply ParseBAResultReply(const std::string& utf8);
