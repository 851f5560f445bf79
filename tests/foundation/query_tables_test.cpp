/*
 * Writes small tables into a temporary program folder, has a query manager load them, and checks
 * the parsed rows, the log lines and what comes out of bad input. A manager loads a table on first
 * use and then keeps it, so the tests make managers of their own to read the file they have just
 * put in place. The folder and the process log are shared by the whole suite. Table files and log
 * lines therefore outlast a single test, and log checks compare a count taken before the load with
 * one taken after it.
 */
#include "foundation/query_tables.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/singleton_manager.h"
#include "tests/foundation/support/test_folder.h"
#include "tests/foundation/support/thread_probe.h"

namespace {

using testsupport::TempProgramFolder;

// One program folder and one process log for the whole file: the log is a
// process-wide service.
class QueryTablesTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves just this function, so folder_ is set first and the teardown can delete
  // it even when the log does not start.
  static void SetUpTestSuite() {
    folder_ = new TempProgramFolder();
    ASSERT_EQ(Log_init(folder_->WindowsPath().c_str(), (folder_->WindowsPath() + u"\\Log").c_str()),
              1);
  }
  static void TearDownTestSuite() {
    // The log's files lie inside the folder, so the log is shut down before the folder is deleted.
    Log_shutdown();
    delete folder_;
  }
  // Everything the process log holds so far.
  static std::string LogText() {
    // The files are read straight from disk below, so lines the log may still hold have to be
    // written out first.
    GetService<CLog_File>()->Flush();
    std::string all;
    for (const std::string& name : folder_->List("Log")) {
      // An error line goes into both the msg and the err file of its day, so reading the err files
      // too would count it twice. Taking the msg file of each day keeps the counts right when a
      // run crosses midnight.
      if (name.find("_msg.LOG") != std::string::npos)
        all += testsupport::ReadUtf16File(folder_->LinuxPath() + "/Log/" + name);
    }
    return all;
  }
  // The search resumes one character after each hit, so overlapping matches count: "aa" is found
  // twice in "aaa".
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // Owned by the suite, not by a test: made in SetUpTestSuite and deleted in TearDownTestSuite,
  // both static, so this has to be static too.
  static TempProgramFolder* folder_;
};
TempProgramFolder* QueryTablesTest::folder_ = nullptr;

TEST_F(QueryTablesTest, ParamTableFirstIdWinsAndCrStays) {
  // The second row for id 5 is ignored, so 0.6 stands and not 0.9. An id that is no number reads
  // as 0, which puts "zero" under id 0. The row "12|" exists with an empty value, which differs
  // from id 99, where there is no row.
  folder_->WriteTable("Param.ini", "5|0.6\n7|abc\r\n5|0.9\nx|zero\n\n12|\n");
  dbquery::CDBQueryManager manager;
  auto query = manager.GetParamQuery();
  ASSERT_TRUE(query);
  EXPECT_TRUE(query->m_bLoaded);
  const struct {
    std::uint32_t id;
    const char16_t* value;  // null: absent
  } cases[] = {{5, u"0.6"}, {7, u"abc\r"}, {0, u"zero"}, {12, u""}, {99, nullptr}};
  for (const auto& c : cases) {
    const std::optional<CString> text = manager.GetParamText(c.id);
    if (!c.value) {
      EXPECT_FALSE(text) << c.id;
    } else {
      ASSERT_TRUE(text) << c.id;
      EXPECT_EQ(*text, CString(c.value)) << c.id;
    }
  }
  // The registry's manager reads the same file.
  EXPECT_FLOAT_EQ(GetParamFloat(5), 0.6f);
  // Text that is no number and an id without a row both give 0, so a caller cannot tell them apart
  // by the float; GetParamText can.
  EXPECT_FLOAT_EQ(GetParamFloat(7), 0.0f);
  EXPECT_FLOAT_EQ(GetParamFloat(99), 0.0f);
}

TEST_F(QueryTablesTest, CrLineEndingsAreKeptButReportedOncePerFile) {
  // Other tests may already have logged this message for their own tables, so only the increase
  // counts.
  const std::size_t before = Count(LogText(), "has CR line endings");
  folder_->WriteTable("switch.ini", "3|x|1|streaming_media\r\n4|y|1|adnewscat\r\n");
  dbquery::CDBQueryManager manager;
  auto query = manager.GetSwitchQuery();
  ASSERT_EQ(query->m_mapRows.size(), 2u);
  // The CR stays on the last field, so this name does not equal plain "streaming_media". The size
  // check above matters here, since operator[] would add an empty row for a missing id.
  EXPECT_EQ(query->m_mapRows[3].name, CString(u"streaming_media\r"));
  // Both rows end in CR, yet the count rises by one and not by two.
  EXPECT_EQ(Count(LogText(), "has CR line endings"), before + 1);
}

