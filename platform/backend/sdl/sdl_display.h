// The SDL back end's view of the display connection, kept apart so that the
// desktop's own headers (Xlib's macros) reach no other file.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/user/backend.h"

struct SDL_Window;
union SDL_Event;

namespace platform::sdl {

// Sets Xlib up for threads (XInitThreads, and what the libraries under it
// make on the first connection), so that SDL's thread and the program's
// other threads can use Xlib: call it before any thread uses Xlib. False
// where Xlib cannot be set up for threads, or SDL has no X11 driver.
bool PrepareXlibForThreads();

// Makes a broken display connection (the X server ended, the link to it
// dropped) a call of `onLost`, with a text that names the display, on the
// thread whose call into Xlib found it, in place of Xlib's own end of the
// process: exit(1), whose clean-up frees what the program's other threads
// still use. `onLost` is to see that the program ends; the thread never
// returns into Xlib, which would end the process then. Null keeps the one
// given before: for after a library that puts its own handler in place
// (GTK does when it opens the display). Xlib's handler is one for the whole
// process, and serves every connection.
//
// It also keeps SDL's connection (see IgnoreGoneWindowReadsOn) alive
// through the errors a window manager causes: Xlib's answer to any error
// on a request is exit(1) too.
void CatchDisplayLoss(void (*onLost)(const std::string& why));

// Names SDL's connection (a DisplayConnection) as the one on which a
// request that reads a window gone meanwhile (its place, its parent, its
// attributes, a property) is no fault: SDL reads the frame a window manager
// puts around a window, and the manager destroys the frame when the window
// is hidden, at a moment of its own. Every other error, and every error on
// another connection (GTK's keeps its own account of them), goes to the
// handler that was in place.
void IgnoreGoneWindowReadsOn(void* display);

// Why SDL, set up as SetProgramHints sets it, could not start with
// `sdlError`: the display the environment names and what its server
// answered (no X server there, the connection refused, ...), or that none
// is named. Makes a connection of its own to ask: call it only once SDL's
// set-up has ended, while no other thread opens its first connection.
std::string WhyNoWindowsCanBeShown(const std::string& sdlError);

// What AskDisplay found.
enum class DisplayAnswer { Answered, Silent, Stopped, CannotAsk };

// A connection to the display, closed when the object goes (or at Close).
// The back end holds the monitor read's (see ReadSoleMonitor) at least until
// SDL has made its own: an X server resets itself when its last connection
// closes, and a connection made during the reset fails (SDL then finds its
// x11 driver "not available"); the start's watch of the display asks over it
// (see DisplayWatch). The pointer's (see OpenPointerDisplay) stays
// while the back end runs. Close on any one thread.
class HeldDisplay {
 public:
  HeldDisplay() = default;
  ~HeldDisplay() { Close(); }
  HeldDisplay(HeldDisplay&& other) noexcept : display_(other.display_) { other.display_ = nullptr; }
  HeldDisplay& operator=(HeldDisplay&& other) noexcept {
    if (this != &other) {
      Close();
      display_ = other.display_;
      other.display_ = nullptr;
    }
    return *this;
  }
  HeldDisplay(const HeldDisplay&) = delete;
  HeldDisplay& operator=(const HeldDisplay&) = delete;
  bool Holds() const { return display_ != nullptr; }
  void Close();

