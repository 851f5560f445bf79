// The member requests against the member-centre peer on 127.0.0.1: digests,
// the bodies the peer records, the login caches (139u.ini keeps a salted
// record, never the password) and the member flows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "api/credential_cache.h"
#include "api/local_environment.h"
#include "api/member_login.h"
#include "api/member_testing.h"
#include "api/reply_cache.h"
#include "api/request_conventions.h"
#include "platform/base/utf.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/api/support/request_test_support.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/frame_codec_peer.h"
#include "tools/test_peers/member_centre_script.h"

using peers::MemberCentreScript;
using peers::MemberEntry;
using peers::PeerAction;

namespace {

// Drives the member login requests from call to effect: a scene runs a scripted member centre,
// starts a TCP manager against it and registers that manager as the one the request functions
// find. A test then calls those functions and checks the returned flag, message and transport
// value, the platform record, the bodies the peer kept and the cache files in the scene's folder.
// The registered manager, the record and the test hooks are shared by the whole process, so a
// scene sets them when it is built and takes its manager and hooks out again when it ends. A
// scene's ok() has to hold before the first request means anything.
std::string U8(const CString& text) {
  return platform::Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
}
CString W(const std::string& text) { return CString(platform::Utf8ToUtf16(text)); }

// One mid outside and one inside the range 7 to 13 that member logins overwrite: 3 shows that a
// value from the reply survives, 8 shows whether it was kept or replaced.
const char* kAuthority = "[{\"mid\":\"3\",\"push\":\"Y\"},{\"mid\":\"8\",\"push\":\"X\"}]";

// The order matters: deviceMember in the script's options is an index into this list, so 1 means
// bob, and the cache tests take Members()[0] for alice's reply.
std::vector<MemberEntry> Members() {
  MemberEntry alice;
  alice.account = "alice";
  alice.passwordBytes = "s3cret";
  alice.mobile = "0912345678";
  alice.mem = "M001";
  alice.token = "TK-A";
  alice.uid = "U-A";
  alice.accountToken = "VT-A";
  alice.authorityJson = kAuthority;
  alice.portfolio = 2;
  MemberEntry bob;
  bob.account = "bob";
  // The literal is split before 99 because a hex escape takes every hex digit after it: in one
  // piece, 58 and 99 would be read as one escape.
  bob.passwordBytes = "\xb1\x4b\xbd\x58" "99";  // "密碼99" in code page 950
  bob.mobile = "0987654321";
  bob.mem = "M002";
  bob.token = "TK-B";
  bob.uid = "U-B";
  bob.accountToken = "VT-B";
  return {alice, bob};
}

// The member-centre manager connected to a peer that runs the member script
// (or held in its no-retry state), in a program folder of its own.
class MemberScene {
 public:
  // kConnected waits for a live connection, kHeld for the no-retry state. kQuickGiveUp connects
  // like the first, but its reply polls run out soon after the connection has ended, for tests
  // where no reply can come.
  enum class Manager { kConnected, kHeld, kQuickGiveUp };

  explicit MemberScene(Manager manager = Manager::kConnected,
                       MemberCentreScript::Options options = {})
      : peer_(apitest::RequestScene::PeerOptions()), script_(Members(), std::move(options)) {
    // Installed before the manager starts, so the first request already finds its answers.
    script_.Install(peer_);
    apitesting::SetCredentialIterations(1000);
    // Every parameter reads as absent, so a portfolio count seen in a test comes from the reply
    // and not from a parameter that would override it.
    apitesting::SetParamTextSource([](std::uint32_t) { return std::optional<CString>(); });
    // Sent as pid in the bodies, and also decides whether a member login grants mids 12 and 13 as
    // D or as C. A test that clears the record has to set it again.
    apitest::Record().platformId = u"VRK";
    // Comes last, as it needs the peer's port. The result is kept for ok() because a constructor
    // cannot use the ASSERT macros.
    connected_ = Start(manager);
  }
  // The manager has to be stopped before any member goes: its poll hook holds this and uses waits_
  // and pollsGaveUp_.
  ~MemberScene() {
    Stop();
    apitesting::SetCredentialIterations(0);
    apitesting::SetParamTextSource(nullptr);
  }
  bool ok() const { return peer_.ok() && connected_; }
  // Replaces the manager by one in its no-retry hold (same folder).
  bool Hold() {
    // The running manager is unregistered and stopped before Start puts another in its place. ok()
    // keeps the result of the first start, so a caller has to check what Hold itself returns.
    Stop();
    return Start(Manager::kHeld);
  }
  peers::PlatformPeer& Peer() { return peer_; }
  // The connection ended and the manager waits before its next attempt.
  bool WaitingBetweenAttempts() const { return waits_.WaitForCount(1); }
  apitest::ProgramFolder& Folder() { return scene_.Folder(); }
  // The newest body recorded for this api. With no request recorded it is empty, so a comparison
  // fails instead of reading the back of an empty list.
  std::string LastBody(std::uint32_t api) const {
    const auto requests = peer_.Requests(api);
    return requests.empty() ? std::string() : requests.back().body;
  }

