#include "platform/testing/openbox.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/backend/sdl/x_window_property.h"
#include "platform/testing/xvfb.h"

namespace platform::testing {

namespace {

constexpr const char* kOpenbox = "/usr/bin/openbox";
// How long openbox gets to manage the screen: it does in a few tens of
// milliseconds; a loaded machine may take seconds.
constexpr auto kStartLimit = std::chrono::seconds(20);

// What a desktop's openbox does with windows and keys, and nothing else: a
// new window takes the focus where openbox allows it (its own rules against
// windows that would steal it), a click focuses and raises the window under
// it and goes on to it, the title bar and close button of a framed window
// work, and Alt+F4 closes the active window. One desktop, no margins.
constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus>
    <focusNew>yes</focusNew>
    <followMouse>no</followMouse>
  </focus>
  <placement>
    <policy>Smart</policy>
  </placement>
  <desktops>
    <number>1</number>
  </desktops>
  <margins>
    <top>0</top>
    <bottom>0</bottom>
    <left>0</left>
    <right>0</right>
  </margins>
  <keyboard>
    <keybind key="A-F4">
      <action name="Close"/>
    </keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press">
        <action name="Focus"/>
        <action name="Raise"/>
      </mousebind>
      <mousebind button="Middle" action="Press">
        <action name="Focus"/>
        <action name="Raise"/>
      </mousebind>
      <mousebind button="Right" action="Press">
        <action name="Focus"/>
        <action name="Raise"/>
      </mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press">
        <action name="Focus"/>
        <action name="Raise"/>
      </mousebind>
      <mousebind button="Left" action="Drag">
        <action name="Move"/>
      </mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press">
        <action name="Focus"/>
        <action name="Raise"/>
      </mousebind>
      <mousebind button="Left" action="Click">
        <action name="Close"/>
      </mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// Whether a window manager names itself on the root window: on the root
// window and on the manager's own window alike.
bool ManagerNamed(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window own = sdl::NamedWindow(display, DefaultRootWindow(display), check);
  return own != None && sdl::NamedWindow(display, own, check) == own;
}

// Whether the manager answers requests: it names itself early in its start
// and takes what comes meanwhile in later, and openbox, once in its loop,
// takes the first request only with the next (its loop waits on the
// connection while the request waits read in its queue). It is asked for a
// window's frame sizes (EWMH _NET_REQUEST_FRAME_EXTENTS, which it answers
// with _NET_FRAME_EXTENTS on the window) until it answers.
bool ManagerAnswers(Display* display, Window probe) {
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  if (sdl::ReadWindowProperty(display, probe, extents, AnyPropertyType, 32, 0, 0).Exists()) return true;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = probe;
  e.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  e.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
  return false;
}

pid_t g_openbox = 0;
pid_t g_starter = 0;
std::string g_folder;

// At the exit of the process that started it; a child forked meanwhile
// (libdbus forks to launch a session bus) that ends through exit() runs
// the same handlers, and must leave openbox alone.
void EndOpenbox() {
  if (getpid() != g_starter) return;
  if (g_openbox > 0) {
    kill(g_openbox, SIGTERM);
    waitpid(g_openbox, nullptr, 0);
    g_openbox = 0;
  }
  if (!g_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
  }
}

}  // namespace

bool OpenboxInstalled() { return access(kOpenbox, X_OK) == 0; }

OpenboxRun PrepareOpenbox(const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::string config = folder + "/rc.xml";
  std::ofstream(config) << kConfig;
  OpenboxRun run;
  run.command = {kOpenbox, "--sm-disable", "--config-file", config};
  run.environment = {"HOME=" + folder, "XDG_CONFIG_HOME=" + folder + "/config", "XDG_CACHE_HOME=" + folder + "/cache"};
  return run;
}

bool AwaitWindowManager(const std::string& display, const std::function<bool()>& starting,
                        std::chrono::milliseconds limit) {
  // One connection for the whole wait: an X server with no client left
  // resets itself when the last one closes, and a manager that connects
  // meanwhile is turned away. Opened again while the server turns it away.
  Display* d = nullptr;
  Window probe = 0;
  bool ready = false;
  for (const auto end = std::chrono::steady_clock::now() + limit;
       !ready && starting() && std::chrono::steady_clock::now() < end;) {
    if (!d) d = XOpenDisplay(display.c_str());
    if (d && !probe && ManagerNamed(d)) probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    if (probe) ready = ManagerAnswers(d, probe);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (probe) XDestroyWindow(d, probe);
  if (d) XCloseDisplay(d);
  return ready;
}

bool AwaitManagerCaughtUp(const std::string& display, std::chrono::milliseconds limit) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  bool answered = false;
  for (const auto end = std::chrono::steady_clock::now() + limit;
       !(answered = ManagerAnswers(d, probe)) && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  XDestroyWindow(d, probe);
  XCloseDisplay(d);
  return answered;
}

bool StartOpenbox() {
  static bool tried = false, started = false;
  if (tried) return started;
  tried = true;
  const char* display = std::getenv("DISPLAY");
  if (!OpenboxInstalled() || !display || !*display) return false;
  char folder[] = "/tmp/openbox_test_XXXXXX";
  if (!mkdtemp(folder)) return false;
  g_folder = folder;
  const OpenboxRun run = PrepareOpenbox(g_folder);
  // Made before the fork: the child of a process with threads only execs.
  std::vector<std::string> environment = run.environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (name != "HOME=" && name != "XDG_CONFIG_HOME=" && name != "XDG_CACHE_HOME=") environment.push_back(entry);
  }
  std::vector<char*> argv, envp;
  std::vector<std::string> command = run.command;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // It ends when this process has ended, as the display does (xvfb.h).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return false;
  g_openbox = pid;
  g_starter = parent;
  std::atexit(EndOpenbox);
  started = AwaitWindowManager(
      display,
      [pid] {
        if (waitpid(pid, nullptr, WNOHANG) != pid) return true;
        g_openbox = 0;
        return false;
      },
      kStartLimit);
  return started;
}

}  // namespace platform::testing
