// Test hooks of the member requests. Product code never calls them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/mfc/cstring.h"

namespace apitesting {

// PBKDF2 iterations of the credential records written from now on
// (0: the default). Records carry their own count, so reading is not
// affected.
void SetCredentialIterations(std::uint32_t iterations);
// Where the portfolio count reads parameter 7 (empty: the parameter table).
void SetParamTextSource(std::function<std::optional<CString>(std::uint32_t)> source);

}  // namespace apitesting
