// A second instance of the program: builds the runtime and hands its first
// argument to the first instance, as the application does when its mutex
// exists already. Prints "sent <result>". With a second argument
// "--wait=MS", hands it over as the application does, waiting up to MS
// milliseconds for the first instance to take it, and prints
// "taken <1 or 0>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dui/core/dui_system.h"
#include "dui/core/single_instance.h"
#include "platform/base/utf.h"

int main(int argc, char** argv) {
  DuiStartRecord record;
  record.nAppId = 1116;
  record.nDialogTemplateId = 102;
  auto* dui = new DuiSystem(record);
  const std::u16string argument = platform::Utf8ToUtf16(argc > 1 ? argv[1] : "");
  if (argc > 2 && std::strncmp(argv[2], "--wait=", 7) == 0) {
    const std::chrono::milliseconds limit(std::atoi(argv[2] + 7));
    std::printf("taken %d\n", HandOverToRunningInstance(0, 1116, 1, u"VRK", argument.c_str(), limit) ? 1 : 0);
  } else {
    const BOOL sent = dui->SendToOtherInstance(0, 1116, 1, u"VRK", argument.c_str());
    std::printf("sent %d\n", sent);
  }
  std::fflush(stdout);
  DuiSystem::Release();
  return 0;
}
