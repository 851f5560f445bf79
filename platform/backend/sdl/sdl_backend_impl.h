// The SDL back end's object, shared by the files that make it up; internal to
// the back end (sdl_backend.h is its face to the program):
//   sdl_backend.cpp  what the window system and the program's threads call,
//                    and the back end's registration;
//   sdl_thread.cpp   the SDL thread: its loop, its wake-ups, and the calls it
//                    runs for other threads while they wait;
//   sdl_events.cpp   SDL's events into the window system;
//   sdl_windows.cpp  the SDL windows kept in line with the top-level windows,
//                    and the pictures they show.
//
// Threads: the fields down to "SDL thread only" are shared, under mu_ unless
// atomic or set before the SDL thread starts; the rest, and every SDL call,
// belong to the SDL thread.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/backend/sdl/display_watch.h"
#include "platform/backend/sdl/sdl_cursor.h"
#include "platform/backend/sdl/sdl_pointer.h"
#include "platform/backend/sdl/sdl_typed_input.h"
#include "platform/backend/sdl/x_picture.h"
#include "platform/backend/sdl/x_press_grab.h"
#include "platform/base/wintypes.h"
#include "platform/user/backend.h"
#include "platform/user/clipboard_bridge.h"
#include "platform/user/window_composition.h"

// The back end's pieces are the platform library's own: nothing here is
// exported, so the loader has no symbols of them to resolve at start.
#pragma GCC visibility push(hidden)

namespace platform::sdl {

// How an SDL window is shown: unmapped, mapped, or iconified (by the window
// manager, so that its taskbar can give it back).
enum class Shown { Hidden, Normal, Iconic };

struct SdlWindow {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  RECT rect{0, 0, 0, 0};  // last placement given to SDL (kept while iconic)
  Shown shown = Shown::Hidden;
  // A state the back end asked the program to take (the window manager
  // iconified or restored the window, or could not iconify it): SDL keeps
  // the window as it is until the program's window is in that state.
  std::optional<Shown> awaiting;
  bool topmost = false;
  bool toolWindow = false;  // made with SDL_WINDOW_SKIP_TASKBAR
  // The SDL id of its owner's window as named to the window manager (see
  // NameOwner); 0: none.
  Uint32 transientFor = 0;
  std::u16string title;
  std::uint64_t counter = ~std::uint64_t{0};
  // Until the window is first shown (see FirstPaintPending): when the
  // program first asked to show it, its thread's idle waits then, and
  // whether its picture's memory was made ready meanwhile.
  bool everShown = false;
  std::optional<std::chrono::steady_clock::time_point> showAsked;
  std::uint64_t idleWaitsAtShow = 0;
  bool memoryPrepared = false;
  // Its picture in shared memory (owned by the back end's XPictures); null
  // where SDL's window surface shows it.
  XPicture* picture = nullptr;
  // Shown, and to be mapped once its picture is its background (see Show).
  bool mapDue = false;
  // What its picture was last composed into, whole (its XPicture or SDL
  // surface); another one (SDL made the surface anew) or none is composed
  // whole on the next present.
  const void* composed = nullptr;
  unsigned long colormap = 0;  // the display's colormap SDL made for it (0: none of its own)
};

// What decides how the windows cover each other, from one present to the
// next: when it changes every picture is composed whole, otherwise only
// what was drawn.
struct Placement {
  HWND hwnd = nullptr;
  RECT rect{0, 0, 0, 0};
  bool onScreen = false;
  bool hasRegion = false;
  std::vector<RECT> region;
  bool layered = false;
  COLORREF layeredKey = 0;
  BYTE layeredAlpha = 255;
  DWORD layeredFlags = 0;
  BYTE layeredAlphaFormat = 0;
  bool operator==(const Placement&) const;
};

// The screen position the display gave with a pointer event, kept for the
// SDL event made from it (SDL's own position is relative to a window that
// may have moved since, and is cut to the window's size).
struct PointerRoot {
  Uint32 type = 0;
  Uint32 timestamp = 0;
  Sint32 x = 0, y = 0;  // the SDL event's position in its window
  POINT screen{0, 0};
};

class SdlBackend final : public WindowBackend, public ClipboardBridge {
 public:
  SdlBackend() = default;

  // sdl_thread.cpp
  bool Start(std::string& why);
  bool Flush();
  void Stop();
  // Whether a start that failed left the SDL thread behind: it waits on a
  // display that never answered, or stays where it found the display gone,
  // and refers to this object, which must then never be destroyed.
  bool ThreadLeftBehind() const;

