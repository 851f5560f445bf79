#include "platform/backend/sdl/x_picture.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#endif

namespace platform::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The pool of buffers that wait for a window: a few, so that a dialog opened
// again and the tool tips and menus around it find one, and bounded in
// bytes, so that what no window uses costs little memory: 2 MiB holds the
// dialogs and menus a user opens again; a main window's old picture, larger,
// is freed rather than kept resident for nothing.
constexpr size_t kPoolBuffers = 3;
constexpr size_t kPoolBytes = 2u << 20;
// A buffer waiting in the pool serves a window that needs at least half of it.
constexpr size_t kMostWaste = 2;

// While the first buffer is attached: whether the server refused it.
unsigned long g_attachRequest = 0;
bool g_attachFailed = false;
XErrorHandler g_previousHandler = nullptr;

int NoteAttachError(Display* display, XErrorEvent* error) {
  if (error->serial == g_attachRequest) {
    g_attachFailed = true;
    return 0;
  }
  return g_previousHandler ? g_previousHandler(display, error) : 0;
}

size_t PageRounded(size_t bytes) {
  static const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

// A buffer of shared memory the server has attached.
struct SharedBuffer {
  XShmSegmentInfo info{};
  size_t bytes = 0;
  unsigned long attachRequest = 0;  // the request that has the server attach it
  // The last request that reads it (a put), while the server may not have
  // done it yet; 0 once it is known done.
  unsigned long lastRead = 0;
};

struct XPicture {
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  std::unique_ptr<SharedBuffer> buffer;
  XImage* image = nullptr;  // over the buffer, of the picture's size
  bool put = false;         // the buffer holds a picture put from it
  bool background = false;  // the window has a picture as its background
  bool putSinceBackground = false;  // parts were put to the window since
};

struct XPictures::State {
  Display* display = nullptr;
  bool looked = false;    // the display was looked at (Open)
  bool usable = false;    // shared memory can carry pictures to it
  bool attachChecked = false;  // the first attach was checked with a round trip
  GC gc = nullptr;  // for every picture: they all have gcDepth
  int gcDepth = 0;
  std::vector<std::unique_ptr<XPicture>> pictures;
  std::vector<std::unique_ptr<SharedBuffer>> pool;  // oldest first

  bool LookAt(SDL_Window* window);
  std::unique_ptr<SharedBuffer> MakeBuffer(size_t bytes);
  std::unique_ptr<SharedBuffer> TakeBuffer(size_t bytes);
  void Recycle(std::unique_ptr<SharedBuffer> buffer);
  void Free(SharedBuffer& buffer);
  void Release(XPicture& picture);
  bool Read(const SharedBuffer& buffer) const;
  void WaitForPuts(SharedBuffer& buffer);
};

// Once, with the first window: the display and whether it has MIT-SHM.
bool XPictures::State::LookAt(SDL_Window* window) {
  if (looked) return usable;
  looked = true;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return false;
  display = info.info.x11.display;
  if (!XShmQueryExtension(display)) return false;
  usable = true;
  return true;
}

// A new buffer of `bytes`, attached to the display. The segment is marked
// for removal at once: it goes when the server and we have let go of it,
// however the program ends (Linux lets the server attach a marked segment).
// The first attach is checked with a round trip: a server that cannot
// reach our memory (a remote one) refuses it, and shared memory is not
// used for this display again.
std::unique_ptr<SharedBuffer> XPictures::State::MakeBuffer(size_t bytes) {
  auto buffer = std::make_unique<SharedBuffer>();
  buffer->bytes = PageRounded(bytes);
  buffer->info.shmid = shmget(IPC_PRIVATE, buffer->bytes, IPC_CREAT | 0600);
  if (buffer->info.shmid < 0) return nullptr;
  void* at = shmat(buffer->info.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(buffer->info.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  buffer->info.shmaddr = static_cast<char*>(at);
  buffer->info.readOnly = True;
  bool attached = true;
  buffer->attachRequest = XNextRequest(display);
  if (!attachChecked) {
    attachChecked = true;
    g_attachFailed = false;
    g_attachRequest = buffer->attachRequest;
    g_previousHandler = XSetErrorHandler(NoteAttachError);
    attached = XShmAttach(display, &buffer->info) && (XSync(display, False), !g_attachFailed);
    XSetErrorHandler(g_previousHandler);
    g_previousHandler = nullptr;
    usable = attached;
  } else {
    attached = XShmAttach(display, &buffer->info);
  }
  shmctl(buffer->info.shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(buffer->info.shmaddr);
    return nullptr;
  }
  return buffer;
}

// The pool's buffer that fits `bytes` best, or a new one.
std::unique_ptr<SharedBuffer> XPictures::State::TakeBuffer(size_t bytes) {
  auto best = pool.end();
  for (auto it = pool.begin(); it != pool.end(); ++it) {
    const size_t size = (*it)->bytes;
    if (size >= bytes && size <= kMostWaste * PageRounded(bytes) && (best == pool.end() || size < (*best)->bytes))
      best = it;
  }
  if (best == pool.end()) return MakeBuffer(bytes);
  std::unique_ptr<SharedBuffer> buffer = std::move(*best);
  pool.erase(best);
  return buffer;
}

// Into the pool, which lets its oldest buffers go past its bounds.
void XPictures::State::Recycle(std::unique_ptr<SharedBuffer> buffer) {
  pool.push_back(std::move(buffer));
  auto total = [&] {
    size_t sum = 0;
    for (const auto& b : pool) sum += b->bytes;
    return sum;
  };
  while (!pool.empty() && (pool.size() > kPoolBuffers || total() > kPoolBytes)) {
    Free(*pool.front());
    pool.erase(pool.begin());
  }
}

// The server reads what was put before the detach first. It attaches the
// memory only when it comes to the attach, and the segment goes with our
// last attachment: memory let go of before then is gone when the server
// looks for it: the display answers the attach and the detach with errors
// (BadAccess, BadShmSeg). A buffer freed that soon (a large picture, or the
// last one at stop, let go of in the round that made it) waits for the
// server first.
void XPictures::State::Free(SharedBuffer& buffer) {
  if (LastKnownRequestProcessed(display) < buffer.attachRequest) XSync(display, False);
  XShmDetach(display, &buffer.info);
  shmdt(buffer.info.shmaddr);
}

void XPictures::State::Release(XPicture& picture) {
  if (picture.image) {
    // The image's memory is the buffer's: only the image goes.
    picture.image->data = nullptr;
    XDestroyImage(picture.image);
    picture.image = nullptr;
  }
  if (picture.buffer) Recycle(std::move(picture.buffer));
  picture.put = false;
}

// Whether the server has done every request that reads `buffer`. It does a
// client's requests in order, and each event or reply it sends names the
// last request it had done then: most presents find the puts before them
// done in what came from the display since, with no question asked.
bool XPictures::State::Read(const SharedBuffer& buffer) const {
  return buffer.lastRead == 0 || LastKnownRequestProcessed(display) >= buffer.lastRead;
}

// Until the server has done every put from `buffer`: a buffer written while
// the server still reads it shows a picture torn between two frames. When
// nothing that came from the display since tells, one round trip does; a
// put that failed (its window gone meanwhile) is done as well.
void XPictures::State::WaitForPuts(SharedBuffer& buffer) {
  if (!Read(buffer)) XSync(display, False);
  buffer.lastRead = 0;
}

XPictures::XPictures() : s_(std::make_unique<State>()) {}

// Not CloseAll: by then the display may be closed (see CloseAll).
XPictures::~XPictures() = default;

XPicture* XPictures::Open(SDL_Window* window, const WindowLook& look) {
  if (!s_->LookAt(window) || !look.visual) return nullptr;
  auto* visual = static_cast<Visual*>(look.visual);
  // The compositor writes 32-bit xRGB: the visual takes it as it is. SDL
  // prefers a DirectColor visual, whose colormap it fills with even ramps:
  // its pixels then show as a TrueColor visual's do.
  if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF || (look.depth != 24 && look.depth != 32))
    return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (!s_->gc) {
    // A graphics context serves every drawable of its depth.
    s_->gc = XCreateGC(s_->display, info.info.x11.window, 0, nullptr);
    s_->gcDepth = look.depth;
  }
  if (!s_->gc || look.depth != s_->gcDepth) return nullptr;
  auto picture = std::make_unique<XPicture>();
  picture->window = info.info.x11.window;
  picture->visual = visual;
  picture->depth = look.depth;
  s_->pictures.push_back(std::move(picture));
  return s_->pictures.back().get();
}

PictureMemory XPictures::Memory(XPicture* picture, int width, int height) {
  if (!picture || !s_->usable || width <= 0 || height <= 0) return {};
  XImage* image = picture->image;
  if (!image || image->width != width || image->height != height) {
    s_->Release(*picture);
    image = XShmCreateImage(s_->display, picture->visual, static_cast<unsigned>(picture->depth), ZPixmap, nullptr,
                            nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return {};
    const bool xrgb = image->bits_per_pixel == 32 &&
                      image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
    picture->buffer = xrgb ? s_->TakeBuffer(bytes) : nullptr;
    if (!picture->buffer) {
      XDestroyImage(image);
      return {};
    }
    image->data = picture->buffer->info.shmaddr;
    image->obdata = reinterpret_cast<char*>(&picture->buffer->info);
    picture->image = image;
  }
  s_->WaitForPuts(*picture->buffer);
  return PictureMemory{reinterpret_cast<std::uint32_t*>(image->data), width, height, image->bytes_per_line,
                       picture->put};
}

bool XPictures::Put(XPicture* picture, const std::vector<PictureRect>& parts) {
  if (!picture || !picture->image) return false;
  // No completion event is asked for: it would wake the SDL thread once
  // more after every present, only to be counted (see WaitForPuts).
  for (const PictureRect& r : parts) {
    if (r.width <= 0 || r.height <= 0) continue;
    picture->buffer->lastRead = XNextRequest(s_->display);
    XShmPutImage(s_->display, picture->window, s_->gc, picture->image, r.x, r.y, r.x, r.y,
                 static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), False);
  }
  picture->put = true;
  picture->putSinceBackground = true;
  // To the server now, not when the thread next reads the display: the
  // rest of the round need not hold the picture back.
  XFlush(s_->display);
  return true;
}

void XPictures::PutAsBackground(XPicture* picture) {
  if (!picture || !picture->image) return;
  const auto width = static_cast<unsigned>(picture->image->width);
  const auto height = static_cast<unsigned>(picture->image->height);
  const Pixmap pixmap =
      XCreatePixmap(s_->display, picture->window, width, height, static_cast<unsigned>(picture->depth));
  // Read by the server later, as a put to the window is: the memory is
  // written again only after Memory has waited for it.
  picture->buffer->lastRead = XNextRequest(s_->display);
  XShmPutImage(s_->display, pixmap, s_->gc, picture->image, 0, 0, 0, 0, width, height, False);
  XSetWindowBackgroundPixmap(s_->display, picture->window, pixmap);
  // The window holds the pixmap as long as it is its background.
  XFreePixmap(s_->display, pixmap);
  picture->put = true;
  picture->background = true;
  picture->putSinceBackground = false;
}

bool XPictures::DropBackground(XPicture* picture) {
  if (!picture || !picture->background) return false;
  XSetWindowBackgroundPixmap(s_->display, picture->window, None);
  picture->background = false;
  return !picture->putSinceBackground;
}

void XPictures::Finish() {
  // One round trip covers every buffer.
  for (const auto& picture : s_->pictures)
    if (picture->buffer) s_->WaitForPuts(*picture->buffer);
  for (const auto& buffer : s_->pool) s_->WaitForPuts(*buffer);
}

void XPictures::PutAgain(XPicture* picture) {
  if (!picture || !picture->image || !picture->put) return;
  Put(picture, {PictureRect{0, 0, picture->image->width, picture->image->height}});
}

void XPictures::Close(XPicture* picture) {
  auto it = std::find_if(s_->pictures.begin(), s_->pictures.end(),
                         [&](const auto& p) { return p.get() == picture; });
  if (it == s_->pictures.end()) return;
  s_->Release(**it);
  s_->pictures.erase(it);
}

void XPictures::CloseAll() {
  for (const auto& picture : s_->pictures) s_->Release(*picture);
  s_->pictures.clear();
  for (const auto& buffer : s_->pool) s_->Free(*buffer);
  s_->pool.clear();
  if (s_->gc) XFreeGC(s_->display, s_->gc);
  s_->gc = nullptr;
}

#else

struct XPicture {};
struct XPictures::State {};

XPictures::XPictures() : s_(std::make_unique<State>()) {}
XPictures::~XPictures() = default;
XPicture* XPictures::Open(SDL_Window*, const WindowLook&) { return nullptr; }
PictureMemory XPictures::Memory(XPicture*, int, int) { return {}; }
void XPictures::Put(XPicture*, const std::vector<PictureRect>&) {}
void XPictures::PutAsBackground(XPicture*) {}
bool XPictures::DropBackground(XPicture*) { return false; }
void XPictures::Finish() {}
void XPictures::PutAgain(XPicture*) {}
void XPictures::Close(XPicture*) {}
void XPictures::CloseAll() {}

#endif

}  // namespace platform::sdl
