// What the SDL back end's pictures must show on the X screen whichever way
// they reach it (the display's shared memory or SDL's window surface): run
// by a test program against an Xvfb with MIT-SHM and by one against an Xvfb
// without it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/support/clipped_fill.h"
#include "tests/platform/support/sdl_x_fixture.h"

namespace sdltest {

// Rectangles drawn on a window in turn over its first colour: the colour a
// window point shows.
struct Drawn {
  RECT rect;
  std::uint32_t colour;
};

inline std::uint32_t ColourAt(std::uint32_t base, const std::vector<Drawn>& drawn, LONG x, LONG y) {
  std::uint32_t colour = base;
  for (const Drawn& d : drawn)
    if (x >= d.rect.left && x < d.rect.right && y >= d.rect.top && y < d.rect.bottom) colour = d.colour;
  return colour;
}

// Compares the screen with `expected` (screen point to 0xRRGGBB) at a grid
// over `area` and at the corners of each rectangle in `edges` and just
// outside them; names the first few points that differ.
template <typename Expected>
void ExpectScreen(XScreen& screen, const RECT& area, const std::vector<RECT>& edges, Expected expected,
                  const std::string& what) {
  std::vector<POINT> points;
  for (LONG y = area.top; y < area.bottom; y += 10)
    for (LONG x = area.left; x < area.right; x += 10) points.push_back(POINT{x, y});
  for (const RECT& r : edges)
    for (const POINT p : {POINT{r.left, r.top}, POINT{r.right - 1, r.bottom - 1}, POINT{r.left - 1, r.top},
                          POINT{r.left, r.top - 1}, POINT{r.right, r.bottom - 1}, POINT{r.right - 1, r.bottom}})
      points.push_back(p);
  int wrong = 0;
  for (const POINT p : points) {
    if (p.x < area.left || p.y < area.top || p.x >= area.right || p.y >= area.bottom) continue;
    const std::uint32_t want = expected(p.x, p.y), got = screen.Pixel(p.x, p.y);
    if (got == want) continue;
    if (++wrong <= 5)
      ADD_FAILURE() << what << ": at (" << p.x << ", " << p.y << ") 0x" << std::hex << got << " instead of 0x"
                    << want;
  }
  EXPECT_EQ(wrong, 0) << what;
}

// Whether the test's display has the extension, asked over a connection of
// the test's own.
inline bool ServerHas(const char* extension) {
  Display* display = XOpenDisplay(g_display.c_str());
  int opcode = 0, event = 0, error = 0;
  const bool has = display && XQueryExtension(display, extension, &opcode, &event, &error);
  if (display) XCloseDisplay(display);
  return has;
}

class SdlPictures : public SdlBackend {
 protected:
  void CheckPartsRedrawn(XScreen& screen);
  void CheckWindowsReplaced(XScreen& screen);
};

// A shown window drawn on in parts, one part or several between presents:
// each part shows, at its place, and the rest of the window keeps what it
// showed.
inline void SdlPictures::CheckPartsRedrawn(XScreen& screen) {
  constexpr RECT kAt{100, 100, 400, 300};
  constexpr std::uint32_t kBase = 0xC80000;
  HWND w = Make(kAt, kBase, 0);
  Settle();
  struct Step {
    const char* what;
    std::vector<Drawn> parts;  // window coordinates, drawn before one present
  };
  const Step steps[] = {
      {"a corner", {{RECT{0, 0, 40, 30}, 0x00B400}}},
      {"the middle", {{RECT{120, 80, 180, 120}, 0x0000C8}}},
      {"two parts apart", {{RECT{10, 150, 50, 190}, 0xC8C800}, {RECT{250, 10, 290, 50}, 0xC800C8}}},
      {"the far corner", {{RECT{260, 160, 300, 200}, 0x00C8C8}}},
      {"over the parts before", {{RECT{30, 20, 270, 170}, 0x808080}}},
  };
  std::vector<Drawn> drawn;
  for (const Step& step : steps) {
    std::vector<RECT> edges;
    for (const Drawn& part : step.parts) {
      platform::testing::FillClipped(w, part.rect, part.colour);
      drawn.push_back(part);
      edges.push_back(RECT{part.rect.left + kAt.left, part.rect.top + kAt.top, part.rect.right + kAt.left,
                           part.rect.bottom + kAt.top});
    }
    Settle();
    ExpectScreen(
        screen, kAt, edges, [&](LONG x, LONG y) { return ColourAt(kBase, drawn, x - kAt.left, y - kAt.top); },
        step.what);
  }
}

// A window shown where another one was, after that one ended or as that one
// resized: it shows its own picture whole, nothing of the one before, and
// the screen where only the one before was is empty again (Xvfb's black
// root window).
inline void SdlPictures::CheckWindowsReplaced(XScreen& screen) {
  constexpr RECT kFirst{100, 100, 400, 300};
  struct Case {
    const char* what;
    bool resized;  // the first window takes the second's size, else it ends
    RECT second;
  };
  const Case cases[] = {
      {"the same size", false, RECT{100, 100, 400, 300}},
      {"smaller", false, RECT{100, 100, 320, 260}},
      {"much smaller", false, RECT{100, 100, 160, 150}},
      {"larger", false, RECT{100, 100, 480, 360}},
      {"resized smaller", true, RECT{100, 100, 320, 260}},
      {"resized larger", true, RECT{100, 100, 480, 360}},
  };
  constexpr std::uint32_t kSecondColour = 0x0000C8;
  const RECT all{kFirst.left, kFirst.top, 500, 380};
  for (const Case& c : cases) {
    HWND first = Make(kFirst, 0xC80000, 0);
    Fill(first, RECT{40, 40, 260, 160}, 0x00B400);
    Settle();
    HWND second = first;
    const int cx = c.second.right - c.second.left, cy = c.second.bottom - c.second.top;
    if (c.resized) {
      ASSERT_TRUE(SetWindowPos(first, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
      Fill(first, RECT{0, 0, cx, cy}, kSecondColour);
    } else {
      DestroyWindow(first);
      Settle();
      second = Make(c.second, kSecondColour, 0);
    }
    Settle();
    ExpectScreen(
        screen, all, {c.second},
        [&](LONG x, LONG y) {
          const bool inside = x >= c.second.left && x < c.second.right && y >= c.second.top && y < c.second.bottom;
          return inside ? kSecondColour : 0u;
        },
        c.what);
    DestroyWindow(second);
    Settle();
  }
}

}  // namespace sdltest
