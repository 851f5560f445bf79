// The peer side of the platform frames, written independently of the
// client's codec: request decoding, reply and behaviour-analysis frame
// encoding, the payload ciphers and the session-key constructions, all
// directly on OpenSSL's EVP interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peers {

struct Request {
  std::uint32_t sequence = 0;
  std::uint8_t reserved = 0;
  std::uint8_t encoding = 0;
  std::uint32_t api = 0;
  std::uint16_t version = 0;
  std::string payload;  // as on the wire
  std::string text;     // decrypted with the session key when encoding is 3
};

// Decodes one request frame at the front of `bytes`; false when the bytes
// are not a whole frame with the right magic. `used` = bytes it took.
bool DecodeRequest(const std::string& bytes, Request& out, std::size_t& used);

// 14-byte reply header + payload (the payload is sent as given).
std::string EncodeReply(std::uint32_t sequence, std::uint8_t encoding, const std::string& payload,
                        std::uint8_t reserved = 0);
// A request frame, as a client would send it (for tests of the peer itself
// and for benchmarks).
std::string EncodeRequest(std::uint32_t sequence, std::uint8_t encoding, std::uint32_t api,
                          std::uint16_t version, const std::string& payload);
// 43-byte behaviour-analysis header + payload.
std::string EncodeBAFrame(std::uint32_t type, std::uint8_t flag, std::uint32_t api,
                          std::uint16_t version, const std::vector<std::uint8_t>& sessionId,
                          const std::vector<std::uint8_t>& ivField, const std::string& payload);

// AES-256-ECB with PKCS#7 padding; the key must be 32 bytes. Decryption
// returns false on bad padding.
std::string EcbEncrypt(const std::string& key, const std::string& plain);
bool EcbDecrypt(const std::string& key, const std::string& cipher, std::string& plain);
// AES-256-CBC: IV (16 bytes) + cipher text.
std::string CbcEncrypt(const std::string& key, const std::string& plain, const std::string& iv);
bool CbcDecrypt(const std::string& key, const std::string& ivAndCipher, std::string& plain);

// The agreed session keys: MD5 hex of "pid|app|ver|hid|times" and the
// SHA-256 bytes of "mem|pid|app|vc|hid|times".
std::string PlatformSessionKey(const std::string& pid, const std::string& app,
                               const std::string& ver, const std::string& hid,
                               const std::string& times);
std::string BehaviourSessionKey(const std::string& mem, const std::string& pid,
                                const std::string& app, const std::string& vc,
                                const std::string& hid, const std::string& times);

}  // namespace peers
