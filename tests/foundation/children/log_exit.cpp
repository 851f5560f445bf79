// Second process for the log's exit tests: starts the process log in the
// folder given, queues lines and ends normally, the way the third argument
// says:
//   return  returns from main,
//   exit    calls exit() from main,
//   thread  returns from main while a thread of the program writes one
//           more line when the exit asks it to stop,
//   held    the writer held for good at its first line, as by a disk that
//           hangs: prints "shutdown <1 or 0>", the answer of a shutdown
//           bounded to a tenth of a second, and ends at once with 0.
// The second argument is the number of lines main writes. The writer is
// slow (it takes 30 ms to read its clock), so an exit that does not wait
// for it ends the process before the lines are in the file.
// Arguments: folder (Linux form), line count, way.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/app_log.h"
#include "platform/base/paths.h"
#include "platform/base/threads.h"

namespace {

std::atomic<bool> g_holdWriter{false};
std::atomic<bool> g_writerHeld{false};

DWORD WINAPI LogsWhenStopped(LPVOID) {
  while (!platform::StopRequested()) Sleep(INFINITE);
  Log_writeChar(u"the thread's line on its way out", u'I');
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::thread::id mainThread = std::this_thread::get_id();
  const std::string way = argv[3];
  g_holdWriter = way == "held";
  foundation::SetLogClock([mainThread] {
    if (std::this_thread::get_id() != mainThread) {
      if (g_holdWriter) {
        g_writerHeld = true;
        for (;;) ::pause();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    return t;
  });
  const std::u16string folder = platform::ToWindowsPath(argv[1]);
  if (Log_init(folder.c_str(), (folder + u"\\Log").c_str()) != 1) return 3;
  if (way == "thread" && !CreateThread(nullptr, 0, LogsWhenStopped, nullptr, 0, nullptr)) return 4;
  const int lines = std::atoi(argv[2]);
  for (int i = 1; i <= lines; ++i) {
    CString text;
    text.Format(u"line %d of %d", i, lines);
    Log_writeChar(text, u'I');
  }
  if (way == "held") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!g_writerHeld) {
      if (std::chrono::steady_clock::now() > deadline) return 5;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("shutdown %d\n", Log_shutdown(100) ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
  }
  if (way == "exit") std::exit(0);
  return 0;
}
