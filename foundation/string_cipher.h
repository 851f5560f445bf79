// The program's string cipher: AES-256-CBC under the fixed string-cipher key
// (Keys.ini) with a zero IV, plaintext padded with 0x10 bytes, and Base64 on
// top. Reply caches, saved logins and other files of earlier runs depend on
// its every detail, padding quirks included: every padding byte is 0x10
// whatever their number, and decryption drops every 0x10 byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mfc/cstring.h"

// Encrypts n bytes into `out`, which must hold (n / 16 + 1) * 16 bytes
// (`outLength`). Returns the bytes written, or 0 when the output is too small
// or the key is unavailable.
std::size_t AesEncryptBuffer(const std::uint8_t* data, std::size_t n, std::uint8_t* out,
                             std::size_t outLength);

// Decrypts the whole 16-byte blocks of `data` into `out` (room for
// length rounded down to 16), turning every decrypted 0x10 byte into 0.
// Returns the whole-block length minus the number of 0x10 bytes; a trailing
// partial block is ignored. Nothing is written when the key is unavailable.
std::size_t AesDecryptBuffer(const std::uint8_t* data, std::size_t length, std::uint8_t* out);

// Text in the ANSI code page, encrypted, as Base64. Characters outside the
// code page become its default character before encryption.
CString EncryptString(const CString& text);
// The reverse; the plaintext ends at its first zero byte.
CString DecryptString(const CString& text);
