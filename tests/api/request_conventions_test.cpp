// Identity values, the update window, string members of replies, the
// fallback-code list and the connection-state readers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "foundation/singleton_manager.h"
#include "foundation/vrf_record.h"
#include "platform/base/paths.h"
#include "platform/net/iphlpapi.h"
#include "tests/api/support/api_test_support.h"
#include "tests/net/tcp_manager_test_support.h"

namespace {

// The time source is a plain function pointer and cannot carry state, so the tests set this global
// before each call that reads the clock.
SYSTEMTIME g_now{};
SYSTEMTIME FixedNow() { return g_now; }

class Conventions : public ::testing::Test {
 protected:
  void SetUp() override { api::SetLocalTimeSourceForTests(&FixedNow); }
  // These overrides hold for the whole process. Left in place, they would give later tests a fixed
  // clock, foreign switches or invented adapters.
  void TearDown() override {
    api::SetLocalTimeSourceForTests(nullptr);
    api::SetRequestSwitches(nullptr);
    platform::SetAdapterSourceForTests(nullptr);
  }
  apitest::ProgramFolder folder_;
};

TEST_F(Conventions, UpdateWindowIncludesBothEnds) {
  struct Row {
    // The limits are minutes since midnight: 510 is 8:30 and 840 is 14:00. Updates are barred from
    // one to the other, both included, so 8:29 (509) and 14:01 (841) are the nearest allowed
    // times. With no settings noon is allowed. With both at 0, midnight is allowed although it
    // lies on both ends, so a pair of zeros sets no barred time.
    const char* settings;
    int hour, minute;
    bool allowed;
  } rows[] = {
      {"UpdateBefore=510\r\nUpdateAfter=840\r\n", 8, 29, true},
      {"UpdateBefore=510\r\nUpdateAfter=840\r\n", 8, 30, false},
      {"UpdateBefore=510\r\nUpdateAfter=840\r\n", 12, 0, false},
      {"UpdateBefore=510\r\nUpdateAfter=840\r\n", 14, 0, false},
      {"UpdateBefore=510\r\nUpdateAfter=840\r\n", 14, 1, true},
      {"", 12, 0, true},
      {"UpdateBefore=0\r\nUpdateAfter=0\r\n", 0, 0, true},
  };
  for (const Row& row : rows) {
    // The file changes with every row, so the settings have to be read again on each call.
    folder_.Write("SYS/SET/SystemSetting.ini", std::string("[UPDATE]\r\n") + row.settings);
    g_now = SYSTEMTIME{};
    g_now.wHour = static_cast<WORD>(row.hour);
    g_now.wMinute = static_cast<WORD>(row.minute);
    EXPECT_EQ(CanUpdateNow(), row.allowed) << row.settings << row.hour << ":" << row.minute;
  }
}

TEST_F(Conventions, TimestampHasSeventeenDigits) {
  // SYSTEMTIME has the weekday in third place, so the 2 is a Tuesday and the day is 5. The weekday
  // is left out of the text, and the other parts are filled with zeros: 2024 03 05 09 07 03 045.
  g_now = SYSTEMTIME{2024, 3, 2, 5, 9, 7, 3, 45};
  EXPECT_EQ(GetTimestampMs(), CString(u"20240305090703045"));
}

TEST_F(Conventions, StringMembersOnly) {
  rapidjson::Document doc;
  doc.Parse("{\"s\":\"\xe4\xb8\xad\",\"n\":1,\"b\":true,\"z\":null,\"o\":{},\"e\":\"\"}");
  // An empty string counts as found and gives 1. Only the result tells it from a missing member or
  // one of another type, as the text is empty in all of these cases.
  struct Row {
    const char* name;
    int result;
    const char16_t* text;
  } rows[] = {{"s", 1, u"\u4e2d"}, {"e", 1, u""}, {"n", 0, u""}, {"b", 0, u""},
              {"z", 0, u""},       {"o", 0, u""}, {"missing", 0, u""}};
  for (const Row& row : rows) {
    // The old text must not survive a failed lookup, or callers would take it for a value from the
    // reply.
    CString out = u"previous";
    EXPECT_EQ(JsonGetString(doc, row.name, out), row.result) << row.name;
    EXPECT_EQ(out, CString(row.text)) << row.name;
  }
  rapidjson::Document array;
  // The root may be something other than an object. The helper has to check this itself, because a
  // rapidjson member lookup on an array trips an assertion.
  array.Parse("[1]");
  CString out = u"x";
  EXPECT_EQ(JsonGetString(array, "s", out), 0);
  EXPECT_TRUE(out.IsEmpty());
}

// The code is compared whole, without trimming: a trailing blank already makes it a different
// code.
TEST_F(Conventions, OnlyTheExactFallbackCode) {
  EXPECT_TRUE(IsCacheFallbackCode(u"80001"));
  EXPECT_FALSE(IsCacheFallbackCode(u"80001 "));
  EXPECT_FALSE(IsCacheFallbackCode(u"80009"));
  EXPECT_FALSE(IsCacheFallbackCode(u"00000"));
  EXPECT_FALSE(IsCacheFallbackCode(u""));
}

TEST_F(Conventions, IdentityValuesFromThePlatformLayer) {
  // The id is the first adapter's six bytes in upper-case hex without separators; the second
  // adapter is not used. An address of two bytes is treated like having none.
  struct Row {
    const char* name;
    std::vector<platform::AdapterRecord> adapters;
    const char16_t* hid;
  } rows[] = {
      {"first adapter", {{"eth0", 2, {0x00, 0x15, 0x5d, 0x0a, 0x0b, 0x0c}, {"10.0.0.2"}, {}},
                         {"eth1", 3, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}, {}, {}}},
       u"00155D0A0B0C"},
      // Without an adapter every body carries the id the key step uses, so
      // the platform sees one id for the client.
      {"no adapter", {}, CVRFSocketManager::kMissingHardwareId},
      {"short address", {{"tun0", 4, {0x01, 0x02}, {}, {}}}, CVRFSocketManager::kMissingHardwareId},
  };
  for (const Row& row : rows) {
    const std::vector<platform::AdapterRecord> adapters = row.adapters;
    platform::SetAdapterSourceForTests([adapters] { return adapters; });
    EXPECT_EQ(InitLocalEnvironment(), 1);
    const LocalEnvironment& env = GetLocalEnvironment();
    EXPECT_EQ(env.hardwareId, CString(row.hid)) << row.name;
    const CString uuid = env.productUuid;
    // The key joins the hardware id, an underscore and the first and last five characters of the
    // UUID. If the machine gives no UUID, it ends at the underscore, as in "00155D0A0B0C_".
    EXPECT_EQ(env.deviceKey, CString(row.hid) + u"_" + uuid.Left(5) + uuid.Right(5)) << row.name;
    // The shared server record carries the same identity.
    const std::shared_ptr<VRF::_VRF> record = GetService<VRF::_VRF>();
    EXPECT_EQ(record->hardwareId, env.hardwareId) << row.name;
    EXPECT_EQ(record->deviceKey, env.deviceKey) << row.name;
  }
  const LocalEnvironment& env = GetLocalEnvironment();
  EXPECT_EQ(env.appVersion, CString(u"48"));
  EXPECT_EQ(env.platform, CString(u"WINDOWS"));
  EXPECT_EQ(env.device, CString(u"PC"));
  // The home folder is kept in Windows form, so the test path has to be converted before the
  // comparison.
  EXPECT_EQ(env.homeFolder, CString(platform::ToWindowsPath(folder_.Path())));
  EXPECT_TRUE(folder_.Exists("USER/UPDATE"));
  EXPECT_EQ(GetService<VRF::_VRF>()->platformId, CString(u"VRK"));
  EXPECT_EQ(GetService<VRF::_VRF>()->applicationId, CString(u"com.varkel.tq"));
  // The UUID is the machine's or nothing, never a made-up value.
  EXPECT_TRUE(env.productUuid.IsEmpty() || env.productUuid.GetLength() == 36);
  // -1 means that no dash was found, which is also true for an empty UUID.
  EXPECT_EQ(env.productUuidNoDash.Find(u'-'), -1);
  // The same machine gives the same values on every run.
  const CString first = env.computerName;
  InitLocalEnvironment();
  EXPECT_EQ(GetLocalEnvironment().computerName, first);
  EXPECT_FALSE(RefreshLocalIp().IsEmpty());
}

