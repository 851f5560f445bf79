/*
 * Runs the process log in a temporary folder under a fixed date and reads back what it wrote. The
 * constructor sets the clock before it starts the log, Text flushes and decodes the day's file,
 * and the destructor stops the log before it deletes the folder.
 */
#include "tests/foundation/support/fixed_date_log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "foundation/app_log.h"
#include "foundation/singleton_manager.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace fs = std::filesystem;

namespace testsupport {

FixedDateLog& FixedDateLog::Get() {
  static FixedDateLog log;
  return log;
}

FixedDateLog::FixedDateLog() {
  std::string pattern = (fs::temp_directory_path() / "test_log_XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // Comes before Log_init so that no file can be named after the real date; Text opens the name
  // made from this one.
  foundation::SetLogClock([] {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    return t;
  });
  const std::u16string windows = platform::ToWindowsPath(folder_);
  const std::u16string logFolder = windows + u"\\Log";
  Log_init(windows.c_str(), logFolder.c_str());
  GetService<CLog_File>()->SetMaxLevel(4);
}

FixedDateLog::~FixedDateLog() {
  Log_shutdown();
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string FixedDateLog::Text() {
  GetService<CLog_File>()->Flush();
  std::ifstream in(folder_ + "/Log/20240305_msg.LOG", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file is UTF-16LE behind a byte-order mark.
  std::u16string text;
  // Starts behind the mark and joins the low byte first: 0A 8A becomes 0x8A0A. An odd last byte is
  // ignored, and a missing file gives an empty text.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return platform::Utf16ToUtf8(text);
}

}  // namespace testsupport
