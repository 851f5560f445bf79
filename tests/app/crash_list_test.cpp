// The dump list file and the crash-list sender against a scripted
// crash-report server.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/crash/crash_report.h"
#include "app/crash/crash_testing.h"
#include "app/crash/dump_list.h"
#include "app/crash/dump_sender.h"
#include "platform/base/sync.h"
#include "platform/base/threads.h"
#include "platform/base/utf.h"
#include "platform/testing/time_zone.h"
#include "tests/app/crash_scene.h"
#include "tests/foundation/support/fixed_date_log.h"

namespace {

using crashtest::CrashScene;

// The values come back in the expected text of the first test: md5 as code, loginId as loginid,
// hid as mac, and the three versions as tq, quote and koplex. A change here has to be made there
// too.
CrashUploadRecord SampleRecord() {
  CrashUploadRecord record;
  record.md5 = "0123456789abcdef0123456789abcdef";
  record.loginId = "tester";
  record.hid = "001122AABBCC";
  record.os = "Debian 12 x64 6.1";
  record.programVersion = "1.0.48";
  record.quoteVersion = "2.1";
  record.tradingVersion = "3.2";
  return record;
}

// Builds the one-element array that a dump name maps to in the list. The state goes in as a bare
// boolean, the rest as quoted text with no escaping, so values must hold no quotes or backslashes.
// A key named in `without` is left out; the empty default matches no key.
std::string Entry(bool state, const std::string& date, const std::string& code,
                  const std::string& without = std::string()) {
  std::string json = "[{";
  auto add = [&](const std::string& key, const std::string& value) {
    if (key == without) return;
    // The opening "[{" is two characters long, so the first member gets no comma, even when
    // `without` drops "state" and "date" comes first.
    if (json.size() > 2) json += ",";
    json += "\"" + key + "\":" + value;
  };
  add("state", state ? "true" : "false");
  add("date", "\"" + date + "\"");
  add("code", "\"" + code + "\"");
  for (const char* key : {"loginid", "os", "mac", "tq", "quote", "koplex"}) add(key, "\"x\"");
  return json + "}]";
}

// Text that does not parse leaves the document null, so a test that asserts IsObject stops before
// it indexes into it.
rapidjson::Document Parse(const std::string& json) {
  rapidjson::Document doc;
  doc.Parse(json.c_str());
  return doc;
}

class CrashList : public ::testing::Test {
 protected:
  // The pinned day and the loaded list are kept outside the scene; left in place, they would carry
  // over into the next test of the same process.
  void TearDown() override {
    SetCrashTodayForTests(0, 0, 0);
    ClearDumpList();
  }
  void AnswerUpload(const std::string& body) {
    peers::HttpRoute route;
    route.body = body;
    scene.peer.SetRoute("POST", "/upload", route);
  }
  CrashScene scene;
};

TEST_F(CrashList, SavedListIsZeroPaddedJsonUnderTheShippedKey) {
  // AddDumpRecord adds to the list in memory, so it has to start empty for the exact text compared
  // below.
  ClearDumpList();
  AddDumpRecord(u"20240305", SampleRecord(), u"20240305_101112.dmp");
  ASSERT_TRUE(SaveDumpList());

  const std::string file = scene.ListFile();
  ASSERT_EQ(file.size() % 16, 0u);
  const std::string plain = crashtest::ListCipher(file, false);
  // The comparison is by text, so it also fixes the order of the members and the absence of
  // spaces.
  const std::string expected =
      "{\"20240305_101112.dmp\":[{\"state\":false,\"date\":\"20240305\",\"code\":\"0123456789abcdef0123456789abcdef\","
      "\"loginid\":\"tester\",\"os\":\"Debian 12 x64 6.1\",\"mac\":\"001122AABBCC\",\"tq\":\"1.0.48\","
      "\"quote\":\"2.1\",\"koplex\":\"3.2\"}]}";
  // Only the text before the first zero is compared here; the checks after it cover the padding.
  EXPECT_EQ(plain.substr(0, plain.find('\0')), expected);
  // One zero byte, then zeros up to the block.
  EXPECT_EQ(plain.size(), (expected.size() + 1 + 15) / 16 * 16);
  // Because one zero is counted in before rounding up, a text of 31 characters takes 32 bytes but
  // one of 32 takes 48: a terminating zero is there at any length.
  EXPECT_TRUE(std::all_of(plain.begin() + static_cast<long>(expected.size()), plain.end(),
                          [](char c) { return c == '\0'; }));

  EXPECT_EQ(scene.folder.ReadFile("SYS/DMP/dmp.list").size(), file.size());
  struct stat st {};
  ASSERT_EQ(stat(scene.DumpPath("dmp.list").c_str(), &st), 0);
  // The mask drops the file type bits. Only the owner may read or write the list, which holds
  // login and hardware ids.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Read back, marked sent, read back again.
  LoadDumpList();
  auto entries = DumpListEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].complete);
  EXPECT_FALSE(entries[0].state);
  // This changes only the list in memory. The save and the reload that follow make the final check
  // read the state from the file.
  MarkDumpSent(u"20240305_101112.dmp");
  ASSERT_TRUE(SaveDumpList());
  LoadDumpList();
  EXPECT_TRUE(DumpListEntries().at(0).state);
}

