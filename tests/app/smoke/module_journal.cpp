// The call notes of the walks' quote module: every call the shell makes
// into the module goes, with the time of the program's clock it came, to
// "module_calls.txt" in the program folder, one line each:
// "YYYY-MM-DD HH:MM:SS.mmm <module> <call> <arguments>". A walk that counts
// the main window's timers reads it back, since the client is another
// process. Nothing is forced.
#include <cstdio>
#include <mutex>
#include <string>

#include "modules/common/module_testing.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"

namespace module_calls {

bool Noting() { return true; }

void Note(const char* module, const char* call, const std::string& arguments) {
  static std::mutex mutex;
  static std::FILE* file = nullptr;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::lock_guard lock(mutex);
  if (!file) {
    const std::string path = platform::ToLinuxPath(platform::ProgramFolder() + u"\\module_calls.txt");
    file = std::fopen(path.c_str(), "a");
    if (!file) return;
  }
  std::fprintf(file, "%04u-%02u-%02u %02u:%02u:%02u.%03u %s %s %s\n", now.wYear, now.wMonth, now.wDay, now.wHour,
               now.wMinute, now.wSecond, now.wMilliseconds, module, call, arguments.c_str());
  std::fflush(file);
}

bool Forced(const char*, std::intptr_t&) { return false; }

}  // namespace module_calls
