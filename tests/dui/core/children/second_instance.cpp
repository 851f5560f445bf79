// A second instance of the program: builds the runtime and hands its first
// argument to the first instance, as the application does when its mutex
// exists already. Prints "sent <result>".
#include <cstdio>

#include "dui/core/dui_system.h"
#include "platform/base/utf.h"

int main(int argc, char** argv) {
  DuiStartRecord record;
  record.nAppId = 1116;
  record.nDialogTemplateId = 102;
  auto* dui = new DuiSystem(record);
  const std::u16string argument = platform::Utf8ToUtf16(argc > 1 ? argv[1] : "");
  const BOOL sent = dui->SendToOtherInstance(0, 1116, 1, u"VRK", argument.c_str());
  std::printf("sent %d\n", sent);
  std::fflush(stdout);
  DuiSystem::Release();
  return 0;
}
