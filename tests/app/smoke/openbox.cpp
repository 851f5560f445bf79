/*
 * Runs openbox as a child process out of a temporary folder that also holds its log. The
 * constructor prepares the folder, starts the process and waits for it to manage the screen; a
 * step that fails leaves ok_ false and its reason in why_. The destructor ends the process before
 * it removes the folder.
 */
#include "tests/app/smoke/openbox.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/testing/openbox.h"
#include "tests/app/smoke/local_run.h"

namespace smoke {

namespace fs = std::filesystem;

Openbox::Openbox(const std::string& display) {
  if (!platform::testing::OpenboxInstalled()) {
    why_ = "openbox is not installed (scripts/setup installs it)";
    return;
  }
  // The process id and display number keep instances apart: ":99" gives "tq_openbox_<pid>_99".
  // `display` must not be empty, or substr throws.
  folder_ = fs::temp_directory_path() / ("tq_openbox_" + std::to_string(::getpid()) + "_" + display.substr(1));
  fs::remove_all(folder_);
  const platform::testing::OpenboxRun run = platform::testing::PrepareOpenbox(folder_.string());
  std::vector<std::string> environment = run.environment;
  environment.push_back("DISPLAY=" + display);
  process_ = std::make_unique<ChildProcess>(run.command, environment, (folder_ / "openbox.log").string());
  if (!process_->started()) {
    why_ = "openbox could not be started";
    return;
  }
  ok_ = platform::testing::AwaitWindowManager(display, [&] { return process_->Running(); }, std::chrono::seconds(20));
  if (!ok_) why_ = "openbox did not come to manage the screen; it said:\n" + Log();
}

Openbox::~Openbox() {
  // process_ is null when the constructor stopped at the installation check.
  if (process_ && process_->Running()) {
    process_->Signal(SIGTERM);
    if (process_->WaitExit(std::chrono::seconds(5)) < 0) process_->Kill();
  }
  process_.reset();
  if (!folder_.empty() && !std::getenv("TQ_SMOKE_KEEP")) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

std::string Openbox::Log() const { return folder_.empty() ? std::string() : ReadFile(folder_ / "openbox.log"); }

}  // namespace smoke
