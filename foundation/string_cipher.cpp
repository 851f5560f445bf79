/*
 * Encrypts texts to base64 and back with AES-256-CBC under the string cipher key. EncryptString
 * goes from UTF-16 through the ANSI code page to padded blocks and then base64; DecryptString
 * takes the steps in reverse. Both buffer functions fetch the key anew on each call and answer 0
 * when there is none, which the text functions turn into an empty text.
 */
#include "foundation/string_cipher.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/aes256.h"
#include "foundation/app_log.h"
#include "foundation/base64.h"
#include "foundation/program_keys.h"
#include "platform/base/codepage.h"

namespace {

constexpr std::uint8_t kPad = 0x10;

bool MakeContext(AesContext& ctx) {
  foundation::StringCipherKey key;
  if (!foundation::GetStringCipherKey(key)) {
    // Shared by all threads: exchange lets just the first failing call log, so a missing key does
    // not flood the log.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
      Log_write(u"String cipher key missing from SYS\\SET\\Keys.ini", 1);
    }
    return false;
  }
  AesSetKey(ctx, key.data());
  std::memset(key.data(), 0, key.size());
  return true;
}

std::u16string_view View(const CString& text) {
  return std::u16string_view(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

}  // namespace

// Always adds at least one padding byte: 20 bytes become 2 blocks with 12 bytes of padding, 16
// bytes also become 2, and an empty input becomes 1. A buffer too small for that gives 0 and is
// left untouched.
std::size_t AesEncryptBuffer(const std::uint8_t* data, std::size_t n, std::uint8_t* out,
                             std::size_t outLength) {
  const std::size_t blocks = n / 16 + 1;
  if (outLength < blocks * 16) return 0;
  AesContext ctx;
  if (!MakeContext(ctx)) return 0;
  // Filled with the padding byte first; the copy then overwrites the front, and what remains is
  // the padding.
  std::vector<std::uint8_t> plain(blocks * 16, kPad);
  if (n) std::memcpy(plain.data(), data, n);
  static const std::uint8_t kZeroIv[16] = {};
  AesCbcEncrypt(ctx, plain.data(), kZeroIv, out, blocks);
  return blocks * 16;
}

// Works on whole blocks only: of 40 bytes, 32 are decrypted and the last 8 ignored. `out` must
// have room for those whole blocks.
std::size_t AesDecryptBuffer(const std::uint8_t* data, std::size_t length, std::uint8_t* out) {
  const std::size_t blocks = length / 16;
  if (blocks == 0) return 0;
  AesContext ctx;
  if (!MakeContext(ctx)) return 0;
  static const std::uint8_t kZeroIv[16] = {};
  AesCbcDecrypt(ctx, data, kZeroIv, out, blocks);
  std::size_t padding = 0;
  for (std::size_t i = 0; i < blocks * 16; ++i) {
    if (out[i] == kPad) {
      out[i] = 0;
      ++padding;
    }
  }
  return blocks * 16 - padding;
}

CString EncryptString(const CString& text) {
  const std::string ansi = platform::WideToAnsi(View(text));
  // Must match the block count in AesEncryptBuffer, which refuses a smaller buffer.
  const std::size_t outLength = (ansi.size() / 16 + 1) * 16;
  std::vector<std::uint8_t> cipher(outLength);
  // A success is never 0, since even an empty text fills one block, so 0 can only mean failure.
  if (AesEncryptBuffer(reinterpret_cast<const std::uint8_t*>(ansi.data()), ansi.size(),
                       cipher.data(), outLength) == 0) {
    return CString();
  }
  const std::string base64 = Base64Encode(cipher.data(), cipher.size());
  return CString(platform::AnsiToWide(base64).c_str());
}

CString DecryptString(const CString& text) {
  const std::string cipher = Base64Decode(platform::WideToAnsi(View(text)));
  std::vector<std::uint8_t> plain(cipher.size() / 16 * 16);
  // Less than one block of decoded data, as from an empty text, has nothing to decrypt.
  if (plain.empty()) return CString();
  // Without a key nothing is written and the zeroed buffer reads as empty.
  AesDecryptBuffer(reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size(),
                   plain.data());
  // The text ends at the first zero byte, since AesDecryptBuffer turns padding bytes into zeros;
  // without one it fills the buffer.
  std::size_t end = 0;
  while (end < plain.size() && plain[end] != 0) ++end;
  const std::string ansi(reinterpret_cast<const char*>(plain.data()), end);
  // Read once and written back once, as the stored texts always were: bytes
  // that are not valid in the code page settle as "?".
  const std::u16string once = platform::AnsiToWide(ansi);
  const std::u16string twice = platform::AnsiToWide(platform::WideToAnsi(once));
  return CString(twice.c_str());
}
