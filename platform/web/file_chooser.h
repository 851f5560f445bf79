// The web module's open-file chooser, for GetOpenFileNameW
// (platform/shell/commdlg.h), which looks the entry up by name when it needs
// it: the module already runs GTK for its pages. Plain C types only, so
// that no GTK header reaches the caller.
#pragma once

extern "C" {

struct PlatformOpenFileRequest {
  const char* title;            // UTF-8; null or empty for GTK's own
  const char* const* names;     // filter names, UTF-8
  const char* const* patterns;  // "*.png;*.jpg", matched without regard to case
  int filterCount;
  int startFilter;              // 0-based index of the filter shown first
};

// Shows the chooser and dispatches the calling thread's messages until the
// user answers. 1: a file was chosen and written to `path` as a UTF-8 Linux
// path; 0: cancelled (also when the path does not fit `pathBytes`, and at
// once, with no second chooser, when a call comes while one is open); -1: no
// chooser can be shown here (no display). UI thread only.
int PlatformWeb_ChooseOpenFile(const PlatformOpenFileRequest* request, char* path, int pathBytes);
using PlatformChooseOpenFileFn = int (*)(const PlatformOpenFileRequest*, char*, int);
inline constexpr const char* kPlatformChooseOpenFileName = "PlatformWeb_ChooseOpenFile";

}  // extern "C"
