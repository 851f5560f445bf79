/*
 * Wraps the Crypto++ MD5 hash behind a context that is filled by updates, closed once by the final
 * step and then read as hex.
 */
#include "foundation/md5.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md5.h>

#include <cstdio>

struct Md5Context::State {
  CryptoPP::Weak::MD5 hash;
};

Md5Context::Md5Context() : state(std::make_unique<State>()) {}
Md5Context::~Md5Context() = default;

void Md5Update(Md5Context& ctx, const void* data, std::size_t length) {
  if (ctx.finished || length == 0) return;
  ctx.state->hash.Update(static_cast<const CryptoPP::byte*>(data), length);
}

void Md5Final(Md5Context& ctx) {
  // Crypto++ restarts the hash after Final, so a second pass would overwrite the digest with that
  // of an empty message.
  if (ctx.finished) return;
  ctx.state->hash.Final(ctx.digest);
  ctx.finished = true;
}

std::string Md5ToHex(const Md5Context& ctx) {
  if (!ctx.finished) return {};
  std::string hex;
  hex.reserve(32);
  for (std::uint8_t b : ctx.digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

std::string GetMD5String(std::string_view text) {
  Md5Context ctx;
  Md5Update(ctx, text.data(), text.size());
  Md5Final(ctx);
  return Md5ToHex(ctx);
}
