// The pieces of the telemetry session that are plain functions: the reply
// rules, the screen text with its scale, the browser name, and the text
// path from UTF-16 through code page 950 to the UTF-8 of the wire.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "foundation/behavior_analysis.h"
#include "net/ba_pc_snapshot.h"
#include "net/ba_session_json.h"

namespace {

// These tests call the session's plain functions directly, with no socket, thread or main window.
// Replies go in as JSON text and come out as small structs, while DPI numbers, browser ids and
// identities come out as text. Each test but the last runs a table whose rows include the odd
// inputs, because the session must get a defined result from whatever a server or machine
// supplies.
TEST(BAReplies, AuthenticationRules) {
  struct Case {
    const char* reply;
    // Two flags are needed because a refusal is readable but not accepted, while text that is no
    // JSON object is neither.
    bool parsed, accepted;
    const char16_t* sessionKey;
    int deadline;
    // Filled only for a refusal. The success code 00000 is reported as the empty text.
    const char16_t* code;
    bool hasMessage;
  };
  // A field of the wrong type counts as absent: sessionKey 7 gives the empty text. A deadline too
  // large for int is clamped, so 1e12 becomes 2147483647 and does not wrap to a time in the past.
  const Case cases[] = {
      {R"({"code":"00000","detail":{"sessionKey":"k","deadline":1765500000}})", true, true, u"k",
       1765500000, u"", false},
      {R"({"code":"00000"})", true, true, u"", 0, u"", false},
      {R"({"detail":{"sessionKey":"k"}})", true, true, u"k", 0, u"", false},
      {R"({"code":"E1","message":"no"})", true, false, u"", 0, u"E1", true},
      {R"({"code":"E1"})", true, false, u"", 0, u"E1", false},
      // A code that is not a string is no refusal.
      {R"({"code":1,"detail":{"deadline":5}})", true, true, u"", 5, u"", false},
      {R"({"detail":{"deadline":1e12,"sessionKey":7}})", true, true, u"", std::numeric_limits<int>::max(), u"", false},
      {R"({"detail":"x"})", true, true, u"", 0, u"", false},
      {"", false, false, u"", 0, u"", false},
      {"[1]", false, false, u"", 0, u"", false},
      {"{\"code\":", false, false, u"", 0, u"", false},
  };
  for (const Case& c : cases) {
    const BAAuthReply reply = ParseBAAuthReply(c.reply);
    EXPECT_EQ(reply.parsed, c.parsed) << c.reply;
    EXPECT_EQ(reply.accepted, c.accepted) << c.reply;
    EXPECT_EQ(reply.sessionKey, CString(c.sessionKey)) << c.reply;
    EXPECT_EQ(reply.deadline, c.deadline) << c.reply;
    EXPECT_EQ(reply.code, CString(c.code)) << c.reply;
    EXPECT_EQ(reply.hasMessage, c.hasMessage) << c.reply;
  }
  // The reply is UTF-8 and the message is expected as UTF-16, so this also checks the conversion
  // of text outside ASCII.
  const BAResultReply refused = ParseBAResultReply(R"({"code":"E9","message":"資料錯誤"})");
  EXPECT_TRUE(refused.parsed);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, CString(u"資料錯誤"));
  EXPECT_TRUE(ParseBAResultReply(R"({"code":"00000"})").ok);
  EXPECT_FALSE(ParseBAResultReply("garbage").parsed);
}

// 96 DPI is 100%, so 144 gives 150%. Unequal axes are averaged: 192 and 96 are 200% and 100%,
// which gives 150%. Values below 96, zero included, are reported as 100%.
TEST(BASnapshot, ScreenTextAndScale) {
  struct Case {
    int dpiX, dpiY;
    const char16_t* text;
  };
  const Case cases[] = {
      {96, 96, u"1920 * 1080 (100%)"},  {144, 144, u"1920 * 1080 (150%)"},
      {120, 120, u"1920 * 1080 (125%)"}, {192, 96, u"1920 * 1080 (150%)"},
      {72, 72, u"1920 * 1080 (100%)"},  {0, 0, u"1920 * 1080 (100%)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScreenResolutionText(1920, 1080, c.dpiX, c.dpiY), CString(c.text)) << c.dpiX;
}

// A known name is found inside the id, so the suffix of the Firefox id does no harm. Chrome wins
// over MSEdge when both occur, and an unknown id is returned unchanged.
TEST(BASnapshot, BrowserFromProgId) {
  struct Case {
    const char16_t* progId;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"htmlfile", u"Internet Explorer"}, {u"ChromeHTML", u"Chrome"},
      {u"MSEdgeHTM", u"MSEdge"},           {u"FirefoxHTML-308046B0AF4A39CB", u"Firefox"},
      {u"OperaStable", u"Opera"},          {u"ChromeMSEdge", u"Chrome"},
      {u"BraveHTML", u"BraveHTML"},        {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(BrowserFromProgId(c.progId), CString(c.name));
}

// In code page 950 the second byte of each of these three characters is 0x5C, the backslash, so a
// step that treated bytes as characters would damage them. The next row has three UTF-16 units but
// gives two question marks, as the surrogate pair is replaced as one character.
TEST(BAText, WideToCodePage950ThenUtf8) {
  struct Case {
    const char16_t* text;
    const char* wire;
  };
  const Case cases[] = {
      {u"{\"a\":\"許功蓋\"}", "{\"a\":\"許功蓋\"}"},
      {u"é😀", "??"},
      {u"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BAWireText(CBehaviorAnalysis::ToAnsi(c.text)), std::string(c.wire));
}

TEST(BAJson, SessionBodiesHoldTheirKeys) {
  BAIdentity identity;
  identity.mem = u"M\"1";
  JsonValueMap log;
  log[u"time"] = 5;
  const CString full = BuildBASessionJson(identity, u"session_e", u"sk", log);
  EXPECT_NE(full.Find(u"\"log\":{\"time\":5}"), -1);
  EXPECT_NE(full.Find(u"\"mem\":\"M\\\"1\""), -1) << "texts are escaped";
  // The second builder leaves the log out altogether, yet its text must still end with the closing
  // brace.
  const CString bare = BuildBASessionJson2(identity, u"session_d", u"sk");
  EXPECT_EQ(bare.Find(u"\"log\""), -1);
  EXPECT_EQ(bare.Right(1), CString(u"}"));
}

}  // namespace