TEST_F(Conventions, LocalIpIsReadWhileAnotherThreadRefreshesIt) {
  // The loop below reads until this is set, so reads and refreshes overlap for the whole run.
  std::atomic<bool> done{false};
  std::thread refresher([&] {
    for (int i = 0; i < 50; ++i) RefreshLocalIp();
    done = true;
  });
  // A refresh must replace the address in one step. If it cleared the old one first, a reader
  // could catch the gap and this would become true.
  bool empty = false;
  while (!done.load()) empty = empty || GetLocalIp().IsEmpty();
  // After the join nothing else changes the address, so the last comparison sees a settled value.
  refresher.join();
  EXPECT_FALSE(empty);
  EXPECT_EQ(GetLocalIp(), RefreshLocalIp());
}

TEST_F(Conventions, PlatformSyncChoiceFromUserSettings) {
  platform::SetAdapterSourceForTests([] { return std::vector<platform::AdapterRecord>{}; });
  const SwitchSet switches{u"SelfSelectedPlatformSync"};
  // The stored setting and the choice use different numbers: 0 becomes 2, 2 becomes 1 and 1
  // becomes 0. A missing setting gives 0 as well.
  struct Row {
    const char* ini;
    int choice;
  } rows[] = {{"SETTING_SELF_PLATFORM=0", 2}, {"SETTING_SELF_PLATFORM=2", 1},
              {"SETTING_SELF_PLATFORM=1", 0}, {"", 0}};
  for (const Row& row : rows) {
    // No setting leads to 7, so a 7 that remains means the choice was never written.
    GetLocalEnvironment().platformSync = 7;
    folder_.Write("USER/SET/USER_SET.ini", std::string("[SYS]\r\n") + row.ini + "\r\n");
    api::SetRequestSwitches(&switches);
    InitLocalEnvironment();
    EXPECT_EQ(GetLocalEnvironment().platformSync, row.choice) << row.ini;
    EXPECT_EQ(GetService<VRF::_VRF>()->platformSync, row.choice) << row.ini;
  }
  // Without the switch the choice is left alone.
  api::SetRequestSwitches(nullptr);
  GetLocalEnvironment().platformSync = 7;
  InitLocalEnvironment();
  EXPECT_EQ(GetLocalEnvironment().platformSync, 7);
  // The shared record takes over the choice from the environment even when the setting was not
  // read.
  EXPECT_EQ(GetService<VRF::_VRF>()->platformSync, 7);
}