 private:
  bool Start(Manager kind) {
    // With no port in its configuration the manager has nothing to connect to, and that is how it
    // comes to its no-retry state.
    const bool held = kind == Manager::kHeld;
    manager_ = std::make_unique<CKESTOTcpManager>(
        tcptest::Config(held ? std::vector<int>{} : std::vector<int>{peer_.Port()}));
    SVRFManagerTiming timing = tcptest::Timing(waits_);
    // Once the connection ended the manager sits in its wait between
    // attempts (it never ends here), and what is queued then can never be
    // answered: the polls wait for that moment, then run out at once instead
    // of after the real 20 seconds. A reply that raced the poll is found
    // before the wait ends, as ending the connection stores it first.
    if (kind == Manager::kQuickGiveUp)
      timing.replyPoll = [this] {
        // A true WaitForCount means the connection has ended and the manager waits between
        // attempts. False means that did not happen in time, and the flag then lets each later
        // poll return at once instead of waiting just as long again.
        if (!pollsGaveUp_) pollsGaveUp_ = !waits_.WaitForCount(1);
      };
    // Set before Start, so the manager runs on the test's waits and polls from its first attempt
    // on.
    manager_->SetTiming(timing);
    manager_->Start();
    // manager_ keeps the ownership and the registered pointer is a plain one, which is why Stop
    // clears it before the manager is destroyed.
    SetKESTOTcpManager(manager_.get());
    CVRFSocketManager* manager = manager_.get();
    // The states differ, so the wait does too: a held manager never connects, and waiting for a
    // connection would only run into the time limit. A false return reaches the test through ok()
    // or Hold().
    if (held) return tcptest::WaitFor([&] { return manager->IsNoRetryActive(); });
    return tcptest::WaitFor([&] { return manager->IsConnected(); });
  }
  void Stop() {
    // Unregistered first, so no new request finds a manager that is stopping, and destroyed last.
    // With no manager left, as after a second call, the steps change nothing.
    SetKESTOTcpManager(nullptr);
    if (manager_) manager_->Stop();
    manager_.reset();
  }

