// Tests of what handlers may delete: how many detached objects wait to be
// freed at the end of the message turn (DuiFreeWaitingObjects in
// dui_delete_later.h frees them at once).
#pragma once

#include <cstddef>

std::size_t DuiWaitingObjectCount();