TEST_F(QueryTablesTest, SwitchFlags) {
  // The third field switches on only when it is above zero: 1 and 7 are on, 0 and -1 are off, and
  // "x" reads as 0. Row 6 stops after two fields and is still kept, switched off and with an empty
  // name.
  folder_->WriteTable("switch.ini",
                      "1|a|1|one\n2|b|0|two\n3|c|-1|three\n4|d|7|four\n5|e|x|five\n6|f\n");
  dbquery::CDBQueryManager manager;
  auto query = manager.GetSwitchQuery();
  const struct {
    std::uint32_t id;
    bool on;
    const char16_t* name;
  } cases[] = {{1, true, u"one"},   {2, false, u"two"},  {3, false, u"three"},
               {4, true, u"four"},  {5, false, u"five"}, {6, false, u""}};
  for (const auto& c : cases) {
    const dbquery::CSwitchData* row = query->Find(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->on, c.on) << c.id;
    EXPECT_EQ(row->name, CString(c.name)) << c.id;
  }
}

// Ids and numbers past the int range saturate as the Windows C library's
// atoi does; the C library here would keep only the low 32 bits.
TEST_F(QueryTablesTest, NumbersPastTheIntRangeSaturate) {
  // 4294967296 is 2 to the power 32, whose low 32 bits are 0, so a truncating parse would turn the
  // first row off; saturated to 2147483647 it is on. The huge id becomes 2147483647, and the tiny
  // one becomes -2147483648, which as an unsigned id is 0x80000000.
  folder_->WriteTable("switch.ini",
                      "1|a|4294967296|big\n2|b|-4294967297|small\n"
                      "99999999999|c|1|huge id\n-99999999999|d|1|tiny id\n");
  dbquery::CDBQueryManager manager;
  auto query = manager.GetSwitchQuery();
  const struct {
    std::uint32_t id;
    bool on;
    const char16_t* name;
  } cases[] = {{1, true, u"big"},
               {2, false, u"small"},
               {2147483647u, true, u"huge id"},
               {0x80000000u, true, u"tiny id"}};
  // The two saturated ids differ from each other and from 1 and 2, so no row is lost to the rule
  // that the first id wins.
  EXPECT_EQ(query->m_mapRows.size(), std::size(cases));
  for (const auto& c : cases) {
    const dbquery::CSwitchData* row = query->Find(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(row->on, c.on) << c.id;
    EXPECT_EQ(row->name, CString(c.name)) << c.id;
  }
}

TEST_F(QueryTablesTest, DebugUpdateInstructionAndFunctionDictionaryRows) {
  folder_->WriteTable("debug.ini", "1|log_level|5\n2|common|1\n3|log_level|0\n");
  folder_->WriteTable("update_instruction.ini", "9|t1|t2|a;b;;c|x;\n");
  std::string dic = "4|名稱";
  // Each group adds five fields, the last of them a key that is empty for odd g. Group 0 gives
  // "|A0|B|0|l1;l2|key0" and group 1 gives "|A1|B|10|l1;l2|".
  for (int g = 0; g < 5; ++g) {
    dic += "|A" + std::to_string(g) + "|B|" + std::to_string(g * 10) + "|l1;l2|" +
           (g % 2 ? "" : "key" + std::to_string(g));
  }
  folder_->WriteTable("function_dic.ini", dic + "\n");

  dbquery::CDBQueryManager manager;
  auto debug = manager.GetDebugQuery();
  EXPECT_EQ(debug->GetValue(u"log_level"), CString(u"5"));  // first value of a name
  EXPECT_EQ(debug->GetValue(u"common"), CString(u"1"));
  EXPECT_EQ(debug->GetValue(u"absent"), CString());

  auto update = manager.GetQuery<dbquery::CUpdateInstructionQuery>();
  const auto* row = update->Find(9);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text1, CString(u"t1"));
  // An empty item between two semicolons is kept, while the one after a trailing semicolon is
  // dropped: "a;b;;c" gives four items and "x;" gives one.
  EXPECT_EQ(row->list1, (std::vector<CString>{u"a", u"b", u"", u"c"}));
  EXPECT_EQ(row->list2, (std::vector<CString>{u"x"}));

  auto functions = manager.GetQuery<dbquery::CFunctionDicQuery>();
  const auto* f = functions->Find(4);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->name, CString(u"名稱"));
  // Pool ids count only the groups that have a key, so groups 0, 2 and 4 get 0, 1 and 2, and the
  // groups between them get kNoId without using up a number.
  const int expectedIds[] = {0, dbquery::CFunctionDicGroup::kNoId, 1,
                             dbquery::CFunctionDicGroup::kNoId, 2};
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(f->groups[g].poolId, expectedIds[g]) << g;
    EXPECT_EQ(f->groups[g].number, g * 10);
    EXPECT_EQ(f->groups[g].list, (std::vector<CString>{u"l1", u"l2"}));
  }
}

