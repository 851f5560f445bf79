// Debug settings, the switch set with its implied panel kinds, and the
// connection environment.
#include <gtest/gtest.h>

#include "foundation/app_log.h"
#include "foundation/connect_environment.h"
#include "foundation/debug_manager.h"
#include "foundation/query_tables.h"
#include "foundation/singleton_manager.h"
#include "foundation/switch_set.h"
#include "platform/base/utf.h"
#include "tests/foundation/support/test_folder.h"

namespace {

using testsupport::TempProgramFolder;

// The debug manager reads the registry's query manager, which loads each
// table once per process; every case reloads the debug table explicitly.
TEST(DebugManager, SettingsFromTheDebugTable) {
  TempProgramFolder folder;
  // An empty value counts as missing, so log_level falls back to 3 and mosa_time_out_reset to 1,
  // while an explicit 0 is taken as it is. CA_DOUBLECHECK is on for 2 but off for -1, so it is the
  // sign that decides, not merely being nonzero.
  const struct {
    const char* table;
    WORD logLevel;
    bool debug;
    int timeOutReset;
    bool doubleCheck;
  } cases[] = {
      {"", 3, false, 1, false},                                  // missing values: defaults
      {"1|log_level|0\n", 0, false, 1, false},                   // only F lines
      {"1|log_level|\n2|mosa_time_out_reset|\n", 3, false, 1, false},
      {"1|mosa_time_out_reset|0\n", 3, false, 0, false},
      {"1|common|1\n2|CA_DOUBLECHECK|2\n3|log_level|5\n", 5, true, 1, true},
      {"1|common|0\n2|CA_DOUBLECHECK|-1\n", 3, false, 1, false},
  };
  for (const auto& c : cases) {
    // An empty table text stands for no file at all. In that case the result of remove does not
    // matter, since a new folder may not have the file.
    if (*c.table) folder.WriteTable("debug.ini", c.table);
    else std::remove((folder.LinuxPath() + "/SYS/UPDATE/debug.ini").c_str());
    GetService<dbquery::CDBQueryManager>()->ReloadQuery<dbquery::CDebugQuery>();
    auto log = GetService<CLog_File>();
    // The log service outlives each round, so its level is put back first. Otherwise the 0 set by
    // the second case could still stand in the third, whose log_level is empty.
    log->SetMaxLevel(3);
    CDebugManager manager;
    manager.LoadDebugSettings();
    EXPECT_EQ(log->GetMaxLevel(), c.logLevel) << c.table;
    EXPECT_EQ(manager.m_bDebug, c.debug) << c.table;
    EXPECT_EQ(manager.m_nTimeOutReset, c.timeOutReset) << c.table;
    EXPECT_EQ(manager.m_bDoubleCheck, c.doubleCheck) << c.table;
  }
}

TEST(SwitchSet, EnabledSwitchesAndImpliedPanelKinds) {
  TempProgramFolder folder;
  // At most one panel kind is added, and streaming_media goes before adnewsflow, which goes before
  // adnewscat. With both ad switches on, only_adnewsflow is added and only_adnewscat is not. Names
  // differing in case are two switches.
  const struct {
    const char* table;
    SwitchSet expected;
  } cases[] = {
      {"3|t|1|streaming_media\n", {u"streaming_media", u"media_news"}},
      {"3|t|0|streaming_media\n", {}},
      {"3|t|-1|streaming_media\n", {}},
      {"1|t|1|adnewscat\n", {u"adnewscat", u"only_adnewscat"}},
      {"1|t|1|adnewsflow\n2|t|1|adnewscat\n", {u"adnewsflow", u"adnewscat", u"only_adnewsflow"}},
      {"1|t|1|streaming_media\n2|t|1|adnewsflow\n",
       {u"streaming_media", u"adnewsflow", u"media_news"}},
      {"1|t|1|other\n2|t|1|Other\n", {u"other", u"Other"}},
  };
  for (const auto& c : cases) {
    folder.WriteTable("switch.ini", c.table);
    dbquery::CDBQueryManager manager;
    SwitchSet set;
    // The implied kinds are worked out from what is already in the set, so the enabled switches
    // have to be collected first.
    CollectEnabledSwitches(manager.GetSwitchQuery().get(), set);
    AddImpliedPanelKinds(set);
    EXPECT_EQ(set, c.expected) << c.table;
  }
  SwitchSet set{u"adnewscat"};
  EXPECT_TRUE(IsSwitchOn(set, u"adnewscat"));
  EXPECT_FALSE(IsSwitchOn(set, u"AdNewsCat"));
  CollectEnabledSwitches(nullptr, set);  // no query: nothing changes
  EXPECT_EQ(set.size(), 1u);
}

TEST(ConnectEnvironment, DetectionFromCoverEnvirLists) {
  TempProgramFolder folder;
  folder.WriteFile("SYS/SET/CoverEnvir.ini",
                   "[ENVIR]\r\ndevelop=10.0.0.9,10.0.0.5\r\nUAT=uat.example.test,10.0.0.5\r\n");
  const CString path((folder.WindowsPath() + u"\\SYS\\SET\\CoverEnvir.ini").c_str());
  const struct {
    const char16_t* address;
    int mode;
    const char16_t* mark;
  } cases[] = {
      {u"10.0.0.9", CConnectEnvironment::kDevelopment, u"開發"},
      {u"10.0.0.99", CConnectEnvironment::kProduction, u""},  // only contains an entry
      {u"uat.example.test", CConnectEnvironment::kUat, u"UAT"},
      {u"10.0.0.5", CConnectEnvironment::kUat, u"UAT"},       // both lists: UAT wins
      {u"prod.example.test", CConnectEnvironment::kProduction, u""},
  };
  for (const auto& c : cases) {
    // A new object for each address, because a detection without a match leaves the mode as it was
    // and an earlier result would carry over.
    CConnectEnvironment env;
    env.LoadEnvirLists(path);
    EXPECT_TRUE(env.m_bDevelopFromFile);
    EXPECT_EQ(env.m_vecDevelop, (std::vector<CString>{u"10.0.0.5", u"10.0.0.9"}));  // sorted
    env.DetectEnvironment(c.address);
    EXPECT_EQ(env.m_nMode, c.mode) << platform::Utf16ToUtf8(c.address);
    EXPECT_EQ(env.GetEnvironmentMark(), CString(c.mark));
    env.m_bMark = true;
    // The star goes only before a mark that exists: UAT becomes "*UAT", while production stays
    // empty instead of showing a lone star.
    EXPECT_EQ(env.GetEnvironmentMark(), *c.mark ? CString(u"*") + c.mark : CString());
  }
}

TEST(ConnectEnvironment, BuiltInListsMatchBySubstringAndModeIsNotReset) {
  CConnectEnvironment env;
  env.LoadEnvirLists(u"\\no\\such\\CoverEnvir.ini");  // missing file: lists kept
  EXPECT_FALSE(env.m_bDevelopFromFile);
  env.m_vecDevelop = {u"192.168.7."};
  env.DetectEnvironment(u"192.168.7.20:443");
  EXPECT_EQ(env.m_nMode, CConnectEnvironment::kDevelopment);
  env.DetectEnvironment(u"elsewhere");  // no match: the earlier mode stays
  EXPECT_EQ(env.m_nMode, CConnectEnvironment::kDevelopment);
}

}  // namespace
