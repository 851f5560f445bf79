// Small pieces the peers share: a loopback listening socket, a message
// digest and reading a string member of a JSON body. Internal to the peers.
#pragma once

#include <openssl/types.h>
#include <rapidjson/fwd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace peers {

// The clock a peer stamps on what it records: milliseconds since 1970 UTC.
// RealCalendarMs unless the peer runs beside a client whose clock runs on a
// schedule (platform_peer passes the program's clock then).
using PeerClock = std::function<std::int64_t()>;
std::int64_t RealCalendarMs();

// A TCP socket bound to 127.0.0.1 at a port the system chose (*port), not
// listening; -1 when it cannot be made. The caller closes it.
int BindLoopback(int* port);

// A TCP socket listening on 127.0.0.1 at a port the system chose (*port);
// -1 when it cannot be made. The caller closes it.
int ListenLoopback(int backlog, int* port);

// The raw digest bytes of `bytes` (EVP_md5(), EVP_sha256(), ...).
std::string Digest(const EVP_MD* md, const std::string& bytes);

// The string member `name` of a JSON object; empty when `doc` is not an
// object or the member is absent or not a string.
std::string StringMember(const rapidjson::Value& doc, const char* name);

}  // namespace peers