TEST_F(Conventions, ConnectionStateReaders) {
  // Start values that differ from the expected results show which arguments the reader writes.
  // Without a manager it sets the flag to 0.
  BYTE connected = 5;
  SVRFServerEntry address;
  address.port = 99;
  GetVRFTcpState(connected, address);
  EXPECT_EQ(connected, 0);
  EXPECT_EQ(address.port, 99);  // untouched without a manager

  peers::PlatformPeer::Options options;
  options.keyVersion = CKESTOTcpManager::kKeyVersion;
  peers::PlatformPeer peer(options);
  ASSERT_TRUE(peer.ok());
  // Declared before the manager and so destroyed after it; the manager's timing is built from this
  // object.
  tcptest::Waits waits(0);
  CKESTOTcpManager manager(tcptest::Config({peer.Port()}));
  manager.SetTiming(tcptest::Timing(waits));
  // Registers a plain pointer to a local object. It has to be taken back before the manager goes
  // out of scope, which the last line does.
  SetKESTOTcpManager(&manager);
  manager.Start();
  // The connection may come up some time after Start returns, so the state is polled before it is
  // checked.
  ASSERT_TRUE(tcptest::WaitFor([&] { return manager.IsConnected(); }));
  GetKESTOTcpState(connected, address);
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(address.host, CString(u"127.0.0.1"));
  EXPECT_EQ(address.port, peer.Port());
  EXPECT_EQ(address.sl, 1);
  manager.Stop();
  // The manager is still registered but stopped: the flag follows the connection, not the presence
  // of a manager.
  GetKESTOTcpState(connected, address);
  EXPECT_EQ(connected, 0);
  SetKESTOTcpManager(nullptr);
}

}  // namespace
