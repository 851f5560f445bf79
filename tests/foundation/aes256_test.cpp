/*
 * Checks the AES-256 routines in three ways: against published answers, against their own inverses
 * and against OpenSSL. In the cipher tests AesSetKey fills a context first, and that one context
 * then serves both encryption and decryption. Single blocks are changed in place, while the CBC
 * calls write to a separate buffer that the caller has already sized. The key schedule is also
 * stepped directly, without a context.
 */
#include "foundation/aes256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Reads two digits at a time and stops at the terminator, so an odd last digit is dropped and an
// empty string gives no bytes. std::stoi throws when a pair does not start with a number.
std::vector<std::uint8_t> Hex(const char* hex) {
  std::vector<std::uint8_t> out;
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return out;
}

// FIPS-197 appendix C.3 and the AES-256 vectors of SP 800-38A F.2.5 (CBC).
TEST(Aes256, Fips197KnownAnswer) {
  const auto key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  auto block = Hex("00112233445566778899aabbccddeeff");
  AesContext ctx;
  AesSetKey(ctx, key.data());
  AesEncryptBlock(ctx, block.data());
  EXPECT_EQ(block, Hex("8ea2b7ca516745bfeafc49904b496089"));
  AesDecryptBlock(ctx, block.data());
  EXPECT_EQ(block, Hex("00112233445566778899aabbccddeeff"));
}

TEST(Aes256, Sp800_38aCbcVectors) {
  const auto key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
  const auto plain = Hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const auto cipher = Hex(
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
  AesContext ctx;
  AesSetKey(ctx, key.data());
  std::vector<std::uint8_t> out(plain.size());
  // The last argument counts blocks, not bytes: 64 bytes / 16 = 4.
  AesCbcEncrypt(ctx, plain.data(), iv.data(), out.data(), 4);
  EXPECT_EQ(out, cipher);
  AesCbcDecrypt(ctx, cipher.data(), iv.data(), out.data(), 4);
  EXPECT_EQ(out, plain);
}

// Each forward step rewrites the 32 bytes in place and doubles rcon, so seven steps take it from 1
// to 0x80. The backward steps must undo both, ending at the original key and 1.
TEST(Aes256, KeyScheduleStepsBackAndForth) {
  std::uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 3);
  std::uint8_t work[32];
  std::memcpy(work, key, 32);
  std::uint8_t rcon = 1;
  for (int i = 0; i < 7; ++i) AesExpandEncKey(work, &rcon);
  EXPECT_EQ(rcon, 0x80);
  for (int i = 0; i < 7; ++i) AesExpandDecKey(work, &rcon);
  EXPECT_EQ(rcon, 1);
  EXPECT_EQ(0, std::memcmp(work, key, 32));
}

// Same bytes as OpenSSL's AES-256-CBC without padding, over random keys,
// IVs and lengths.
TEST(Aes256, MatchesOpenSslCbc) {
  // A fixed seed gives the same keys and lengths on each run, so a failure can be repeated.
  std::mt19937 rng(20240131);
  for (int round = 0; round < 20; ++round) {
    std::uint8_t key[32], iv[16];
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    for (auto& b : iv) b = static_cast<std::uint8_t>(rng());
    // 1 to 9 whole blocks, as neither side pads.
    const std::size_t blocks = 1 + rng() % 9;
    std::vector<std::uint8_t> plain(blocks * 16);
    for (auto& b : plain) b = static_cast<std::uint8_t>(rng());

    std::vector<std::uint8_t> expected(plain.size() + 16);
    EVP_CIPHER_CTX* evp = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_EncryptInit_ex(evp, EVP_aes_256_cbc(), nullptr, key, iv), 1);
    // With padding left on, OpenSSL would add a 16-byte block to this whole-block input and the
    // results would differ in length.
    EVP_CIPHER_CTX_set_padding(evp, 0);
    int len = 0, tail = 0;
    ASSERT_EQ(EVP_EncryptUpdate(evp, expected.data(), &len, plain.data(), static_cast<int>(plain.size())), 1);
    ASSERT_EQ(EVP_EncryptFinal_ex(evp, expected.data() + len, &tail), 1);
    EVP_CIPHER_CTX_free(evp);
    expected.resize(static_cast<std::size_t>(len + tail));

    AesContext ctx;
    AesSetKey(ctx, key);
    std::vector<std::uint8_t> out(plain.size());
    AesCbcEncrypt(ctx, plain.data(), iv, out.data(), blocks);
    EXPECT_EQ(out, expected);
    std::vector<std::uint8_t> back(plain.size());
    // Uses the same iv array again, so the first block comes back only if encryption left it
    // unchanged.
    AesCbcDecrypt(ctx, out.data(), iv, back.data(), blocks);
    EXPECT_EQ(back, plain);
  }
}

}  // namespace
