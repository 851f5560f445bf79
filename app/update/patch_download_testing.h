// Test hook of PatchDownload: whether a destroyed download had to leave its
// worker running because the worker did not end within the join limit.
#pragma once

namespace patch_download_testing {

// Counts workers left running since the program started.
int WorkersLeftRunning();

}  // namespace patch_download_testing
