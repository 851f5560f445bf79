/*
 * Keeps a horizontal and a vertical dpi for the process and scales lengths by them against a base
 * of 96. Initialising reads the display, or the test values when both are above zero, and then
 * lays the overrides on top. Each value is a separate atomic, so the pair is not updated in one
 * step.
 */
#include "dui/core/dui_dpi.h"

#include <atomic>

#include "platform/base/module.h"
#include "platform/gdi/gdi.h"

namespace {

std::atomic<int> g_dpiX{96};
std::atomic<int> g_dpiY{96};
std::atomic<int> g_fakeDisplayX{0};
std::atomic<int> g_fakeDisplayY{0};

bool ReadDisplayDpi(int& x, int& y) {
  if (g_fakeDisplayX.load() > 0 && g_fakeDisplayY.load() > 0) {
    x = g_fakeDisplayX.load();
    y = g_fakeDisplayY.load();
    return true;
  }
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return false;
  x = GetDeviceCaps(dc, LOGPIXELSX);
  y = GetDeviceCaps(dc, LOGPIXELSY);
  DeleteDC(dc);
  return x > 0 && y > 0;
}

}  // namespace

int DuiDpiScale(int& length) {
  // At 120 dpi a length of 10 gives 12.5, which MulDiv rounds to 13.
  length = MulDiv(length, g_dpiX.load(), 96);
  return length;
}

void DuiDpiScaleSize(int& width, int& height) {
  width = MulDiv(width, g_dpiX.load(), 96);
  height = MulDiv(height, g_dpiY.load(), 96);
}

void DuiGetDpi(int& horizontal, int& vertical) {
  horizontal = g_dpiX.load();
  vertical = g_dpiY.load();
}

void DuiInitDpiValues(int horizontalOverride, int verticalOverride) {
  int x = 0, y = 0;
  if (ReadDisplayDpi(x, y)) {
    g_dpiX = x;
    g_dpiY = y;
  }
  // Each override stands alone: with 144 and 0 the horizontal value becomes 144 and the vertical
  // one keeps what the display gave.
  if (horizontalOverride > 0) g_dpiX = horizontalOverride;
  if (verticalOverride > 0) g_dpiY = verticalOverride;
}

void DuiSetProcessDpiAware() {
  HMODULE user32 = GetModuleHandleW(u"user32.dll");
  if (!user32) return;
  using SetProcessDpiAwareProc = BOOL (*)();
  auto proc = reinterpret_cast<SetProcessDpiAwareProc>(GetProcAddress(user32, "SetProcessDPIAware"));
  if (proc) proc();
}

namespace dui {

void SetDisplayDpiForTests(int horizontal, int vertical) {
  g_fakeDisplayX = horizontal;
  g_fakeDisplayY = vertical;
}

void ResetDpiForTests() {
  g_dpiX = 96;
  g_dpiY = 96;
}

}  // namespace dui
