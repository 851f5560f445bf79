// The smoke test's view of an X display: top-level windows found by title,
// screenshots written as PNG, and real input through XTest. Every wait is
// bounded by the caller.
#pragma once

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

  // Viewable top-level windows (and their first-level children that carry a
  // title), in stacking order.
  std::vector<XWindowInfo> Windows();
  // The first viewable window whose title contains `part`.
  std::optional<XWindowInfo> FindWindow(const std::string& part);

  // The whole screen as PNG; false when it cannot be read or written.
  bool SaveScreen(const std::string& path);
  // Mean brightness difference from black of a screen rectangle: tells a
  // window with drawn content from an empty one.
  double Coverage(int x, int y, int width, int height);
  // Pixels of exactly that colour (0xRRGGBB) in a screen rectangle.
  int CountColor(int x, int y, int width, int height, unsigned long rgb);

  void Click(int x, int y);
  void Wheel(int x, int y, bool down, int notches);
  void Key(const std::string& keysym);
  void Type(const std::string& ascii);

 private:
  void Flush();
  struct _XDisplay* display_ = nullptr;
  bool xtest_ = false;
};

}  // namespace smoke
