// What a running client holds, read from outside: its memory, descriptors
// and threads from /proc, and the resources the X server keeps for it
// (windows, pixmaps, graphics contexts, ...) through the server's
// X-Resource extension. A value that cannot be read is -1.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace smoke {

struct ProcessSample {
  long rssKb = -1;   // VmRSS
  int descriptors = -1;
  int threads = -1;
  // X-Resource: every resource of the client's connection, and by type
  // ("WINDOW", "PIXMAP", "GC", ...); the pixmaps' bytes.
  int xResources = -1;
  std::map<std::string, int> xByType;
  long xPixmapKb = -1;
  // The client's windows, each as "title (shown|hidden, WxH)": which one a
  // count that grew holds.
  std::vector<std::string> windows;
};

// The sample's windows, comma-separated.
std::string WindowsText(const ProcessSample& sample);

// `clientWindow`: a window the client made on `display` (":N"), which tells
// the X server's client that is the process.
ProcessSample SampleProcess(pid_t pid, const std::string& display, unsigned long clientWindow);

// The machine's load: the 1-minute average of /proc/loadavg; -1 when it
// cannot be read.
double MachineLoad();

}  // namespace smoke
