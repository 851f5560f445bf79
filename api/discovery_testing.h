// Test hooks of server discovery: the built-in endpoints, the random
// choices, the state a run keeps and the managers' timing. Product code
// never calls them.
#pragma once

#include <cstdint>
#include <optional>

#include "api/builtin_endpoints.h"
#include "net/vrf_socket_manager.h"

namespace apitesting {

// Replaces the built-in endpoints (null: back to the built-in ones). Set
// before any discovery runs, so that nothing reaches outside the machine.
void SetBuiltinEndpoints(const BuiltinEndpoints* endpoints);
// Seed of the discovery-URL draw and of the platform-host shuffle; empty:
// the time and the hardware random source.
void SetDiscoverySeed(std::optional<std::uint32_t> seed);
// Forgets what this run did so far: the HTTP retry counter, the calls of
// SelectVRFServerAddress and the shuffle.
void ResetDiscoveryRun();
// The part of it that concerns SelectVRFServerAddress.
void ResetServerChoice();
int HttpDiscoveryRetryCounter();
// Timing handed to the managers that CreateVRFTcpManager and
// CreateKESTOTcpManager make from now on (null: the real one).
void SetManagerTiming(const SVRFManagerTiming* timing);

}  // namespace apitesting
