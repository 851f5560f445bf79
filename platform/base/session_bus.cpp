/*
 * Returns the environment's bus address unchecked when it is not empty; only the fallback path is
 * tested, with stat, so a link to a socket counts.
 */
#include "platform/base/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace platform {

std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
  }
  return {};
}

}  // namespace platform
