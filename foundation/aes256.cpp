/*
 * Implements AES-256 on single blocks and chains them into CBC. The S-boxes are built at compile
 * time from GF(2^8) arithmetic. AesSetKey must run first: it stores the schedule's start for
 * encryption and its end for decryption. The block functions then walk a local 32-byte window of
 * two round keys forwards or backwards, so no full schedule is kept.
 */
#include "foundation/aes256.h"

#include <array>
#include <cstring>

namespace {

using Byte = std::uint8_t;

// Doubles in GF(2^8): a bit shifted out of the top is folded back with 0x1b, so 0x80 becomes 0x1b.
constexpr Byte XTime(Byte x) { return static_cast<Byte>((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

constexpr Byte GfMul(Byte a, Byte b) {
  Byte result = 0;
  // Shift-and-add multiplication: a is doubled for each bit of b, and the doublings whose bit is
  // set are summed with XOR.
  while (b) {
    if (b & 1) result ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return result;
}

// Multiplicative inverse in GF(2^8) as a^254; 0 maps to 0.
constexpr Byte GfInverse(Byte a) {
  Byte result = 1;
  Byte power = a;
  for (int e = 254; e; e >>= 1) {
    if (e & 1) result = GfMul(result, power);
    power = GfMul(power, power);
  }
  return a ? result : 0;
}

constexpr Byte RotL(Byte x, int n) { return static_cast<Byte>((x << n) | (x >> (8 - n))); }

// S-box values come from the inverse and the affine transform, computed once
// at compile time rather than typed in.
constexpr std::array<Byte, 256> MakeSBox() {
  std::array<Byte, 256> box{};
  for (int i = 0; i < 256; ++i) {
    const Byte b = GfInverse(static_cast<Byte>(i));
    box[i] = static_cast<Byte>(b ^ RotL(b, 1) ^ RotL(b, 2) ^ RotL(b, 3) ^ RotL(b, 4) ^ 0x63);
  }
  return box;
}

constexpr std::array<Byte, 256> MakeInvSBox(const std::array<Byte, 256>& box) {
  std::array<Byte, 256> inv{};
  for (int i = 0; i < 256; ++i) inv[box[i]] = static_cast<Byte>(i);
  return inv;
}

constexpr std::array<Byte, 256> kSBox = MakeSBox();
constexpr std::array<Byte, 256> kInvSBox = MakeInvSBox(kSBox);
// Stops the build if the derived table is wrong at either of two known S-box entries.
static_assert(kSBox[0] == 0x63 && kSBox[0x53] == 0xed);

void SubBytes(Byte* s) {
  for (int i = 0; i < 16; ++i) s[i] = kSBox[s[i]];
}
void InvSubBytes(Byte* s) {
  for (int i = 0; i < 16; ++i) s[i] = kInvSBox[s[i]];
}

void AddRoundKey(Byte* s, const Byte* k) {
  for (int i = 0; i < 16; ++i) s[i] ^= k[i];
}

// State bytes are column-major: s[4 * c + r].
void ShiftRows(Byte* s) {
  Byte t[16];
  // Row r moves left by r columns, so t[1] takes s[5]; the copy in t keeps unread bytes from being
  // overwritten.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * c + r] = s[4 * ((c + r) % 4) + r];
  std::memcpy(s, t, 16);
}
void InvShiftRows(Byte* s) {
  Byte t[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * ((c + r) % 4) + r] = s[4 * c + r];
  std::memcpy(s, t, 16);
}

void MixColumns(Byte* s) {
  for (int c = 0; c < 4; ++c) {
    Byte* col = s + 4 * c;
    const Byte a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    const Byte all = a0 ^ a1 ^ a2 ^ a3;
    // Gives 2*a0 ^ 3*a1 ^ a2 ^ a3 with one doubling, since the a0 inside all cancels the old
    // col[0].
    col[0] ^= all ^ XTime(a0 ^ a1);
    col[1] ^= all ^ XTime(a1 ^ a2);
    col[2] ^= all ^ XTime(a2 ^ a3);
    col[3] ^= all ^ XTime(a3 ^ a0);
  }
}
void InvMixColumns(Byte* s) {
  for (int c = 0; c < 4; ++c) {
    Byte* col = s + 4 * c;
    const Byte a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    col[0] = GfMul(a0, 14) ^ GfMul(a1, 11) ^ GfMul(a2, 13) ^ GfMul(a3, 9);
    col[1] = GfMul(a0, 9) ^ GfMul(a1, 14) ^ GfMul(a2, 11) ^ GfMul(a3, 13);
    col[2] = GfMul(a0, 13) ^ GfMul(a1, 9) ^ GfMul(a2, 14) ^ GfMul(a3, 11);
    col[3] = GfMul(a0, 11) ^ GfMul(a1, 13) ^ GfMul(a2, 9) ^ GfMul(a3, 14);
  }
}

}  // namespace

void AesExpandEncKey(Byte* k, Byte* rcon) {
  // The first word takes the last word rotated by one byte, so it must be updated while k[28..31]
  // still hold the previous step's bytes.
  k[0] ^= kSBox[k[29]] ^ *rcon;
  k[1] ^= kSBox[k[30]];
  k[2] ^= kSBox[k[31]];
  k[3] ^= kSBox[k[28]];
  *rcon = XTime(*rcon);
  for (int i = 4; i < 16; ++i) k[i] ^= k[i - 4];
  // AES-256 substitutes the middle word as well, without rotation or round constant.
  for (int i = 16; i < 20; ++i) k[i] ^= kSBox[k[i - 4]];
  for (int i = 20; i < 32; ++i) k[i] ^= k[i - 4];
}

void AesExpandDecKey(Byte* k, Byte* rcon) {
  // Runs downwards so that k[i - 4] still has its expanded value when k[i] is undone. The first
  // word comes last because it needs k[28..31] already restored.
  for (int i = 31; i >= 20; --i) k[i] ^= k[i - 4];
  for (int i = 16; i < 20; ++i) k[i] ^= kSBox[k[i - 4]];
  for (int i = 15; i >= 4; --i) k[i] ^= k[i - 4];
  // Halving in GF(2^8) undoes XTime.
  *rcon = static_cast<Byte>((*rcon >> 1) ^ ((*rcon & 1) ? 0x8d : 0));
  k[0] ^= kSBox[k[29]] ^ *rcon;
  k[1] ^= kSBox[k[30]];
  k[2] ^= kSBox[k[31]];
  k[3] ^= kSBox[k[28]];
}

void AesSetKey(AesContext& ctx, const Byte key[32]) {
  std::memcpy(ctx.key, key, 32);
  std::memcpy(ctx.enckey, key, 32);
  std::memcpy(ctx.deckey, key, 32);
  Byte rcon = 1;
  // Seven steps bring round key 14 into the lower half, and leave rcon at 0x80, the value
  // AesDecryptBlock starts from.
  for (int i = 0; i < 7; ++i) AesExpandEncKey(ctx.deckey, &rcon);
}

// The working key is local so that one context may serve several threads.
void AesEncryptBlock(const AesContext& ctx, Byte block[16]) {
  Byte k[32];
  std::memcpy(k, ctx.enckey, 32);
  Byte rcon = 1;
  AddRoundKey(block, k);
  for (int round = 1; round < 14; ++round) {
    SubBytes(block);
    ShiftRows(block);
    MixColumns(block);
    // Odd rounds use the window's upper half; even rounds step the schedule and use the new lower
    // half. Round 1 thus needs no expansion.
    if (round & 1) {
      AddRoundKey(block, k + 16);
    } else {
      AesExpandEncKey(k, &rcon);
      AddRoundKey(block, k);
    }
  }
  // The last round has no MixColumns.
  SubBytes(block);
  ShiftRows(block);
  AesExpandEncKey(k, &rcon);
  AddRoundKey(block, k);
}

void AesDecryptBlock(const AesContext& ctx, Byte block[16]) {
  Byte k[32];
  std::memcpy(k, ctx.deckey, 32);
  Byte rcon = 0x80;
  AddRoundKey(block, k);
  InvShiftRows(block);
  InvSubBytes(block);
  for (int round = 13; round > 0; --round) {
    // Mirrors encryption: round 13 steps back and uses the upper half, round 12 the lower half of
    // the same window. After round 1 the window is the original key again.
    if (round & 1) {
      AesExpandDecKey(k, &rcon);
      AddRoundKey(block, k + 16);
    } else {
      AddRoundKey(block, k);
    }
    // Has to follow AddRoundKey, because the round keys are used as encryption made them, not
    // transformed for a swapped order.
    InvMixColumns(block);
    InvShiftRows(block);
    InvSubBytes(block);
  }
  AddRoundKey(block, k);
}

void AesCbcEncrypt(const AesContext& ctx, const Byte* in, const Byte iv[16], Byte* out,
                   std::size_t blocks) {
  Byte chain[16];
  std::memcpy(chain, iv, 16);
  for (std::size_t b = 0; b < blocks; ++b) {
    Byte block[16];
    for (int i = 0; i < 16; ++i) block[i] = in[16 * b + i] ^ chain[i];
    AesEncryptBlock(ctx, block);
    std::memcpy(out + 16 * b, block, 16);
    std::memcpy(chain, block, 16);
  }
}

void AesCbcDecrypt(const AesContext& ctx, const Byte* in, const Byte iv[16], Byte* out,
                   std::size_t blocks) {
  Byte chain[16];
  std::memcpy(chain, iv, 16);
  for (std::size_t b = 0; b < blocks; ++b) {
    Byte cipher[16];
    // Saved before out is written, since decrypting in place overwrites the ciphertext that the
    // next block is chained to.
    std::memcpy(cipher, in + 16 * b, 16);
    Byte block[16];
    std::memcpy(block, cipher, 16);
    AesDecryptBlock(ctx, block);
    for (int i = 0; i < 16; ++i) out[16 * b + i] = block[i] ^ chain[i];
    std::memcpy(chain, cipher, 16);
  }
}
