// How a back end (or a test) feeds input into the window system. Points are
// screen coordinates. The messages are routed as the system routes real input:
// hit-testing of child windows, capture, focus, activation on click, double
// clicks for CS_DBLCLKS classes and TrackMouseEvent notifications. A pointer
// event fed in from a thread other than its window's is routed by the
// window's thread when that thread comes to it among its messages; the
// feeding thread goes on at once.
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform {

enum class MouseButton { Left, Right, Middle };

void InjectMouseMove(POINT screen);
// `ageMs`: how long ago the button moved. A back end that takes in input late
// (its thread was held up) gives it, so two clicks are judged a double click
// by when they happened, not by when they were taken in.
void InjectMouseButton(MouseButton button, bool down, POINT screen, DWORD ageMs = 0);
void InjectMouseWheel(POINT screen, int delta, bool horizontal = false);
// Extra information (GetMessageExtraInfo) of a key down whose characters the
// desktop typed itself (layout, dead keys): TranslateMessage makes none for
// it, and the back end sends the text with InjectText right after the key.
constexpr ULONG_PTR kKeyTextFollows = 0x4B545846;  // "KTXF"

// Key down/up by virtual key; WM_SYSKEYDOWN while Alt is held or for F10.
void InjectKey(UINT virtualKey, bool down, ULONG_PTR extraInfo = 0);
// Caps Lock and Num Lock as the desktop has them (toggled or not).
void InjectLockKeys(bool capsLock, bool numLock);
// Characters as a text-input event: one WM_CHAR per UTF-16 unit to the focus.
void InjectText(const std::u16string& text);
// The input method's composition so far, with the cursor in it (UTF-16
// units): WM_IME_STARTCOMPOSITION when none was under way, then
// WM_IME_COMPOSITION (GCS_COMPSTR | GCS_CURSORPOS) to the focus. An empty
// text cancels the composition (WM_IME_COMPOSITION without parts, then
// WM_IME_ENDCOMPOSITION).
void InjectImeComposition(const std::u16string& text, int cursor);
// A committed input-method result: WM_IME_STARTCOMPOSITION when no
// composition was under way, WM_IME_COMPOSITION (GCS_RESULTSTR),
// WM_IME_ENDCOMPOSITION to the focus.
void InjectImeResult(const std::u16string& text);
// The desktop took the activation from the program: the user pressed
// outside every window of the program (the desktop, a taskbar, another
// program's window), or the window manager activated another program's
// window. The program's active window is deactivated as on Windows when
// another program comes to the front (WM_NCACTIVATE FALSE, then WM_ACTIVATE
// WA_INACTIVE, and its focus goes); nothing when none is active. Runs on
// the active window's thread, as SetForegroundWindow does.
void InjectActivationLeft();
// Files dropped at a point: WM_DROPFILES to the window under it that accepts
// files (or its nearest ancestor that does). False when nobody accepts them.
bool InjectDropFiles(POINT screen, const std::vector<std::u16string>& paths);

}  // namespace platform
