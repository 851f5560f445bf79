// Windows' pictures handed to the X server through shared memory (MIT-SHM),
// kept apart so that Xlib's headers and macros reach no other file (see
// sdl_display.h).
//
// A window gets a buffer of System V shared memory that the server has
// attached, with an image over it; a present composes into the buffer and
// puts only the rectangles that changed, with no round trip. A buffer is
// written again only once the server has done its puts: what the display
// sent since usually tells (the server does a client's requests in order),
// otherwise a round trip asks. The buffer of a
// window that goes or changes size waits in a small pool for the next window
// it fits, so a dialog opened again costs no new segment, attach, round trip
// or page faults.
//
// Where shared memory cannot carry a window's pictures (a desktop other than
// X11, a server without MIT-SHM or one that cannot attach our memory, as a
// remote one, a visual whose pixels are not the compositor's 32-bit xRGB)
// there is no picture, and SDL's window surface shows the window.
//
// SDL thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend/sdl/sdl_display.h"

struct SDL_Window;

// The back end's own, like the rest of it (see sdl_backend_impl.h).
#pragma GCC visibility push(hidden)

namespace platform::sdl {

// A picture's memory: width x height 32-bit xRGB pixels, rows `stride`
// bytes apart. `kept`: it holds the last picture put from it (memory just
// made or taken from the pool holds anything).
struct PictureMemory {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  bool kept = false;
};

// A rectangle of a picture, in the picture's own coordinates.
struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct XPicture;  // one window's, owned by XPictures

class XPictures {
 public:
  XPictures();
  ~XPictures();
  XPictures(const XPictures&) = delete;
  XPictures& operator=(const XPictures&) = delete;

  // Starts showing `window`'s pictures through shared memory; null where
  // shared memory cannot show them (see above). `look` is the window's, as
  // ReadWindowLook gave it. The display is looked at once, with the first
  // window.
  XPicture* Open(SDL_Window* window, const WindowLook& look);
  // The memory for a picture of width x height: the picture's own while its
  // size stays, otherwise another one (from the pool or made). Waits for the
  // server to finish the puts it has from that memory. Null pixels when
  // there is none (the window then falls back to SDL's surface).
  PictureMemory Memory(XPicture* picture, int width, int height);
  // Hands the `parts` of the picture in its memory to its window. The server
  // reads them later: the memory is written again only after Memory. True
  // when they went to the display at once: Xlib's flush then took in what
  // the display had sent, into its queue (see DisplayReadMark).
  bool Put(XPicture* picture, const std::vector<PictureRect>& parts);
  // Makes the whole picture in its memory its window's background, to be
  // mapped with: the display shows a window it maps with its background
  // until a put reaches it, and SDL makes its windows without one, so the
  // display showed what was on the screen under the window (on a bare X
  // server, black) until the first put came. Call after composing into
  // Memory, before the window is mapped; the display keeps the background
  // until DropBackground.
  void PutAsBackground(XPicture* picture);
  // The window no longer needs its background (it was exposed with its
  // picture in it, or hidden): the display lets go of it. True when it had
  // one and nothing was put to the window since: the background is the
  // picture, and exposed, the window shows it already.
  bool DropBackground(XPicture* picture);
  // Waits until the server has done every put so far: what was put shows.
  void Finish();
  // Puts the whole picture again (the display lost what the window showed);
  // nothing when none was put yet.
  void PutAgain(XPicture* picture);
  // The window goes: its memory goes to the pool. Call before SDL destroys
  // the window.
  void Close(XPicture* picture);
  // Frees every picture and the pool; call before SDL closes the display.
  void CloseAll();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace platform::sdl

#pragma GCC visibility pop