// The cipher rounds up to 16 bytes and adds nothing to a full block: 16 stays 16, 17 becomes 32.
// The terminating zero seen in a saved list is therefore the save's doing, not the cipher's.
TEST_F(CrashList, BlockPaddingOnlyWhereNeeded) {
  struct Case {
    std::size_t length;
    std::size_t padded;
  } cases[] = {{1, 16}, {15, 16}, {16, 16}, {17, 32}, {32, 32}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    const std::string data(c.length, 'a');
    EXPECT_EQ(EncryptDumpList(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), out), c.padded);
    std::vector<std::uint8_t> back;
    ASSERT_EQ(DecryptDumpList(out.data(), back, out.size()), 1);
    // The decrypted bytes still carry the padding, so only the first c.length of them are
    // compared.
    EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<long>(c.length)), data);
  }
  std::vector<std::uint8_t> back;
  const std::uint8_t odd[17] = {};
  EXPECT_EQ(DecryptDumpList(odd, back, 17), 0);
}

TEST_F(CrashList, UnreadableListsCountAsEmpty) {
  // One valid list serves twice: cut by a byte it is a bad case, and whole it shows at the end
  // that the same path does load a proper list.
  const std::string good = crashtest::EncryptList("{\"a.dmp\":" + Entry(true, "20240305", "c") + "}");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"length not a multiple of 16", good.substr(0, good.size() - 1)},
      {"garbage blocks", std::string(64, '\x5a')},
      {"not an object", crashtest::EncryptList("[1,2,3]")},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene.folder.WriteFile("SYS/DMP/dmp.list", c.bytes);
    LoadDumpList();
    EXPECT_TRUE(DumpListEntries().empty());
  }
  scene.folder.WriteFile("SYS/DMP/dmp.list", good);
  LoadDumpList();
  EXPECT_EQ(DumpListEntries().size(), 1u);
}

TEST_F(CrashList, ASaveKeepsEntriesAnotherWriterAddedMeanwhile) {
  // The list in memory will know only old.dmp, while the file gains new.dmp behind its back. A
  // save that simply wrote out the memory would lose new.dmp.
  scene.WriteListJson("{\"old.dmp\":" + Entry(false, "20240301", "c") + "}");
  LoadDumpList();
  // Another process (a crash report) lists its dump after our load...
  scene.WriteListJson("{\"old.dmp\":" + Entry(false, "20240301", "c") + ",\"new.dmp\":" +
                      Entry(false, "20240305", "d") + "}");
  // ...while we mark one sent and add one of our own.
  MarkDumpSent(u"old.dmp");
  AddDumpRecord(u"20240305", SampleRecord(), u"mine.dmp");
  ASSERT_TRUE(SaveDumpList());

  const rapidjson::Document doc = Parse(scene.ListJson());
  ASSERT_TRUE(doc.IsObject());
  // Both sides hold old.dmp, and the mark made in memory wins over the false in the file. Of the
  // other two, new.dmp can come only from the file and mine.dmp only from memory.
  EXPECT_TRUE(doc["old.dmp"][0]["state"].GetBool());
  EXPECT_TRUE(doc.HasMember("new.dmp"));
  EXPECT_TRUE(doc.HasMember("mine.dmp"));
}

