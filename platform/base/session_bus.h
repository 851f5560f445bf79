// The desktop session's message bus (D-Bus), where the program looks for
// it. The program never starts one: without a bus the desktop's services
// (the tray's watcher, the settings store) are simply not there.
#pragma once

#include <string>

namespace platform {

// The address DBUS_SESSION_BUS_ADDRESS names, else "unix:path=" and the
// user's "$XDG_RUNTIME_DIR/bus" when that is a socket; "" when there is no
// session bus to reach.
std::string SessionBusAddress();

}  // namespace platform