  // Members are destroyed in reverse order, so the manager, declared after the peer, the script,
  // the waits and the poll flag, goes before all of them, and scene_ with the program folder goes
  // last.
  apitest::RequestScene scene_;
  peers::PlatformPeer peer_;
  MemberCentreScript script_;
  tcptest::Waits waits_{0};
  std::atomic<bool> pollsGaveUp_{false};
  std::unique_ptr<CKESTOTcpManager> manager_;
  bool connected_ = false;
};

// ---------------------------------------------------------------- digests

TEST(MemberDigest, HashPassword) {
  struct Row {
    const char16_t* password;
    std::string convertedBytes;  // what the peer hashes
  } rows[] = {
      {u"", ""},
      {u"s3cret", "s3cret"},
      {u"密碼99", "\xb1\x4b\xbd\x58" "99"},
      {u"pass한x", "pass?x"},  // outside code page 950: lossy
  };
  for (const Row& row : rows) {
    const CString upw = HashPassword(row.password);
    // Base64 turns each three bytes into four characters. A 64-byte digest is 21 groups of three
    // and one byte over, so it gives 22 * 4 = 88 characters, the last two being padding.
    EXPECT_EQ(upw.GetLength(), 88);
    EXPECT_EQ(upw.Right(2), CString(u"=="));
    EXPECT_EQ(U8(upw), MemberCentreScript::ExpectedUpw(row.convertedBytes)) << row.convertedBytes;
  }
  // A literal beside the peer's own computation: a mistake made alike in HashPassword and in
  // ExpectedUpw would pass the rows above but not this line.
  EXPECT_EQ(HashPassword(u""),
            CString(u"z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg=="));
}

// The digest covers the kid followed by the last four characters of the ktime: K7F3A9 and
// 20240305093007 give K7F3A9 and 3007.
TEST(MemberDigest, KeyLoginAk) {
  // md5("K7F3A93007")
  EXPECT_EQ(MemberKeyLoginAk(u"K7F3A9", u"20240305093007"),
            W(MemberCentreScript::ExpectedAk("K7F3A9", "20240305093007")));
  EXPECT_EQ(MemberKeyLoginAk(u"K7F3A9", u"20240305093007"), CString(u"e8a8879a5457eb6b043aa0bb485b1e56"));
  // A ktime shorter than four characters is taken whole.
  EXPECT_EQ(MemberKeyLoginAk(u"K", u"07"), W(MemberCentreScript::ExpectedAk("K", "07")));
}

// ---------------------------------------------------------------- bodies

TEST(MemberBodies, AsThePeerRecordsThem) {
  MemberScene scene;
  ASSERT_TRUE(scene.ok());
  CString message, kid, ktime, uid;
  std::int32_t transport = -1;
  ASSERT_TRUE(TCPLogin(u"alice", u"s3cret", message, transport));
  // The peer passes a code check only after a code was issued for the number, so this request has
  // to come before the check.
  ASSERT_TRUE(TCPRequestSmsCode(u"0912345678", message));
  ASSERT_TRUE(TCPVerifySmsCode(u"0912345678", u"135790", message));
  ASSERT_TRUE(TCPMemberLoginMOB(u"0912345678", message, transport));
  // Meant to fail: no device is registered in the script's default options, and it is the refusal
  // that fills kid and ktime for the key login that follows.
  ASSERT_FALSE(TCPMemberLoginHW(message, kid, ktime, uid, transport));
  ASSERT_TRUE(TCPMemberKeyLogin(message, kid, ktime));

  // Looked up and not written out like the other device values, so the comparison holds whatever
  // address the test machine has.
  const std::string ip = U8(GetLocalIp());
  // Bodies are compared as whole texts, so the order of the members and the empty ones count too.
  // This beginning is shared by apis 102, 140, 141 and 142; api 139 puts its type first and is
  // written out in full.
  const std::string head =
      "{\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\",\"platform\":\"WINDOWS\","
      "\"device\":\"PC\",\"hid\":\"00155D0A0B0C4C4C4544004D3510\",";
  const std::string profile =
      "\"acc\":\"\",\"platform_os\":\"Debian 12\",\"conn_type\":\"WIFI\",\"device_mode\":\"DESK-01\","
      "\"app_ver_name\":\"4.8.0\",\"name\":\"\",\"first_name\":\"\",\"last_name\":\"\",\"sex\":\"\","
      "\"email\":\"\",\"age\":\"\",\"pic\":\"\",\"gsn\":\"00000000000000\",";
  EXPECT_EQ(scene.LastBody(139),
            "{\"type\":\"MOB\",\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\","
            "\"platform\":\"WINDOWS\",\"device\":\"PC\",\"hid\":\"00155D0A0B0C4C4C4544004D3510\","
            "\"acc\":\"alice\",\"upw\":\"" + MemberCentreScript::ExpectedUpw("s3cret") +
                "\",\"grade\":\"1\",\"device_mode\":\"DESK-01\",\"app_ver_name\":\"4.8.0\","
                "\"conn_type\":\"WIFI\",\"platform_os\":\"Debian 12\",\"gsn\":\"00000000000000\"}");
  EXPECT_EQ(scene.LastBody(102), head + "\"mobile\":\"0912345678\",\"platform_os\":\"Debian 12\"}");
  EXPECT_EQ(scene.LastBody(142),
            head + "\"type\":\"MOB\",\"uid\":\"0912345678\",\"platform_os\":\"Debian 12\","
                   "\"conn_type\":\"WIFI\",\"device_mode\":\"DESK-01\",\"app_ver_name\":\"4.8.0\","
                   "\"otp\":\"135790\",\"name\":\"\",\"gsn\":\"00000000000000\",\"rsn\":\"\","
                   "\"ip\":\"" + ip + "\",\"mac\":\"00155D0A0B0C\",\"ua\":\"\"}");
  // The mobile login and the device login both go out as api 140, in the order of the calls above,
  // and differ only in type and uid.
  const auto logins = scene.Peer().Requests(140);
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[0].body, head + "\"type\":\"MOB\",\"uid\":\"0912345678\"," + profile +
                                "\"rsn\":\"\",\"ip\":\"" + ip + "\",\"mac\":\"00155D0A0B0C\"}");
  EXPECT_EQ(logins[1].body, head + "\"type\":\"HW\",\"uid\":\"00155D0A0B0C4C4C4544004D3510\"," +
                                profile + "\"rsn\":\"\",\"ip\":\"" + ip +
                                "\",\"mac\":\"00155D0A0B0C\"}");
  // Unlike api 140, the key login fills rsn, sends no mac and adds ktime, kid and the ak computed
  // from those two.
  EXPECT_EQ(scene.LastBody(141),
            head + "\"type\":\"HW\",\"uid\":\"00155D0A0B0C4C4C4544004D3510\"," + profile +
                "\"rsn\":\"00000000000000\",\"ip\":\"" + ip +
                "\",\"ktime\":\"20240305093007\",\"kid\":\"K7F3A9\",\"ak\":\"" +
                MemberCentreScript::ExpectedAk("K7F3A9", "20240305093007") + "\"}");
}

