// How the process heap treats large blocks.
#pragma once

namespace platform {

// Blocks of the heap's large-block size and more come from the system and go
// back to it when freed, for the whole life of the process, as Windows' heap
// gives them (a decoded skin picture, a window-sized pixel buffer of a
// library). glibc does so only until the first such block is freed: it then
// raises its threshold to that block's size, serves later blocks of that size
// from the heap and keeps them there once freed, so a window's background
// decoded at start-up stays resident for the life of the program. For a
// program: call it first in main, before any thread starts.
void ReturnLargeBlocksToSystem();

}  // namespace platform
