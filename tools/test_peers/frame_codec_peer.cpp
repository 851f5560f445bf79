/*
 * Packs and unpacks binary frames, encrypts and decrypts payloads with AES-256, and derives
 * session keys. The framing functions copy the payload as given, so a caller encrypts before
 * encoding and decrypts after decoding. Header integers are big-endian. Both ciphers go through
 * Run, whose 32-byte key rule matches the length of both derived keys. Nothing is kept between
 * calls.
 */
#include "tools/test_peers/frame_codec_peer.h"

#include <openssl/evp.h>

#include <memory>

#include "tools/test_peers/peer_support.h"

namespace peers {

namespace {

// Writes the lowest `bytes` bytes, highest first, and drops what lies above them: 0x0102 in 4
// bytes becomes 00 00 01 02.
void PutBE(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller must make sure that four bytes exist at `at`. The casts to uint8_t keep bytes from
// 0x80 up from being sign-extended into the higher bits.
std::uint32_t GetBE32(const std::string& s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 2])) << 8) |
         static_cast<std::uint8_t>(s[at + 3]);
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Works in a buffer of its own and assigns `out` only on success, so a failed call leaves `out`
// untouched. `iv` may be null for ECB, which uses none.
bool Run(const EVP_CIPHER* cipher, bool encrypt, const std::string& key, const unsigned char* iv,
         const std::string& in, std::string& out) {
  if (key.size() != 32) return false;
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr,
                                reinterpret_cast<const unsigned char*>(key.data()), iv,
                                encrypt ? 1 : 0) != 1)
    return false;
  // Padding adds at most one 16-byte block, so 32 spare bytes are enough in both directions.
  std::string buf(in.size() + 32, '\0');
  int n = 0, tail = 0;
  auto* p = reinterpret_cast<unsigned char*>(buf.data());
  if (EVP_CipherUpdate(ctx.get(), p, &n, reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1)
    return false;
  // When decrypting, the padding is checked here: a wrong key usually fails at this point, and a
  // length that is not a multiple of 16 always does.
  if (EVP_CipherFinal_ex(ctx.get(), p + n, &tail) != 1) return false;
  buf.resize(static_cast<std::size_t>(n + tail));
  out = std::move(buf);
  return true;
}

}  // namespace

// False means either an incomplete frame or a wrong opening mark, and leaves `out` and `used`
// unchanged. The 20-byte header holds the mark at 0, sequence at 4, reserved at 8, encoding at 9,
// api at 10, version at 14 and payload length at 16.
bool DecodeRequest(const std::string& bytes, Request& out, std::size_t& used) {
  if (bytes.size() < 20) return false;
  if (static_cast<std::uint8_t>(bytes[0]) != 0x88 || bytes[1] != 0x02 || bytes[2] != 0x52 ||
      bytes[3] != 0x52)
    return false;
  const std::uint32_t length = GetBE32(bytes, 16);
  // The size is known to be at least 20, so the subtraction cannot wrap, whereas adding 20 to a
  // 32-bit length could. With 23 bytes present and a length of 5, 3 < 5 reports an incomplete
  // frame.
  if (bytes.size() - 20 < length) return false;
  out.sequence = GetBE32(bytes, 4);
  out.reserved = static_cast<std::uint8_t>(bytes[8]);
  out.encoding = static_cast<std::uint8_t>(bytes[9]);
  out.api = GetBE32(bytes, 10);
  out.version = static_cast<std::uint16_t>((static_cast<std::uint8_t>(bytes[14]) << 8) |
                                           static_cast<std::uint8_t>(bytes[15]));
  out.payload = bytes.substr(20, length);
  // Cleared so that a reused Request does not keep the text of an earlier frame.
  out.text.clear();
  // Counts this frame alone, 25 for a 5-byte payload, so bytes of a following frame can stay in
  // the caller's buffer.
  used = 20 + length;
  return true;
}

std::string EncodeReply(std::uint32_t sequence, std::uint8_t encoding, const std::string& payload,
                        std::uint8_t reserved) {
  // A reply header has no api or version and is 14 bytes long, so DecodeRequest cannot read it.
  std::string out("\x88\x02\x52\x52", 4);
  PutBE(out, sequence, 4);
  out.push_back(static_cast<char>(reserved));
  out.push_back(static_cast<char>(encoding));
  PutBE(out, payload.size(), 4);
  return out + payload;
}