 private:
  friend bool ReadSoleMonitor(MonitorDesc& out, HeldDisplay* hold);
  friend bool OpenPointerDisplay(HeldDisplay& out);
  friend bool QueryPointer(HeldDisplay& display, POINT& screen);
  friend DisplayAnswer AskDisplay(HeldDisplay& display, std::chrono::steady_clock::time_point deadline, int stopFd);
  void* display_ = nullptr;
};

// The one monitor of the display that DISPLAY names, read over a connection
// of its own, as SDL reads it once it is set up (bounds, work area, DPI):
// the program can place its first windows while SDL still sets itself up.
// False, with nothing read, unless the display reports exactly one monitor
// (RandR 1.5); with more, SDL's order and choices decide. The connection is
// closed before it returns, or, with `hold`, handed to it, whatever was
// read. Call after PrepareXlibForThreads succeeded, and not while another
// thread opens its first connection (SDL's thread sets itself up after it).
bool ReadSoleMonitor(MonitorDesc& out, HeldDisplay* hold = nullptr);

// A connection of its own to the display DISPLAY names, into `out`, for
// asking where the pointer is (QueryPointer); false when the display cannot
// be reached. Call once SDL has its own connection (see ReadSoleMonitor),
// on any thread.
bool OpenPointerDisplay(HeldDisplay& out);

// Where the pointer is on the screen, asked over `display` (an
// OpenPointerDisplay connection) in one round trip; false when it cannot
// be asked, or the pointer is on another screen of the display. One thread
// at a time.
bool QueryPointer(HeldDisplay& display, POINT& screen);

// One round trip over `display` (a ReadSoleMonitor connection): a request
// the display answers at once (the input focus), and its answer awaited
// until `deadline`, or until `stopFd` can be read (it is not read here).
// Unlike Xlib's own round trips it never waits past the deadline, and
// tells a display that does not answer (Silent) from one whose connection
// broke or cannot be asked (CannotAsk: the X libraries for it are missing,
// or the desktop is not X11). A call without `stopFd` (-1) may run beside
// one with it on the same connection.
DisplayAnswer AskDisplay(HeldDisplay& display, std::chrono::steady_clock::time_point deadline, int stopFd);

// What a system event of SDL's display connection tells of the pointer:
// that it moved (XInput's raw motion, which the display sends for the whole
// screen, SDL having asked for it on the root window), that a window of the
// program was told where it is (a pointer event of its own, which SDL makes
// the window system's), or nothing. `xinput` keeps XInput's major opcode
// for the next calls: start with kXInputUnknown; the first XInput event
// asks the display for it (one round trip). Call in SDL's event filter, on
// the SDL thread.
enum class PointerNews { Nothing, Moved, Placed };
constexpr int kXInputUnknown = -2;
PointerNews DisplayPointerNews(const SDL_Event& event, int& xinput);

// The file descriptor of the display connection that shows `window`, -1 when
// the desktop gives none (not X11). Call on the SDL thread.
int DisplayConnectionFd(SDL_Window* window);

// The display connection that shows `window` (Xlib's Display), null when
// the desktop is not X11. Call on the SDL thread.
void* DisplayConnection(SDL_Window* window);

// What the SDL thread has seen of `display` (a DisplayConnection), taken
// right after SDL read the events that had come in. DisplayReadSince tells
// whether the connection may have taken in events since: Xlib reads what
// the display sent whenever it sends a request or waits for a reply, and
// keeps it where polling the connection's descriptor does not see it. So
// while no request was made and Xlib holds no event, the descriptor tells
// all, and SDL need not be asked to read. A flush reads as well: a mark
// taken right after one stands for a read. Call on the SDL thread.
unsigned long DisplayReadMark(void* display);
bool DisplayReadSince(void* display, unsigned long mark);

// Whether a window manager runs on the display that shows `window` (one
// that could iconify it and give it back from a taskbar). True when the
// desktop is not X11: there the desktop always manages windows. Call on the
// SDL thread.
bool WindowManagerRuns(SDL_Window* window);

// What SDL made `window` with on the display, read in one round trip: the
// colormap SDL made for it (SDL's X11 windows get one of their own, for
// their visual; 0 when the window uses the screen's default one), and its
// visual (Xlib's Visual) and depth. All empty when the desktop is not X11.
// Call on the SDL thread.
struct WindowLook {
  unsigned long colormap = 0;
  void* visual = nullptr;
  int depth = 0;
};
WindowLook ReadWindowLook(SDL_Window* window);

// Destroys `window`, and `colormap` (its WindowLook's, read when it was
// made; 0: none to free) too: SDL leaves it on the display server, so a
// program that makes and ends windows all day would pile them up there.
// Call on the SDL thread.
void DestroyWindow(SDL_Window* window, unsigned long colormap);

// The display's own time (milliseconds on the display server's clock) of the
// pointer or key event that an SDL system event carries; false for any other
// event. Valid only while SDL hands the system event to its event filter.
bool DisplayInputTime(const SDL_Event& event, std::uint32_t& serverMs);

// The pointer's screen position as the display gave it with a pointer
// motion, button or crossing event that an SDL system event carries; false
// for any other event. Valid while SDL hands the system event to its filter,
// and for one taken from SDL's queue until the next is taken.
bool DisplayPointerRoot(const SDL_Event& event, int& x, int& y);

// The button (1 left, 2 middle, 3 right: SDL's numbers too), the screen
// position and the display's time of a press of a pointer button that an
// SDL system event carries; false for any other event, a wheel notch among
// them. Valid as DisplayPointerRoot.
bool DisplayButtonPress(const SDL_Event& event, std::uint8_t& button, int& x, int& y, std::uint32_t& serverMs);

// Whether an SDL system event carries the display's pointer motion. Valid as
// DisplayPointerRoot.
bool IsDisplayPointerMotion(const SDL_Event& event);

}  // namespace platform::sdl
