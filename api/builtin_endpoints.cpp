/*
 * Hands out the fallback server addresses by value, either the constants below or a complete
 * replacement set, with a mutex so that a reader never sees a replacement half written.
 */
#include "api/builtin_endpoints.h"

#include <mutex>
#include <optional>

#include "api/discovery_testing.h"

namespace {

constexpr const char16_t* kDiscoveryUrl1 = u"https://info1.platform.invalid";
constexpr const char16_t* kDiscoveryUrl2 = u"https://info2.platform.invalid";
constexpr const char16_t* kPlatformHost1 = u"tcp1.platform.invalid";
constexpr const char16_t* kPlatformHost2 = u"tcp2.platform.invalid";
constexpr const char16_t* kNewsUrl = u"https://news.platform.invalid";
constexpr int kPlatformPort = 443;
constexpr int kPlatformSl = 3;

std::mutex g_mutex;
// Empty means the built-in constants are in force.
std::optional<BuiltinEndpoints> g_replaced;

BuiltinEndpoints Builtin() {
  BuiltinEndpoints endpoints;
  endpoints.discoveryUrls[0] = kDiscoveryUrl1;
  endpoints.discoveryUrls[1] = kDiscoveryUrl2;
  endpoints.platformServers[0] = {kPlatformHost1, kPlatformPort, kPlatformSl, 0};
  endpoints.platformServers[1] = {kPlatformHost2, kPlatformPort, kPlatformSl, 0};
  endpoints.newsUrl = kNewsUrl;
  return endpoints;
}

}  // namespace

BuiltinEndpoints GetBuiltinEndpoints() {
  std::lock_guard lock(g_mutex);
  return g_replaced ? *g_replaced : Builtin();
}

namespace apitesting {

// Copies the struct, so the caller's need not outlive the call; null brings the constants back.
// Callers that already fetched a copy keep the old values.
void SetBuiltinEndpoints(const BuiltinEndpoints* endpoints) {
  std::lock_guard lock(g_mutex);
  if (endpoints == nullptr) {
    g_replaced.reset();
  } else {
    g_replaced = *endpoints;
  }
}

}  // namespace apitesting