  // sdl_backend.cpp
  const char* Name() const override { return "sdl"; }
  std::vector<MonitorDesc> Monitors() const override;
  void TopLevelCreated(HWND) override { Wake(); }
  void TopLevelDestroyed(HWND) override { Wake(); }
  void TopLevelShown(HWND, bool) override { Wake(); }
  void TopLevelMoved(HWND, const RECT&) override { Wake(); }
  // The pass a present waits for (see WaitsForPaintPass) is over: the
  // wait ends now rather than at the next look.
  void PaintPassEnded(HWND) override { Wake(); }
  void Present(HWND) override {
    if (!drawingWakesHeld_) Wake();
  }
  void PaintDrawn(HWND top, bool passEnded) override;
  void TopLevelChanged(HWND) override { Wake(); }
  void TextInputChanged(HWND focus, bool wanted, const RECT& caret) override;
  bool TextInputActive();
  void CursorChanged(HCURSOR cursor) override;
  bool PointerPosition(POINT& screen) override { return pointer_.Position(screen); }
  void StartEnded() override;
  std::string DisplayName() const override;
  bool DisplayAnswers() override;
  std::uint32_t WindowIdOf(HWND hwnd);
  bool GetText(std::u16string& out) override;
  void SetText(const std::u16string& text) override;

 private:
  // sdl_thread.cpp
  bool RunOnSdlThread(const std::function<void()>& task);
  void RunTasks();
  bool Stopped() const;
  template <typename Pred>
  bool WaitServingSends(Pred done, std::chrono::milliseconds limit);
  void Wake(bool force = false);
  void ReadDisplay();
  bool DisplayRead() const;
  bool WaitForWork(int limitMs);
  void Run();
  bool Answer(bool serving);
  bool StartGivenUp() const;
  static void DisplayWentAway(const std::string& why);
  void ReadMonitors();

  // sdl_events.cpp
  static int FilterEvent(void* self, SDL_Event* e) { return static_cast<SdlBackend*>(self)->Filter(*e); }
  int Filter(SDL_Event& e);
  static DWORD AgeOf(Uint32 ticks);
  void FindDisplayFd(SDL_Window* window);
  HWND HwndOf(Uint32 id) const;
  POINT ToScreen(Uint32 id, int x, int y) const;
  POINT PointerScreen(Uint32 type, Uint32 timestamp, Uint32 id, int x, int y);
  static POINT GlobalMouse();
  void Handle(const SDL_Event& e);
  void ApplyTextInput();
  void HandleWindowEvent(const SDL_WindowEvent& e);

  // sdl_windows.cpp
  void Sync(bool flushing);
  void NameOwner(const TopLevelSnapshot& t, SdlWindow& w);
  void FollowActivation();
  void Show(HWND hwnd, SdlWindow& w, Shown want);
  void MapShownWindows(const std::vector<HWND>& order);
  bool FirstPaintPending(const TopLevelSnapshot& t, SdlWindow& w);
  void ExpectFocusEcho(HWND hwnd);
  bool TakeFocusEcho(HWND hwnd);
  bool Make(const TopLevelSnapshot& t, SdlWindow& out);
  void Destroy(SdlWindow& w);
  void PrepareMemory(const TopLevelSnapshot& t, SdlWindow& w);
  void PutAgain(SdlWindow& w);
  bool WaitsForPaintPass(const std::vector<TopLevelSnapshot>& tops, bool waitOver);
  void SetPassTimer(std::chrono::milliseconds after);
  void LookAgainIn(int ms);
  void PresentAll(std::vector<TopLevelSnapshot>& tops);
  void ApplyCursor(HCURSOR cursor, const ColorCursor* color);
  static bool SameRect(const RECT& a, const RECT& b);

