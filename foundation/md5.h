// MD5 (RFC 1321) for the settings digests and the crash reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct Md5Context {
  Md5Context();
  ~Md5Context();
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;

  struct State;
  std::unique_ptr<State> state;
  std::uint8_t digest[16] = {};
  bool finished = false;
};

void Md5Update(Md5Context& ctx, const void* data, std::size_t length);
void Md5Final(Md5Context& ctx);
// 32 lower-case hex digits of a finished digest; empty before Md5Final.
std::string Md5ToHex(const Md5Context& ctx);

// MD5 of the bytes of a narrow text as 32 lower-case hex digits.
std::string GetMD5String(std::string_view text);
