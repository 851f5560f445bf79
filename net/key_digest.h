// Session keys, built at run time from the login fields; no key is stored.
//
// Platform session key (MD5Hex):
//   MD5 over the UTF-8 text  pid "|" app "|" ver "|" hid "|" times
//   written as 32 lower-case hex digits; those 32 characters are the AES-256
//   key of every later frame of the connection.
// Behaviour-analysis key (SHA256Text):
//   SHA-256 over the UTF-8 text  mem "|" pid "|" app "|" vc "|" hid "|" times
//   the 32 digest bytes are the AES-256-CBC key.
// `times` is the local time of the key step as "%Y%m%d%H%M%S" (14 digits).
// The server and the test peers build the same texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 0, or 6 when an input is empty or the time text is malformed (`out` is
// then left as it was).
int MD5Hex(std::string& out, const std::string& pid, const std::string& app,
           const std::string& ver, const std::string& hid, const std::string& times);

// Always 0; `out` is left as it was when an input is empty or the time text
// is malformed.
int SHA256Text(std::vector<std::uint8_t>& out, const std::string& mem, const std::string& pid,
               const std::string& app, const std::string& vc, const std::string& hid,
               const std::string& times);

namespace net {

// True for 14 digits that read as a calendar date and time of day.
bool IsKeyTimeText(const std::string& times);

}  // namespace net