// Account and mobile number are typed by the user. Left unescaped, the quote after alice would end
// acc and add a second grade of 9 to the body; escaped, the whole text stays one value, which the
// peer does not know and refuses.
TEST(MemberBodies, TypedQuotesCannotAddMembers) {
  MemberScene scene;
  ASSERT_TRUE(scene.ok());
  CString message;
  std::int32_t transport = -1;
  EXPECT_FALSE(TCPLogin(u"alice\",\"grade\":\"9", u"x", message, transport));
  EXPECT_NE(scene.LastBody(139).find("\"acc\":\"alice\\\",\\\"grade\\\":\\\"9\""),
            std::string::npos);
  EXPECT_FALSE(TCPRequestSmsCode(u"09\",\"x\":\"1", message));
  EXPECT_NE(scene.LastBody(102).find("\"mobile\":\"09\\\",\\\"x\\\":\\\"1\""), std::string::npos);
}

// ---------------------------------------------------------------- flows

TEST(MemberFlows, LoginFillsTheRecord) {
  MemberScene scene;
  ASSERT_TRUE(scene.ok());
  CString message;
  std::int32_t transport = -1;
  ASSERT_TRUE(TCPLogin(u"alice", u"s3cret", message, transport));
  // 0 means that the server answered, also when it refused, as the wrong-password test shows. A
  // login while the manager is held gives 10.
  EXPECT_EQ(transport, 0);
  const VRF::_VRF& record = apitest::Record();
  EXPECT_EQ(record.memberId, CString(u"M001"));
  EXPECT_EQ(record.token, CString(u"TK-A"));
  EXPECT_EQ(record.userId, CString(u"U-A"));
  EXPECT_EQ(record.platformToken, CString(u"VT-A"));
  EXPECT_EQ(record.portfolioCount, 2);
  // The account login keeps what its reply gave for the member mids.
  EXPECT_EQ(record.authorities.at(3), CString(u"Y"));
  EXPECT_EQ(record.authorities.at(8), CString(u"X"));
  // Mid 11 is not in alice's reply, so its absence shows that the account login adds no grants of
  // its own.
  EXPECT_EQ(record.authorities.count(11), 0u);
}

TEST(MemberFlows, CodePage950PasswordLogsIn) {
  MemberScene scene;
  ASSERT_TRUE(scene.ok());
  CString message;
  std::int32_t transport = -1;
  // Passes only if the password is converted to code page 950 before it is hashed: the script
  // hashes bob's stored bytes, and the UTF-8 bytes of the same text give another digest.
  EXPECT_TRUE(TCPLogin(u"bob", u"密碼99", message, transport));
  EXPECT_EQ(apitest::Record().memberId, CString(u"M002"));
}

