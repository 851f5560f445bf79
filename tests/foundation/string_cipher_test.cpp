#include "foundation/string_cipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/program_keys.h"
#include "platform/base/codepage.h"
#include "tests/foundation/support/test_folder.h"

namespace {

using testsupport::TempProgramFolder;

// The expected ciphertext, made by OpenSSL from the documented padding: the
// ANSI bytes, then 0x10 up to the next whole block (a whole block of 0x10
// after a multiple of 16), AES-256-CBC with a zero IV.
std::string OpenSslReference(const TempProgramFolder& folder, const std::string& ansi) {
  std::string plain = ansi;
  plain.append((ansi.size() / 16 + 1) * 16 - ansi.size(), '\x10');
  std::string out(plain.size() + 16, '\0');
  const unsigned char iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, folder.stringKey.data(), iv);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int length = 0, tail = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                    reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + length, &tail);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(length + tail));
  return Base64Encode(out.data(), out.size());
}

std::string Narrow(const CString& text) { return platform::WideToAnsi(text.View()); }

TEST(StringCipher, KnownAnswersAgainstOpenSsl) {
  TempProgramFolder folder;
  const struct {
    const char16_t* text;
    std::size_t base64Length;
  } cases[] = {
      {u"", 24},                    // one block of sixteen 0x10
      {u"123456789012345", 24},     // 15 bytes: one block
      {u"1234567890123456", 44},    // 16 bytes: two blocks
      {u"帳號密碼", 24},            // 8 bytes in code page 950
      {u"a token with spaces and = signs, longer than two blocks", 88},
  };
  for (const auto& c : cases) {
    const CString plain(c.text);
    const CString cipher = EncryptString(plain);
    EXPECT_EQ(static_cast<std::size_t>(cipher.GetLength()), c.base64Length) << Narrow(plain);
    EXPECT_EQ(Narrow(cipher), OpenSslReference(folder, Narrow(plain))) << Narrow(plain);
    EXPECT_EQ(DecryptString(cipher), plain);
    EXPECT_EQ(EncryptString(plain), cipher);  // fixed key and IV: deterministic
  }
  const CString empty = EncryptString(u"");
  EXPECT_EQ(Narrow(empty).substr(22), "==");
}

TEST(StringCipher, ByteEdgeCases) {
  TempProgramFolder folder;
  // A data byte 0x10 ends the text on decryption, as it always did.
  const CString withPadByte(u"ab\x10" u"cd");
  EXPECT_EQ(DecryptString(EncryptString(withPadByte)), CString(u"ab"));
  // Characters outside code page 950 are replaced before encryption.
  const CString hangul(u"x한y");
  EXPECT_EQ(DecryptString(EncryptString(hangul)), CString(u"x?y"));

  std::uint8_t out[32];
  const std::uint8_t data[16] = {1, 2, 3};
  EXPECT_EQ(AesEncryptBuffer(data, 16, out, 16), 0u);  // too small for the pad block
  EXPECT_EQ(AesEncryptBuffer(data, 16, out, 32), 32u);
  std::uint8_t back[32];
  // 16 data bytes, none of them 0x10, and 16 bytes of padding.
  EXPECT_EQ(AesDecryptBuffer(out, 32, back), 16u);
  EXPECT_EQ(AesDecryptBuffer(out, 15, back), 0u);  // no whole block
}

TEST(StringCipher, BadCiphertextGivesEmptyOrTruncatedText) {
  TempProgramFolder folder;
  const CString cases[] = {u"", u"====", u"!!!!", u"QUJD", u"not base64 at all"};
  for (const CString& c : cases) {
    // Never crashes; garbage decrypts to whatever it is, cut at a zero byte.
    (void)DecryptString(c);
  }
  EXPECT_EQ(DecryptString(u""), CString());
  EXPECT_EQ(DecryptString(u"QUJD"), CString());  // 3 bytes: no whole block
}

TEST(StringCipher, MissingKeyFailsClosed) {
  TempProgramFolder folder(/*writeKeys=*/false);
  EXPECT_EQ(EncryptString(u"secret"), CString());
  EXPECT_EQ(DecryptString(u"AAAAAAAAAAAAAAAAAAAAAA=="), CString());
  std::uint8_t out[16];
  EXPECT_EQ(AesEncryptBuffer(reinterpret_cast<const std::uint8_t*>("x"), 1, out, 16), 0u);
}

TEST(StringCipher, KeyFileMustHoldWholeHexKey) {
  TempProgramFolder folder(/*writeKeys=*/false);
  const std::string bad[] = {"Key=00112233", "Key=zz" + std::string(62, '0'),
                             "Key=" + std::string(66, '0'), "Key="};
  for (const std::string& line : bad) {
    folder.WriteFile("SYS/SET/Keys.ini", "[StringCipher]\r\n" + line + "\r\n");
    foundation::ReloadProgramKeys();
    EXPECT_EQ(EncryptString(u"secret"), CString()) << line;
  }
}

}  // namespace
