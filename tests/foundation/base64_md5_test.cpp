/*
 * Checks Base64 encoding and decoding and MD5 hashing against tables of known text pairs. The
 * Base64 cases run both ways, then decoding alone is fed broken or unpadded text. MD5 is tested
 * through the one-call helper and through a context filled in pieces.
 */
#include "foundation/base64.h"
#include "foundation/md5.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, EncodeRfc4648Vectors) {
  const struct {
    std::string in, out;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x10", "//4Q"}};
  // The last case uses bytes above 0x7f: ff fe 10 splits into the six-bit values 63, 63, 56, 16,
  // giving "//4Q".
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.in.data(), c.in.size()), c.out) << c.in;
    EXPECT_EQ(Base64Decode(c.out), c.in) << c.out;
  }
}

TEST(Base64, DecodeStoppingRules) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Zm9v\nYmFy", "foo"},        // a line break ends the text
      {"Zm9vYmFy\r\n", "foobar"},
      {"Zm9=YmFy", "fo"},           // the first "=" ends it
      {"Zm9v YmFy", "foo"},
      {"Zm9vY", "foo"},             // a lone trailing character gives nothing
      {"Zm9vYm", "foob"},           // two characters give one byte
      {"Zm9vYmF", "fooba"},         // three give two
      {"*Zm9v", ""},
      {"", ""},
  };
  // Decoding keeps whole bytes gathered before the stop: "Zm9" holds 18 bits, so two bytes come
  // out and two bits are dropped.
  for (const auto& c : cases) EXPECT_EQ(Base64Decode(c.in), c.out) << c.in;
}

TEST(Md5, Rfc1321TestSuite) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The 62-byte input needs a second 64-byte block, since padding and length take at least nine
  // more bytes.
  for (const auto& c : cases) EXPECT_EQ(GetMD5String(c.in), c.out) << c.in;
}

TEST(Md5, PiecewiseUpdatesAndUnfinishedDigest) {
  Md5Context ctx;
  // The hex text stays empty until Md5Final has run, even after updates.
  EXPECT_EQ(Md5ToHex(ctx), "");
  Md5Update(ctx, "message ", 8);
  Md5Update(ctx, "digest", 6);
  EXPECT_EQ(Md5ToHex(ctx), "");
  Md5Final(ctx);
  EXPECT_EQ(Md5ToHex(ctx), "f96b697d7cb7938d525a2f31aaf161d0");
}

}  // namespace
