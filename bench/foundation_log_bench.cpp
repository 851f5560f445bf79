#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/app_log.h"
#include "platform/base/paths.h"

namespace {

// One log shared by the benchmark threads, in a throw-away folder. The
// callers format their lines; the writer thread does the file work.
struct SharedLog {
  SharedLog() {
    std::string pattern = (std::filesystem::temp_directory_path() / "logbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    const std::u16string windows = platform::ToWindowsPath(folder);
    log = std::make_unique<CLog_File>();
    log->Init(windows.c_str(), (windows + u"\\Log").c_str());
  }
  ~SharedLog() {
    log->Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
  std::unique_ptr<CLog_File> log;
};

SharedLog& Shared() {
  static SharedLog shared;
  return shared;
}

void BM_LogLinesFromThreads(benchmark::State& state) {
  CLog_File& log = *Shared().log;
  int n = 0;
  for (auto _ : state) {
    CString text;
    text.Format(u"order %d accepted, price %d.%02d, 委託成功", n, n % 1000, n % 100);
    log.Write(text, 3);
    ++n;
  }
  if (state.thread_index() == 0) log.Flush(60000);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLinesFromThreads)->Threads(8)->UseRealTime();

}  // namespace
