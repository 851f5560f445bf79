/*
 * Returns at once when the clock follows no schedule; otherwise it builds one text and writes it
 * as UTF-8 to standard error, flushed straight away, and as UTF-16 to the application log.
 */
#include "app/startup/clock_notice.h"

#include <cstdio>
#include <string>

#include "foundation/app_log.h"
#include "platform/base/clock.h"
#include "platform/base/utf.h"

void AnnounceClockSchedule() {
  if (!platform::ClockIsScheduled()) return;
  const std::string text = std::string(platform::kClockVariable) + "=\"" + platform::ClockScheduleText() +
                           "\" is in force: this run keeps simulated time, not the system's (log stamps, usage "
                           "record, clear time and the times sent to the platform)";
  std::fprintf(stderr, "TQ: %s\n", text.c_str());
  std::fflush(stderr);
  Log_writeChar(platform::Utf8ToUtf16(text).c_str(), u'W');
}
