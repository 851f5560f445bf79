/*
 * Sets the folder quiet time to zero for the object's life, and polls until the folders'
 * timestamps lie behind the clock.
 */
#include "tests/platform/support/quiet_folders.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/base/folder_listing_testing.h"

namespace platform::testing {

namespace {

long long Ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

}  // namespace

QuietFolders::QuietFolders() { SetFolderQuietTimeForTests(std::chrono::nanoseconds(0)); }

QuietFolders::~QuietFolders() { SetFolderQuietTimeForTests(std::chrono::nanoseconds(-1)); }

bool QuietFolders::WaitFor(const std::vector<std::string>& folders) const {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Linux stamps files from this coarse clock, which moves in ticks, so the two compare
    // directly.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    bool quiet = true;
    for (const auto& folder : folders) {
      struct stat st;
      if (::stat(folder.c_str(), &st) != 0) return false;
      // An equal time is not yet quiet, since another change within the same tick would leave the
      // same stamp.
      if (std::max(Ns(st.st_mtim), Ns(st.st_ctim)) >= Ns(now)) quiet = false;
    }
    if (quiet) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace platform::testing
