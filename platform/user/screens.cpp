// Screen metrics, monitors and the work area, from the back end's monitors.
#include "platform/user/screens.h"

#include <atomic>
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/user/backend.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace {

// Asked afresh on each call, so no layout is kept here. Index 0 is treated as the primary monitor
// throughout, and the callers that use front() need the list to hold at least one.
std::vector<platform::MonitorDesc> Monitors() { return platform::Backend().Monitors(); }

// A handle is just the index plus 0x1000, so the first monitor does not get a null handle. It
// names a place in the list, not a particular monitor: if the list changes order, the same handle
// means another one.
HMONITOR HandleOf(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(0x1000 + index)); }

bool IndexOf(HMONITOR monitor, size_t count, size_t& index) {
  const auto v = reinterpret_cast<ULONG_PTR>(monitor);
  // The lower bound is tested first because the subtraction is unsigned and would wrap. With two
  // monitors, only 0x1000 and 0x1001 pass.
  if (v < 0x1000 || v - 0x1000 >= count) return false;
  index = v - 0x1000;
  return true;
}

// Squared distance from the point to the nearest pixel of the rectangle, 0 when inside. Right and
// bottom are exclusive, hence the + 1: for a rectangle from 0 to 1920, x = 1920 is 1 away. The
// square is enough, since results are only compared.
long long DistanceSq(const RECT& r, POINT p) {
  const long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  const long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

// The monitor with the largest overlap wins whatever the flags say; they matter only when nothing
// overlaps. Expects a rectangle at least one pixel wide and high.
HMONITOR FromRect(const RECT& rect, DWORD flags) {
  const auto mons = Monitors();
  long long bestArea = 0;
  size_t best = SIZE_MAX;
  for (size_t i = 0; i < mons.size(); ++i) {
    const RECT& m = mons[i].monitor;
    const long long w = std::min(rect.right, m.right) - std::max(rect.left, m.left);
    const long long h = std::min(rect.bottom, m.bottom) - std::max(rect.top, m.top);
    // Both sides must be positive on their own: two negative ones would multiply to a positive
    // area. The strict comparison leaves a tie with the earlier monitor.
    if (w > 0 && h > 0 && w * h > bestArea) {
      bestArea = w * h;
      best = i;
    }
  }
  if (best != SIZE_MAX) return HandleOf(best);
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return HandleOf(0);
  const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // -1 means no distance has been measured yet; 0 could not serve, being a real distance.
  long long bestDist = -1;
  for (size_t i = 0; i < mons.size(); ++i) {
    const long long d = DistanceSq(mons[i].monitor, centre);
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return HandleOf(best == SIZE_MAX ? 0 : best);
}

// The first monitor replaces the zero rectangle instead of being joined with it, so (0, 0) is not
// taken for a screen corner. The zero rectangle is returned only when there are no monitors.
RECT VirtualScreen() {
  RECT v{0, 0, 0, 0};
  bool first = true;
  for (auto& m : Monitors()) {
    if (first) v = m.monitor;
    else v = platform::user::Union(v, m.monitor);
    first = false;
  }
  return v;
}

}  // namespace

// Screen sizes come from the current monitors; the rest are fixed pixel values that do not change
// with the DPI flag below. An unknown index gives 0 and leaves the last error alone.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: {
      const auto m = Monitors();
      return m.front().monitor.right - m.front().monitor.left;
    }
    case SM_CYSCREEN: {
      const auto m = Monitors();
      return m.front().monitor.bottom - m.front().monitor.top;
    }
    case SM_CXFULLSCREEN: {
      const auto m = Monitors();
      return m.front().work.right - m.front().work.left;
    }
    case SM_CYFULLSCREEN: {
      const auto m = Monitors();
      // Takes off the same 23 that SM_CYCAPTION reports: a work area 1040 high gives 1017.
      return m.front().work.bottom - m.front().work.top - 23;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXPADDEDBORDER: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXSIZE:
    case SM_CYSIZE: return 36;
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_XVIRTUALSCREEN: return VirtualScreen().left;
    case SM_YVIRTUALSCREEN: return VirtualScreen().top;
    case SM_CXVIRTUALSCREEN: {
      const RECT v = VirtualScreen();
      // The left edge can be negative, so the right edge alone is not the width: a box from -1280
      // to 1920 is 3200 wide.
      return v.right - v.left;
    }
    case SM_CYVIRTUALSCREEN: {
      const RECT v = VirtualScreen();
      return v.bottom - v.top;
    }
    case SM_CXMAXTRACK: {
      const RECT v = VirtualScreen();
      // Eight pixels more on each side, so a virtual screen 1920 wide gives 1936.
      return v.right - v.left + 2 * 8;
    }
    case SM_CYMAXTRACK: {
      const RECT v = VirtualScreen();
      return v.bottom - v.top + 2 * 8;
    }
    case SM_CXMAXIMIZED: {
      const auto m = Monitors();
      return m.front().work.right - m.front().work.left + 2 * 8;
    }
    case SM_CYMAXIMIZED: {
      const auto m = Monitors();
      return m.front().work.bottom - m.front().work.top + 2 * 8;
    }
    case SM_CMONITORS: return static_cast<int>(Monitors().size());
    case SM_SAMEDISPLAYFORMAT: return 1;
    default: return 0;
  }
}

