// JSON files read under a length limit: a file at the limit is read, one a
// byte longer is refused, and a file that never ends is refused once the
// limit is passed instead of being read on.
#include "api/json_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>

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

// A file that never ends (a device, a FIFO) is refused once the limit is
// passed. The one read here is a FIFO fed by a thread with far more than
// the limit, and then ended, so that a reader that does not stop at its
// limit fails at once, with what it took, instead of filling the memory.
TEST(ReadTextFile, AFileThatNeverEndsIsRefusedAtItsLimit) {
  TempProgramFolder folder;
  const std::string path = folder.LinuxPath() + "/endless.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  constexpr std::uintmax_t kOffered = 64 * kLimit;
  std::atomic<std::uintmax_t> taken{0};
  std::atomic<std::uintmax_t> room{0};  // what the FIFO holds unread
  std::thread feeder([&] {
    // A write after the reader has gone fails with EPIPE instead of
    // ending the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the reader
    if (fd < 0) return;
    room = static_cast<std::uintmax_t>(std::max(0, ::fcntl(fd, F_GETPIPE_SZ)));
    const std::string piece(4096, ' ');
    while (taken < kOffered) {
      const ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      taken += static_cast<std::uintmax_t>(n);
    }
    ::close(fd);
  });
  rapidjson::Document doc;
  EXPECT_FALSE(ReadTextFile(doc, PathIn(folder, u"endless.json"), kLimit));
  // A feeder still waiting for a reader (none came) is let go.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (reader >= 0) ::close(reader);
  feeder.join();
  // The reader stops one byte past the limit; beyond that the FIFO holds
  // what it has room for, and the stream may have read ahead by its buffer
  // (a few KiB).
  constexpr std::uintmax_t kReadAhead = 64 * 1024;
  const std::uintmax_t bound = kLimit + 1 + room.load() + kReadAhead;
  ASSERT_LT(bound, kOffered);
  EXPECT_LE(taken.load(), bound) << "the reader took " << taken.load() << " bytes of a file that does not end, with a "
                                 << kLimit << "-byte limit: the limit is not checked while reading";
}

}  // namespace
