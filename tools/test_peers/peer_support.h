// Small pieces the peers share: a loopback listening socket, a message
// digest and reading a string member of a JSON body. Internal to the peers.
#pragma once

#include <openssl/types.h>
#include <rapidjson/fwd.h>

#include <string>

namespace peers {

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
