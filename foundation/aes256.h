// The program's own AES-256 (16-byte blocks, 32-byte key, 14 rounds) with
// on-the-fly key expansion and CBC loops. Files written by earlier runs
// (reply caches, saved logins, the crash dump list) were made with it, so its
// output must stay bit-for-bit AES-256-CBC.
#pragma once

#include <cstddef>
#include <cstdint>

struct AesContext {
  std::uint8_t key[32];     // working copy while a block is processed
  std::uint8_t enckey[32];  // first encryption round key
  std::uint8_t deckey[32];  // last round key: where decryption starts
};

// One step of the AES-256 key schedule over a 32-byte key, in place; the
// round constant is doubled in GF(2^8).
void AesExpandEncKey(std::uint8_t* key, std::uint8_t* rcon);
// The inverse step: halves the round constant, then undoes one expansion.
void AesExpandDecKey(std::uint8_t* key, std::uint8_t* rcon);

void AesSetKey(AesContext& ctx, const std::uint8_t key[32]);
void AesEncryptBlock(const AesContext& ctx, std::uint8_t block[16]);
void AesDecryptBlock(const AesContext& ctx, std::uint8_t block[16]);

// CBC over `blocks` blocks of 16 bytes. `iv` is not changed, so every call
// starts from the given IV. `in` and `out` may be the same buffer.
void AesCbcEncrypt(const AesContext& ctx, const std::uint8_t* in, const std::uint8_t iv[16],
                   std::uint8_t* out, std::size_t blocks);
void AesCbcDecrypt(const AesContext& ctx, const std::uint8_t* in, const std::uint8_t iv[16],
                   std::uint8_t* out, std::size_t blocks);
