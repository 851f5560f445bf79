// JSON files read under a length limit: a file at the limit is read, one a
// byte longer is refused, and a file that never ends (a device) is refused
// once the limit is passed instead of being read on.
#include "api/json_file.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <string>

#include "tests/foundation/support/test_folder.h"

namespace {

using testsupport::TempProgramFolder;

constexpr std::uintmax_t kLimit = 64 * 1024;

CString PathIn(const TempProgramFolder& folder, const char16_t* name) {
  return CString(folder.WindowsPath().c_str()) + u"\\" + name;
}

TEST(ReadTextFile, ReadsAFileUpToItsLimitAndNoFurther) {
  TempProgramFolder folder;
  const std::string json = R"({"button_name":"toolbar.split.03"})";
  const struct {
    std::uintmax_t length;
    bool read;
  } rows[] = {{json.size(), true}, {kLimit, true}, {kLimit + 1, false}, {3 * kLimit, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    std::string text = json;
    text.resize(static_cast<size_t>(row.length), ' ');
    folder.WriteFile("page.json", text);
    rapidjson::Document doc;
    EXPECT_EQ(ReadTextFile(doc, PathIn(folder, u"page.json"), kLimit), row.read);
    if (row.read) {
      EXPECT_TRUE(doc.IsObject() && doc.HasMember("button_name"));
    }
  }
  // Without a limit the long one is read.
  rapidjson::Document doc;
  EXPECT_TRUE(ReadTextFile(doc, PathIn(folder, u"page.json")));
}

TEST(ReadTextFile, AFileThatNeverEndsIsRefusedAtItsLimit) {
  TempProgramFolder folder;
  ASSERT_EQ(::symlink("/dev/zero", (folder.LinuxPath() + "/endless.json").c_str()), 0);
  rapidjson::Document doc;
  EXPECT_FALSE(ReadTextFile(doc, PathIn(folder, u"endless.json"), kLimit));
}

}  // namespace
