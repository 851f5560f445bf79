// How a back end (or a test) feeds input into the window system. Points are
// screen coordinates. The messages are routed as the system routes real input:
// hit-testing of child windows, capture, focus, activation on click, double
// clicks for CS_DBLCLKS classes and TrackMouseEvent notifications.
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform {

enum class MouseButton { Left, Right, Middle };

void InjectMouseMove(POINT screen);
void InjectMouseButton(MouseButton button, bool down, POINT screen);
void InjectMouseWheel(POINT screen, int delta, bool horizontal = false);
// Key down/up by virtual key; WM_SYSKEYDOWN while Alt is held or for F10.
void InjectKey(UINT virtualKey, bool down);
// Characters as a text-input event: one WM_CHAR per UTF-16 unit to the focus.
void InjectText(const std::u16string& text);
// A committed input-method result: WM_IME_STARTCOMPOSITION,
// WM_IME_COMPOSITION (GCS_RESULTSTR), WM_IME_ENDCOMPOSITION to the focus.
void InjectImeResult(const std::u16string& text);
// Files dropped at a point: WM_DROPFILES to the window under it that accepts
// files (or its nearest ancestor that does). False when nobody accepts them.
bool InjectDropFiles(POINT screen, const std::vector<std::u16string>& paths);

}  // namespace platform
