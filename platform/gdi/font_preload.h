// Loading the faces a program's first window draws with before that window
// asks for them. The first text drawn in a face pays for the text engine
// (the fontconfig configuration, the font map), the face's font file and the
// renderer's glyph cache; a CJK face is a file of some twenty megabytes.
// A program that starts a worker for this before it opens its display gets
// that work done while it waits for the display instead of while its first
// window paints. Text calls made meanwhile wait for the worker's current
// step, as they would for their own first load.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace platform {

// Starts a thread that loads the text engine and each Windows face name in
// `faces` ("微軟正黑體"), regular and bold, as fonts.conf maps them. The
// caller owns the thread: it ends by itself, and joins when destroyed.
std::jthread PreloadFonts(std::vector<std::u16string> faces);

}  // namespace platform
