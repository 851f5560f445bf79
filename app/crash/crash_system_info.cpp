#include "app/crash/crash_system_info.h"

#include <mutex>

#include "app/crash/crash_context.h"

namespace {
std::mutex g_mutex;
CrashSystemInfo g_info;
}  // namespace

void SetCrashSystemInfo(const CrashSystemInfo& info) {
  {
    std::lock_guard lock(g_mutex);
    g_info = info;
  }
  PublishCrashSystemInfo(info);
}

CrashSystemInfo GetCrashSystemInfo() {
  std::lock_guard lock(g_mutex);
  return g_info;
}
