/*
 * Checks the process-wide service registry: CreateServices must fill the manager's cached members
 * in a fixed order, GetService must return those same instances afterwards, and creation must work
 * across threads. The suite set-up prepares a program folder with a colour table, checks that the
 * registry is still empty, and records each type while the services are created. Later tests add
 * types of their own and start the process log, so the checks on the count and on the fresh log
 * must run before them.
 */
#include "foundation/singleton_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "foundation/active_report_center.h"
#include "foundation/app_log.h"
#include "foundation/behavior_analysis.h"
#include "foundation/broadcast_center.h"
#include "foundation/color_center.h"
#include "foundation/connect_environment.h"
#include "foundation/debug_manager.h"
#include "foundation/mfc_object_factory.h"
#include "foundation/param_center.h"
#include "foundation/query_tables.h"
#include "foundation/system_info.h"
#include "foundation/user_setting.h"
#include "foundation/version_control.h"
#include "foundation/vrf_center.h"
#include "foundation/vrf_record.h"
#include "tests/foundation/support/test_folder.h"

namespace {

struct Probe {
  // Atomic so that the count stays exact even if several threads were to construct a Probe at
  // once.
  static std::atomic<int> constructed;
  Probe() { ++constructed; }
};
std::atomic<int> Probe::constructed{0};

// A function-local static exists from the first call on, whatever the order of static
// initialisation.
std::vector<std::type_index>& CreatedTypes() {
  static std::vector<std::type_index> types;
  return types;
}
// Appends one entry per call, so a service created twice would show up as an extra entry in the
// order check.
void RecordCreation(const std::type_info& type) { CreatedTypes().emplace_back(type); }

// The tests of this file share one process registry, so they run in the
// order the application would: services first, then everything else.
class RegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testsupport::TempProgramFolder();
    // The table must be on disk before CreateServices, because the colour centre loads it while it
    // is constructed. The third row repeats id 1 to test what happens to duplicates.
    folder_->WriteTable("color.ini", "1|FF0000|00FF0080|red\n2|0000FF|0000FF|blue\n1|000000|000000|dup\n");
    manager_ = GetSingletonManager();
    // Holds only if nothing earlier in this process has asked the registry for a service.
    EXPECT_EQ(manager_->RegisteredCount(), 0u);
    EXPECT_FALSE(manager_->m_pUserSetting);
    EXPECT_FALSE(manager_->m_pActiveReportCenter);
    // The hook is set only around CreateServices, so types that later tests create do not get into
    // the recorded order.
    foundation::SetServiceCreatedHook(&RecordCreation);
    manager_->CreateServices();
    foundation::SetServiceCreatedHook(nullptr);
  }
  static void TearDownTestSuite() {
    // The log is stopped first because its files lie in the folder that the next line removes.
    Log_shutdown();
    delete folder_;
  }
  static testsupport::TempProgramFolder* folder_;
  static CSingletonManager* manager_;
};
testsupport::TempProgramFolder* RegistryTest::folder_ = nullptr;
CSingletonManager* RegistryTest::manager_ = nullptr;

template <typename T>
void ExpectCached(const std::shared_ptr<T>& member) {
  // In a helper function ASSERT leaves only the helper, so the calling test goes on to the next
  // service after a null member.
  ASSERT_TRUE(member) << typeid(T).name();
  // Compared by address: an equal second instance would fail.
  EXPECT_EQ(GetService<T>().get(), member.get()) << typeid(T).name();
  EXPECT_TRUE(GetSingletonManager()->Contains(std::type_index(typeid(T))));
}

TEST_F(RegistryTest, CreateServicesCachesTheFourteenAndTheQueryManager) {
  EXPECT_EQ(GetSingletonManager(), manager_);
  ExpectCached(manager_->m_pUserSetting);
  ExpectCached(manager_->m_pLog);
  ExpectCached(manager_->m_pVersionControl);
  ExpectCached(manager_->m_pBroadCastCenter);
  ExpectCached(manager_->m_pSystemInfo);
  ExpectCached(manager_->m_pConnectEnvironment);
  ExpectCached(manager_->m_pColorCenter);
  ExpectCached(manager_->m_pParamCenter);
  ExpectCached(manager_->m_pBehaviorAnalysis);
  ExpectCached(manager_->m_pMFCObjectFactory);
  ExpectCached(manager_->m_pVRFCenter);
  ExpectCached(manager_->m_pDebugManager);
  ExpectCached(manager_->m_pVRF);
  ExpectCached(manager_->m_pActiveReportCenter);
  // The colour centre asked for the query manager while it was created.
  EXPECT_TRUE(manager_->Contains(std::type_index(typeid(dbquery::CDBQueryManager))));
  // Fourteen cached members and the query manager. The GetService calls that follow must find the
  // existing instance and leave the count at 15.
  EXPECT_EQ(manager_->RegisteredCount(), 15u);
  auto queries = GetService<dbquery::CDBQueryManager>();
  EXPECT_EQ(GetService<dbquery::CDBQueryManager>().get(), queries.get());
  EXPECT_EQ(manager_->RegisteredCount(), 15u);
}

TEST_F(RegistryTest, ServicesAreCreatedInTheirFixedOrder) {
  // The query manager is finished inside the colour centre's constructor.
  const std::vector<std::type_index> expected = {
      typeid(CUserSetting),     typeid(CLog_File),           typeid(CVersionControl),
      typeid(CBroadCastCenter), typeid(CSystemInfo),         typeid(CConnectEnvironment),
      typeid(dbquery::CDBQueryManager), typeid(CColorCenter), typeid(CParamCenter),
      typeid(CBehaviorAnalysis), typeid(CMFCObjectFactory),  typeid(CVRFCenter),
      typeid(CDebugManager),    typeid(VRF::_VRF),           typeid(CActiveReportCenter),
  };
  // Comparing whole vectors also catches a missing, extra or repeated creation.
  EXPECT_EQ(CreatedTypes(), expected);
}

