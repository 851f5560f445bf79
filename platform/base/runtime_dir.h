// The per-user folder that holds what processes of the same user share
// (named mutexes, window-message registrations, named mappings).
#pragma once

#include <string>

namespace platform {

// Absolute path (no trailing "/") of a folder owned by the current user with
// no access for anyone else: $PLATFORM_RUNTIME_DIR when set, else
// $XDG_RUNTIME_DIR/tradeshell when usable, else /tmp/tradeshell-<uid>. A
// folder that exists with another owner, as a symbolic link or with access
// for group or others is refused. Empty when no usable folder exists.
std::string UserRuntimeFolder();

// Why UserRuntimeFolder() is empty, naming the folder it refused and what
// is wrong with it ("the runtime folder \"/tmp/tradeshell-1000\" is
// refused: it belongs to another user"); "" when it is not.
std::string RuntimeFolderRefusal();

}  // namespace platform
