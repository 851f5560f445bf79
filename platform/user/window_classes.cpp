// Window classes: registration, look-up and the class's long values.
#include <cstring>
#include <mutex>

#include "platform/base/lasterror.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user::edit {
// Keeps the table of window classes and answers questions about them. RegisterClassW goes through
// RegisterClassExW, which stores each class under its case-folded name and gives it an atom;
// FindClassLocked later finds it by either. Windows share the class object, so a value set through
// one window's handle is seen by all windows of the class. The table and the class values are
// guarded by S().mu.
void RegisterEditClass();
}

namespace platform::user {

// Needs S().mu held. A null or unknown name gives null and sets no error; that is left to the
// caller.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name) {
  auto& s = S();
  if (!name) return nullptr;
  // An atom is a small number passed in place of the pointer, so it must not be read as text. The
  // table is keyed by name, hence the walk.
  if (IsAtom(name)) {
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& [key, cls] : s.classes)
      if (cls->atom == atom) return cls;
    return nullptr;
  }
  auto it = s.classes.find(FoldCase(name));
  return it == s.classes.end() ? nullptr : it->second;
}

void EnsureSystemClasses() {
  // Runs the registration once, even when several threads create their first window together.
  static std::once_flag once;
  std::call_once(once, [] { platform::user::edit::RegisterEditClass(); });
}

}  // namespace platform::user

using namespace platform::user;

// Registers a class by text name only and returns its atom, or 0 with the last error set. The
// first character is looked at only after IsAtom has ruled out a number.
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0 || (!IsAtom(wc->lpszClassName) && !wc->lpszClassName[0])) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (IsAtom(wc->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& s = S();
  std::lock_guard lock(s.mu);
  auto key = FoldCase(wc->lpszClassName);
  // Names that differ only in ASCII case collide: after "Panel", "PANEL" is refused.
  if (s.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  // The folded key is kept so that UnregisterClassW can erase the entry even when it was given an
  // atom.
  cls->key = key;
  cls->atom = s.nextAtom++;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->clsExtra = wc->cbClsExtra;
  cls->wndExtra = wc->cbWndExtra;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->iconSmall = wc->hIconSm;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  // The class's own bytes start at zero, and their number is fixed from here on.
  cls->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  s.classes.emplace(key, cls);
  return cls->atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                 wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                 wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  auto& s = S();
  std::lock_guard lock(s.mu);
  auto cls = FindClassLocked(className);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Refused while a living window uses the class, so a window's class stays in the table as long
  // as the window does.
  for (auto& [h, w] : s.windows) {
    if (!w->destroyed && w->cls == cls) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  s.classes.erase(cls->key);
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* out) {
  EnsureSystemClasses();
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(S().mu);
  auto cls = FindClassLocked(className);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  out->cbSize = sizeof(WNDCLASSEXW);
  out->style = cls->style;
  out->lpfnWndProc = cls->proc;
  out->cbClsExtra = cls->clsExtra;
  out->cbWndExtra = cls->wndExtra;
  out->hInstance = cls->instance;
  out->hIcon = cls->icon;
  out->hCursor = cls->cursor;
  out->hbrBackground = cls->background;
  out->lpszMenuName = nullptr;
  // Points into the class object, not into a copy.
  out->lpszClassName = cls->name.c_str();
  out->hIconSm = cls->iconSmall;
  return cls->atom;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
  auto w = Get(hwnd);
  if (!w) return 0;
  if (!buffer || maxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The desktop is created without a class, so it answers with this fixed name.
  std::u16string name = w->cls ? w->cls->name : u"#32769";
  // One place is kept for the closing zero: "Button" with maxCount 4 gives "But" and returns 3.
  const int n = std::min<int>(static_cast<int>(name.size()), maxCount - 1);
  std::memcpy(buffer, name.data(), static_cast<size_t>(n) * sizeof(char16_t));
  buffer[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  auto w = Get(hwnd);
  if (!w || !w->cls) return 0;
  std::lock_guard lock(S().mu);
  auto& c = *w->cls;
  switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    default:
      // The whole value has to fit: with 16 extra bytes and 8-byte values, indexes 0 to 8 are
      // accepted. It is copied bytewise because the index need not be aligned.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR v;
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Returns the previous value. An old value of 0 looks the same as a failure.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Get(hwnd);
  if (!w || !w->cls) return 0;
  std::lock_guard lock(S().mu);
  auto& c = *w->cls;
  ULONG_PTR old = 0;
  switch (index) {
    case GCLP_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(c.cursor);
      c.cursor = reinterpret_cast<HCURSOR>(value);
      return old;
    case GCLP_HICON:
      old = reinterpret_cast<ULONG_PTR>(c.icon);
      c.icon = reinterpret_cast<HICON>(value);
      return old;
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(c.background);
      c.background = reinterpret_cast<HBRUSH>(value);
      return old;
    case GCLP_WNDPROC:
      old = reinterpret_cast<ULONG_PTR>(c.proc);
      // Existing windows keep the procedure they copied at creation; only windows created from now
      // on get this one.
      c.proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GCL_STYLE:
      old = c.style;
      c.style = static_cast<UINT>(value);
      return old;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
        // The old bytes are read before they are overwritten, under the same lock, so no other
        // change can slip in between.
        std::memcpy(&old, c.extra.data() + index, sizeof old);
        std::memcpy(c.extra.data() + index, &value, sizeof value);
        return old;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}
