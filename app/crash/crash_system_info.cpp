/*
 * Keeps one mutex-guarded copy of the system texts, and passes each new set on once the lock is
 * released.
 */
#include "app/crash/crash_system_info.h"

#include <mutex>

#include "app/crash/crash_context.h"

namespace {
std::mutex g_infoMutex;
CrashSystemInfo g_info;
}  // namespace

void SetCrashSystemInfo(const CrashSystemInfo& info) {
  {
    std::lock_guard lock(g_infoMutex);
    g_info = info;
  }
  PublishCrashSystemInfo(info);
}

CrashSystemInfo GetCrashSystemInfo() {
  std::lock_guard lock(g_infoMutex);
  return g_info;
}