// Only reads settings; the second and fourth arguments are ignored. What `param` must point to
// depends on the action: a RECT, a UINT or a BOOL.
BOOL SystemParametersInfoW(UINT action, UINT, PVOID param, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      if (!param) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      *static_cast<RECT*>(param) = Monitors().front().work;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      if (!param) return FALSE;
      *static_cast<UINT*>(param) = 3;
      return TRUE;
    case SPI_GETFONTSMOOTHING:
      if (!param) return FALSE;
      *static_cast<BOOL*>(param) = TRUE;
      return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Works on a copy, as the caller's rectangle is const. An empty or inverted rectangle grows to
  // one pixel, because FromRect counts only positive overlap: {100, 100, 100, 100} becomes {100,
  // 100, 101, 101} and still finds the monitor it lies on.
  RECT r = *rect;
  if (r.right <= r.left) r.right = r.left + 1;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  return FromRect(r, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  // A one-pixel rectangle, so a point exactly on a monitor's right edge belongs to the neighbour
  // that starts there.
  const RECT r{point.x, point.y, point.x + 1, point.y + 1};
  return FromRect(r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  if (!hwnd || !GetWindowRect(hwnd, &r)) {
    // Without a rectangle there is nothing to measure from, so MONITOR_DEFAULTTONEAREST gets the
    // primary monitor too.
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    return HandleOf(0);
  }
  // A minimized window is judged by the place it will be restored to, not by where it is now.
  if (IsIconic(hwnd)) {
    WINDOWPLACEMENT wp{};
    GetWindowPlacement(hwnd, &wp);
    r = wp.rcNormalPosition;
  }
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
  const auto mons = Monitors();
  size_t i;
  // The order matters: `info` is tested before its size is read, and `i` has a value only once
  // IndexOf succeeds. Nothing is written to the caller's structure on failure.
  if (!info || !IndexOf(monitor, mons.size(), i) ||
      (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = mons[i].monitor;
  info->rcWork = mons[i].work;
  info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  // The size the caller filled in is the only proof that the larger structure is there, so the
  // cast must stay behind this test.
  if (info->cbSize == sizeof(MONITORINFOEXW)) {
    auto* ex = static_cast<MONITORINFOEXW*>(info);
    std::u16string name = u"\\\\.\\DISPLAY" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    // Zeroed first because the copy brings no terminator; stopping at CCHDEVICENAME - 1 characters
    // keeps the last one zero. Index 0 gives \\.\DISPLAY1.
    std::memset(ex->szDevice, 0, sizeof ex->szDevice);
    std::memcpy(ex->szDevice, name.data(), std::min<size_t>(name.size(), CCHDEVICENAME - 1) * sizeof(char16_t));
  }
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  const auto mons = Monitors();
  // Walks a list taken before the first callback, so a layout change during the calls does not
  // disturb the loop. With `clip`, the callback gets the monitor's overlap with it rather than the
  // whole monitor, and monitors outside are skipped. A zero from the callback stops the walk and
  // makes the result FALSE.
  for (size_t i = 0; i < mons.size(); ++i) {
    RECT r = mons[i].monitor;
    if (clip) {
      r = platform::user::Intersect(r, *clip);
      if (platform::user::RectEmpty(r)) continue;
    }
    if (!proc(HandleOf(i), nullptr, &r, data)) return FALSE;
  }
  return TRUE;
}

UINT_PTR SHAppBarMessage(DWORD message, PAPPBARDATA data) {
  switch (message) {
    case ABM_GETSTATE: return platform::Backend().TaskbarState();
    case ABM_GETTASKBARPOS: {
      if (!data) return FALSE;
      // Copied out, since the list is a temporary that is gone after this line.
      const auto m = Monitors().front();
      data->uEdge = ABE_BOTTOM;
      // The bar is taken to be the strip below the primary monitor's work area: a monitor 1080
      // high whose work area ends at 1040 gives 1040 to 1080. With no strip the result is FALSE,
      // though edge and rectangle are already filled in.
      data->rc = RECT{m.monitor.left, m.work.bottom, m.monitor.right, m.monitor.bottom};
      if (data->rc.bottom <= data->rc.top) return FALSE;
      return TRUE;
    }
    default: return 0;
  }
}

namespace {
// Atomic, so it can be set and read from any thread without the user lock.
std::atomic<bool> g_dpiAware{false};
}  // namespace

BOOL SetProcessDPIAware() {
  g_dpiAware = true;
  return TRUE;
}

BOOL IsProcessDPIAware() { return g_dpiAware ? TRUE : FALSE; }

namespace {
// The framework looks these up in user32 at run time (they are missing from
// older Windows versions) instead of linking them.
const bool g_user32Exports = [] {
  // Runs during static initialisation; the constant exists only to give the lambda something to
  // initialise.
  platform::RegisterSystemExport("user32.dll", "SetProcessDPIAware", reinterpret_cast<FARPROC>(&SetProcessDPIAware));
  platform::RegisterSystemExport("user32.dll", "UpdateLayeredWindow", reinterpret_cast<FARPROC>(&UpdateLayeredWindow));
  return true;
}();
}  // namespace
