// Loading the faces a program's first window draws with before that window
// asks for them. The first text drawn in a face pays for the text engine
// (the fontconfig configuration, the font map), the face's font file and the
// renderer's glyph cache; a CJK face is a file of some twenty megabytes. Each
// further size of a face pays again for the font set the engine sorts for it
// and for its glyphs. A program that starts a worker for this before it opens
// its display gets that work done while it waits for the display instead of
// while its first window paints. Text calls made meanwhile wait for the
// worker's current step, as they would for their own first load.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace platform {

// A face at one size, as a window's text asks for it.
struct PreloadFont {
  std::u16string face;  // Windows face name, as fonts.conf maps it ("微軟正黑體")
  double pixels = 0;    // em height in device pixels
  bool bold = false;
  // Characters the window is known to draw in this font (the digits of a
  // time stamp), drawn once so that their glyphs are ready; empty: the face
  // and its size only.
  std::u16string glyphs;
};

// Starts a thread that loads the text engine and each of `fonts`, in order:
// a window's sizes are best listed as it draws them. Only the sizes given
// are loaded: a size no window draws costs as much as one it does, and so
// does a glyph the window never shows, on cores its start shares. The
// caller owns the thread: it ends by itself, and joins when destroyed.
std::jthread PreloadFonts(std::vector<PreloadFont> fonts);

}  // namespace platform
