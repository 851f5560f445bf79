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
constexpr std::chrono::milliseconds kLastWordsLimit{3000};
// Of that, what the log's writer is given for the lines queued before the
// end (the last of them the reason); a writer held longer by its disk is
// left behind.
constexpr DWORD kLogWriteLimitMs = 1000;

// Done by the thread that says the last words, awaited by the ending one.
// Never freed: the process ends while the thread may still hold it.
struct LastWords {
  std::mutex mutex;
  std::condition_variable said;
  bool done = false;
};

void SayAndKeep(const std::string& why) {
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
  auto* words = new LastWords;
  try {
    std::thread([words, why] {
      SayAndKeep(why);
      std::lock_guard lock(words->mutex);
      words->done = true;
      words->said.notify_all();
    }).detach();
    std::unique_lock lock(words->mutex);
    words->said.wait_for(lock, kLastWordsLimit, [words] { return words->done; });
  } catch (const std::system_error&) {
    // No thread to be had: said here, with the log's own bound.
    SayAndKeep(why);
  }
  std::_Exit(1);
}
