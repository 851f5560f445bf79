// Second process for the named-mutex tests: creates the named mutex given as
// argument, initially owned, reports "held <last error>" on stdout, then
// obeys stdin: "release" releases it and exits, "exit" exits still holding it.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/base/sync.h"
#include "platform/base/utf.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::u16string name = platform::Utf8ToUtf16(argv[1]);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  if (!mutex) {
    std::printf("failed %u\n", static_cast<unsigned>(GetLastError()));
    return 1;
  }
  const DWORD created = GetLastError();
  if (created == ERROR_ALREADY_EXISTS && WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0) {
    std::printf("busy\n");
    return 1;
  }
  std::printf("held %u\n", static_cast<unsigned>(created));
  std::fflush(stdout);
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    if (std::strncmp(line, "release", 7) == 0) {
      ReleaseMutex(mutex);
      std::printf("released\n");
      std::fflush(stdout);
      return 0;
    }
    if (std::strncmp(line, "exit", 4) == 0) return 0;
  }
  return 0;
}
