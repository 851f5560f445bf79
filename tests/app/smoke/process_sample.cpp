/*
 * Samples another process from outside, through /proc and through a short-lived X connection of
 * its own. SampleProcess fills one ProcessSample: memory, descriptors and threads come first, then
 * SampleX finds the X client that owns the given window and asks the server for its resources,
 * pixmap bytes and windows. The parts are read one after the other, so a busy process can change
 * between them.
 */
#include "tests/app/smoke/process_sample.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Xlib's internals, for the extension's requests; they define min and max
// as macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XResproto.h>
#undef min
#undef max

namespace smoke {

namespace fs = std::filesystem;

namespace {

// An error at the opening or midway gives -1 rather than a partial count, so a process that ends
// during the walk does not pass for one with few entries.
int Entries(const fs::path& folder) {
  std::error_code error;
  int count = 0;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
  return error ? -1 : count;
}

long RssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // stol skips the blanks after the colon and stops at the unit: "VmRSS:   5120 kB" gives 5120. An
  // ended process not yet reaped has no such line, which gives -1.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The X-Resource requests, spoken directly (the extension's client library
// is not among the project's packages). Each runs under the display's lock
// as Xlib's own extension stubs do.
struct XResClient {
  CARD32 base = 0, mask = 0;
};

std::vector<XResClient> QueryClients(Display* dpy, int major) {
  std::vector<XResClient> clients;
  LockDisplay(dpy);
  xXResQueryClientsReq* req = nullptr;
  GetReq(XResQueryClients, req);
  // The server assigns the extension's major opcode at run time, and GetReq has put the minor
  // number in this field, so it must be overwritten.
  req->reqType = static_cast<CARD8>(major);
  req->XResReqType = X_XResQueryClients;
  xXResQueryClientsReply rep{};
  // xFalse leaves the list after the fixed reply in the connection. The loop must read all
  // num_clients entries, or the next reply would be read from the wrong place.
  if (_XReply(dpy, reinterpret_cast<xReply*>(&rep), 0, xFalse)) {
    for (CARD32 i = 0; i < rep.num_clients; ++i) {
      xXResClient wire{};
      _XRead(dpy, reinterpret_cast<char*>(&wire), sz_xXResClient);
      clients.push_back({wire.resource_base, wire.resource_mask});
    }
  }
  UnlockDisplay(dpy);
  SyncHandle();
  return clients;
}

std::vector<std::pair<Atom, CARD32>> QueryClientResources(Display* dpy, int major, CARD32 xid) {
  std::vector<std::pair<Atom, CARD32>> types;
  LockDisplay(dpy);
  xXResQueryClientResourcesReq* req = nullptr;
  GetReq(XResQueryClientResources, req);
  req->reqType = static_cast<CARD8>(major);
  req->XResReqType = X_XResQueryClientResources;
  req->xid = xid;
  xXResQueryClientResourcesReply rep{};
  if (_XReply(dpy, reinterpret_cast<xReply*>(&rep), 0, xFalse)) {
    for (CARD32 i = 0; i < rep.num_types; ++i) {
      xXResType wire{};
      _XRead(dpy, reinterpret_cast<char*>(&wire), sz_xXResType);
      types.emplace_back(wire.resource_type, wire.count);
    }
  }
  UnlockDisplay(dpy);
  SyncHandle();
  return types;
}

long QueryPixmapKb(Display* dpy, int major, CARD32 xid) {
  long kb = -1;
  LockDisplay(dpy);
  xXResQueryClientPixmapBytesReq* req = nullptr;
  GetReq(XResQueryClientPixmapBytes, req);
  req->reqType = static_cast<CARD8>(major);
  req->XResReqType = X_XResQueryClientPixmapBytes;
  req->xid = xid;
  xXResQueryClientPixmapBytesReply rep{};
  // No list follows this reply, so xTrue drops whatever is beyond the fixed part. The byte count
  // comes in two 32-bit halves, widened before the shift: bytes_overflow 1 with bytes 0 is
  // 4294967296 bytes, or 4194304 KB. Without a reply, kb stays -1.
  if (_XReply(dpy, reinterpret_cast<xReply*>(&rep), 0, xTrue))
    kb = static_cast<long>((static_cast<unsigned long long>(rep.bytes_overflow) << 32 | rep.bytes) / 1024);
  UnlockDisplay(dpy);
  SyncHandle();
  return kb;
}

// Every window under `window` that the client with `base`/`mask` made:
// the window manager's frames around them are another client's.
void ListClientWindows(Display* dpy, Window window, const XResClient& client, std::vector<std::string>& out) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy, window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    const Window child = children[i];
    // The mask covers the bits a client chooses for its own ids. With base 0x400000 and mask
    // 0x1fffff, window 0x400007 reduces to 0x400000 and matches.
    if ((child & ~static_cast<Window>(client.mask)) == client.base) {
      XWindowAttributes attributes{};
      char* name = nullptr;
      std::string text = XFetchName(dpy, child, &name) && name ? name : "untitled";
      if (name) XFree(name);
      // IsViewable needs every ancestor mapped too, so a mapped window inside an unmapped frame
      // counts as hidden.
      if (XGetWindowAttributes(dpy, child, &attributes))
        text += std::string(attributes.map_state == IsViewable ? " (shown, " : " (hidden, ") +
                std::to_string(attributes.width) + "x" + std::to_string(attributes.height) + ")";
      out.push_back(text);
    }
    // Goes down into other clients' windows as well, since a managed window lies inside its frame.
    ListClientWindows(dpy, child, client, out);
  }
  if (children) XFree(children);
}

void SampleX(const std::string& display, unsigned long clientWindow, ProcessSample& sample) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return;
  int major = 0, event = 0, error = 0;
  // Without a window to match or without the extension, the X fields keep their -1 and empty
  // defaults.
  if (clientWindow != 0 && XQueryExtension(dpy, "X-Resource", &major, &event, &error)) {
    for (const XResClient& client : QueryClients(dpy, major)) {
      if ((clientWindow & ~static_cast<unsigned long>(client.mask)) != client.base) continue;
      // The sum has to start from 0, as the field holds -1 until the client is found.
      sample.xResources = 0;
      // The client's base serves as the id that names it in the requests.
      for (const auto& [type, count] : QueryClientResources(dpy, major, client.base)) {
        sample.xResources += static_cast<int>(count);
        char* name = XGetAtomName(dpy, type);
        sample.xByType[name ? name : std::to_string(type)] = static_cast<int>(count);
        if (name) XFree(name);
      }
      sample.xPixmapKb = QueryPixmapKb(dpy, major, client.base);
      ListClientWindows(dpy, DefaultRootWindow(dpy), client, sample.windows);
      break;
    }
  }
  XCloseDisplay(dpy);
}

}  // namespace

std::string WindowsText(const ProcessSample& sample) {
  std::string text;
  for (const std::string& w : sample.windows) text += (text.empty() ? "" : ", ") + w;
  return text;
}

ProcessSample SampleProcess(pid_t pid, const std::string& display, unsigned long clientWindow) {
  ProcessSample sample;
  const fs::path proc = "/proc/" + std::to_string(pid);
  sample.rssKb = RssKb(pid);
  sample.descriptors = Entries(proc / "fd");
  sample.threads = Entries(proc / "task");
  SampleX(display, clientWindow, sample);
  return sample;
}

double MachineLoad() {
  std::ifstream in("/proc/loadavg");
  double load = -1;
  // A failed number parse stores 0 in `load`, which would look like an idle machine; hence the
  // explicit -1.
  if (!(in >> load)) return -1;
  return load;
}

}  // namespace smoke