TEST_F(RegistryTest, FreshServicesHoldTheirDefaults) {
  // Holds only until Log_init runs, so this test has to stay ahead of the one that starts the log.
  EXPECT_FALSE(manager_->m_pLog->IsInitialised());
  EXPECT_EQ(manager_->m_pLog->GetMaxLevel(), 3);
  EXPECT_EQ(manager_->m_pDebugManager->m_nTimeOutReset, 1);
  EXPECT_FALSE(manager_->m_pDebugManager->m_bDebug);
  EXPECT_EQ(manager_->m_pConnectEnvironment->m_nMode, 0);
  EXPECT_TRUE(manager_->m_pVRF->appVersion.IsEmpty());
  EXPECT_EQ(manager_->m_pVRF->tradeServers.GetSize(), 0);
  EXPECT_EQ(manager_->m_pUserSetting->GetDefaultFontName(), CString(u"微軟正黑體"));
}

TEST_F(RegistryTest, ColourCentreLoadedItsTableWhenCreated) {
  const auto& colors = *manager_->m_pColorCenter;
  EXPECT_EQ(colors.m_nScheme, 1);
  // The row 1|FF0000|00FF0080|red gives scheme 1 its second field and scheme 2 its third. A
  // six-digit colour gets full alpha, so FF0000 becomes 0xFFFF0000.
  EXPECT_EQ(colors.m_mapArgb.at(1).at(u"red"), 0xFFFF0000u);
  EXPECT_EQ(colors.m_mapArgb.at(1).at(u"1"), 0xFFFF0000u);  // the id as a key too
  EXPECT_EQ(colors.m_mapArgb.at(2).at(u"red"), 0x8000FF00u);  // RRGGBBAA: alpha last
  // A COLORREF keeps red in its low byte and blue in its high one, so FF0000 becomes 0x0000FF and
  // 0000FF becomes 0xFF0000.
  EXPECT_EQ(colors.m_mapColorRef.at(1).at(u"red"), 0x0000FFu);
  EXPECT_EQ(colors.m_mapColorRef.at(1).at(u"blue"), 0xFF0000u);
  EXPECT_EQ(colors.m_mapArgb.at(1).count(u"dup"), 0u);  // duplicate id: first row won
}

// A service whose constructor waits for another thread that asks the
// registry for a second service: made under the registry's own lock, the
// two would wait for each other for ever.
struct Helper {};
struct WaitsForAnotherThread {
  bool helperArrived = false;
  WaitsForAnotherThread() {
    // Detached, so that a registry that deadlocks fails this test instead
    // of hanging it; the thread ends once the registry lets it in.
    auto arrived = std::make_shared<std::promise<void>>();
    // The thread shares ownership of the promise, which therefore outlives this constructor if the
    // wait gives up. A future taken from a promise does not block when destroyed, unlike one from
    // std::async, so giving up really returns.
    std::future<void> helper = arrived->get_future();
    std::thread([arrived] {
      GetService<Helper>();
      arrived->set_value();
    }).detach();
    // Long enough for any machine; a registry that holds its lock while
    // constructing never answers within it.
    helperArrived = helper.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  }
};

TEST_F(RegistryTest, AConstructorMayWaitForAServiceAskedForOnAnotherThread) {
  EXPECT_TRUE(GetService<WaitsForAnotherThread>()->helperArrived);
  EXPECT_TRUE(GetSingletonManager()->Contains(std::type_index(typeid(Helper))));
}

TEST_F(RegistryTest, OneInstancePerTypeAcrossThreads) {
  std::vector<std::thread> threads;
  // Sized before the threads start and not resized after, so each thread can write its own element
  // without a lock.
  std::vector<Probe*> seen(16, nullptr);
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&seen, t] { seen[t] = GetService<Probe>().get(); });
  }
  // Joining makes the threads' writes visible to the checks below.
  for (auto& th : threads) th.join();
  EXPECT_EQ(Probe::constructed, 1);
  // The sixteen pointers collapse to one set element only if all threads got the same object.
  EXPECT_EQ(std::set<Probe*>(seen.begin(), seen.end()).size(), 1u);
}

TEST_F(RegistryTest, ProcessLogStartsWithLogInitAndStopsExplicitly) {
  // A line written before Log_init is dropped rather than kept for later, so the queue stays
  // empty.
  Log_write(u"before init", 0);
  EXPECT_EQ(manager_->m_pLog->QueuedCount(), 0u);
  const std::u16string base = folder_->WindowsPath();
  ASSERT_EQ(Log_init(base.c_str(), (base + u"\\Log").c_str()), 1);
  EXPECT_TRUE(manager_->m_pLog->IsInitialised());
  // Level 1 appears in the file under the tag E, while Log_writeChar takes its tag letter
  // directly; the searches below rely on both.
  Log_format(1, u"service count %d", static_cast<int>(manager_->RegisteredCount()));
  Log_writeChar(u"a message line", u'M');
  // Stopping must also write out what is still queued, since the files are read straight
  // afterwards.
  Log_shutdown();
  Log_write(u"after shutdown", 0);
  std::string all;
  // Reads whatever files are there, because the clock is not fixed here and the log's file name
  // depends on the date.
  for (const std::string& name : folder_->List("Log"))
    all += testsupport::ReadUtf16File(folder_->LinuxPath() + "/Log/" + name);
  EXPECT_NE(all.find("= E = service count"), std::string::npos);
  EXPECT_NE(all.find("= M = a message line"), std::string::npos);
  EXPECT_EQ(all.find("after shutdown"), std::string::npos);
}

}  // namespace
