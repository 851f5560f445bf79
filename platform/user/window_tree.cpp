// The window tree: parents, owners, siblings, enumeration and look-up by
// class, name and id. Re-parenting stays with creation in window.cpp, which
// owns the sibling lists' linking.
#include <unistd.h>

#include <mutex>

#include "platform/base/lasterror.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

using namespace platform::user;

// WS_CHILD is tested first, so a window with both style bits reports its parent and not its owner.
// A window with neither bit gets null even if it has an owner; GetWindow with GW_OWNER still
// reports that one.
HWND GetParent(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  std::lock_guard lock(S().mu);
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

// GA_PARENT ignores owners and gives the desktop for a window without a parent, where GetParent
// gives null. GA_ROOTOWNER alternates two climbs, up to the top-level window and across to its
// owner, until a top-level window has no owner. For a button in a dialog owned by a main window it
// goes button, dialog, main window.
HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  std::lock_guard lock(S().mu);
  auto& s = S();
  if (hwnd == s.desktop) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : s.desktop;
    case GA_ROOT: return TopLevelOfLocked(hwnd);
    case GA_ROOTOWNER: {
      HWND h = TopLevelOfLocked(hwnd);
      for (;;) {
        auto o = FindLocked(h);
        if (!o || !o->owner) return h;
        h = TopLevelOfLocked(o->owner);
      }
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

namespace platform::user {
// The caller holds S().mu. The first match in top-level list order wins, and ownership may be
// indirect: a popup owned by a dialog that `owner` owns counts too, because the inner loop follows
// the whole owner chain.
HWND EnabledPopupLocked(HWND owner) {
  for (HWND c : S().topLevels) {
    auto w = FindLocked(c);
    if (!w || c == owner || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED) || w->destroying) continue;
    for (auto o = FindLocked(w->owner); o; o = FindLocked(o->owner))
      if (o->handle == owner) return c;
  }
  return nullptr;
}
}  // namespace platform::user

HWND GetDesktopWindow() { return S().desktop; }

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = Get(hwnd);
  if (!w) return nullptr;
  auto& s = S();
  std::lock_guard lock(s.mu);
  // Gives a reference into the live tree, not a copy, so it may be used only while the lock is
  // held.
  auto siblings = [&]() -> const std::vector<HWND>& {
    if (w->parent) {
      auto p = FindLocked(w->parent);
      if (p) return p->children;
    }
    return s.topLevels;
  };
  switch (cmd) {
    case GW_CHILD: {
      // Top-level windows are kept in s.topLevels and not among the desktop's children, so the
      // desktop's first child is read from there.
      const auto& kids = hwnd == s.desktop ? s.topLevels : w->children;
      return kids.empty() ? nullptr : kids.front();
    }
    case GW_OWNER: return w->owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      // Without this check a parentless desktop would be answered from the top-level list, that
      // is, with its own children.
      if (hwnd == s.desktop) return nullptr;
      const auto& list = siblings();
      if (list.empty()) return nullptr;
      if (cmd == GW_HWNDFIRST) return list.front();
      if (cmd == GW_HWNDLAST) return list.back();
      // With siblings A, B, C, next of B is C and previous of B is A; next of C and previous of A
      // are null.
      auto it = std::find(list.begin(), list.end(), hwnd);
      if (it == list.end()) return nullptr;
      if (cmd == GW_HWNDNEXT) return (it + 1 == list.end()) ? nullptr : *(it + 1);
      return it == list.begin() ? nullptr : *(it - 1);
    }
    case GW_ENABLEDPOPUP: {
      // When no popup qualifies, the answer is the window itself, not null.
      const HWND popup = EnabledPopupLocked(hwnd);
      return popup ? popup : hwnd;
    }
    default: SetLastError(ERROR_INVALID_GW_COMMAND); return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) hwnd = GetDesktopWindow();
  return GetWindow(hwnd, GW_CHILD);
}

// A window is not its own child, but deeper descendants count. The climb stops at the first window
// without WS_CHILD, so a popup is not a child of its owner.
BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  while (w && (w->style & WS_CHILD) && w->parent) {
    if (w->parent == parent) return TRUE;
    w = FindLocked(w->parent);
  }
  return FALSE;
}

namespace {
// Lists each child directly before its own descendants: children A (holding A1) and B give A, A1,
// B. The caller holds S().mu.
void CollectDescendantsLocked(const Window& w, std::vector<HWND>& out) {
  for (HWND c : w.children) {
    auto cw = FindLocked(c);
    if (!cw) continue;
    out.push_back(c);
    CollectDescendantsLocked(*cw, out);
  }
}
}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<HWND> list;
  {
    // The list is copied and the lock dropped before any callback runs, because a callback may
    // call back into these functions, which take the same lock, or create and destroy windows,
    // which would change the list under the loop.
    std::lock_guard lock(S().mu);
    list = S().topLevels;
  }
  for (HWND h : list) {
    // An earlier callback may have destroyed this window since the copy was made.
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!parent || parent == GetDesktopWindow()) return EnumWindows(proc, lParam);
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<HWND> list;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(parent);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Takes the whole subtree, not just the direct children.
    CollectDescendantsLocked(*w, list);
  }
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

// Looks at top-level windows only. A thread that has none still yields TRUE, as no callback asked
// to stop.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<HWND> list;
  {
    std::lock_guard lock(S().mu);
    for (HWND h : S().topLevels) {
      auto w = FindLocked(h);
      if (w && w->threadId == threadId) list.push_back(h);
    }
  }
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

namespace {
// A null class or name matches anything. An atom travels in the pointer value itself, so it must
// be told apart before className is read as a string. The class key is compared with folded text
// and so has to be stored folded; titles are folded on both sides and must match in full.
bool MatchesLocked(const Window& w, LPCWSTR className, LPCWSTR windowName) {
  if (className) {
    if (IsAtom(className)) {
      if (!w.cls || w.cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))) return false;
    } else if (!w.cls || w.cls->key != FoldCase(className)) {
      return false;
    }
  }
  if (windowName && FoldCase(w.text) != FoldCase(windowName)) return false;
  return true;
}
}  // namespace

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  std::lock_guard lock(S().mu);
  auto& s = S();
  const std::vector<HWND>* list = &s.topLevels;
  if (parent && parent != s.desktop) {
    auto p = FindLocked(parent);
    if (!p) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    list = &p->children;
  }
  // The search begins behind childAfter: in a list A, B, C with childAfter A, only B and C are
  // tested, so passing the last result back in walks through all matches. If childAfter is not in
  // the list, nothing is tested and the call ends as not found.
  bool started = childAfter == nullptr;
  for (HWND h : *list) {
    if (!started) {
      started = h == childAfter;
      continue;
    }
    auto w = FindLocked(h);
    if (w && MatchesLocked(*w, className, windowName)) return h;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return FindWindowExW(nullptr, nullptr, className, windowName);
}

HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(dialog);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Only direct children are searched, and the first one in list order wins if an id is repeated.
  for (HWND c : w->children) {
    auto cw = FindLocked(c);
    if (cw && cw->id == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

// 0 can mean an invalid window or a real id of 0.
int GetDlgCtrlID(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return 0;
  std::lock_guard lock(S().mu);
  return static_cast<int>(w->id);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = Get(hwnd);
  if (!w) return 0;
  // All windows belong to this process, so its own id serves for each. For an invalid window
  // processId is left unwritten.
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return w->threadId ? w->threadId : CurrentThreadId();
}