TEST(MemberFlows, WrongPasswordShowsTheServersMessage) {
  MemberScene scene;
  ASSERT_TRUE(scene.ok());
  CString message;
  std::int32_t transport = -1;
  EXPECT_FALSE(TCPLogin(u"alice", u"wrong", message, transport));
  EXPECT_EQ(transport, 0);
  // A fixed first line, then the code and the message of the server's reply on a line each.
  EXPECT_EQ(message, CString(u"登入失敗\n錯誤代碼為：10002\n錯誤訊息為：帳號或密碼錯誤"));
  EXPECT_TRUE(apitest::Record().memberId.IsEmpty());
}

TEST(MemberFlows, SmsCodeIssueAndCheck) {
  MemberScene scene;
  ASSERT_TRUE(scene.ok());
  CString message;
  EXPECT_FALSE(TCPVerifySmsCode(u"0912345678", u"135790", message)) << "no code issued yet";
  // Emptied before a call whose text is checked, so the text found afterwards is that call's own.
  message.Empty();
  EXPECT_FALSE(TCPRequestSmsCode(u"0900000000", message));
  EXPECT_EQ(message, CString(u"登入失敗\n錯誤代碼為：10005\n錯誤訊息為：手機號碼未註冊"));
  message.Empty();
  ASSERT_TRUE(TCPRequestSmsCode(u"0912345678", message));
  EXPECT_FALSE(TCPVerifySmsCode(u"0912345678", u"000000", message));
  // A code is requested again after the wrong try, so the right one is checked against a fresh
  // issue whatever the script did with the first.
  ASSERT_TRUE(TCPRequestSmsCode(u"0912345678", message));
  ASSERT_TRUE(TCPVerifySmsCode(u"0912345678", u"135790", message));
  const VRF::_VRF& record = apitest::Record();
  EXPECT_EQ(record.memberId, CString(u"M001"));
  // Member logins grant the member mids whatever the reply said.
  for (int mid = 7; mid <= 10; ++mid) EXPECT_EQ(record.authorities.at(mid), CString(u"C"));
  for (int mid = 11; mid <= 13; ++mid) EXPECT_EQ(record.authorities.at(mid), CString(u"D"));
  EXPECT_EQ(record.authorities.at(3), CString(u"Y"));
}

TEST(MemberFlows, DeviceRefusalFeedsTheKeyLogin) {
  MemberScene scene;
  ASSERT_TRUE(scene.ok());
  CString message, kid, ktime, uid;
  std::int32_t transport = -1;
  EXPECT_FALSE(TCPMemberLoginHW(message, kid, ktime, uid, transport));
  EXPECT_EQ(transport, 0);
  // The uid handed out is the hardware id sent for this device, and it is filled although the
  // login is refused.
  EXPECT_EQ(uid, CString(u"00155D0A0B0C4C4C4544004D3510"));
  EXPECT_EQ(message, CString(kConnectLoginFailed));
  EXPECT_EQ(kid, CString(u"K7F3A9"));
  EXPECT_EQ(ktime, CString(u"20240305093007"));
  message.Empty();
  // The kid is right and the ktime one second off, so the pair no longer matches the one the peer
  // gave out. The next call, with both values unchanged, is accepted.
  EXPECT_FALSE(TCPMemberKeyLogin(message, kid, u"20240305093008"));
  EXPECT_EQ(message, CString(u"登入失敗\n錯誤代碼為：10010\n錯誤訊息為：金鑰驗證失敗"));
  EXPECT_TRUE(TCPMemberKeyLogin(message, kid, ktime));
  EXPECT_EQ(apitest::Record().userId, CString(u"U-A"));
}

TEST(MemberFlows, RegisteredDeviceAndMobileLoginAreCached) {
  MemberCentreScript::Options options;
  // With this hardware id registered the script accepts the device login, as the member at index
  // 1, which is bob.
  options.registeredHid = "00155D0A0B0C4C4C4544004D3510";
  options.deviceMember = 1;
  MemberScene scene(MemberScene::Manager::kConnected, options);
  ASSERT_TRUE(scene.ok());
  CString message, kid, ktime, uid;
  std::int32_t transport = -1;
  ASSERT_TRUE(TCPMemberLoginHW(message, kid, ktime, uid, transport));
  EXPECT_EQ(apitest::Record().memberId, CString(u"M002"));
  // The u file keeps the uid that logged in. A later login without a connection is answered from
  // the cache only if its uid is the same.
  EXPECT_EQ(LoadStageCache(u"140u.ini"), uid);
  EXPECT_EQ(scene.Folder().Mode("USER/SET/140.ini"), 0600);
  // Set beforehand to show that the server's message replaces it. A refusal without a message
  // would leave it standing, as api 140 sets no text of its own.
  message = u"kept";
  EXPECT_FALSE(TCPMemberLoginMOB(u"0900000000", message, transport));
  EXPECT_EQ(message, CString(u"會員不存在"));
}

