// Files dropped on a window (WS_EX_ACCEPTFILES): the HDROP it reads, and the
// routing of an injected drop.
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/input_state.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

using namespace platform::user;

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) return;
  if (accept)
    w->exStyle |= WS_EX_ACCEPTFILES;
  else
    w->exStyle &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
}

// Index 0xFFFFFFFF asks for the number of files, and a missing buffer for the length of one name
// without its terminator, so the caller must allocate one character more.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT bufferChars) {
  std::lock_guard lock(S().mu);
  auto it = I().drops.find(drop);
  if (it == I().drops.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const auto& files = it->second.files;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(files.size());
  if (index >= files.size()) return 0;
  const auto& f = files[index];
  if (!buffer || bufferChars == 0) return static_cast<UINT>(f.size());
  // One place is kept for the terminator: a 10-character path and bufferChars 4 give 3 characters
  // and the result 3.
  const size_t n = std::min<size_t>(f.size(), bufferChars - 1);
  std::memcpy(buffer, f.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
  std::lock_guard lock(S().mu);
  auto it = I().drops.find(drop);
  if (it == I().drops.end() || !point) return FALSE;
  *point = it->second.pt;
  // The point is written in both cases; FALSE here means that the drop fell outside the client
  // area.
  return it->second.nonClient ? FALSE : TRUE;
}

// The paths stay in I().drops until this call, after which the handle is unknown to the query
// functions. An unknown handle is ignored.
void DragFinish(HDROP drop) {
  std::lock_guard lock(S().mu);
  I().drops.erase(drop);
}

// ---- injection --------------------------------------------------------------

namespace platform {

// Starts at the window under the point and climbs its parents to the nearest one that accepts
// files. Without one the result is false, though the cursor has already moved.
bool InjectDropFiles(POINT pt, const std::vector<std::u16string>& paths) {
  HWND target = nullptr;
  HDROP drop;
  {
    std::lock_guard lock(S().mu);
    I().cursor = pt;
    for (auto w = FindLocked(WindowFromPointLocked(pt, true)); w; w = w->parent ? FindLocked(w->parent) : nullptr) {
      if (w->exStyle & WS_EX_ACCEPTFILES) {
        target = w->handle;
        break;
      }
    }
    if (!target) return false;
    auto w = FindLocked(target);
    const POINT co = ClientOriginScreenLocked(*w);
    DropData d;
    d.files = paths;
    // Screen to client: a drop at (150, 90) with the client origin at (100, 100) becomes (50,
    // -10), which lies above the client area and sets nonClient.
    d.pt = POINT{pt.x - co.x, pt.y - co.y};
    const RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    d.nonClient = !Contains(client, d.pt);
    // The handle is just a key into the drops map, made from a counter, and must not be
    // dereferenced.
    drop = reinterpret_cast<HDROP>(I().nextDrop);
    I().nextDrop += 0x10;
    I().drops.emplace(drop, std::move(d));
  }
  // Posted after the drop is stored, so the receiver finds the handle in the map, and after the
  // lock is released.
  return PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0) != FALSE;
}

}  // namespace platform