std::string EncodeRequest(std::uint32_t sequence, std::uint8_t encoding, std::uint32_t api,
                          std::uint16_t version, const std::string& payload) {
  // Same layout as DecodeRequest reads, with the reserved byte fixed at 0.
  std::string out("\x88\x02\x52\x52", 4);
  PutBE(out, sequence, 4);
  out.push_back(0);
  out.push_back(static_cast<char>(encoding));
  PutBE(out, api, 4);
  PutBE(out, version, 2);
  PutBE(out, payload.size(), 4);
  return out + payload;
}

std::string EncodeBAFrame(std::uint32_t type, std::uint8_t flag, std::uint32_t api,
                          std::uint16_t version, const std::vector<std::uint8_t>& sessionId,
                          const std::vector<std::uint8_t>& ivField, const std::string& payload) {
  std::string out("\x10\x24\x33\x1A", 4);
  PutBE(out, type, 4);
  out.push_back(0);
  out.push_back(static_cast<char>(flag));
  PutBE(out, api, 4);
  PutBE(out, version, 2);
  // A session id or IV field of the wrong size is replaced by zeros, which keeps the header at 43
  // bytes and the fields after it in place.
  for (std::size_t i = 0; i < 7; ++i)
    out.push_back(sessionId.size() == 7 ? static_cast<char>(sessionId[i]) : '\0');
  for (std::size_t i = 0; i < 16; ++i)
    out.push_back(ivField.size() == 16 ? static_cast<char>(ivField[i]) : '\0');
  PutBE(out, payload.size(), 4);
  return out + payload;
}

// An empty result means failure: padding makes even an empty text 16 bytes long.
std::string EcbEncrypt(const std::string& key, const std::string& plain) {
  std::string out;
  Run(EVP_aes_256_ecb(), true, key, nullptr, plain, out);
  return out;
}

bool EcbDecrypt(const std::string& key, const std::string& cipher, std::string& plain) {
  return Run(EVP_aes_256_ecb(), false, key, nullptr, cipher, plain);
}

std::string CbcEncrypt(const std::string& key, const std::string& plain, const std::string& iv) {
  if (iv.size() != 16) return std::string();
  std::string out;
  if (!Run(EVP_aes_256_cbc(), true, key, reinterpret_cast<const unsigned char*>(iv.data()), plain,
           out))
    return std::string();
  // The IV goes in front, where CbcDecrypt looks for it: 20 bytes of text give 16 + 32 = 48.
  return iv + out;
}

bool CbcDecrypt(const std::string& key, const std::string& ivAndCipher, std::string& plain) {
  // An IV alone is refused, since padded ciphertext has at least one block; the shortest input
  // that can succeed is 32 bytes.
  if (ivAndCipher.size() <= 16) return false;
  return Run(EVP_aes_256_cbc(), false, key,
             reinterpret_cast<const unsigned char*>(ivAndCipher.data()), ivAndCipher.substr(16),
             plain);
}

std::string PlatformSessionKey(const std::string& pid, const std::string& app,
                               const std::string& ver, const std::string& hid,
                               const std::string& times) {
  // The order of the fields and the "|" between them are part of the hashed text, so both ends
  // must build it identically.
  const std::string d = Digest(EVP_md5(), pid + "|" + app + "|" + ver + "|" + hid + "|" + times);
  static const char kHex[] = "0123456789abcdef";
  // The 16 digest bytes become 32 lowercase hex characters, and these characters themselves are
  // the key, which gives the length Run asks for.
  std::string hex;
  for (unsigned char c : d) {
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 15]);
  }
  return hex;
}

std::string BehaviourSessionKey(const std::string& mem, const std::string& pid,
                                const std::string& app, const std::string& vc,
                                const std::string& hid, const std::string& times) {
  // SHA-256 already yields 32 bytes, so the digest is used directly, without the hex step of
  // PlatformSessionKey.
  return Digest(EVP_sha256(), mem + "|" + pid + "|" + app + "|" + vc + "|" + hid + "|" + times);
}

}  // namespace peers