// ---------------------------------------------------------------- caches

const char* kFiles[] = {"USER/SET/139u.ini", "USER/SET/139.ini", "USER/SET/140u.ini",
                        "USER/SET/140.ini"};

TEST(MemberCache, SuccessWritesARecordWithoutThePassword) {
  MemberScene scene;
  ASSERT_TRUE(scene.ok());
  CString message;
  std::int32_t transport = -1;
  ASSERT_TRUE(TCPLogin(u"alice", u"s3cret", message, transport));
  // The first two entries belong to the account login: 139u.ini says whose login it was, 139.ini
  // holds the accepted reply.
  for (const char* file : {kFiles[0], kFiles[1]}) EXPECT_EQ(scene.Folder().Mode(file), 0600) << file;
  const std::string record = U8(LoadStageCache(kCredentialFile));
  EXPECT_NE(record.find("\"acc\":\"alice\""), std::string::npos);
  EXPECT_EQ(record.find("s3cret"), std::string::npos);
  // The digest must stay out of the record just as the password must, because TCPLoginDigest takes
  // it in the password's place.
  EXPECT_EQ(record.find(MemberCentreScript::ExpectedUpw("s3cret")), std::string::npos);
  // The first twelve characters are looked for as well, so a digest that was cut short, or changed
  // further on by JSON escaping, is still found.
  EXPECT_EQ(record.find(MemberCentreScript::ExpectedUpw("s3cret").substr(0, 12)),
            std::string::npos);
  // Neither the record nor the digest reaches the log.
  const std::string log = apitest::LogText();
  EXPECT_EQ(log.find(MemberCentreScript::ExpectedUpw("s3cret")), std::string::npos);
  EXPECT_EQ(log.find("TK-A"), std::string::npos);
}

struct CacheRow {
  const char* name;
  // How the second login is met: by a reply with code 80001, by a manager that has no connection,
  // or by the script's ordinary refusal of a wrong password.
  enum Answer { kFallback, kHeld, kRefused } answer;
  const char16_t* password;  // of the second login
  bool result;
};

class MemberCacheTable : public ::testing::TestWithParam<CacheRow> {};

// A live login fills the caches, the record is cleared, and the same account logs in again under
// the row's conditions. The result shows whether the cache was used, and the files show that it
// was only read.
TEST_P(MemberCacheTable, SecondLogin) {
  const CacheRow& row = GetParam();
  MemberScene scene;
  ASSERT_TRUE(scene.ok());
  CString message;
  std::int32_t transport = -1;
  ASSERT_TRUE(TCPLogin(u"alice", u"s3cret", message, transport));
  ASSERT_TRUE(TCPMemberLoginMOB(u"0912345678", message, transport));
  std::map<std::string, std::string> before;
  for (const char* file : kFiles) before[file] = scene.Folder().Read(file);
  // Cleared so that member values found later can only come from the second login. The platform id
  // goes with the rest and is set again.
  apitest::Record() = VRF::_VRF{};
  apitest::Record().platformId = u"VRK";
  // Only the manager is replaced; the folder and the files cached in it stay.
  if (row.answer == CacheRow::kHeld) {
    ASSERT_TRUE(scene.Hold());
  }
  // Code 80001 sends the client to its cached login, where the password still has to match: s3cret
  // gets in and other does not. An ordinary refusal never turns to the cache.
  if (row.answer == CacheRow::kFallback)
    scene.Peer().Respond(139, 4, [](const peers::PeerRecord&) {
      return PeerAction::Reply("{\"code\":\"80001\"}");
    });
  message.Empty();
  EXPECT_EQ(TCPLogin(u"alice", row.password, message, transport), row.result);
  // A login answered from the cache while the manager is held returns true and still reports 10,
  // so the transport value alone does not tell failure from success.
  EXPECT_EQ(transport, row.answer == CacheRow::kHeld ? 10 : 0);
  EXPECT_EQ(apitest::Record().memberId, CString(row.result ? u"M001" : u""));
  EXPECT_EQ(apitest::Record().token, CString(row.result ? u"TK-A" : u""));
  if (!row.result) {
    EXPECT_FALSE(message.IsEmpty());
  }
  // Only a live accepted reply writes: a skip or a refusal leaves the files.
  for (const char* file : kFiles) EXPECT_EQ(scene.Folder().Read(file), before[file]) << file;
}

