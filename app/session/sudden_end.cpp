#include "app/session/sudden_end.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/session/usage_record.h"
#include "foundation/app_log.h"
#include "platform/base/utf.h"

namespace {

// The project's choice. What the end says and keeps takes milliseconds
// with a working terminal and disk; a usage report under way is given a
// second of it (usage_record.h). A terminal that takes no output (stopped
// by Ctrl+S, a pipe nobody reads) or a disk that hangs must not keep an
// end that is to come at once.
constexpr std::chrono::milliseconds kRecordTheEndLimit{3000};
// Of that, what the log's writer is given for the lines queued before the
// end (the last of them the reason); a writer held longer by its disk is
// left behind.
constexpr DWORD kLogWriteLimitMs = 1000;

// Set by the thread that records the end (RecordTheEnd), awaited by the
// ending one. Never freed: the process ends while the thread may still hold
// it.
struct EndRecorded {
  std::mutex mutex;
  std::condition_variable doneCv;
  bool done = false;
};

// Says why the run ends, keeps the usage period's end and writes out the
// log's queued lines, each within its own bound.
void RecordTheEnd(const std::string& why) {
  SayToTerminalAndLog(why);
  KeepUsageEnd();
  if (Log_isInitialised()) Log_shutdown(kLogWriteLimitMs);
}

}  // namespace

void SayToTerminalAndLog(const std::string& text) {
  std::fprintf(stderr, "TQ: %s\n", text.c_str());
  std::fflush(stderr);
  if (Log_isInitialised()) Log_writeChar(platform::Utf8ToUtf16(text).c_str(), u'E');
}

void EndRunAtOnce(const std::string& why) {
  static std::atomic<bool> ending{false};
  if (ending.exchange(true))
    for (;;) ::pause();
  auto* recorded = new EndRecorded;
  try {
    std::thread([recorded, why] {
      RecordTheEnd(why);
      std::lock_guard lock(recorded->mutex);
      recorded->done = true;
      recorded->doneCv.notify_all();
    }).detach();
    std::unique_lock lock(recorded->mutex);
    recorded->doneCv.wait_for(lock, kRecordTheEndLimit, [recorded] { return recorded->done; });
  } catch (const std::system_error&) {
    // No thread to be had: recorded here, with the log's own bound.
    RecordTheEnd(why);
  }
  std::_Exit(1);
}
