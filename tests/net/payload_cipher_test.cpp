// Payload cipher and session-key digests against the peers' own OpenSSL
// code and fixed vectors.
#include <gtest/gtest.h>

#include "net/key_digest.h"
#include "net/payload_cipher.h"
#include "tests/net/support/net_test_support.h"
#include "tools/test_peers/frame_codec_peer.h"

namespace {

// The cipher takes these characters as they stand, 32 bytes for AES-256; they are not decoded from
// hex, which would leave only 16.
const std::string kKey = "00112233445566778899aabbccddeeff";  // 32 characters

TEST(PayloadCipher, EcbMatchesFixedVectorAndRoundTrips) {
  std::string cipher;
  // ECB uses no IV, so the same key and text give the same bytes each time and can be compared
  // with a fixed vector. Seven bytes are padded to one block of 16.
  ASSERT_EQ(AES256ECBEncrypt(cipher, kKey.data(), kKey.size(), "{\"a\":1}", 7), 0);
  EXPECT_EQ(nettest::ToHex(cipher), "c246447f812cd51b011d23053fce3f14");

  // Lengths around the block size and the pool's class edges.
  for (std::size_t n : {1u, 15u, 16u, 17u, 496u, 512u, 4096u, 70000u}) {
    const std::string plain(n, 'x');
    ASSERT_EQ(AES256ECBEncrypt(cipher, kKey.data(), kKey.size(), plain.data(), plain.size()), 0);
    // Padding is added even to whole blocks: 15 bytes give 16, but 16 and 17 both give 32, and
    // 70000 give 70016.
    EXPECT_EQ(cipher.size(), (n / 16 + 1) * 16) << n;
    EXPECT_EQ(cipher, peers::EcbEncrypt(kKey, plain)) << n;
    std::string back;
    ASSERT_EQ(AES256ECBDecrypt(back, kKey.data(), kKey.size(), cipher.data(), cipher.size()), 0);
    EXPECT_EQ(back, plain) << n;
    // The frame reader decrypts in the buffer it read into.
    std::string inPlace = cipher;
    std::size_t plainLength = 0;
    // The buffer keeps the length of the cipher text; plainLength tells how much of its start is
    // text. For 17 bytes of text the buffer stays at 32.
    ASSERT_EQ(AES256ECBDecryptInPlace(inPlace.data(), inPlace.size(), kKey.data(), kKey.size(),
                                      plainLength),
              0);
    EXPECT_EQ(inPlace.substr(0, plainLength), plain) << n;
  }
}

TEST(PayloadCipher, EcbFailures) {
  std::string out = "untouched";
  // Each row spoils one input and leaves the others usable, so the code returned belongs to that
  // input.
  struct Case {
    const char* name;
    const void* key;
    std::size_t keyLength;
    const void* data;
    std::size_t length;
    int expected;
  } cases[] = {
      {"empty input", kKey.data(), 32, "", 0, net::kCipherBadData},
      {"null input", kKey.data(), 32, nullptr, 16, net::kCipherBadData},
      {"short key", kKey.data(), 31, "abc", 3, net::kCipherBadKey},
      {"long key", "0123456789abcdef0123456789abcdef0", 33, "abc", 3, net::kCipherBadKey},
      {"null key", nullptr, 32, "abc", 3, net::kCipherBadKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AES256ECBEncrypt(out, c.key, c.keyLength, c.data, c.length), c.expected) << c.name;
    // Three bytes are no whole block, yet the rows with a bad key expect kCipherBadKey from
    // decryption too: the key is judged before the block length.
    EXPECT_EQ(AES256ECBDecrypt(out, c.key, c.keyLength, c.data, c.length), c.expected) << c.name;
  }
  EXPECT_EQ(out, "untouched");
}

TEST(PayloadCipher, EcbBadPaddingIsAFailureNotAShorterText) {
  // Two blocks whose last one decrypts to garbage padding.
  std::string cipher = peers::EcbEncrypt(kKey, std::string(20, 'y'));
  // Changing one cipher byte garbles the whole second block, while the first still decrypts to 16
  // good characters. Key and text are fixed, so the garbage is the same in every run.
  cipher[cipher.size() - 1] ^= 0x55;
  std::string out = "untouched";
  EXPECT_EQ(AES256ECBDecrypt(out, kKey.data(), kKey.size(), cipher.data(), cipher.size()),
            net::kCipherFinalFailed);
  // Those 16 characters must not be handed out as a shorter message. Unlike a refused argument,
  // which leaves the output alone, this failure empties it.
  EXPECT_TRUE(out.empty());
  // Not a whole number of blocks.
  EXPECT_NE(AES256ECBDecrypt(out, kKey.data(), kKey.size(), cipher.data(), cipher.size() - 1), 0);
}

TEST(PayloadCipher, EcbRefusesMoreThanThePoolHolds) {
  // With padding this needs 8388624 bytes of output. The refusal comes back as a code, not as an
  // exception.
  const std::string big(8 * 1024 * 1024, 'z');
  std::string out;
  EXPECT_EQ(AES256ECBEncrypt(out, kKey.data(), kKey.size(), big.data(), big.size()),
            net::kCipherNoBuffer);
}

TEST(PayloadCipher, CbcOutputIsIvThenCipherText) {
  const std::vector<std::uint8_t> key(kKey.begin(), kKey.end());
  std::vector<std::uint8_t> a, b;
  ASSERT_EQ(AES256CBCEncrypt("{\"event\":1}", key, a), 0);
  ASSERT_EQ(AES256CBCEncrypt("{\"event\":1}", key, b), 0);
  // 16 bytes of IV, then the 11 characters of text padded to one block of 16.
  ASSERT_EQ(a.size(), 32u);
  EXPECT_NE(std::string(a.begin(), a.begin() + 16), std::string(b.begin(), b.begin() + 16))
      << "every message draws a fresh IV";
  std::string plain;
  // Decrypting with the peer's code checks the layout independently; the round trip below would
  // also pass if both directions shared a mistake.
  ASSERT_TRUE(peers::CbcDecrypt(kKey, std::string(a.begin(), a.end()), plain));
  EXPECT_EQ(plain, "{\"event\":1}");

  std::string back;
  ASSERT_EQ(AES256CBCDecrypt(back, key, a.data(), a.size()), 0);
  EXPECT_EQ(back, "{\"event\":1}");

  std::vector<std::uint8_t> out = {1, 2, 3};
  // A key of 31 bytes is refused before the output is touched, so its three bytes remain.
  EXPECT_EQ(AES256CBCEncrypt("x", std::vector<std::uint8_t>(31, 1), out), -1);
  EXPECT_EQ(out.size(), 3u);
}

TEST(PayloadCipher, CbcUndecryptableDataReturnsACodeAndNeverThrows) {
  const std::vector<std::uint8_t> key(kKey.begin(), kKey.end());
  std::vector<std::uint8_t> data;
  ASSERT_EQ(AES256CBCEncrypt("hello", key, data), 0);
  // Flipping a bit of the IV flips the same bit of the padding byte (0x0b
  // becomes 0x0a), so the padding is wrong every time; a flip in the last
  // block would give random padding that is valid now and then.
  ASSERT_EQ(data.size(), 32u);
  // Byte 15 is the last of the IV and lines up with the last byte of the only text block. That
  // byte now announces ten padding bytes of 0x0a, but the ones before it are still 0x0b.
  data[15] ^= 0x01;
  std::string out = "untouched";
  int rc = 0;
  EXPECT_NO_THROW(rc = AES256CBCDecrypt(out, key, data.data(), data.size()));
  EXPECT_EQ(rc, net::kCipherFinalFailed);
  // On bad padding the CBC function leaves the output as it was, where the ECB function empties
  // it.
  EXPECT_EQ(out, "untouched");
  EXPECT_NO_THROW(rc = AES256CBCDecrypt(out, key, data.data(), 20));  // not whole blocks
  EXPECT_NE(rc, 0);
  EXPECT_EQ(AES256CBCDecrypt(out, key, data.data(), 16), -1);  // IV only
  // A 16-byte key would be valid for AES-128, but only 32 bytes are accepted here.
  EXPECT_EQ(AES256CBCDecrypt(out, std::vector<std::uint8_t>(16, 0), data.data(), data.size()), -1);
}

TEST(KeyDigest, PlatformKeyIsLowerHexMd5OfTheJoinedFields) {
  std::string key;
  ASSERT_EQ(MD5Hex(key, "VRK", "com.varkel.tq", "3.1.0", "0A1B2C3D4E5F", "20240102030405"), 0);
  EXPECT_EQ(key, "a41257808714b8a41daa18538f346ac8");
  // The literal above pins the value itself; this line shows that the peer, with its own code,
  // derives the same key from the same fields.
  EXPECT_EQ(key, peers::PlatformSessionKey("VRK", "com.varkel.tq", "3.1.0", "0A1B2C3D4E5F",
                                           "20240102030405"));
}

TEST(KeyDigest, BadInputsLeaveTheOutputAlone) {
  // The time must be 14 digits forming a possible date and time: 13 digits, a letter, month 13 and
  // hour 24 are each refused.
  struct Case {
    const char* name;
    std::string pid, times;
  } cases[] = {
      {"empty field", "", "20240102030405"},
      {"short time", "VRK", "2024010203040"},
      {"letters", "VRK", "2024010203040x"},
      {"month 13", "VRK", "20241302030405"},
      {"hour 24", "VRK", "20240102240405"},
  };
  for (const Case& c : cases) {
    std::string key = "before";
    EXPECT_EQ(MD5Hex(key, c.pid, "app", "ver", "hid", c.times), 6) << c.name;
    EXPECT_EQ(key, "before") << c.name;
    std::vector<std::uint8_t> ba = {9};
    // SHA256Text returns 0 here as it does on success, so a caller learns of the refusal from the
    // unchanged output; MD5Hex returns 6.
    EXPECT_EQ(SHA256Text(ba, "mem", c.pid, "app", "vc", "hid", c.times), 0) << c.name;
    EXPECT_EQ(ba, std::vector<std::uint8_t>{9}) << c.name;
  }
}

TEST(KeyDigest, BehaviourKeyIsSha256OfTheJoinedFields) {
  std::vector<std::uint8_t> key;
  ASSERT_EQ(SHA256Text(key, "M001", "VRK", "com.varkel.tq", "310", "0A1B2C3D4E5F",
                       "20240102030405"),
            0);
  const std::string bytes(key.begin(), key.end());
  // The key is 32 raw bytes, turned into hex only for this comparison, whereas MD5Hex returns hex
  // text.
  EXPECT_EQ(nettest::ToHex(bytes),
            "49d6052cf5d77f9e234865eb0a290ff3c132b8aa42851749dd119c97ac6781e3");
  EXPECT_EQ(bytes, peers::BehaviourSessionKey("M001", "VRK", "com.varkel.tq", "310",
                                              "0A1B2C3D4E5F", "20240102030405"));
}

}  // namespace