// Bad files give an empty, loaded table and a log line, never a crash.
TEST_F(QueryTablesTest, BadFilesGiveEmptyTablesAndALogLine) {
  const std::string good = folder_->EncryptTable("1|x|1|on\n");
  // Whole blocks whose last byte is no valid PKCS #7 padding.
  const std::string zeroPad = folder_->EncryptTableNoPadding("1|x|1|on\n" + std::string(23, '\0'));
  // The text is 9 bytes, so 23 more make 32, two whole blocks of 16. 0x11 is 17, one more than a
  // block can hold as padding.
  const std::string longPad = folder_->EncryptTableNoPadding("1|x|1|on\n" + std::string(23, '\x11'));
  // The last byte, 3, is a valid length by itself, but the three bytes it covers are 1, 2 and 3
  // instead of three times 3. A check of the last byte alone would accept this.
  const std::string mixedPad =
      folder_->EncryptTableNoPadding("1|x|1|on\n" + std::string(20, '\x03') + "\x01\x02\x03");
  const struct {
    const char* name;
    bool present;
    std::string bytes;
  } cases[] = {
      {"missing", false, ""},
      {"empty", true, ""},
      {"truncated", true, good.substr(0, good.size() - 3)},
      {"zero padding", true, zeroPad},
      {"padding above a block", true, longPad},
      {"inconsistent padding", true, mixedPad},
      {"garbage, not whole blocks", true, std::string(63, '\x7F')},
      {"plain text", true, "1|x|1|on\n"},
  };
  // A new manager for each row is essential, because a table that came out empty still counts as
  // loaded and would not be read again. The file is replaced or removed first, since the previous
  // row's bytes are still there.
  for (const auto& c : cases) {
    if (c.present) folder_->WriteFile("SYS/UPDATE/switch.ini", c.bytes);
    else std::remove((folder_->LinuxPath() + "/SYS/UPDATE/switch.ini").c_str());
    const std::size_t before = Count(LogText(), "switch.ini");
    dbquery::CDBQueryManager manager;
    auto query = manager.GetSwitchQuery();
    ASSERT_TRUE(query) << c.name;
    EXPECT_TRUE(query->m_bLoaded) << c.name;
    EXPECT_EQ(query->m_mapRows.size(), 0u) << c.name;
    // Exactly one line names the file, so a failure is neither silent nor reported twice on its
    // way up.
    EXPECT_EQ(Count(LogText(), "switch.ini"), before + 1) << c.name;
  }
  // The key material never reaches the log.
  const std::string log = LogText();
  EXPECT_EQ(log.find(testsupport::Hex(folder_->tableKey.data(), 16)), std::string::npos);
}

TEST_F(QueryTablesTest, MissingKeyFileGivesEmptyTables) {
  // The table is properly encrypted with the suite folder's key, so what is wrong in this folder
  // is the absence of the key files.
  TempProgramFolder other(/*writeKeys=*/false);
  other.WriteFile("SYS/UPDATE/Param.ini", folder_->EncryptTable("1|v\n"));
  dbquery::CDBQueryManager manager;
  EXPECT_EQ(manager.GetParamQuery()->m_mapRows.size(), 0u);
  EXPECT_FALSE(manager.GetParamText(1));
}

