// AES-256 payload cipher of the platform connections (ECB, session key of
// the key step) and of the behaviour-analysis session (CBC, random IV in
// front of the cipher text). PKCS#7 padding throughout. Work buffers come
// from vrkCharPool with room for one block of padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

// Results of the ECB routines.
enum : int {
  kCipherOk = 0,
  kCipherBadData = -1,     // null data or length 0
  kCipherBadKey = -2,      // null key or not 32 bytes
  kCipherNoContext = -3,
  kCipherNoBuffer = -4,    // more than the pool's largest class
  kCipherInitFailed = -5,
  kCipherUpdateFailed = -6,
  kCipherFinalFailed = -7, // bad padding: nothing is handed out
};

}  // namespace net

int AES256ECBEncrypt(std::string& out, const void* key, std::size_t keyLength, const void* data,
                     std::size_t length);
// The same straight into `out`, which has room for `length` + 16 bytes and
// does not overlap `data` (a request is encrypted into its frame);
// `produced` is the cipher text's length.
int AES256ECBEncryptInto(unsigned char* out, const void* key, std::size_t keyLength,
                         const void* data, std::size_t length, std::size_t& produced);
// A last block with bad padding fails with kCipherFinalFailed and `out` is
// left empty; a partial plain text is never taken for the message.
int AES256ECBDecrypt(std::string& out, const void* key, std::size_t keyLength, const void* data,
                     std::size_t length);

// The same over a received payload without a second buffer: the plain text
// replaces the cipher text at the front of `data` and `plainLength` is its
// length. On a failure the bytes of `data` are of no use.
int AES256ECBDecryptInPlace(void* data, std::size_t length, const void* key,
                            std::size_t keyLength, std::size_t& plainLength);

// 0, or -1 on any failure (key not 32 bytes, random bytes, cipher steps).
// `out` = 16-byte IV + cipher text.
int AES256CBCEncrypt(const std::string& plain, const std::vector<std::uint8_t>& key,
                     std::vector<std::uint8_t>& out);
// 0; -1 key not 32 bytes, data not longer than 16 bytes or set-up failed;
// -3 no cipher context; kCipherUpdateFailed / kCipherFinalFailed for data
// that does not decrypt. Never throws.
int AES256CBCDecrypt(std::string& out, const std::vector<std::uint8_t>& key, const void* data,
                     std::size_t length);
