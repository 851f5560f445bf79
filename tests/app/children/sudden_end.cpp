// Ends through the program's sudden end (EndRunAtOnce) with something that
// takes no end of time in its way. argv[1]: "log" (the process log's writer
// held for good with a line to write, as by a disk that hangs) or
// "terminal" (standard error a pipe that is full and that nobody reads, as
// a terminal stopped by Ctrl+S); argv[2]: a folder for the log (Linux
// form). Prints "ending" on standard output just before the end.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/session/sudden_end.h"
#include "foundation/app_log.h"
#include "platform/base/paths.h"

namespace {

std::atomic<bool> g_holdWriter{false};
std::atomic<bool> g_writerHeld{false};
std::thread::id g_mainThread;

// Holds the first other thread that reads it once armed: the writer,
// stamping the window thread's line. Threads after it read it freely.
SYSTEMTIME HeldClock() {
  if (g_holdWriter && std::this_thread::get_id() != g_mainThread && !g_writerHeld.exchange(true))
    for (;;) ::pause();
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  return t;
}

bool FillStandardError() {
  int fds[2];
  if (::pipe(fds) != 0 || ::dup2(fds[1], 2) < 0) return false;
  // The read end stays open and unread.
  const int flags = ::fcntl(2, F_GETFL);
  ::fcntl(2, F_SETFL, flags | O_NONBLOCK);
  char block[4096] = {};
  while (::write(2, block, sizeof block) > 0) {
  }
  ::fcntl(2, F_SETFL, flags);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  g_mainThread = std::this_thread::get_id();
  foundation::SetLogClock(&HeldClock);
  const std::u16string folder = platform::ToWindowsPath(argv[2]);
  if (!Log_init(folder.c_str(), (folder + u"\\Log").c_str())) return 3;
  if (mode == "log") {
    // The writer stamps the window thread's lines: it stops at this one.
    g_holdWriter = true;
    Log_writeChar(u"the line the writer is held at", u'I');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!g_writerHeld) {
      if (std::chrono::steady_clock::now() > deadline) return 4;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } else if (mode == "terminal") {
    if (!FillStandardError()) return 5;
  } else {
    return 2;
  }
  std::printf("ending\n");
  std::fflush(stdout);
  EndRunAtOnce("the test's sudden end");
}
