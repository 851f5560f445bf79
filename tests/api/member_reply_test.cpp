// The member reply parsers: what each api accepts, the messages it leaves,
// and that a refused or half-read reply leaves the platform record as it
// was.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/member_login.h"
#include "api/member_testing.h"
#include "foundation/vrf_record.h"
#include "net/ba_session_json.h"
#include "tests/api/support/discovery_test_support.h"

namespace {

// Feeds reply texts straight to the member reply parsers, with no network between. A table runs
// each parser through one helper against a record that already holds old values, so a refused
// reply has to leave them standing; smaller tests cover the key pair, the grants and the portfolio
// count. The last two let a second thread sign in again and again while the test reads, and count
// the reads that mix two sign-ins. The parsers write to one shared record, so each test starts
// with ResetDiscovery, and one that replaces the parameter source takes it out again.
enum class Api { k139, k102, k140, k142, k141 };

// Runs the parser of `api`; `message` starts as "preset?".
bool RunParser(Api api, const std::string& reply, CString& message, CString& code,
               CString& kid, CString& ktime) {
  // code is filled only by apis 139 and 140, kid and ktime only by 140; for the others they stay
  // as the caller passed them.
  switch (api) {
    case Api::k139: return ParseLoginReply(reply, message, code);
    case Api::k102: return ParseSmsCodeReply(reply, message);
    // This parser takes ktime before kid, the reverse of the helper's own order. Both are CString,
    // so swapping them would compile and show only in the values.
    case Api::k140: return ParseMemberLoginReply(reply, ktime, kid, message, code);
    case Api::k142: return ParseVerifySmsReply(reply, message);
    case Api::k141: return ParseMemberKeyLoginReply(reply, message);
  }
  return false;
}

struct ParseRow {
  const char* name;
  Api api;
  const char* reply;
  bool result;
  const char16_t* message;  // afterwards ("preset?" before)
  // Kept apart from result because an SMS code reply can be accepted without bringing any member
  // values.
  bool recordFilled;
};

// Whole but for the code, so it shows what each parser makes of a missing one: api 142 accepts it,
// while 139, 140 and 141 refuse.
const char* kNoCode = "{\"mem\":\"M1\",\"token\":\"T1\",\"uid\":\"U1\"}";
const char* kRefused = "{\"code\":\"20001\",\"message\":\"帳號鎖定\",\"kid\":\"K\",\"ktime\":\"123456\"}";
// Refused without a message, so whatever text the parser set beforehand, or the caller's own, is
// what remains.
const char* kRefusedBare = "{\"code\":\"20001\"}";
// The success code does not help when a member value is missing; the login fails and shows the
// message sent with it.
const char* kNoMem = "{\"code\":\"00000\",\"token\":\"T1\",\"uid\":\"U1\",\"message\":\"缺少會員\"}";
const char* kNoToken = "{\"code\":\"00000\",\"mem\":\"M1\",\"uid\":\"U1\"}";
const char* kNoUid = "{\"code\":\"00000\",\"mem\":\"M1\",\"token\":\"T1\",\"message\":\"缺少\"}";
// The 3 at the end of the list is no object and has to be passed over without spoiling the entries
// before it. Mids 8 and 12 lie in the two ranges that member logins fill with different letters.
const char* kGood =
    "{\"code\":\"00000\",\"mem\":\"M1\",\"token\":\"T1\",\"uid\":\"U1\",\"varkel_token\":\"V1\","
    "\"authority\":[{\"mid\":\"8\",\"push\":\"X\"},{\"mid\":\"12\",\"push\":\"Y\"},3]}";

class MemberParse : public ::testing::TestWithParam<ParseRow> {};

TEST_P(MemberParse, Reply) {
  const ParseRow& row = GetParam();
  apitest::ResetDiscovery();
  apitest::Record().platformId = u"VRK";
  // Old values are put in so that a record left alone can be told from one that was emptied.
  apitest::Record().memberId = u"OLD";
  apitest::Record().authorities[8] = u"old";
  apitesting::SetParamTextSource([](std::uint32_t) { return std::optional<CString>(); });
  // Tells the parsers that begin by setting a failure text from api 140, which leaves the caller's
  // text until the server sends one.
  CString message = u"preset?", code, kid, ktime;
  EXPECT_EQ(RunParser(row.api, row.reply, message, code, kid, ktime), row.result);
  EXPECT_EQ(message, CString(row.message));
  const VRF::_VRF& record = apitest::Record();
  if (row.recordFilled) {
    EXPECT_EQ(record.memberId, CString(u"M1"));
    EXPECT_EQ(record.token, CString(u"T1"));
    EXPECT_EQ(record.userId, CString(u"U1"));
  } else {
    EXPECT_EQ(record.memberId, CString(u"OLD"));
    EXPECT_TRUE(record.token.IsEmpty());
    EXPECT_EQ(record.authorities.at(8), CString(u"old"));
    // Still one entry: no default grant may be added before the reply is known to be good.
    EXPECT_EQ(record.authorities.size(), 1u);
  }
  apitesting::SetParamTextSource(nullptr);
}

// What the 139, 102, 142 and 141 parsers make of kRefused: a fixed line, then its code 20001 and
// its message. Without a message in the reply this form is not used.
constexpr const char16_t* kDetail = u"登入失敗\n錯誤代碼為：20001\n錯誤訊息為：帳號鎖定";

// The rows with result true keep the failure text in message, so a caller has to go by the result
// and never by whether message is empty. For api 102 a code that is absent or a number counts as
// accepted, and only the text has to be a JSON object.
INSTANTIATE_TEST_SUITE_P(
    Member, MemberParse,
    ::testing::Values(
        // api 139
        ParseRow{"login_no_code", Api::k139, kNoCode, false, u"登入失敗", false},
        ParseRow{"login_refused", Api::k139, kRefused, false, kDetail, false},
        ParseRow{"login_refused_bare", Api::k139, kRefusedBare, false, u"登入失敗", false},
        ParseRow{"login_no_mem", Api::k139, kNoMem, false, u"缺少會員", false},
        ParseRow{"login_no_token", Api::k139, kNoToken, false, u"登入失敗", false},
        ParseRow{"login_no_uid", Api::k139, kNoUid, false, u"缺少", false},
        ParseRow{"login_not_json", Api::k139, "{\"code\":", false, u"登入失敗", false},
        ParseRow{"login_good", Api::k139, kGood, true, u"登入失敗", true},
        // api 102
        ParseRow{"sms_no_code", Api::k102, "{}", true, u"發送失敗", false},
        ParseRow{"sms_number_code", Api::k102, "{\"code\":0}", true, u"發送失敗", false},
        ParseRow{"sms_refused", Api::k102, kRefused, false, kDetail, false},
        ParseRow{"sms_refused_bare", Api::k102, kRefusedBare, false, u"發送失敗", false},
        ParseRow{"sms_not_json", Api::k102, "ok", false, u"發送失敗", false},
        // api 140: no preset, the server's own message
        ParseRow{"member_no_code", Api::k140, kNoCode, false, u"preset?", false},
        ParseRow{"member_refused", Api::k140, kRefused, false, u"帳號鎖定", false},
        ParseRow{"member_refused_bare", Api::k140, kRefusedBare, false, u"preset?", false},
        ParseRow{"member_no_mem", Api::k140, kNoMem, false, u"缺少會員", false},
        ParseRow{"member_no_uid", Api::k140, kNoUid, false, u"缺少", false},
        ParseRow{"member_good", Api::k140, kGood, true, u"preset?", true},
        // api 142: an absent code goes on to the member values
        ParseRow{"verify_no_code", Api::k142, kNoCode, true, u"登入失敗", true},
        ParseRow{"verify_refused", Api::k142, kRefused, false, kDetail, false},
        ParseRow{"verify_no_token", Api::k142, kNoToken, false, u"登入失敗", false},
        // api 141: an absent code is a failure
        ParseRow{"key_no_code", Api::k141, kNoCode, false, u"登入失敗", false},
        ParseRow{"key_refused", Api::k141, kRefused, false, kDetail, false},
        ParseRow{"key_good", Api::k141, kGood, true, u"登入失敗", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemberParse, RefusedDeviceLoginHandsOutTheKeyPair) {
  apitest::ResetDiscovery();
  CString message, code, kid, ktime;
  // Code, kid and ktime are filled although the result is false, because the caller goes on with
  // the pair to the key login.
  EXPECT_FALSE(ParseMemberLoginReply(kRefused, ktime, kid, message, code));
  EXPECT_EQ(code, CString(u"20001"));
  EXPECT_EQ(kid, CString(u"K"));
  EXPECT_EQ(ktime, CString(u"123456"));
}

TEST(MemberParse, AuthorityDefaults) {
  struct Row {
    Api api;
    const char16_t* pid;
    const char16_t* mid8;
    const char16_t* mid12;
  } rows[] = {
      {Api::k139, u"VRK", u"X", u"Y"},  // the account login keeps the reply's values
      {Api::k140, u"VRK", u"C", u"D"},
      {Api::k142, u"VRK", u"C", u"D"},
      {Api::k141, u"VRK", u"C", u"D"},
      {Api::k140, u"OTHER", u"C", u"C"},
  };
  // kGood gives mid 8 as X and mid 12 as Y, so each row shows whether the parser kept those
  // letters or put its own in their place.
  for (const Row& row : rows) {
    apitest::ResetDiscovery();
    apitest::Record().platformId = row.pid;
    CString message, code, kid, ktime;
    ASSERT_TRUE(RunParser(row.api, kGood, message, code, kid, ktime));
    const auto& authorities = apitest::Record().authorities;
    EXPECT_EQ(authorities.at(8), CString(row.mid8));
    EXPECT_EQ(authorities.at(12), CString(row.mid12));
    if (row.api == Api::k139) {
      // kGood has no mid 7, so finding none shows that the account login adds nothing; the member
      // logins fill it with C.
      EXPECT_EQ(authorities.count(7), 0u);
    } else {
      EXPECT_EQ(authorities.at(7), CString(u"C"));
      // One side is a CString, so this compares the texts and not the pointers.
      EXPECT_EQ(authorities.at(13), CString(row.pid == CString(u"VRK") ? u"D" : u"C"));
    }
  }
}

TEST(MemberParse, PortfolioCount) {
  const std::string list3 =
      "{\"code\":\"00000\",\"mem\":\"M1\",\"token\":\"T1\",\"uid\":\"U1\","
      "\"portfolio\":{\"code\":\"00000\",\"list\":[1,2,3]}}";
  const std::string refused =
      "{\"code\":\"00000\",\"mem\":\"M1\",\"token\":\"T1\",\"uid\":\"U1\","
      "\"portfolio\":{\"code\":\"90001\",\"list\":[1,2,3]}}";
  struct Row {
    // The text of parameter 7, with nullopt for none. A number such as 5 wins even when the
    // portfolio part was refused; with 0, an empty text or none, the length of the list counts,
    // provided the portfolio's own code is 00000, and otherwise the count is 0.
    std::optional<CString> param7;
    std::string reply;
    int count;
  } rows[] = {
      {CString(u"5"), list3, 5},
      {CString(u"5"), refused, 5},
      {CString(u"0"), list3, 3},
      {std::nullopt, list3, 3},
      {CString(u""), list3, 3},
      {std::nullopt, refused, 0},
      {std::nullopt, kGood, 0},
  };
  for (const Row& row : rows) {
    for (Api api : {Api::k139, Api::k140}) {
      apitest::ResetDiscovery();
      // A leftover that no row expects, so a parser that left the count alone instead of setting 0
      // would show.
      apitest::Record().portfolioCount = 77;
      apitesting::SetParamTextSource([&](std::uint32_t id) {
        return id == 7 ? row.param7 : std::optional<CString>();
      });
      CString message, code, kid, ktime;
      ASSERT_TRUE(RunParser(api, row.reply, message, code, kid, ktime));
      EXPECT_EQ(apitest::Record().portfolioCount, row.count) << row.reply;
    }
  }
  apitesting::SetParamTextSource(nullptr);
}

// A sign-in writes the member identity on the multimedia-timer thread while
// the telemetry session reads it on its own threads: every identity read is
// one sign-in's whole pair, never a text half replaced nor two sign-ins
// mixed (run under the thread sanitizer, it reports any unguarded access).
TEST(MemberParse, TelemetryReadsWholeIdentitiesWhileASignInWrites) {
  apitest::ResetDiscovery();
  apitesting::SetParamTextSource([](std::uint32_t) { return std::optional<CString>(); });
  struct SignIn {
    CString mem, uid;
    std::string reply;
  };
  std::vector<SignIn> signIns;
  for (char fill : {'A', 'B'}) {
    SignIn s;
    // Long and of a single letter after the prefix, so a text caught half replaced, or a mem with
    // the other sign-in's uid, equals neither pair.
    const std::string mem = "MEMBER-" + std::string(64, fill), uid = "USER-" + std::string(64, fill);
    // Widens character by character, which is right here because the text is plain ASCII.
    s.mem = CString(std::u16string(mem.begin(), mem.end()).c_str());
    s.uid = CString(std::u16string(uid.begin(), uid.end()).c_str());
    s.reply = "{\"code\":\"00000\",\"mem\":\"" + mem + "\",\"token\":\"T\",\"uid\":\"" + uid + "\"}";
    signIns.push_back(s);
  }
  std::atomic<bool> done{false};
  // Stands for the timer thread and swaps the two identities 400 times. It uses locals of the test
  // by reference, so it has to be joined before they go.
  std::thread timerThread([&] {
    for (int i = 0; i < 400; ++i) {
      CString message, code;
      ParseLoginReply(signIns[i % 2].reply, message, code);
    }
    done = true;
  });
  int reads = 0, torn = 0;
  // The second condition makes sure of one read even if the writer is done before the loop begins.
  while (!done || reads == 0) {
    const BAIdentity identity = CurrentBAIdentity();
    ++reads;
    // Both empty is the state before the first sign-in; after that, mem and uid have to come from
    // the same one.
    const bool whole = (identity.mem.IsEmpty() && identity.uid.IsEmpty()) ||
                       (identity.mem == signIns[0].mem && identity.uid == signIns[0].uid) ||
                       (identity.mem == signIns[1].mem && identity.uid == signIns[1].uid);
    if (!whole) ++torn;
  }
  timerThread.join();
  apitesting::SetParamTextSource(nullptr);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

// The authorities and portfolio count go in on the same timer thread; a
// plug-in module reads them whenever it likes. Each read is one sign-in's
// grants: mid 8 and the portfolio count always from the same reply (the
// thread sanitizer reports any unguarded access).
TEST(MemberParse, GrantsAreReadWholeWhileASignInWrites) {
  apitest::ResetDiscovery();
  apitesting::SetParamTextSource([](std::uint32_t) { return std::optional<CString>(); });
  const std::string push[] = {std::string(64, 'A'), std::string(64, 'B')};
  // The replies differ in values that belong together: push text A goes with a portfolio of one,
  // push text B with a portfolio of two and an extra mid 9.
  const std::string replies[] = {
      "{\"code\":\"00000\",\"mem\":\"M\",\"token\":\"T\",\"uid\":\"U\",\"authority\":[{\"mid\":\"8\","
      "\"push\":\"" + push[0] + "\"}],\"portfolio\":{\"code\":\"00000\",\"list\":[1]}}",
      "{\"code\":\"00000\",\"mem\":\"M\",\"token\":\"T\",\"uid\":\"U\",\"authority\":[{\"mid\":\"8\","
      "\"push\":\"" + push[1] + "\"},{\"mid\":\"9\",\"push\":\"Z\"}],\"portfolio\":{\"code\":\"00000\","
      "\"list\":[1,2]}}"};
  const CString pushText[] = {CString(std::u16string(push[0].begin(), push[0].end()).c_str()),
                              CString(std::u16string(push[1].begin(), push[1].end()).c_str())};
  std::atomic<bool> done{false};
  std::thread timerThread([&] {
    for (int i = 0; i < 400; ++i) {
      CString message, code;
      ParseLoginReply(replies[i % 2], message, code);
    }
    done = true;
  });
  int reads = 0, mixed = 0;
  while (!done || reads == 0) {
    const VRF::MemberGrants grants = VRF::ReadMemberGrants(apitest::Record());
    ++reads;
    const auto mid8 = grants.authorities.find(8);
    // The push text says which reply the grants came from, and the count has to agree. No mid 8
    // goes only with a count of 0, the state before the first sign-in.
    const bool whole =
        (mid8 == grants.authorities.end() && grants.portfolioCount == 0) ||
        (mid8 != grants.authorities.end() && mid8->second == pushText[0] && grants.portfolioCount == 1) ||
        (mid8 != grants.authorities.end() && mid8->second == pushText[1] && grants.portfolioCount == 2);
    if (!whole) ++mixed;
  }
  timerThread.join();
  apitesting::SetParamTextSource(nullptr);
  EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
  // The replies alternate from index 0, so the last of the 400, i = 399, is the one at index 1:
  // push text B, mid 9 and two portfolios.
  const VRF::MemberGrants last = VRF::ReadMemberGrants(apitest::Record());
  EXPECT_EQ(last.authorities.at(8), pushText[1]);
  EXPECT_EQ(last.authorities.at(9), CString(u"Z"));
  EXPECT_EQ(last.portfolioCount, 2);
}

}  // namespace