TEST_F(CrashList, SenderUploadsWhatWasNotSentAndForgetsWhatIsOld) {
  SetCrashTodayForTests(2024, 3, 10);  // cut-off day: 7 March
  AnswerUpload("{\"code\":\"0000\"}");
  const std::string good = scene.WriteDump("good.dmp");
  const std::string wrong = scene.WriteDump("wrongmd5.dmp");
  // The first 30 bytes of a dump. The list below gives the digest of these very bytes, so a digest
  // mismatch is not what keeps this one from being sent.
  const std::string cut = scene.WriteDump("cut.dmp").substr(0, 30);
  scene.folder.WriteFile("SYS/DMP/cut.dmp", cut);
  scene.WriteDump("sent.dmp");
  // Written on 9 March, after the cut-off day, so the clean-up by age leaves these files alone and
  // the outcome rests on the list entries.
  for (const char* name : {"good.dmp", "wrongmd5.dmp", "cut.dmp", "sent.dmp"}) scene.SetWriteDay(name, 2024, 3, 9);

  const std::string g = crashtest::Md5Hex(good);
  // The first three entries have files and are unsent. After them come a name with no file,
  // entries lacking a key, a name that leads out of the folder and a value that is no array. The
  // last three are marked sent: the one dated on the cut-off day, 20240307, stays, while the one
  // dated 20240306 and the one with an unreadable date go.
  scene.WriteListJson("{"
                      "\"good.dmp\":" + Entry(false, "20240309", g) + ","
                      "\"wrongmd5.dmp\":" + Entry(false, "20240309", "ffff") + ","
                      "\"cut.dmp\":" + Entry(false, "20240309", crashtest::Md5Hex(cut)) + ","
                      "\"gone.dmp\":" + Entry(false, "20240309", g) + ","
                      "\"nokoplex.dmp\":" + Entry(false, "20240309", g, "koplex") + ","
                      "\"nostate.dmp\":" + Entry(false, "20240309", g, "state") + ","
                      "\"nodate.dmp\":" + Entry(true, "20240309", g, "date") + ","
                      "\"../../escape.dmp\":" + Entry(false, "20240309", g) + ","
                      "\"notarray.dmp\":{\"state\":true},"
                      "\"sent.dmp\":" + Entry(true, "20240307", g) + ","
                      "\"old.dmp\":" + Entry(true, "20240306", g) + ","
                      "\"baddate.dmp\":" + Entry(true, "2024x306", g) +
                      "}");

  // The result is 0 even though two of the listed dumps could not be sent.
  EXPECT_EQ(CheckDmpList(CrashSystemInfo{}), 0);

  const rapidjson::Document doc = Parse(scene.ListJson());
  ASSERT_TRUE(doc.IsObject());
  std::vector<std::string> names;
  for (const auto& m : doc.GetObject()) names.emplace_back(m.name.GetString());
  // Comparing vectors checks the order as well: the surviving entries keep their places in the
  // list.
  EXPECT_EQ(names, (std::vector<std::string>{"good.dmp", "wrongmd5.dmp", "cut.dmp", "sent.dmp"}));
  EXPECT_TRUE(doc["good.dmp"][0]["state"].GetBool());
  // An unsent dump that fails its check stays listed with its state still false.
  EXPECT_FALSE(doc["wrongmd5.dmp"][0]["state"].GetBool());
  EXPECT_FALSE(doc["cut.dmp"][0]["state"].GetBool());

  // Only the good dump went to the server, as the record says.
  const auto uploads = scene.peer.RecordsFor("/upload");
  ASSERT_EQ(uploads.size(), 1u);
  std::map<std::string, std::string> fields;
  for (const auto& part : uploads[0].parts) fields[part.name] = part.data;
  EXPECT_EQ(fields["MD5"], g);
  EXPECT_EQ(fields["pm"], g);
  EXPECT_EQ(fields["uploadfile"], good);
  EXPECT_EQ(fields["id"], "VRK");
  EXPECT_EQ(fields["im"], "x");
  // A find from the end limited to position 0 is a test for a prefix. The login id comes from the
  // list entry, the error code from the dump itself, since the entry holds none.
  EXPECT_EQ(fields["st"].rfind("LoginID: x\n\nErrorCode: 0xc0000005\n", 0), 0u) << fields["st"];
  // Files were young: none deleted.
  EXPECT_TRUE(scene.folder.Exists("SYS/DMP/good.dmp"));
}

