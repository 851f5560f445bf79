// Input-method contexts: the composition and result strings a window reads,
// the composition and candidate windows it places, and the routing of
// injected compositions and results to the focus.
#include <algorithm>
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/input_state.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

// Keeps the composition, result and window placement of each context and carries injected text to
// the focus window. The two inject functions store the text first and then post WM_IME_ messages,
// whose handlers read it back with ImmGetCompositionStringW; DefImeComposition turns a result into
// WM_IME_CHAR messages. A context holds just the latest strings, so a handler that runs late reads
// the newest text. The map of contexts is shared and guarded by S().mu.
void DefImeComposition(HWND hwnd, LPARAM lParam) {
  if (!(lParam & GCS_RESULTSTR)) return;
  std::u16string text;
  {
    // The result is copied under the lock and sent after it is dropped, because the window
    // procedure may call functions here that take the same lock.
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w || !w->imc) return;
    auto it = I().imcs.find(w->imc);
    if (it == I().imcs.end()) return;
    text = it->second.result;
  }
  // One message goes out per UTF-16 unit, so a character outside the basic plane arrives as two
  // surrogates.
  for (char16_t c : text) Send(hwnd, WM_IME_CHAR, c, 1);
}

}  // namespace platform::user

using namespace platform::user;

HIMC ImmGetContext(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The context is made at the first request and kept in the window, so later calls return the
  // same handle. Handles step by 0x10: 0x5000, then 0x5010.
  if (!w->imc) {
    w->imc = reinterpret_cast<HIMC>(I().nextImc);
    I().nextImc += 0x10;
    I().imcs[w->imc].hwnd = hwnd;
  }
  return w->imc;
}

// Frees nothing: the context stays in the map until InputWindowDestroyed erases it.
BOOL ImmReleaseContext(HWND, HIMC context) { return context ? TRUE : FALSE; }

LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferBytes) {
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return IMM_ERROR_GENERAL;
  std::u16string text;
  // The index is compared whole, so combined flags such as GCS_COMPSTR | GCS_CURSORPOS give
  // IMM_ERROR_NODATA.
  if (index == GCS_RESULTSTR || index == GCS_RESULTREADSTR)
    text = it->second.result;
  else if (index == GCS_COMPSTR || index == GCS_COMPREADSTR)
    text = it->second.composition;
  else if (index == GCS_CURSORPOS)
    return it->second.cursor;
  else
    return IMM_ERROR_NODATA;
  const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(char16_t));
  // Without a buffer the caller learns the size needed, with no terminator counted: three units
  // give 6.
  if (!buffer || bufferBytes == 0) return static_cast<LONG>(bytes);
  // Clearing the low bit keeps units whole: a 5-byte buffer for a 6-byte string receives 4 bytes.
  // No terminator is written.
  const DWORD n = std::min(bytes, bufferBytes) & ~1u;
  std::memcpy(buffer, text.data(), n);
  return static_cast<LONG>(n);
}

BOOL ImmSetCompositionWindow(HIMC context, LPCOMPOSITIONFORM form) {
  if (!form) return FALSE;
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return FALSE;
  it->second.form = *form;
  return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC context, LPCOMPOSITIONFORM form) {
  if (!form) return FALSE;
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return FALSE;
  *form = it->second.form;
  return TRUE;
}

BOOL ImmSetCandidateWindow(HIMC context, CANDIDATEFORM* form) {
  if (!form) return FALSE;
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return FALSE;
  it->second.candidate = *form;
  return TRUE;
}

BOOL ImmGetCandidateWindow(HIMC context, DWORD, CANDIDATEFORM* form) {
  if (!form) return FALSE;
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return FALSE;
  *form = it->second.candidate;
  return TRUE;
}

HIMC ImmAssociateContext(HWND hwnd, HIMC context) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) return nullptr;
  HIMC old = w->imc;
  w->imc = context;
  // The context now belongs to this window and is erased when this one is destroyed, not the
  // earlier one.
  if (context) I().imcs[context].hwnd = hwnd;
  return old;
}

// ---- injection --------------------------------------------------------------

namespace platform {

void InjectImeComposition(const std::u16string& text, int cursor) {
  HWND target;
  {
    std::lock_guard lock(S().mu);
    target = FocusTargetLocked();
  }
  if (!target) return;
  HIMC imc = ImmGetContext(target);
  bool wasComposing;
  {
    std::lock_guard lock(S().mu);
    auto& c = I().imcs[imc];
    // Read before it is overwritten: it decides whether a start message is due, and whether an
    // empty text has anything to cancel.
    wasComposing = c.composing;
    c.composition = text;
    // Keeps the cursor within the text: for three units, 7 becomes 3 and -1 becomes 0.
    c.cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    c.composing = !text.empty();
  }
  if (text.empty()) {
    if (!wasComposing) return;
    PostInput(target, WM_IME_COMPOSITION, 0, 0, QS_KEY);
    PostInput(target, WM_IME_ENDCOMPOSITION, 0, 0, QS_KEY);
    return;
  }
  if (!wasComposing) PostInput(target, WM_IME_STARTCOMPOSITION, 0, 0, QS_KEY);
  PostInput(target, WM_IME_COMPOSITION, text[0], GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS, QS_KEY);
}

void InjectImeResult(const std::u16string& text) {
  HWND target;
  {
    std::lock_guard lock(S().mu);
    target = FocusTargetLocked();
  }
  if (!target) return;
  HIMC imc = ImmGetContext(target);
  bool wasComposing;
  {
    std::lock_guard lock(S().mu);
    auto& c = I().imcs[imc];
    wasComposing = c.composing;
    c.result = text;
    // Cleared under the same lock that stores the result, so no reader finds the committed text
    // still being composed.
    c.composition.clear();
    c.cursor = 0;
    c.composing = false;
  }
  if (!wasComposing) PostInput(target, WM_IME_STARTCOMPOSITION, 0, 0, QS_KEY);
  // An empty result still runs the whole message sequence, with 0 as the character.
  PostInput(target, WM_IME_COMPOSITION, text.empty() ? 0 : text[0], GCS_RESULTSTR | GCS_RESULTREADSTR, QS_KEY);
  PostInput(target, WM_IME_ENDCOMPOSITION, 0, 0, QS_KEY);
}

}  // namespace platform
