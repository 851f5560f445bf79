// Base64 (RFC 4648 alphabet, "=" padding) for the string cipher.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string Base64Encode(const void* data, std::size_t length);

// Decodes up to the first "=" or the first character outside the alphabet
// (a line break included) and ignores the rest; a trailing group of 2 or 3
// characters gives 1 or 2 bytes, a lone trailing character nothing.
std::string Base64Decode(std::string_view text);
