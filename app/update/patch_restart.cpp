/*
 * Starts the freshly downloaded program and ends the running one, each through a replaceable
 * function pointer. The update dialog asks for the seam, calls its start function, then its exit
 * function. The default exit stops the connection managers within a time limit, then closes the
 * log and flushes the open streams before the process ends.
 */
#include "app/update/patch_restart.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include "api/tcp_managers.h"
#include "foundation/app_log.h"
#include "platform/shell/shellapi.h"
#include "platform/user/user.h"

namespace {

std::mutex g_seamMutex;
PatchRestartSeam g_seam;

}  // namespace

void SetPatchRestartSeam(const PatchRestartSeam& seam) {
  std::lock_guard lock(g_seamMutex);
  g_seam = seam;
}

PatchRestartSeam GetPatchRestartSeam() {
  std::lock_guard lock(g_seamMutex);
  // The defaults go into the copy, so the stored seam keeps its nulls, and the caller runs the
  // functions without holding the lock.
  PatchRestartSeam seam = g_seam;
  if (seam.startProgram == nullptr) seam.startProgram = &StartProgramWithShell;
  if (seam.exitProcess == nullptr) seam.exitProcess = &FlushingExit;
  return seam;
}

bool StartProgramWithShell(const CString& path) {
  const HINSTANCE result = ShellExecuteW(nullptr, u"open", path.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success by a value above 32; smaller ones are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void FlushingExit(int code) {
  // The managers' threads are stopped on a helper thread, so that a stop
  // that hangs cannot keep the process from ending.
  std::promise<void> stopped;
  std::future<void> done = stopped.get_future();
  // The thread refers to a local promise. After a detach this stays valid because the function
  // does not return: the process ends with its frame still in place.
  std::thread stopper([&stopped] {
    DeleteTcpManagers();
    stopped.set_value();
  });
  if (done.wait_for(std::chrono::milliseconds(kManagerStopLimitMs)) == std::future_status::ready)
    stopper.join();
  else
    stopper.detach();
  Log_shutdown();
  // _exit does not flush the C streams, so buffered output would be lost without this.
  std::fflush(nullptr);
  ::_exit(code);
}
