// The end of a run after a new program was downloaded: the new program is
// started and this process ends. Both steps sit behind one seam, so that
// the start-up chain (or a test) can replace them; by default the program
// is started with the shell's "open" verb and the process leaves through
// the flushing exit.
#pragma once

#include "platform/mfc/cstring.h"

struct PatchRestartSeam {
  // Starts the program file (Windows path); true when it was started.
  bool (*startProgram)(const CString& path) = nullptr;
  // Ends the process with the code. The default does not return; a
  // replacement may, and the update dialog then stays where it is.
  void (*exitProcess)(int code) = nullptr;
};

// The seam in force; fields left null mean the defaults.
void SetPatchRestartSeam(const PatchRestartSeam& seam);
PatchRestartSeam GetPatchRestartSeam();

// ShellExecuteW "open" with normal window state.
bool StartProgramWithShell(const CString& path);
// Drains the application log, stops the platform TCP managers (waiting at
// most kManagerStopLimitMs for them), then ends the process with `code`
// without running static destructors under threads still running.
[[noreturn]] void FlushingExit(int code);
inline constexpr int kManagerStopLimitMs = 5000;
