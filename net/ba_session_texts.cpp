/*
 * Holds one process-wide set of start-up texts, copied in and out whole under a mutex.
 */
#include "net/ba_session_texts.h"

#include <mutex>

namespace {

std::mutex g_mutex;
BAStartupTexts g_texts;

}  // namespace

void SetBAStartupTexts(const BAStartupTexts& texts) {
  std::lock_guard lock(g_mutex);
  g_texts = texts;
}

BAStartupTexts GetBAStartupTexts() {
  std::lock_guard lock(g_mutex);
  return g_texts;
}
