// The smoke test's view of an X display: top-level windows found by title,
// screenshots written as PNG, real input through XTest, and a small window
// manager. Every wait is bounded by the caller.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace smoke {

struct XWindowInfo {
  unsigned long id = 0;
  std::string title;  // UTF-8 (_NET_WM_NAME, else WM_NAME)
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

class XSession {
 public:
  // Opens the display (":N"); ok() is false when it cannot.
  explicit XSession(const std::string& display);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return display_ != nullptr; }
  bool HasXTest() const { return xtest_; }

  // Viewable top-level windows, in stacking order; under a window manager
  // that frames them, the programs' windows in the frames, at their places
  // on the screen.
  std::vector<XWindowInfo> Windows();
  // The first viewable window whose title contains `part`.
  std::optional<XWindowInfo> FindWindow(const std::string& part);

  // The window the window manager calls active (_NET_ACTIVE_WINDOW of the
  // root window); none when it names none, or no manager that keeps it runs.
  std::optional<unsigned long> ActiveWindow();

  // The size of the display's screen; 0 x 0 when the display is not open.
  int ScreenWidth() const;
  int ScreenHeight() const;

  // The whole screen as PNG; false when it cannot be read or written.
  bool SaveScreen(const std::string& path);
  // Mean brightness difference from black of a screen rectangle: tells a
  // window with drawn content from an empty one.
  double Coverage(int x, int y, int width, int height);
  // Pixels of exactly that colour (0xRRGGBB) in a screen rectangle.
  int CountColor(int x, int y, int width, int height, unsigned long rgb);
  // The colour (0xRRGGBB) of one screen pixel; 0 when it cannot be read.
  unsigned long PixelAt(int x, int y);
  // The colours (0xRRGGBB) of a screen rectangle, row by row; empty when
  // it cannot be read.
  std::vector<unsigned long> Pixels(int x, int y, int width, int height);

  // The pointer to (x, y) without a press.
  void Move(int x, int y);
  void Click(int x, int y);
  // Two clicks at (x, y), as quick as a hand makes a double click.
  void DoubleClick(int x, int y);
  // A left-button drag from (x, y) by (dx, dy), in steps as a hand moves.
  void Drag(int x, int y, int dx, int dy);
  void Wheel(int x, int y, bool down, int notches);
  void Key(const std::string& keysym);
  // `keysym` pressed while `modifier` is held ("Alt_L", "F4").
  void KeyWith(const std::string& modifier, const std::string& keysym);
  // Asks the window `id` to close as a window manager's close button does
  // (WM_PROTOCOLS / WM_DELETE_WINDOW).
  void RequestClose(unsigned long id);
  void Type(const std::string& ascii);

 private:
  void Flush();
  struct _XDisplay* display_ = nullptr;
  bool xtest_ = false;
};

// A window manager of the least kind on the display, as a desktop has one:
// it maps, places and stacks what the programs ask for (a window asked to go
// wholly off the screen keeps a tenth of it on the screen; no frames, no focus
// policy but one: when the focused window goes, the keyboard follows the
// pointer again), iconifies a window that asks to be (the ICCCM WM_CHANGE_STATE
// message), and gives an iconified window back as a taskbar click does. It
// serves on a thread of its own, with its own connection, until destroyed.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // False when the display cannot be opened or another manager runs there.
  bool ok() const { return ok_; }
  // The titles of the windows iconified now.
  std::vector<std::string> Iconified();
  // Maps the iconified window whose title contains `part` and gives it the
  // input focus, as a taskbar does; false when there is none.
  bool Restore(const std::string& part);

 private:
  void Serve();
  struct State;
  std::unique_ptr<State> state_;
  bool ok_ = false;
};

}  // namespace smoke
