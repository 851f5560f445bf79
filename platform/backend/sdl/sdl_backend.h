// The SDL back end: one borderless SDL window per top-level window, showing
// the compositor's picture of that window (over the program's windows under
// it and the desktop colour), and SDL input fed into the window system.
//
// Selected with PLATFORM_BACKEND=sdl (the program's choice unless it names
// another; tests keep the headless default). It serves only through an SDL
// video driver that shows windows on the user's display: X11 where DISPLAY
// names one, Wayland where WAYLAND_DISPLAY does, whatever SDL_VIDEODRIVER
// says (see sdl_hints.h). Where none can start it does not start, and
// BackendFailure() names the display and what its server answered. It
// answers the program before SDL is set up where it can (see Start in
// sdl_thread.cpp); a set-up that fails after that is reported through
// ReportBackendFailure.
//
// What the platform cannot do per window is done by the compositor: a layered
// window's per-pixel and constant alpha, its colour key and a window region
// are shown against what lies under it among the program's own windows (and
// the desktop colour), not against other programs' windows. Minimised windows
// are iconified through the window manager, so the desktop's taskbar lists
// them and gives them back (the program is then told to restore); without a
// window manager a window cannot be iconified and stays on screen. Tool
// windows (WS_EX_TOOLWINDOW) are left out of the taskbar. Maximised windows
// are mirrored through their geometry (the work area), not the window
// manager's maximised state. A window disabled for its modal dialog neither
// closes nor takes the activation: the dialog comes to the front.
//
// Input: mouse, wheel and keys (VK_ codes) go in at screen coordinates through
// platform/user/input_injection.h. Where the pointer is while it is over none
// of the program's windows the display is asked when the program asks
// (GetCursorPos; see sdl_pointer.h). Text input is on only while the focus
// window asks for characters (DLGC_WANTCHARS); then the desktop's text (its
// layout, dead keys, input method) is what is typed: a key down followed by
// a text event is marked so that TranslateMessage adds nothing, and the text
// comes as WM_CHAR after it. Keys without text (and all keys while text input
// is off) are translated by TranslateMessage. Compositions (SDL_TEXTEDITING
// and its extended event) become input-method compositions and the text that
// ends one its result; the candidate list opens at the focus window's caret.
// Clipboard text is bridged to the desktop's.
//
// All SDL calls run on one thread that the back end owns; the window system's
// notifications only record what changed and wake it.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

namespace platform::sdl {

// A display connection that breaks (the X server ended, the link to it
// dropped) is the back end's failure (BackendFailure, OnBackendFailure), on
// the thread that found it, which then waits for the program to end: the
// back end puts the handler in place when it starts. A library that puts
// its own in place afterwards (GTK, when it opens the display) is followed
// by this call, which puts the back end's back; nothing before the back end
// has started.
void KeepDisplayLossHandler();

// True when the running back end is the SDL one.
bool IsActive();

// The SDL window id that shows a top-level window, 0 when there is none (yet).
// Waits until the back end has caught up with the window system.
std::uint32_t WindowIdOf(HWND hwnd);

// Waits until everything the window system changed so far (windows made,
// moved, shown, drawn) has been shown through SDL. False when the back end is
// not running.
bool Flush();

// Whether SDL's text input (and so the input method) is on now.
bool TextInputActive();

}  // namespace platform::sdl
