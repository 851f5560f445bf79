// A window's long values, properties and text.
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

using namespace platform::user;

// ---- long values and properties ---------------------------------------------

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null procedure is answered with 0 instead of being called.
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

// Returns 0 both for failure and for a value that is 0; an index out of range sets
// ERROR_INVALID_INDEX.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = Get(hwnd);
  if (!w) return 0;
  std::lock_guard lock(S().mu);
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      // One index serves two relations: a child window reports its parent, any other window its
      // owner.
      return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    // The cast to LONG sign-extends on 64-bit, so a style with the top bit set, such as WS_POPUP,
    // comes back negative.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    default:
      // The whole value must fit into the extra bytes: with 16 of them and an 8-byte LONG_PTR,
      // index 8 is the last one accepted. The copy goes through memcpy because the index need not
      // be aligned.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Get(hwnd);
  if (!w) return 0;
  // Styles take their own path because the window is told before and after the change. The lock is
  // dropped around both messages, since a handler may call back into functions that take it.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss{};
    {
      std::lock_guard lock(S().mu);
      ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.styleNew = static_cast<DWORD>(value);
    // The handler gets a pointer to `ss` and may rewrite styleNew; what it leaves there is what
    // gets stored.
    Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    {
      std::lock_guard lock(S().mu);
      // The handler may have destroyed the window. `w` still keeps the record alive, so the flag
      // can be read, but the style must not be changed any more.
      if (w->destroyed) return 0;
      if (index == GWL_STYLE)
        SetStyleLocked(*w, ss.styleNew);
      else
        w->exStyle = ss.styleNew;
    }
    NotifyTopLevelChanged(hwnd);
    Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    SetLastError(0);
    return static_cast<LONG>(ss.styleOld);
  }
  std::lock_guard lock(S().mu);
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_HWNDPARENT:
      // A child can't be given another parent this way; the index sets only the owner of windows
      // without WS_CHILD.
      if (w->style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // The owner is stored as a top-level window: a handle to a child is replaced by the one
      // TopLevelOfLocked finds for it. Null removes the owner.
      w->owner = reinterpret_cast<HWND>(value) ? TopLevelOfLocked(reinterpret_cast<HWND>(value)) : nullptr;
      break;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      break;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  // The old value may well be 0, so a caller tells success from failure by the last error, which
  // is cleared here.
  SetLastError(0);
  return old;
}

// Keeps only the low 32 bits on 64-bit, so pointers need the Ptr variant.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = Get(hwnd);
  if (!w) return FALSE;
  std::lock_guard lock(S().mu);
  // An atom becomes a one-character string holding its number, and a name goes through FoldCase.
  // GetPropW and RemovePropW must build the key in exactly the same way or they won't find the
  // entry. Setting an existing name replaces its data.
  w->props[IsAtom(name) ? std::u16string(1, static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(name)))
                         : FoldCase(name)] = data;
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  if (!name) return nullptr;
  auto w = Get(hwnd);
  if (!w) return nullptr;
  std::lock_guard lock(S().mu);
  auto it = w->props.find(IsAtom(name)
                              ? std::u16string(1, static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(name)))
                              : FoldCase(name));
  return it == w->props.end() ? nullptr : it->second;
}

// Hands the stored handle back without freeing what it refers to; that stays with the caller. Null
// means there was no such property, or that null was stored.
HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  if (!name) return nullptr;
  auto w = Get(hwnd);
  if (!w) return nullptr;
  std::lock_guard lock(S().mu);
  auto it = w->props.find(IsAtom(name)
                              ? std::u16string(1, static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(name)))
                              : FoldCase(name));
  if (it == w->props.end()) return nullptr;
  HANDLE v = it->second;
  w->props.erase(it);
  return v;
}

// ---- text -------------------------------------------------------------------

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  // A null text is sent as an empty string, so handlers of WM_SETTEXT get a valid pointer from
  // here.
  return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  auto w = Get(hwnd);
  if (!w) return 0;
  if (!buffer || maxCount <= 0) return 0;
  // On its own thread the window is asked by message, so its procedure can supply the text. From
  // another thread the stored text is read directly, which never waits for that thread but
  // bypasses a procedure that answers WM_GETTEXT itself.
  if (IsOwnThread(*w))
    return static_cast<int>(
        CallProc(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
  std::lock_guard lock(S().mu);
  // One place is kept for the terminator: "Hello" with maxCount 4 is copied as "Hel" plus the
  // zero, and 3 is returned.
  const int n = std::min<int>(static_cast<int>(w->text.size()), maxCount - 1);
  std::memcpy(buffer, w->text.data(), static_cast<size_t>(n) * sizeof(char16_t));
  buffer[n] = 0;
  return n;
}

int GetWindowTextLengthW(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return 0;
  // Same split as in GetWindowTextW, so that length and text come from the same source.
  if (IsOwnThread(*w)) return static_cast<int>(CallProc(hwnd, WM_GETTEXTLENGTH, 0, 0));
  std::lock_guard lock(S().mu);
  return static_cast<int>(w->text.size());
}
