#include "app/session/sudden_end.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/session/usage_record.h"
#include "foundation/app_log.h"
#include "platform/base/utf.h"

void SayToTerminalAndLog(const std::string& text) {
  std::fprintf(stderr, "TQ: %s\n", text.c_str());
  std::fflush(stderr);
  if (Log_isInitialised()) Log_writeChar(platform::Utf8ToUtf16(text).c_str(), u'E');
}

void EndRunAtOnce(const std::string& why) {
  static std::atomic<bool> ending{false};
  if (ending.exchange(true))
    for (;;) ::pause();
  SayToTerminalAndLog(why);
  KeepUsageEnd();
  if (Log_isInitialised()) Log_shutdown();
  std::_Exit(1);
}
