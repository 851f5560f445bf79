// Test hooks of the folder listings (folder_listing.h).
#pragma once

#include <chrono>

namespace platform {

// How long a folder must have been unchanged before its listing is kept;
// a negative value restores the default. Tests set 0 and wait for the clock
// to pass the folder's last change instead of waiting for the default.
void SetFolderQuietTimeForTests(std::chrono::nanoseconds quiet);

// Listings read from disk since the process started (kept or not).
unsigned long FolderReadsForTests();

}  // namespace platform