TEST_F(CrashList, OnlyTheCodeOfFourZerosIsAnAcceptedUpload) {
  SetCrashTodayForTests(2024, 3, 10);
  struct Case {
    const char* answer;
    bool accepted;
  } cases[] = {
      {"{\"code\":\"0000\"}", true},
      {"{\"code\":\"00000\"}", false},
      {"{\"msg\":\"ok\"}", false},
      {"{\"code\":0}", false},
      {"<html>error</html>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    AnswerUpload(c.answer);
    // Each pass writes the dump and its entry anew, because an accepted answer marks the entry
    // sent and the next pass would then have nothing to upload.
    const std::string bytes = scene.WriteDump("one.dmp");
    scene.SetWriteDay("one.dmp", 2024, 3, 9);
    scene.WriteListJson("{\"one.dmp\":" + Entry(false, "20240309", crashtest::Md5Hex(bytes)) + "}");
    CheckDmpList(CrashSystemInfo{});
    const rapidjson::Document doc = Parse(scene.ListJson());
    ASSERT_TRUE(doc.HasMember("one.dmp"));
    EXPECT_EQ(doc["one.dmp"][0]["state"].GetBool(), c.accepted);
  }
}

// The exception report (login id, hardware id, crash text) and the dump
// (the process's memory) go only to an https report server, whatever
// address the platform record gives; any other is refused, with a log line,
// before a connection is made.
TEST_F(CrashList, ReportsAndDumpsGoOnlyToAnHttpsServer) {
  // This server would accept both requests if they reached it, so its count of zero connections at
  // the end shows that the refusal came first.
  peers::HttpPeer plain;
  peers::HttpRoute accepted;
  accepted.body = "{\"code\":\"0000\"}";
  plain.SetRoute("POST", "/upload", accepted);
  plain.SetRoute("POST", "/exception", accepted);
  AnswerUpload(accepted.body);
  scene.WriteDump("one.dmp");
  CrashUploadRecord record = SampleRecord();
  record.dumpPath = scene.DumpPath("one.dmp");
  record.report = "LoginID: tester\n\nErrorCode: 0xc0000005";
  const std::string plainAt = "127.0.0.1:" + std::to_string(plain.Port());
  const std::string secureAt = "127.0.0.1:" + std::to_string(scene.peer.Port());
  struct Case {
    const char* name;
    std::string server;
    bool sent;
  };
  // The scheme is matched without regard to case but must be complete: "https:/" with one slash is
  // refused even though the secure server follows it.
  const std::vector<Case> cases = {
      {"plain http", "http://" + plainAt, false},
      {"plain http in capitals", "HTTP://" + plainAt, false},
      {"no scheme", plainAt, false},
      {"scheme cut short", "https:/" + secureAt, false},
      {"https", "https://" + secureAt, true},
      {"https in capitals", "HTTPS://" + secureAt, true},
  };
  testsupport::FixedDateLog& log = testsupport::FixedDateLog::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCrashReportServer(CString(platform::Utf8ToUtf16(c.server).c_str()));
    // The server's records and the log grow over all the cases, so each case notes where they
    // stood and looks only at what it added.
    const std::size_t exceptions = scene.peer.RecordsFor("/exception").size();
    const std::size_t before = log.Text().size();
    CString form;
    SendCrashException(record, form);
    // UploadDump gives 0 for an accepted upload and 1 for a refused one.
    EXPECT_EQ(UploadDump(record), c.sent ? 0 : 1);
    EXPECT_EQ(scene.peer.RecordsFor("/exception").size(), exceptions + (c.sent ? 1 : 0));
    EXPECT_NE(form.Find(u"&st=LoginID%3A%20tester"), -1) << "the form is given back either way";
    const std::string logged = log.Text().substr(before);
    for (const char* exchange : {"exception", "upload"}) {
      const std::string refusal =
          std::string("[Crash]crash report ") + exchange + " error: the report address is not https; refused";
      EXPECT_EQ(logged.find(refusal) != std::string::npos, !c.sent) << exchange;
    }
  }
  EXPECT_EQ(plain.Connections(), 0);
  // Two of the six cases are https, and each sends one exception report and one upload.
  EXPECT_EQ(scene.peer.RecordsFor("/upload").size(), 2u);
  EXPECT_EQ(scene.peer.RecordsFor("/exception").size(), 2u);
}

