// A profile of the client while a benchmark drives it, when the
// environment asks for one: with BENCH_PERF_RECORD=<file> set, `perf record`
// samples the client's threads from the object's construction to its
// destruction, with DWARF call graphs (the program and the libraries it
// uses are built without frame pointers), into <file>.<tag>.
// BENCH_PERF_EVENT names the event: "cpu-clock" (the default: where the
// client's CPU time goes, 999 samples a second, or as many as
// BENCH_PERF_FREQ asks, for the smaller items of a short run) or
// "minor-faults" (every minor page fault, with the call that made it).
// Nothing happens without the variable or without `perf` on the path.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/smoke/child_process.h"
#include "tests/app/smoke/local_run.h"

namespace bench {

class PerfRecord {
 public:
  PerfRecord(pid_t pid, const std::string& tag) {
    const char* file = std::getenv("BENCH_PERF_RECORD");
    const std::filesystem::path perf = smoke::PathOf("perf");
    if (!file || !*file || perf.empty()) return;
    const char* chosen = std::getenv("BENCH_PERF_EVENT");
    const std::string event = chosen && *chosen ? chosen : "cpu-clock";
    output_ = std::string(file) + "." + tag;
    std::filesystem::remove(output_);
    // Every fault counts; the clock is sampled.
    const std::string rate = event == "cpu-clock" ? "-F" : "-c";
    const char* frequency = std::getenv("BENCH_PERF_FREQ");
    const std::string every = event != "cpu-clock" ? "1" : frequency && *frequency ? frequency : "999";
    perf_ = std::make_unique<smoke::ChildProcess>(
        std::vector<std::string>{perf.string(), "record", "-q", "-e", event, rate, every, "--call-graph",
                                 "dwarf,65528", "-p", std::to_string(pid), "-o", output_},
        std::vector<std::string>{}, output_ + ".log");
    // perf writes its file's header once it is attached.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code ignored;
    while (std::chrono::steady_clock::now() < limit && std::filesystem::file_size(output_, ignored) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~PerfRecord() {
    if (!perf_) return;
    perf_->Signal(SIGINT);
    if (perf_->WaitExit(std::chrono::seconds(120)) < 0) perf_->Kill();
  }
  PerfRecord(const PerfRecord&) = delete;
  PerfRecord& operator=(const PerfRecord&) = delete;

 private:
  std::string output_;
  std::unique_ptr<smoke::ChildProcess> perf_;
};

}  // namespace bench
