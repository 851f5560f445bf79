// Bytes on the wire of the platform TCP protocol and of the behaviour-
// analysis session, and the connection record that reads and writes them.
//
// Platform request: 16-byte header (all numbers big-endian)
//   0-3 magic 88 02 52 52 | 4-7 sequence | 8 reserved | 9 encoding
//   (0 plain UTF-8, 3 AES-256-ECB with the session key) | 10-13 api |
//   14-15 version
// then a 4-byte payload length and the payload.
// Platform reply: 14-byte header
//   0-3 magic | 4-7 sequence | 8 reserved | 9 encoding | 10-13 length
// then the payload.
// Behaviour-analysis frame: 43-byte header
//   0-3 magic 10 24 33 1A | 4-7 type | 8 reserved | 9 encrypted flag
//   (0 plain, 1 AES-256-CBC) | 10-13 api | 14-15 version | 16-22 session id |
//   23-38 IV field | 39-42 payload length
// then the payload.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/base_socket.h"
#include "platform/mfc/cstring.h"

class PoolBuffer;

namespace net {

inline constexpr std::uint8_t kFrameMagic[4] = {0x88, 0x02, 0x52, 0x52};
inline constexpr std::uint8_t kBAFrameMagic[4] = {0x10, 0x24, 0x33, 0x1A};
inline constexpr std::size_t kRequestHeaderSize = 16;
inline constexpr std::size_t kReplyHeaderSize = 14;
inline constexpr std::size_t kBAHeaderSize = 43;

enum : std::uint8_t { kEncodingPlain = 0, kEncodingEcb = 3, kEncodingCbc = 1 };

// Results of the frame reader and writer.
enum : int {
  kFrameOk = 0,
  kFrameNoSocket = -1,
  kFrameSendFailed = 2,
  kFrameReceiveFailed = 3,
  kFrameDecryptFailed = 4,
  kFrameEncryptFailed = 5,
  kFrameBadMagic = 7,
};

// How long one reply frame may take, from the wait for its first byte to
// its last. No caller waits longer for a reply (a request gives up after
// 200 polls of 100 ms), so a frame still arriving then is of no use, and a
// peer that drips bytes just fast enough to beat each read's own time-out
// would otherwise hold the connection, and every request queued behind
// it, for as long as it likes. Real time, like kConnectDeadline.
inline constexpr std::chrono::milliseconds kFrameDeadline{20000};

// The largest payload a reply may announce: what the buffer pool can
// decrypt (its largest class less one block). Anything longer is refused
// before a byte of it is read or allocated.
std::uint32_t MaxPayloadLength();

void EncodeRequestHeader(std::uint8_t out[kRequestHeaderSize], std::uint32_t sequence,
                         std::uint8_t reserved, std::uint8_t encoding, std::uint32_t api,
                         std::uint16_t version);

// Strips the C locale's white space (space, \t \n \v \f \r) at both ends.
void TrimFrameText(std::string& text);

}  // namespace net

// Request frames are assembled here: 8,192 bytes of room behind an 8-byte
// front reserve; an append that does not fit moves the held bytes to the
// front when that makes room, else grows the buffer.
class FrameBuffer {
 public:
  FrameBuffer();
  void Append(const void* data, std::size_t length);
  // Appends `length` bytes for the caller to write; answers where they
  // start (valid until the next change).
  std::uint8_t* Extend(std::size_t length);
  // Drops `length` bytes from the front.
  void Consume(std::size_t length);
  const std::uint8_t* Data() const { return storage_.get() + begin_; }
  std::size_t Size() const { return end_ - begin_; }

 private:
  std::unique_ptr<std::uint8_t[]> storage_;
  std::size_t capacity_;
  std::size_t begin_;
  std::size_t end_;
};

class VRFConnection {
 public:
  // Takes ownership of the socket (may be null).
  explicit VRFConnection(CBaseSocket* socket);
  ~VRFConnection();
  VRFConnection(const VRFConnection&) = delete;
  VRFConnection& operator=(const VRFConnection&) = delete;

  CBaseSocket* GetSocket() const { return socket_.get(); }

  // Closing the socket and shutting it down from another thread (to cut a
  // blocked connect or read short) go through one mutex, so the shutdown
  // never reads the handle while a close on the reading thread changes it,
  // and never hits a descriptor number that was closed and reused.
  void CloseSocket();
  void ShutdownSocket();

  // Platform managers store the 32 hex characters of the key step; the
  // behaviour-analysis session its 32-byte cipher key.
  void SetSessionKey(const std::string& key) { sessionKey_ = key; }
  void SetSessionKey(const std::vector<std::uint8_t>& key) {
    sessionKey_.assign(key.begin(), key.end());
  }
  const std::string& GetSessionKey() const { return sessionKey_; }

  // The whole-frame deadline of the readers below (net::kFrameDeadline
  // unless set). A frame that misses it fails with 3 and the socket is
  // closed: the rest of that frame may still come, so nothing after it
  // could be read as a frame of its own.
  void SetFrameDeadline(std::chrono::milliseconds limit) { frameDeadline_ = limit; }

  // One send of header + length + payload. 0 sent; 2 the send failed or
  // was short; -1 no socket.
  int SendFrame(const std::uint8_t header[net::kRequestHeaderSize],
                std::uint32_t lengthNetworkOrder, const void* payload, std::size_t length);
  // The same with `body` under AES-256-ECB and the session key as the
  // payload, encrypted straight into the frame; 5 it did not encrypt (an
  // empty body among others).
  int SendEcbFrame(const std::uint8_t header[net::kRequestHeaderSize], const void* body,
                   std::size_t length);
  // 0 read (`out` = payload text, trimmed); 3 receive failed, connection
  // closed early, payload too long or the frame deadline missed (in the
  // last two cases the socket is then closed); 4 the
  // payload did not decrypt; 7 wrong magic; -1 no socket. `out` is only
  // written on success.
  int ReceiveFrame(std::string& out);
  int ReceivePayload(std::string& out, const std::uint8_t header[net::kReplyHeaderSize]);
  // Behaviour-analysis replies. While `id` is empty, header bytes 16-22 are
  // appended to it and bytes 23-38 to `iv`.
  int ReceiveBAFrame(std::string& out, std::vector<std::uint8_t>& id,
                     std::vector<std::uint8_t>& iv);
  int ReceiveBAPayload(std::string& out, const std::uint8_t header[net::kBAHeaderSize]);

  bool connected = false;
  CString host;
  int port = 0;

 private:
  class FrameClock;
  int Send(const FrameBuffer& frame);
  bool ReadExact(void* buffer, std::size_t length);
  // Reads a payload of `length` bytes into a buffer of the pool; false with
  // `result` set when it was refused or could not be read.
  bool ReadPayload(std::uint32_t length, std::optional<PoolBuffer>& payload, int& result);

  std::mutex socketMutex_;  // CloseSocket against ShutdownSocket
  std::unique_ptr<CBaseSocket> socket_;
  std::string sessionKey_;
  std::chrono::milliseconds frameDeadline_ = net::kFrameDeadline;
};
