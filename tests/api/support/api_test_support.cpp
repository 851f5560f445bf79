#include "tests/api/support/api_test_support.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>

#include "api/local_environment.h"
#include "foundation/app_log.h"
#include "foundation/program_keys.h"
#include "foundation/singleton_manager.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "tools/test_peers/tls_fixture.h"

namespace apitest {

namespace {

class ProcessLog {
 public:
  static ProcessLog& Get() {
    static ProcessLog log;
    return log;
  }
  std::string Text() {
    GetService<CLog_File>()->Flush();
    std::ifstream in(folder_ + "/Log/20240305_msg.LOG", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return platform::Utf16ToUtf8(text);
  }
  ~ProcessLog() {
    Log_shutdown();
    peers::RemoveTree(folder_);
  }

 private:
  ProcessLog() {
    folder_ = peers::MakeTempFolder("api_log_");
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
  std::string folder_;
};

}  // namespace

ProgramFolder::ProgramFolder() {
  ProcessLog::Get();
  folder_ = peers::MakeTempFolder("api_program_");
  std::random_device random;
  static const char kHex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 64; ++i) key.push_back(kHex[random() % 16]);
  Write("SYS/SET/Keys.ini", "[StringCipher]\r\nKey=" + key + "\r\n");
  ::mkdir((folder_ + "/USER").c_str(), 0700);
  ::mkdir((folder_ + "/USER/SET").c_str(), 0700);
  platform::SetProgramFolderForTests(platform::ToWindowsPath(folder_));
  foundation::ReloadProgramKeys();
  GetLocalEnvironment().homeFolder = CString(platform::ToWindowsPath(folder_));
}

ProgramFolder::~ProgramFolder() {
  GetLocalEnvironment().homeFolder.Empty();
  platform::SetProgramFolderForTests(u"");
  foundation::ReloadProgramKeys();
  peers::RemoveTree(folder_);
}

void ProgramFolder::Write(const std::string& relative, const std::string& bytes) const {
  std::string path = folder_;
  std::size_t at = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', at);
    if (slash == std::string::npos) break;
    ::mkdir((folder_ + "/" + relative.substr(0, slash)).c_str(), 0700);
    at = slash + 1;
  }
  std::ofstream(folder_ + "/" + relative, std::ios::binary) << bytes;
}

std::string ProgramFolder::Read(const std::string& relative) const {
  std::ifstream in(folder_ + "/" + relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ProgramFolder::Exists(const std::string& relative) const {
  struct stat st {};
  return ::stat((folder_ + "/" + relative).c_str(), &st) == 0;
}

int ProgramFolder::Mode(const std::string& relative) const {
  struct stat st {};
  if (::stat((folder_ + "/" + relative).c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

std::string LogText() { return ProcessLog::Get().Text(); }

}  // namespace apitest