TEST_F(QueryTablesTest, ReloadReadsTheFileAgainAndLoadedTablesAreNotReread) {
  folder_->WriteTable("color.ini", "1|FF0000|00FF00|red\n");
  dbquery::CDBQueryManager manager;
  EXPECT_EQ(manager.GetColorQuery()->m_mapRows.size(), 1u);
  folder_->WriteTable("color.ini", "1|FF0000|00FF00|red\n2|0000FF|0000FF|blue\n");
  EXPECT_EQ(manager.GetColorQuery()->m_mapRows.size(), 1u);  // loaded once
  EXPECT_TRUE(manager.ReloadQuery<dbquery::CColorQuery>());
  EXPECT_EQ(manager.GetColorQuery()->m_mapRows.size(), 2u);
  // Only the color table was asked for, yet the map has six entries, so it also holds queries that
  // have not been used. A reload adds no entry, but a new kind of query would change this number.
  EXPECT_EQ(manager.m_mapQueries.size(), 6u);
}

TEST_F(QueryTablesTest, ParamTextOutlivesAReloadOfItsTable) {
  folder_->WriteTable("Param.ini", "5|0.6\n7|seven\n");
  dbquery::CDBQueryManager manager;
  // The result has to own its text: the reload below replaces the row it came from, and a
  // reference into the table would be left dangling.
  const auto before = manager.GetParamText(5);
  folder_->WriteTable("Param.ini", "5|a value long enough to need a buffer of its own\n");
  ASSERT_TRUE(manager.ReloadQuery<dbquery::CParamQuery>());
  ASSERT_TRUE(before);
  EXPECT_EQ(*before, CString(u"0.6"));
  EXPECT_EQ(manager.GetParamText(5).value_or(u""),
            CString(u"a value long enough to need a buffer of its own"));
  // A reload replaces the rows instead of merging them, so id 7, missing from the new file, is
  // gone.
  EXPECT_FALSE(manager.GetParamText(7));
}

// Two threads asking for a table nobody has loaded yet: the second waits for
// the first one's load and gets the same, once-loaded rows. The table is a
// FIFO, so the first load stays in its open until the test writes to it.
TEST_F(QueryTablesTest, FirstUseFromTwoThreadsLoadsOnce) {
  using testsupport::ThreadWait;
  // Writing and then removing a plain file makes sure that the folder exists and the name is free,
  // since mkfifo fails on a name already in use.
  folder_->WriteFile("SYS/UPDATE/switch.ini", "");
  const std::string path = folder_->LinuxPath() + "/SYS/UPDATE/switch.ini";
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

  dbquery::CDBQueryManager manager;
  std::shared_ptr<dbquery::CSwitchQuery> first, second;
  // Zero means that the thread has not started yet. Each thread stores its id before it asks for
  // the table, so the probe can watch it while it is blocked inside the call.
  std::atomic<pid_t> firstTid{0}, secondTid{0};
  std::atomic<bool> firstDone{false}, secondDone{false};
  std::thread a([&] {
    firstTid = testsupport::CurrentThreadId();
    first = manager.GetSwitchQuery();
    firstDone = true;
  });
  while (firstTid == 0) std::this_thread::yield();
  ThreadWait wait;
  // The first thread may wait briefly for some other lock on its way, so lock waits are passed
  // over until it stops elsewhere or finishes. It must be held in the open before the second
  // thread starts, or the second could become the loader.
  do wait = testsupport::UntilThreadWaits(firstTid, firstDone);
  while (wait == ThreadWait::kLockWait);
  ASSERT_EQ(wait, ThreadWait::kOpenWait);

  std::thread b([&] {
    secondTid = testsupport::CurrentThreadId();
    second = manager.GetSwitchQuery();
    secondDone = true;
  });
  while (secondTid == 0) std::this_thread::yield();
  // A second load would stop in the FIFO's open as well.
  const ThreadWait secondWait = testsupport::UntilThreadWaits(secondTid, secondDone);

  const std::string table = folder_->EncryptTable("1|a|1|one\n2|b|0|two\n");
  // Opening the write end releases the reader held in its open. Closing it after the write gives
  // that reader the end of file, without which its load would not finish.
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, table.data(), table.size()), static_cast<ssize_t>(table.size()));
  ::close(fd);
  a.join();
  b.join();
  std::remove(path.c_str());

  // Compared only after both joins, so a wrong wait is reported with no thread still running.
  EXPECT_EQ(secondWait, ThreadWait::kLockWait)
      << "the second caller did not wait for the first load (2: it opened the table itself)";
  ASSERT_TRUE(first);
  // Compares the pointers: both callers hold the same query object, not two equal copies.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->m_mapRows.size(), 2u);
  ASSERT_NE(first->Find(1), nullptr);
  EXPECT_TRUE(first->Find(1)->on);
}

}  // namespace
