// A window's property read from the display as the SDL back end and the
// tests read it (the work area, a window's owner, the manager's list of
// what it supports): items only of the type and format asked for, and no
// more of them than asked for, with what is left said. On a window of the
// test's own on a private Xvfb; skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/testing/xvfb.h"

// After the platform headers: Xlib's macros would clobber their names.
#include <X11/Xatom.h>

#include "platform/backend/sdl/x_window_property.h"

namespace {

using platform::sdl::NamedWindow;
using platform::sdl::ReadWindowProperty;
using platform::sdl::XWindowProperty;

class SdlXProperty : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string name = platform::testing::StartXvfb();
    ASSERT_FALSE(name.empty()) << "Xvfb did not start";
    display_ = XOpenDisplay(name.c_str());
    ASSERT_NE(display_, nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }
  // Sets the window's property `name`: `count` items of `format` bits, of `type`.
  Atom Put(const char* name, Atom type, int format, const void* items, int count) {
    const Atom property = XInternAtom(display_, name, False);
    XChangeProperty(display_, window_, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(items), count);
    return property;
  }
  Display* display_ = nullptr;
  Window window_ = 0;
};

TEST_F(SdlXProperty, ItemsComeOnlyOfTheTypeAndFormatAskedFor) {
  const long owner[] = {static_cast<long>(window_)};
  const long area[] = {0, 30, 1280, 740};
  const char text[] = "0123456789abcdef";  // 16 bytes: four 32-bit items' worth
  const Atom window = Put("TEST_WINDOW", XA_WINDOW, 32, owner, 1);
  const Atom cardinals = Put("TEST_CARDINALS", XA_CARDINAL, 32, area, 4);
  const Atom bytes = Put("TEST_BYTES", XA_CARDINAL, 8, text, 16);
  const Atom missing = XInternAtom(display_, "TEST_MISSING", False);
  const struct {
    const char* what;
    Atom property;
    Atom type;
    int format;
    bool exists;
    std::vector<unsigned long> longs;
    std::string bytes;
  } cases[] = {
      {"a WINDOW", window, XA_WINDOW, 32, true, {window_}, ""},
      {"CARDINALs asked for as a WINDOW", cardinals, XA_WINDOW, 32, true, {}, ""},
      {"CARDINALs of any type", cardinals, AnyPropertyType, 32, true, {0, 30, 1280, 740}, ""},
      {"8-bit CARDINALs asked for as 32-bit ones", bytes, XA_CARDINAL, 32, true, {}, ""},
      {"8-bit CARDINALs as such", bytes, XA_CARDINAL, 8, true, {}, text},
      {"a property the window lacks", missing, AnyPropertyType, 32, false, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const XWindowProperty read = ReadWindowProperty(display_, window_, c.property, c.type, c.format, 0, 16);
    EXPECT_TRUE(read.answered);
    EXPECT_EQ(read.Exists(), c.exists);
    EXPECT_EQ(read.longs, c.longs);
    EXPECT_EQ(read.bytes, c.bytes);
  }
  EXPECT_EQ(NamedWindow(display_, window_, window), window_);
  EXPECT_EQ(NamedWindow(display_, window_, cardinals), static_cast<Window>(None));
  EXPECT_EQ(NamedWindow(display_, window_, missing), static_cast<Window>(None));
}

// A list longer than a read's bound (a manager's list of what it supports)
// comes in pieces, each saying how much is left after it.
TEST_F(SdlXProperty, ALongListComesInPiecesOfTheBoundAskedFor) {
  constexpr int kItems = 600;
  constexpr long kPiece = 256;
  std::vector<long> atoms(kItems);
  for (int i = 0; i < kItems; ++i) atoms[i] = i + 1;
  const Atom list = Put("TEST_LIST", XA_ATOM, 32, atoms.data(), kItems);
  for (long offset = 0; offset < kItems; offset += kPiece) {
    SCOPED_TRACE(offset);
    const XWindowProperty piece = ReadWindowProperty(display_, window_, list, XA_ATOM, 32, offset, kPiece);
    const auto count = static_cast<std::size_t>(std::min<long>(kPiece, kItems - offset));
    ASSERT_EQ(piece.longs.size(), count);
    EXPECT_EQ(piece.longs.front(), static_cast<unsigned long>(offset + 1));
    EXPECT_EQ(piece.longs.back(), static_cast<unsigned long>(offset + static_cast<long>(count)));
    EXPECT_EQ(piece.bytesLeft, (kItems - offset - count) * 4);
  }
}

}  // namespace
