#include "platform/web/gtk_engine.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/base/utf.h"
#include "platform/user/timers.h"
#include "platform/web/offscreen_page.h"

namespace platform::web {

namespace {

// GLib work is picked up by a windowless timer of the UI thread, so the
// engine runs inside every message loop (modal ones too). The period bounds
// the delay of engine events while the thread waits for messages.
constexpr UINT kPumpPeriodMs = 5;
// At most this many GLib dispatches per tick, so a busy page cannot starve
// the window system's own messages.
constexpr int kDispatchesPerTick = 200;

bool g_gtkReady = false;
bool g_running = false;
UINT_PTR g_pumpTimer = 0;
std::vector<OffscreenPage*> g_pages;

void CALLBACK PumpTimer(HWND, UINT, UINT_PTR, DWORD) { RunPendingEngineWork(); }

bool InitGtk() {
  if (g_gtkReady) return true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    LogWebLine("no X display: the web engine does not start");
    return false;
  }
  // Our windows live on X (the SDL back end or a test's Xvfb); GTK must not
  // pick another back end, and the view renders in software.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    LogWebLine("GTK could not open the display: the web engine does not start");
    return false;
  }
  g_gtkReady = true;
  return true;
}

}  // namespace

void LogWebLine(const char* text) {
  std::string line = std::string("platform_web: ") + text + "\n";
  OutputDebugStringW(platform::Utf8ToUtf16(line).c_str());
}

bool StartEngine() {
  if (g_running) return true;
  if (!InitGtk()) return false;
  g_pumpTimer = SetTimer(nullptr, 0, kPumpPeriodMs, &PumpTimer);
  g_running = true;
  return true;
}

void StopEngine() {
  if (!g_running) return;
  g_running = false;
  // Closing a page unregisters it; take the list first.
  std::vector<OffscreenPage*> pages;
  pages.swap(g_pages);
  for (OffscreenPage* page : pages) page->Close();
  if (g_pumpTimer != 0) KillTimer(nullptr, g_pumpTimer);
  g_pumpTimer = 0;
  // Lets the closed views' clean-up (web process hang-ups) run now.
  RunPendingEngineWork();
}

bool EngineRunning() { return g_running; }

void RegisterPage(OffscreenPage* page) { g_pages.push_back(page); }

void UnregisterPage(OffscreenPage* page) { std::erase(g_pages, page); }

void RunPendingEngineWork() {
  if (!g_gtkReady) return;
  for (int i = 0; i < kDispatchesPerTick && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

}  // namespace platform::web
