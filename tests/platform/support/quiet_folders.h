// Folder listings are kept only for folders that have been unchanged for a
// moment (platform/base/folder_listing.h). Tests of what the kept listings
// answer make that moment one clock tick and wait for it, instead of the
// seconds a real program folder has had.
#pragma once

#include <string>
#include <vector>

namespace platform::testing {

class QuietFolders {
 public:
  QuietFolders();
  ~QuietFolders();
  QuietFolders(const QuietFolders&) = delete;
  QuietFolders& operator=(const QuietFolders&) = delete;

  // Returns once the file-time clock has passed the last change of every
  // folder (Linux paths); false when that did not happen within a second.
  bool WaitFor(const std::vector<std::string>& folders) const;
};

}  // namespace platform::testing
