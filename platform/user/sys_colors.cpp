/*
 * Serves a fixed palette of system colours, by index, as colour values and as solid brushes built
 * from the same table, so the two agree for each index.
 */
#include "platform/user/sys_colors.h"

#include <array>

#include "platform/gdi/dc_internal.h"

namespace {

constexpr int kColorCount = COLOR_MENUBAR + 1;

// Red goes in the low byte and blue in the third: Rgb(0, 120, 215) gives 0x00D77800. Components
// must be 0 to 255, since a larger one would spill into its neighbour.
constexpr COLORREF Rgb(int r, int g, int b) {
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// Entries are found by position, so their order must follow the COLOR_ indices; a missing one at
// the end would silently become black.
constexpr std::array<COLORREF, kColorCount> kColors = {
    Rgb(200, 200, 200),  // SCROLLBAR
    Rgb(0, 0, 0),        // BACKGROUND
    Rgb(153, 180, 209),  // ACTIVECAPTION
    Rgb(191, 205, 219),  // INACTIVECAPTION
    Rgb(240, 240, 240),  // MENU
    Rgb(255, 255, 255),  // WINDOW
    Rgb(100, 100, 100),  // WINDOWFRAME
    Rgb(0, 0, 0),        // MENUTEXT
    Rgb(0, 0, 0),        // WINDOWTEXT
    Rgb(0, 0, 0),        // CAPTIONTEXT
    Rgb(180, 180, 180),  // ACTIVEBORDER
    Rgb(244, 247, 252),  // INACTIVEBORDER
    Rgb(171, 171, 171),  // APPWORKSPACE
    Rgb(0, 120, 215),    // HIGHLIGHT
    Rgb(255, 255, 255),  // HIGHLIGHTTEXT
    Rgb(240, 240, 240),  // BTNFACE
    Rgb(160, 160, 160),  // BTNSHADOW
    Rgb(109, 109, 109),  // GRAYTEXT
    Rgb(0, 0, 0),        // BTNTEXT
    Rgb(0, 0, 0),        // INACTIVECAPTIONTEXT
    Rgb(255, 255, 255),  // BTNHIGHLIGHT
    Rgb(105, 105, 105),  // 3DDKSHADOW
    Rgb(227, 227, 227),  // 3DLIGHT
    Rgb(0, 0, 0),        // INFOTEXT
    Rgb(255, 255, 225),  // INFOBK
    Rgb(0, 0, 0),        // (unused 25)
    Rgb(0, 102, 204),    // HOTLIGHT
    Rgb(185, 209, 234),  // GRADIENTACTIVECAPTION
    Rgb(215, 228, 242),  // GRADIENTINACTIVECAPTION
    Rgb(0, 120, 215),    // MENUHILIGHT
    Rgb(240, 240, 240),  // MENUBAR
};

}  // namespace

// An index out of range gives 0, which is also black, so a caller cannot tell it from a real entry
// such as index 8.
DWORD GetSysColor(int index) {
  if (index < 0 || index >= kColorCount) return 0;
  return kColors[static_cast<size_t>(index)];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kColorCount) return nullptr;
  // The first valid call builds every brush, once even when threads race; later calls return the
  // same shared handles, so a caller does not own what it gets.
  static const std::array<HBRUSH, kColorCount> brushes = [] {
    std::array<HBRUSH, kColorCount> made{};
    for (int i = 0; i < kColorCount; ++i) {
      auto* b = new platform::gdi::Brush;
      b->stock = true;
      b->color = kColors[static_cast<size_t>(i)];
      made[static_cast<size_t>(i)] = static_cast<HBRUSH>(platform::gdi::RegisterObject(b));
    }
    return made;
  }();
  return brushes[static_cast<size_t>(index)];
}
