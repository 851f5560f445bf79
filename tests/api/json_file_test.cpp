// JSON files read under a length limit: a file at the limit is read, one a
// byte longer is refused, and a file far longer is refused once the limit
// is passed instead of being read on. Only a regular file, or a link to
// one, is read: a FIFO, a folder or a link to either at the path is never
// opened and reads as no file, with a log line.
#include "api/json_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "tests/foundation/support/fixed_date_log.h"
#include "tests/foundation/support/test_folder.h"

namespace {

using testsupport::TempProgramFolder;

constexpr std::uintmax_t kLimit = 64 * 1024;

CString PathIn(const TempProgramFolder& folder, const char16_t* name) {
  return CString(folder.WindowsPath().c_str()) + u"\\" + name;
}

// Bytes this thread has read from files so far (the kernel's count).
std::uintmax_t BytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  std::uintmax_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "/proc/thread-self/io gives no rchar";
  return 0;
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

// A file far longer than the limit (sparse: it takes no disk) is refused
// once the limit is passed, and no more of it is read than the limit and
// the byte that passes it; a reader that checked the length only once it
// had read everything would take the whole file.
TEST(ReadTextFile, AFileFarPastItsLimitIsReadOnlyUpToTheLimit) {
  TempProgramFolder folder;
  const std::string path = folder.LinuxPath() + "/long.json";
  constexpr std::uintmax_t kLength = 1024 * kLimit;
  {
    std::ofstream(path, std::ios::binary) << "{\"a\":\"";
  }
  std::filesystem::resize_file(path, kLength);
  rapidjson::Document doc;
  const std::uintmax_t before = BytesReadByThisThread();
  EXPECT_FALSE(ReadTextFile(doc, PathIn(folder, u"long.json"), kLimit));
  const std::uintmax_t taken = BytesReadByThisThread() - before;
  // What else this thread reads meanwhile (the count's own file) is far
  // below this.
  constexpr std::uintmax_t kElsewhere = 16 * 1024;
  EXPECT_LE(taken, kLimit + 1 + kElsewhere) << "the reader took " << taken << " bytes of a " << kLength
                                            << "-byte file, with a " << kLimit
                                            << "-byte limit: the limit is not checked while reading";
}

// What may stand at the path of a per-user file.
enum class Found { kFile, kLinkToFile, kDanglingLink, kFifo, kLinkToFifo, kFolder };

// Long enough for a read of a small file on a loaded machine; a read still
// running then waits on what it opened.
constexpr std::chrono::seconds kReadDeadline{20};

TEST(ReadTextFile, OnlyARegularFileOrALinkToOneIsOpened) {
  struct Case {
    const char* label;
    Found found;
    bool read;    // true: the JSON comes back
    bool logged;  // "not a regular file" is logged
  };
  const Case cases[] = {
      {"a regular file", Found::kFile, true, false},
      {"a link to a regular file", Found::kLinkToFile, true, false},
      // Nothing is there, as for a file never written.
      {"a dangling link", Found::kDanglingLink, false, false},
      {"a FIFO", Found::kFifo, false, true},
      {"a link to a FIFO", Found::kLinkToFifo, false, true},
      {"a folder", Found::kFolder, false, true},
  };
  testsupport::FixedDateLog& log = testsupport::FixedDateLog::Get();
  const std::string json = R"({"button_name":"toolbar.split.03"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempProgramFolder folder;
    const std::string target = folder.LinuxPath() + "/page.json";
    const std::string elsewhere = folder.LinuxPath() + "/elsewhere";
    switch (c.found) {
      case Found::kFile:
        folder.WriteFile("page.json", json);
        break;
      case Found::kLinkToFile:
        folder.WriteFile("elsewhere", json);
        ASSERT_EQ(::symlink(elsewhere.c_str(), target.c_str()), 0);
        break;
      case Found::kDanglingLink:
        ASSERT_EQ(::symlink(elsewhere.c_str(), target.c_str()), 0);
        break;
      case Found::kFifo:
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
        break;
      case Found::kLinkToFifo:
        ASSERT_EQ(::mkfifo(elsewhere.c_str(), 0600), 0);
        ASSERT_EQ(::symlink(elsewhere.c_str(), target.c_str()), 0);
        break;
      case Found::kFolder:
        ASSERT_TRUE(std::filesystem::create_directory(target));
        break;
    }
    const std::size_t logged = log.Text().size();

    // On a thread of its own, so that a read waiting on what it opened
    // fails the case instead of hanging the test.
    rapidjson::Document doc;
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    std::thread reader([&] { done.set_value(ReadTextFile(doc, PathIn(folder, u"page.json"))); });
    const bool finished = result.wait_for(kReadDeadline) == std::future_status::ready;
    if (!finished) {
      // A writer that comes and goes lets the FIFO's opener go, and its
      // reads then find the end.
      const int writer = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
    reader.join();
    EXPECT_TRUE(finished) << "the read was still waiting after " << kReadDeadline.count()
                          << " s: it opened what is at the path";
    EXPECT_EQ(result.get(), c.read);
    if (c.read) {
      EXPECT_TRUE(doc.IsObject() && doc.HasMember("button_name"));
    }
    const std::string said = log.Text().substr(logged);
    EXPECT_EQ(said.find("Read page.json refused: not a regular file") != std::string::npos, c.logged) << said;
  }
}

}  // namespace