  mutable std::mutex mu_;
  std::condition_variable doneCv_;
  std::vector<MonitorDesc> monitors_;
  std::vector<MonitorDesc> earlyMonitors_;  // read before SDL was set up (see Run)
  std::string failure_;  // why SDL could not be set up
  // The SDL thread's answer to Start: set once, by the thread, or by Start
  // when the display did not answer in time (then false).
  std::optional<bool> answer_;
  std::atomic<bool> answered_{false};  // answer_ is set, read without mu_
  bool threadLeftBehind_ = false;
  HCURSOR cursor_ = nullptr;
  std::shared_ptr<ColorCursor> cursorColor_;  // the pixels of cursor_ when it is a picture
  bool cursorChanged_ = false;
  HWND textInputFocus_ = nullptr;
  bool textInputWanted_ = false;
  RECT textInputCaret_{0, 0, 0, 0};
  bool textInputChanged_ = false;
  std::uint64_t requested_ = 0;
  std::uint64_t done_ = 0;
  bool stopRequested_ = false;
  bool stopped_ = false;
  std::unordered_map<HWND, std::uint32_t> ids_;
  std::vector<std::function<void()>> tasks_;

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> wakePending_{false};
  // The SDL thread sleeps until it looks again whether a paint it waits for
  // is done (see LookAgainIn): drawing need not wake it. Cleared before
  // the thread takes its next snapshot of the windows, so drawing it does
  // not see wakes it.
  std::atomic<bool> drawingWakesHeld_{false};
  int wakeFd_ = -1;  // eventfd the SDL thread waits on with the display; never closed once running
  // A paint pass's bound (see PaintDrawn): a timerfd the SDL thread waits on
  // as well, armed by the pass's first paint while its end is to come;
  // never closed once running. -1: none could be made, and each paint
  // wakes the SDL thread as other drawing does.
  int passTimerFd_ = -1;
  std::atomic<bool> passTimerArmed_{false};
  // The display watched while the program starts, over the monitor read's
  // connection (see Run); started and ended by the SDL thread.
  DisplayWatch watch_;
  bool startEnded_ = false;  // the program's start is over (StartEnded)
  // Where the pointer is when no window hears of it (any thread; fed by
  // the SDL thread's event filter).
  PointerQuery pointer_;
  PressGrab pressGrab_;

  // SDL thread only.
  int displayFd_ = -1;  // the display connection, once a window exists
  void* display_ = nullptr;  // the same connection (DisplayConnection)
  unsigned long readMark_ = 0;  // DisplayReadMark when SDL last read the display
  std::thread::id sdlThread_;  // set before the event filter is installed, which reads it on any thread
  bool inputTimeKnown_ = false;  // the last system event was pointer or key input
  std::uint32_t inputServerMs_ = 0;  // its time on the display's clock
  bool clockKnown_ = false;
  Uint32 clockOffset_ = 0;  // SDL ticks minus the display's time
  bool pointerRootKnown_ = false;  // the last system event was a pointer event
  POINT pointerRoot_{0, 0};  // its screen position
  std::optional<POINT> lastPointer_;  // the latest screen position the display gave
  // The display's pointer motion just kept in the queue, until SDL's own
  // event for it (or another system event) comes.
  bool displayMotionKept_ = false;
  std::deque<PointerRoot> pointerRoots_;  // for the pointer events not handled yet, in order
  std::map<HWND, SdlWindow> windows_;
  std::vector<HWND> stacking_;
  // Milliseconds until the show or present that waits longest for a paint
  // (see FirstPaintPending and WaitsForPaintPass) gives up waiting; -1 when
  // none waits.
  int paintWaitMs_ = -1;
  // Something waits for a paint and looks again by paintWaitMs_ (see
  // drawingWakesHeld_).
  bool holdDrawingWakes_ = false;
  // Something changed that the screen does not show yet.
  bool presentDue_ = false;
  // Since when a present waits for a paint pass to end.
  std::optional<std::chrono::steady_clock::time_point> paintPassSince_;
  // The pass's bound ran out while the thread slept (see PaintDrawn).
  bool passWaitOver_ = false;
  std::deque<HWND> focusEchoes_;
  // The window the window manager was last asked to activate, as the
  // program activated it (see FollowActivation).
  HWND activeAsked_ = nullptr;
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
  SDL_Cursor* colorCursor_ = nullptr;  // the colour cursor shown, freed when another replaces it
  TypedInput typed_;
  // The text input's input method may answer beside the display (see
  // WaitForWork); read when the text input starts.
  bool inputMethodBesideDisplay_ = false;
  XPictures pictures_;
  std::vector<PictureRect> pictureRects_;  // a present's rectangles, kept for the next
  std::vector<SDL_Rect> surfaceRects_;
  std::vector<std::uint32_t> converted_;  // the picture for a display that is not 32-bit RGB
  std::vector<RECT> changedRects_;  // what a present changed, kept for the next
  std::vector<std::uint32_t> composeBand_;  // a band of the picture, composed before it is compared
  std::vector<Placement> placements_;  // as of the last present, topmost first
  std::vector<TopLevelSnapshot> tops_;  // the windows as of this round's look, kept for the next
};

}  // namespace platform::sdl

#pragma GCC visibility pop
