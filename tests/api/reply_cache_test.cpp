// Reply caches: sizes on disk, round trips, owner-only files, and files
// that are missing or corrupt.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dirent.h>

#include <thread>
#include <vector>

#include "api/reply_cache.h"
#include "foundation/base64.h"
#include "foundation/string_cipher.h"
#include "tests/api/support/api_test_support.h"

namespace {

class ReplyCache : public ::testing::Test {
 protected:
  apitest::ProgramFolder folder_;
};

TEST_F(ReplyCache, SizesOnDiskAndRoundTrip) {
  struct Row {
    const char16_t* text;
    // Padding adds 1 to 16 bytes, then base64 turns each 3 bytes into 4 characters, rounded up. 15
    // bytes become 16 and give 24; 16 become 32 and give 44. The third text has 35 bytes in UTF-8,
    // since each Chinese character takes three, so it becomes 48 and gives 64.
    std::size_t base64Length;
  } rows[] = {
      {u"123456789012345", 24},  // 15 bytes: one block
      {u"1234567890123456", 44},  // 16 bytes: two blocks, one of padding
      {u"{\"code\":\"00000\",\"name\":\"\u738b\u5c0f\u660e\"}", 64},
  };
  for (const Row& row : rows) {
    SaveStageCache(row.text, u"101.ini");
    const std::string stored = folder_.Read("USER/SET/101.ini");
    EXPECT_EQ(stored.size(), row.base64Length) << stored;
    // The base64 text is one unbroken line.
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(LoadStageCache(u"101.ini"), CString(row.text));
  }
  // The program's own string cipher reads the same file.
  SaveStageCache(u"123456789012345", u"139.ini");
  EXPECT_EQ(DecryptString(CString(folder_.Read("USER/SET/139.ini").c_str())),
            CString(u"123456789012345"));
}

TEST_F(ReplyCache, WrittenOwnerOnlyEvenOverAnOpenFile) {
  // Starts with a file that others may read. A save that only overwrote the content would keep the
  // 0644 set below.
  folder_.Write("USER/SET/139u.ini", "old");
  ::chmod((folder_.Path() + "/USER/SET/139u.ini").c_str(), 0644);
  SaveStageCache(u"account-and-password", u"139u.ini");
  EXPECT_EQ(folder_.Mode("USER/SET/139u.ini"), 0600);
  EXPECT_EQ(LoadStageCache(u"139u.ini"), CString(u"account-and-password"));
  // A temporary file left here could hold the same private text as the cache.
  EXPECT_FALSE(folder_.Exists("USER/SET/139u.ini.tmp"));
}

TEST_F(ReplyCache, SavesFromTwoThreadsEachLeaveAWholeFile) {
  // The stage pattern saves from whichever thread got the reply; two saves
  // of one cache at once must not mix their bytes or fail one another.
  const CString first(u"{\"code\":\"00000\",\"v\":\"first reply, somewhat longer than the other\"}");
  const CString second(u"{\"code\":\"00000\",\"v\":\"second\"}");
  auto save = [](const CString& text) {
    // Many rounds make it likely that the two threads really meet in the middle of a save.
    for (int i = 0; i < 300; ++i) SaveStageCache(text, u"150.ini");
  };
  std::thread a(save, first), b(save, second);
  // Both threads must have ended before the file is read and the folder listed; until then a
  // temporary file may rightly exist.
  a.join();
  b.join();
  const CString loaded = LoadStageCache(u"150.ini");
  // Which save comes last is open, so either text is right. A mixture would equal neither or fail
  // to decrypt.
  EXPECT_TRUE(loaded == first || loaded == second);
  const std::string log = apitest::LogText();
  EXPECT_EQ(log.find("打開150.ini發生錯誤"), std::string::npos) << log;
  EXPECT_EQ(log.find("150.ini檔案內容無效"), std::string::npos) << log;
  // No temporary file stays behind.
  std::vector<std::string> names;
  if (DIR* dir = ::opendir((folder_.Path() + "/USER/SET").c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // The whole folder is compared, so a leftover under any name fails the test.
  EXPECT_EQ(names, std::vector<std::string>{"150.ini"});
}

TEST_F(ReplyCache, FolderIsMadeWhenMissing) {
  ::rmdir((folder_.Path() + "/USER/SET").c_str());
  // The folder was removed just before, which rmdir can do only while it is empty. The save has to
  // make it again.
  SaveStageCache(u"{\"code\":\"00000\"}", u"140.ini");
  EXPECT_EQ(LoadStageCache(u"140.ini"), CString(u"{\"code\":\"00000\"}"));
}

TEST_F(ReplyCache, MissingFileIsEmptyWithALogLine) {
  EXPECT_TRUE(LoadStageCache(u"404.ini").IsEmpty());
  // The 2 at the end is the system's error number for a file that does not exist.
  EXPECT_NE(apitest::LogText().find("打開404.ini發生錯誤:2"), std::string::npos);
}

std::string EncryptedBytes(const std::string& plain) {
  // Whole blocks with at least one byte of padding: 10 bytes need 16, and exactly 16 need 32.
  std::vector<std::uint8_t> out((plain.size() / 16 + 1) * 16);
  AesEncryptBuffer(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), out.data(),
                   out.size());
  return Base64Encode(out.data(), out.size());
}

// Each row fails at a different step: base64, block length, UTF-8, and no content at all. An empty
// file counts as corrupt, not as missing, so it gets the line about invalid content.
TEST_F(ReplyCache, CorruptFilesAreIgnoredWithALogLine) {
  struct Row {
    const char* name;
    std::string content;
  } rows[] = {
      {"a.ini", "!!!! not base64"},
      {"b.ini", Base64Encode("12345", 5)},             // not whole blocks
      {"c.ini", EncryptedBytes("\xff\xfe\xfd broken")},  // not UTF-8
      {"d.ini", ""},
  };
  for (const Row& row : rows) {
    folder_.Write(std::string("USER/SET/") + row.name, row.content);
    EXPECT_TRUE(LoadStageCache(CString(row.name)).IsEmpty()) << row.name;
    EXPECT_NE(apitest::LogText().find(std::string(row.name) + "檔案內容無效"), std::string::npos)
        << row.name;
  }
}

TEST_F(ReplyCache, TracesDoNotCarryTokensOrPasswords) {
  SaveStageCache(u"{\"code\":\"00000\",\"token\":\"S3CRET-TOKEN\"}", u"139.ini");
  SaveStageCache(u"userP4SSWORD", u"139u.ini");
  SaveStageCache(u"{\"code\":\"00000\",\"kid\":\"K1D-SECRET\",\"ktime\":\"KT1ME-SECRET\","
                 u"\"ak\":\"AK-SECRET\"}",
                 u"140.ini");
  // The loads must succeed first, because reading a cache also writes its content to the log that
  // is searched below.
  EXPECT_FALSE(LoadStageCache(u"139.ini").IsEmpty());
  EXPECT_FALSE(LoadStageCache(u"139u.ini").IsEmpty());
  EXPECT_FALSE(LoadStageCache(u"140.ini").IsEmpty());
  const std::string log = apitest::LogText();
  // Only the values of the sensitive members become "***"; names and code stay readable in the
  // trace.
  EXPECT_NE(log.find("139.ini檔案內容:{\"code\":\"00000\",\"token\":\"***\"}"), std::string::npos);
  EXPECT_NE(log.find("140.ini檔案內容:{\"code\":\"00000\",\"kid\":\"***\",\"ktime\":\"***\","
                     "\"ak\":\"***\"}"),
            std::string::npos);
  // Searches the whole log, so traces of the saves count as well as those of the loads. The
  // 139u.ini text is not JSON and has no member names to mask by.
  for (const char* secret : {"S3CRET-TOKEN", "P4SSWORD", "K1D-SECRET", "KT1ME-SECRET", "AK-SECRET"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
