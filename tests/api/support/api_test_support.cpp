/*
 * Gives a test its own program folder and points the process at it. The constructor makes the
 * folder, writes a random key and then switches the program folder, the loaded keys and the home
 * folder over; the destructor turns them away again before deleting the tree. These settings are
 * shared by the whole process, so two ProgramFolder objects must not live at once. The file
 * helpers take paths relative to that folder.
 */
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
#include "tests/foundation/support/fixed_date_log.h"
#include "tools/test_peers/tls_fixture.h"

namespace apitest {

ProgramFolder::ProgramFolder() {
  testsupport::FixedDateLog::Get();
  folder_ = peers::MakeTempFolder("api_program_");
  std::random_device random;
  static const char kHex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 64; ++i) key.push_back(kHex[random() % 16]);
  // Has to be on disk before ReloadProgramKeys below.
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

// Creates missing parent folders from the top down and replaces an existing file. For
// SYS/SET/VRF.ini it makes SYS, then SYS/SET; mkdir failing on a folder that exists is ignored.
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

// A missing file gives an empty string, the same as an empty one; use Exists to tell them apart.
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

std::string LogText() { return testsupport::FixedDateLog::Get().Text(); }

}  // namespace apitest
