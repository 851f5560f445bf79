// The process heap, set up as a Windows process has it.
#pragma once

namespace platform {

// For a program: call it first in main, before any thread starts.
//
// Blocks of the heap's large-block size and more come from the system and go
// back to it when freed, for the whole life of the process, as Windows' heap
// gives them (a decoded skin picture, a window-sized pixel buffer of a
// library). glibc does so only until the first such block is freed: it then
// raises its threshold to that block's size, serves later blocks of that size
// from the heap and keeps them there once freed, so a window's background
// decoded at start-up stayed resident for the life of the program.
//
// Every thread allocates from the one heap, as every thread of a Windows
// process shares its process heap. glibc gives a thread that meets another at
// the heap's lock an arena of its own (up to eight per core), and an arena
// keeps the pages of what its threads freed; the client's dozen threads held
// about 4 MiB in such arenas at the main window, nearly 1 MiB of it free.
// Its threads besides the user-interface thread allocate a few times a
// second at most, so they seldom meet at the lock.
void SetUpProcessHeap();

// The pages of memory freed inside the heap go back to the system, as
// Windows' heap decommits the free pages in it; glibc gives back only the
// top of its heap by itself, so what a closed dialog freed below live blocks
// stayed resident. About 50 microseconds for the client's heap (35 to 133
// over the dialogs of a working session): for the moments a whole set of
// objects has just been freed, not for every free.
void ReturnFreedHeapPages();

}  // namespace platform
