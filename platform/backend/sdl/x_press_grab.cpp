#include "platform/backend/sdl/x_press_grab.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <xcb/xcb.h>
#endif

namespace platform::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

using EventFromWire = Bool (*)(Display*, XEvent*, xEvent*);

// The wheel's notches come as presses and releases of buttons 4 to 7, at
// once: no drag to follow.
bool IsWheel(unsigned button) { return button >= 4 && button <= 7; }

// The buttons the display's state names held (it names 1 to 5 only: a press
// of 8 or 9 alone holds the pointer until its own release).
unsigned HeldButtons(unsigned state) { return state & (Button1Mask | Button2Mask | Button3Mask); }

unsigned MaskOf(unsigned button) {
  switch (button) {
    case Button1: return Button1Mask;
    case Button2: return Button2Mask;
    case Button3: return Button3Mask;
    default: return 0;
  }
}

// SDL lets the pointer go whenever it hears that the pointer entered one of
// its windows, and the display says so also when a grab of a window begins
// while the pointer is outside it. A hold asked for once the drag had left
// its window (the press read late, and the last hold's end, sent with the
// same time as this press as fast input has it, ended the display's own
// grab of the press) would end as it began. The window that holds the
// pointer is not told: the news is dropped as Xlib reads it, before SDL
// sees it.
std::atomic<unsigned long> g_holdingWindow{0};  // the X window; 0: none
EventFromWire g_enterFromWire = nullptr;

Bool EnterFromWire(Display* display, XEvent* event, xEvent* wire) {
  if (!g_enterFromWire(display, event, wire)) return False;
  const unsigned long holding = g_holdingWindow.load(std::memory_order_relaxed);
  return !(holding != 0 && event->type == EnterNotify && event->xcrossing.mode == NotifyGrab &&
           event->xcrossing.window == holding);
}

}  // namespace

bool PressGrab::Available() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && SDL_strcmp(driver, "x11") == 0;
}

void PressGrab::GrabOrLetGo(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& e = event.syswm.msg->msg.x11.event;
  if ((e.type != ButtonPress && e.type != ButtonRelease) || IsWheel(e.xbutton.button)) return;
  // A request sent through xcb on Xlib's connection keeps its place among
  // Xlib's own; its answer is thrown away when it comes, so nothing waits
  // for it.
  xcb_connection_t* connection = XGetXCBConnection(e.xbutton.display);
  if (!connection) return;
  if (watched_ != e.xbutton.display) {
    watched_ = e.xbutton.display;
    const EventFromWire was = XESetWireToEvent(e.xbutton.display, EnterNotify, EnterFromWire);
    if (was != EnterFromWire) g_enterFromWire = was;
  }
  if (e.type == ButtonPress) {
    // The first button down grabs anew, whatever became of the last grab:
    // a release that went to a window gone meanwhile was never seen here,
    // and the display let that grab go with its window.
    if (held_ && HeldButtons(e.xbutton.state) != 0) return;
    // The masks SDL's own grab asks for; its time the press's, as the
    // display's own grab of it would have.
    const auto mask = static_cast<uint16_t>(ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    const xcb_grab_pointer_cookie_t grab =
        xcb_grab_pointer(connection, 0, static_cast<xcb_window_t>(e.xbutton.window), mask, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, static_cast<xcb_timestamp_t>(e.xbutton.time));
    xcb_discard_reply(connection, grab.sequence);
    held_ = true;
    g_holdingWindow.store(e.xbutton.window, std::memory_order_relaxed);
    // At once: the window that took the press would hear nothing of a drag
    // that leaves it before the grab, however briefly.
    xcb_flush(connection);
  } else {
    if (!held_ || (HeldButtons(e.xbutton.state) & ~MaskOf(e.xbutton.button)) != 0) return;
    xcb_ungrab_pointer(connection, static_cast<xcb_timestamp_t>(e.xbutton.time));
    held_ = false;
    g_holdingWindow.store(0, std::memory_order_relaxed);
    unsent_ = connection;
  }
}

void PressGrab::SendLetGo() {
  if (!unsent_) return;
  xcb_flush(static_cast<xcb_connection_t*>(unsent_));
  unsent_ = nullptr;
}

#else

bool PressGrab::Available() { return false; }
void PressGrab::GrabOrLetGo(const SDL_Event&) {}
void PressGrab::SendLetGo() {}

#endif

}  // namespace platform::sdl