// Two rules meet here: age removes stale.dmp, and of the 31 young dumps the count limit removes
// the oldest. Names start at 100 so that all have three digits.
TEST_F(CrashList, CleaningKeepsThirtyYoungDumpsAndNoneOlderThanThreeDays) {
  SetCrashTodayForTests(2024, 3, 10);
  std::string json = "{";
  for (int i = 0; i < 31; ++i) {
    const std::string name = "young" + std::to_string(100 + i) + ".dmp";
    scene.folder.WriteFile("SYS/DMP/" + name, "d");
    // The last argument is in seconds from noon, so each file is one second younger than the one
    // before.
    scene.SetWriteDay(name, 2024, 3, 9, i);  // young100 is the oldest
    json += (i ? "," : "") + std::string("\"") + name + "\":" + Entry(true, "20240309", "c");
  }
  scene.folder.WriteFile("SYS/DMP/stale.dmp", "d");
  // One day before the cut-off of 7 March. Its entry below says 20240309, so it is the file's
  // write time that condemns it, not the listed date.
  scene.SetWriteDay("stale.dmp", 2024, 3, 6);
  scene.folder.WriteFile("SYS/DMP/notes.txt", "kept");
  // Far older than the cut-off, yet kept: the clean-up takes dumps and not other files in the
  // folder.
  scene.SetWriteDay("notes.txt", 2024, 1, 1);
  scene.WriteListJson(json + ",\"stale.dmp\":" + Entry(true, "20240309", "c") + "}");

  CheckDmpList(CrashSystemInfo{});

  EXPECT_FALSE(scene.folder.Exists("SYS/DMP/young100.dmp"));
  EXPECT_TRUE(scene.folder.Exists("SYS/DMP/young101.dmp"));
  EXPECT_TRUE(scene.folder.Exists("SYS/DMP/young130.dmp"));
  EXPECT_FALSE(scene.folder.Exists("SYS/DMP/stale.dmp"));
  EXPECT_TRUE(scene.folder.Exists("SYS/DMP/notes.txt"));
  const rapidjson::Document doc = Parse(scene.ListJson());
  EXPECT_FALSE(doc.HasMember("young100.dmp"));
  EXPECT_FALSE(doc.HasMember("stale.dmp"));
  // 32 entries less young100 and stale leaves 30; the entry goes along with its file.
  EXPECT_EQ(doc.MemberCount(), 30u);
}