// The refused row needs a wrong password: with the right one the script would accept the login
// live and write the files anew.
INSTANTIATE_TEST_SUITE_P(
    Login, MemberCacheTable,
    ::testing::Values(CacheRow{"fallback_same_password", CacheRow::kFallback, u"s3cret", true},
                      CacheRow{"fallback_other_password", CacheRow::kFallback, u"other", false},
                      CacheRow{"held_same_password", CacheRow::kHeld, u"s3cret", true},
                      CacheRow{"held_other_password", CacheRow::kHeld, u"other", false},
                      CacheRow{"refused_leaves_files", CacheRow::kRefused, u"wrong", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemberCache, DigestFormUsesTheSameRecord) {
  MemberScene scene(MemberScene::Manager::kHeld);
  ASSERT_TRUE(scene.ok());
  // Written directly, because a held manager lets no login succeed that could fill the cache. A
  // match here and the reply saved next are both needed: the first decides, the second supplies
  // the member values.
  SaveLoginCredential(u"alice", HashPassword(u"s3cret"));
  SaveStageCache(W(MemberCentreScript::AcceptedReply(Members()[0])), u"139.ini");
  CString message;
  std::int32_t transport = -1;
  EXPECT_TRUE(TCPLoginDigest(u"alice", HashPassword(u"s3cret"), message, transport));
  // The digest is the right one and only the account differs, so the record has to match on both.
  EXPECT_FALSE(TCPLoginDigest(u"bob", HashPassword(u"s3cret"), message, transport));
  EXPECT_EQ(message, CString(kConnectLoginFailed));
}

TEST(MemberCache, OldFormIsDeletedAndNeverRead) {
  MemberScene scene(MemberScene::Manager::kHeld);
  ASSERT_TRUE(scene.ok());
  // The old form is the account and the password run together as plain text. The login that
  // follows uses exactly these two and a cached reply is at hand, so it would succeed if this form
  // were still read.
  SaveStageCache(u"alices3cret", kCredentialFile);
  SaveStageCache(W(MemberCentreScript::AcceptedReply(Members()[0])), u"139.ini");
  CString message;
  std::int32_t transport = -1;
  EXPECT_FALSE(TCPLogin(u"alice", u"s3cret", message, transport));
  EXPECT_EQ(transport, 10);
  EXPECT_FALSE(scene.Folder().Exists("USER/SET/139u.ini"));
  EXPECT_TRUE(apitest::Record().memberId.IsEmpty());
  EXPECT_NE(apitest::LogText().find("139u.ini不是登入紀錄格式，已刪除"), std::string::npos);
}

TEST(MemberCache, MobileSkipNeedsTheSameUid) {
  MemberScene scene(MemberScene::Manager::kHeld);
  ASSERT_TRUE(scene.ok());
  SaveStageCache(u"0912345678", u"140u.ini");
  SaveStageCache(W(MemberCentreScript::AcceptedReply(Members()[0])), u"140.ini");
  CString message;
  std::int32_t transport = -1;
  EXPECT_FALSE(TCPMemberLoginMOB(u"0987654321", message, transport));
  EXPECT_EQ(message, CString(kConnectLoginFailed));
  EXPECT_TRUE(TCPMemberLoginMOB(u"0912345678", message, transport));
  // A cached reply is granted like a live one: alice's reply has no mid 12, so D is the member
  // login's own value.
  EXPECT_EQ(apitest::Record().authorities.at(12), CString(u"D"));
}

// ---------------------------------------------------------------- bad input

struct BadRow {
  const char* name;
  PeerAction action;
  // The text expected from the account login. For the mobile login that follows, the test asks
  // only that some message is left.
  const char16_t* message139;
  bool noReply = false;  // the connection ends before a reply
  // > 0: of the action's reply frame the peer writes only this many bytes,
  // then resets the connection.
  std::size_t cutAt = 0;
};

// The header announces more than ever arrives. The frame is cut here rather
// than written whole before the reset: a whole frame may reach the client
// before the reset does (that depends on when the peer's TCP sends its
// tail), and a complete reply is rightly accepted.
PeerAction CutShort(const PeerAction& reply, const peers::PeerRecord& request, const std::string& key,
                    std::size_t cutAt) {
  // Raw sends its bytes as they are, so a reply with encoding 3 has to be encrypted with the
  // session key here.
  const std::string payload = reply.encoding == 3 ? peers::EcbEncrypt(key, reply.text) : reply.text;
  // Carries the number of the request it answers, so the missing bytes are the only thing wrong
  // with it.
  const std::string frame = peers::EncodeReply(request.sequence, reply.encoding, payload);
  // A cut at 9 ends inside the header; one at 14 + 9 leaves the header whole and nine bytes of the
  // payload.
  PeerAction action = PeerAction::Raw(frame.substr(0, cutAt));
  action.resetAfter = true;
  return action;
}

class MemberBadReply : public ::testing::TestWithParam<BadRow> {};

TEST_P(MemberBadReply, LoginFailsCleanly) {
  const BadRow& row = GetParam();
  MemberScene scene(row.noReply ? MemberScene::Manager::kQuickGiveUp
                                : MemberScene::Manager::kConnected);
  ASSERT_TRUE(scene.ok());
  // Worked out for each request, as a cut frame needs that request's sequence and the session key
  // in use at the time.
  const auto answer = [&](const peers::PeerRecord& request) {
    return row.cutAt > 0 ? CutShort(row.action, request, scene.Peer().LastSessionKey(), row.cutAt) : row.action;
  };
  scene.Peer().Respond(139, 4, answer);
  scene.Peer().Respond(140, 2, answer);
  CString message;
  std::int32_t transport = -1;
  EXPECT_FALSE(TCPLogin(u"alice", u"s3cret", message, transport));
  EXPECT_EQ(message, CString(row.message139));
  // The end of the connection answers the waiting caller; it does not wait
  // out its polls.
  if (row.noReply) {
    EXPECT_NE(transport, kTcpNoReply);
  }
  // Posted while the manager waits between attempts, a request stays
  // queued; one posted before the manager saw the end would be answered
  // with the connect error instead.
  if (row.noReply) {
    ASSERT_TRUE(scene.WaitingBetweenAttempts());
  }
  message.Empty();
  EXPECT_FALSE(TCPMemberLoginMOB(u"0912345678", message, transport));
  EXPECT_FALSE(message.IsEmpty());
  if (row.noReply) {
    EXPECT_EQ(transport, kTcpNoReply);
  }
  // Both logins have failed by now, and neither may have left a member in the record or a file
  // that a later login could be answered from.
  EXPECT_TRUE(apitest::Record().memberId.IsEmpty());
  EXPECT_FALSE(scene.Folder().Exists("USER/SET/139u.ini"));
  EXPECT_FALSE(scene.Folder().Exists("USER/SET/140u.ini"));
}

// Would log in if it arrived whole, so the rows that cut it fail because of the cut alone.
const PeerAction kAccepted =
    PeerAction::Reply("{\"code\":\"00000\",\"mem\":\"M9\",\"token\":\"T9\",\"uid\":\"U9\"}");

// The wrong_types row carries the success code, so what refuses it is the type of its member
// values. The rows without a reply end with the connection message, the others with the login
// message.
INSTANTIATE_TEST_SUITE_P(
    Login, MemberBadReply,
    ::testing::Values(
        BadRow{"not_json", PeerAction::Reply("<html>busy</html>"), u"登入失敗"},
        BadRow{"wrong_types",
               PeerAction::Reply("{\"code\":\"00000\",\"mem\":1,\"token\":[],\"uid\":{}}"),
               u"登入失敗"},
        BadRow{"array", PeerAction::Reply("[\"00000\"]"), u"登入失敗"},
        BadRow{"nested_too_deep", PeerAction::DeepNesting(), u"登入失敗"},
        BadRow{"closed_mid_header", kAccepted, kConnectLoginFailed, true, 9},
        BadRow{"closed_mid_reply", kAccepted, kConnectLoginFailed, true, 14 + 9},
        BadRow{"closed", PeerAction::Close(), kConnectLoginFailed, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
