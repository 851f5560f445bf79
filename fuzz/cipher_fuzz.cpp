// Base64 and cipher text: the string cipher of reply caches and saved
// logins (Base64 over the program's AES-256-CBC) and the payload ciphers
// of the platform connections (AES-256-ECB with the session key,
// AES-256-CBC with the IV in front). The input's first byte picks the
// path; the rest is the text to decode or decrypt. Round trips must give
// back what went in.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/string_cipher.h"
#include "fuzz/support/fuzz_support.h"
#include "net/payload_cipher.h"
#include "platform/base/utf.h"

namespace {

// A session key of the key step: 32 hex characters, used as 32 bytes.
constexpr char kSessionKey[] = "0123456789abcdef0123456789ABCDEF";

void Base64(const std::string& text) {
  const std::string decoded = Base64Decode(text);
  FUZZ_CHECK(decoded.size() <= text.size());
  FUZZ_CHECK(Base64Decode(Base64Encode(text.data(), text.size())) == text);
}

void StringCipher(const std::string& text) {
  DecryptString(CString(platform::Utf8ToUtf16(text).c_str()));
  std::vector<std::uint8_t> plain(text.size() / 16 * 16 + 16);
  AesDecryptBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), plain.data());
  const std::string decoded = Base64Decode(text);
  std::vector<std::uint8_t> fromBase64(decoded.size() / 16 * 16 + 16);
  AesDecryptBuffer(reinterpret_cast<const std::uint8_t*>(decoded.data()), decoded.size(), fromBase64.data());
}

void SessionCipher(const std::string& text) {
  std::string plain;
  const int rc = AES256ECBDecrypt(plain, kSessionKey, 32, text.data(), text.size());
  if (rc != 0) FUZZ_CHECK(plain.empty());
  std::string cipher, back;
  if (!text.empty() && AES256ECBEncrypt(cipher, kSessionKey, 32, text.data(), text.size()) == 0) {
    FUZZ_CHECK(cipher.size() % 16 == 0 && cipher.size() > text.size());
    FUZZ_CHECK(AES256ECBDecrypt(back, kSessionKey, 32, cipher.data(), cipher.size()) == 0);
    FUZZ_CHECK(back == text);
  }
}

void AnalysisCipher(const std::string& text) {
  const std::vector<std::uint8_t> key(kSessionKey, kSessionKey + 32);
  std::string plain;
  AES256CBCDecrypt(plain, key, text.data(), text.size());
  std::vector<std::uint8_t> cipher;
  if (AES256CBCEncrypt(text, key, cipher) == 0) {
    std::string back;
    FUZZ_CHECK(AES256CBCDecrypt(back, key, cipher.data(), cipher.size()) == 0);
    FUZZ_CHECK(back == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ProgramFolder();  // the string-cipher key
  fuzz::InputReader input(data, size);
  const std::uint8_t choice = input.TakeByte();
  const std::string text = input.Rest();
  switch (choice % 4) {
    case 0: Base64(text); break;
    case 1: StringCipher(text); break;
    case 2: SessionCipher(text); break;
    default: AnalysisCipher(text); break;
  }
  return 0;
}