// The cut-off is the local day three days before today: what was written
// in the first second of that day stays, what was written in the last
// second of the day before goes, over the end of a month as anywhere. The
// days are Taipei's, whose midnight is not UTC's.
TEST_F(CrashList, TheCutOffFallsOnALocalDayThreeDaysBack) {
  // Must live to the end of the test, since both the write times and the clean-up depend on the
  // zone. Midnight in Taipei is 16:00 UTC of the day before, so a cut-off counted in UTC days
  // would fall elsewhere.
  const platform::testing::ScopedTimeZone taipei("Asia/Taipei");
  SetCrashTodayForTests(2024, 3, 2);  // 2024 is a leap year: the cut-off is 28 February
  // Noon plus 43199 seconds is 23:59:59, and noon minus 43200 is 00:00:00 of the same day.
  constexpr int kLastSecond = 12 * 3600 - 1, kFirstSecond = -12 * 3600;  // from noon
  const struct {
    const char* name;
    int month, day, fromNoon;
    const char* listDate;
    bool kept;
  } dumps[] = {
      {"lastbefore.dmp", 2, 27, kLastSecond, "20240227", false},
      {"firstofcutoff.dmp", 2, 28, kFirstSecond, "20240228", true},
      {"leapday.dmp", 2, 29, 0, "20240229", true},
      {"today.dmp", 3, 2, kFirstSecond, "20240302", true},
  };
  std::string json = "{";
  for (const auto& dump : dumps) {
    scene.folder.WriteFile(std::string("SYS/DMP/") + dump.name, "d");
    scene.SetWriteDay(dump.name, 2024, dump.month, dump.day, dump.fromNoon);
    // The listed date is the same day as the write time, so the rule for entries and the rule for
    // files must agree on each dump.
    json += (json.size() > 1 ? "," : "") + std::string("\"") + dump.name + "\":" + Entry(true, dump.listDate, "c");
  }
  scene.WriteListJson(json + "}");

  CheckDmpList(CrashSystemInfo{});

  const rapidjson::Document doc = Parse(scene.ListJson());
  ASSERT_TRUE(doc.IsObject());
  for (const auto& dump : dumps) {
    EXPECT_EQ(scene.folder.Exists(std::string("SYS/DMP/") + dump.name), dump.kept) << dump.name;
    EXPECT_EQ(doc.HasMember(dump.name), dump.kept) << dump.name;
  }
}

// The sender runs at every start: its progress lines stay off the user's
// terminal unless the debug switch asks for them.
TEST_F(CrashList, ProgressReachesTheTerminalOnlyWithTheDebugSwitch) {
  struct Row {
    const char* value;  // null: not set
    bool shown;
  } rows[] = {{nullptr, false}, {"0", false}, {"", false}, {"1", true}};
  const char* before = std::getenv("PLATFORM_DEBUG_OUTPUT");
  // Copied because setenv and unsetenv may invalidate what getenv returned; after the loop
  // `before` is only tested for null.
  const std::string saved = before ? before : "";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(unset)");
    if (row.value) ::setenv("PLATFORM_DEBUG_OUTPUT", row.value, 1);
    else ::unsetenv("PLATFORM_DEBUG_OUTPUT");
    testing::internal::CaptureStdout();
    CheckDmpList(CrashSystemInfo{});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Check DmpList...") != std::string::npos, row.shown) << out;
    // With the switch off, nothing at all may be printed, not just the line looked for above.
    if (!row.shown) {
      EXPECT_EQ(out, "");
    }
  }
  // The environment belongs to the whole process, so the old value, or its absence, is put back
  // for later tests.
  if (before) ::setenv("PLATFORM_DEBUG_OUTPUT", saved.c_str(), 1);
  else ::unsetenv("PLATFORM_DEBUG_OUTPUT");
}

TEST_F(CrashList, SenderRunsOnAThreadTheShutdownCanStop) {
  SetCrashTodayForTests(2024, 3, 10);
  const std::string bytes = scene.WriteDump("one.dmp");
  scene.SetWriteDay("one.dmp", 2024, 3, 9);
  scene.WriteListJson("{\"one.dmp\":" + Entry(false, "20240309", crashtest::Md5Hex(bytes)) + "}");
  AnswerUpload("{\"code\":\"0000\"}");
  const CrashSystemInfo info{"os", "cpu", "mem", "screen", "1.0", "2.0", "3.0"};
  HANDLE thread = StartCrashListSender(&info);
  ASSERT_NE(thread, nullptr);
  // A limit of 20 seconds lets a stuck sender fail the test instead of hanging it.
  ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
  // Starts at 1 so that the 0 expected below can only have come from the thread.
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0u);
  // The shutdown's stop of an ended thread changes nothing.
  TerminateThread(thread, static_cast<DWORD>(-1));
  CloseHandle(thread);
  EXPECT_EQ(scene.peer.RecordsFor("/upload").size(), 1u);
  // Starting the sender also makes the given system info available through GetCrashSystemInfo.
  EXPECT_EQ(GetCrashSystemInfo().tradingVersion, "3.0");
}

}  // namespace
