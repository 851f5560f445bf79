/*
 * Builds and reads the length-prefixed frames that travel over a CBaseSocket. A sender collects
 * header, length and body in one FrameBuffer and hands it to the socket in a single call. A
 * receiver reads the fixed header, checks its magic, reads as many payload bytes as the header
 * announces, decodes them as header byte 9 says and trims the text. The caller's output string is
 * replaced only when all of that succeeded. One FrameClock spans header and payload, so both share
 * a single deadline.
 */
#include "net/frame_codec.h"

#include <sys/socket.h>

#include <climits>
#include <cstring>
#include <optional>

#include "foundation/app_log.h"
#include "foundation/char_pool.h"
#include "net/payload_cipher.h"
#include "platform/base/lasterror.h"

namespace {

constexpr std::size_t kFrontReserve = 8;
constexpr std::size_t kInitialRoom = 8192;

std::uint32_t ReadBE32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void WriteBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// A fixed set that does not depend on the locale and, unlike isspace, accepts negative char
// values, so bytes of multi-byte text are compared without a cast.
bool IsFrameSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

namespace net {

// PKCS#7 adds at most 16 bytes, so a body of this length still fits the largest pool class once
// padded. The same limit is applied to the length a peer announces.
std::uint32_t MaxPayloadLength() {
  return vrkCharPool::kClassSizes[vrkCharPool::kClassCount - 1] - 16;
}

// Multi-byte fields go out high byte first: api 1101 (0x44D) becomes 00 00 04 4D at offsets 10 to
// 13. The payload length is not part of these 16 bytes; the send methods append it.
void EncodeRequestHeader(std::uint8_t out[kRequestHeaderSize], std::uint32_t sequence,
                         std::uint8_t reserved, std::uint8_t encoding, std::uint32_t api,
                         std::uint16_t version) {
  std::memcpy(out, kFrameMagic, 4);
  WriteBE32(out + 4, sequence);
  out[8] = reserved;
  out[9] = encoding;
  WriteBE32(out + 10, api);
  out[14] = static_cast<std::uint8_t>(version >> 8);
  out[15] = static_cast<std::uint8_t>(version);
}

void TrimFrameText(std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && IsFrameSpace(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && IsFrameSpace(text[last - 1])) --last;
  // In place: a text with nothing to trim is not copied.
  text.erase(last);
  // The front goes last, because removing it earlier would shift the text under the index used for
  // the tail. A text of nothing but white space ends up empty.
  text.erase(0, first);
}

}  // namespace net

FrameBuffer::FrameBuffer()
    : storage_(std::make_unique_for_overwrite<std::uint8_t[]>(kFrontReserve + kInitialRoom)),
      capacity_(kFrontReserve + kInitialRoom),
      begin_(kFrontReserve),
      end_(kFrontReserve) {}

// The data must not lie inside this buffer, since Extend may move or free the storage before the
// copy.
void FrameBuffer::Append(const void* data, std::size_t length) {
  if (length == 0) return;
  std::memcpy(Extend(length), data, length);
}

// Returns uninitialised room that already counts as part of the frame, so the caller must fill all
// of it; the pointer holds only until the next Extend or Append. With capacity 8200, begin 8 and
// end 8108, 92 bytes are free at the end: 50 more fit as they are, 100 fit after the 8100 held
// bytes move to the front, and 101 need a new block of 8201.
std::uint8_t* FrameBuffer::Extend(std::size_t length) {
  if (capacity_ - end_ < length) {
    const std::size_t held = end_ - begin_;
    if (capacity_ - held >= length) {
      std::memmove(storage_.get(), storage_.get() + begin_, held);
    } else {
      // Not cleared: only appended bytes are ever read.
      auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(held + length);
      std::memcpy(grown.get(), storage_.get() + begin_, held);
      storage_ = std::move(grown);
      capacity_ = held + length;
    }
    begin_ = 0;
    end_ = held;
  }
  std::uint8_t* room = storage_.get() + end_;
  end_ += length;
  return room;
}

// Only advances the start, and no further than the end; Extend reclaims the consumed space when it
// next runs short.
void FrameBuffer::Consume(std::size_t length) {
  begin_ += std::min(length, end_ - begin_);
}

// Puts the frame deadline on the socket for the life of one frame read; a
// read that failed once the deadline had passed closes the connection.
class VRFConnection::FrameClock {
 public:
  // Needs a connection that has a socket, which is why the receive methods test for one first. A
  // frame deadline of zero or less sets none, and the socket's own time-outs apply alone.
  explicit FrameClock(VRFConnection& connection) : connection_(connection) {
    if (connection_.frameDeadline_.count() > 0) {
      deadline_ = std::chrono::steady_clock::now() + connection_.frameDeadline_;
      connection_.socket_->SetReceiveDeadline(deadline_);
    }
  }
  // Cleared on every way out, so that a later read does not inherit a moment that may already have
  // passed.
  ~FrameClock() {
    if (connection_.socket_) connection_.socket_->SetReceiveDeadline(std::nullopt);
  }
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  // Passes every result through unchanged, success included. It closes after a time-out because
  // part of the frame may have been read, and the rest would then be taken for the next header.
  int Failed(int result) {
    if (result == net::kFrameReceiveFailed && deadline_ &&
        std::chrono::steady_clock::now() >= *deadline_) {
      connection_.CloseSocket();
      SetLastError(WSAETIMEDOUT);
    }
    return result;
  }

 private:
  VRFConnection& connection_;
  std::optional<CBaseSocket::Deadline> deadline_;
};

VRFConnection::VRFConnection(CBaseSocket* socket) : socket_(socket) {}

VRFConnection::~VRFConnection() = default;

void VRFConnection::CloseSocket() {
  std::lock_guard lock(socketMutex_);
  if (socket_) socket_->Close();
}

// Ends a read blocked in another thread without closing the handle, so the descriptor number
// cannot be reused under that reader. Reads do not take this mutex and therefore cannot hold this
// call up.
void VRFConnection::ShutdownSocket() {
  std::lock_guard lock(socketMutex_);
  if (socket_ && socket_->m_hSocket != INVALID_SOCKET)
    ::shutdown(static_cast<int>(socket_->m_hSocket), SHUT_RDWR);
}

// The length field is copied byte for byte, so the caller must have converted it to network order.
// The size cap keeps the frame's total within the int that Send passes to the socket.
int VRFConnection::SendFrame(const std::uint8_t header[net::kRequestHeaderSize],
                             std::uint32_t lengthNetworkOrder, const void* payload,
                             std::size_t length) {
  if (!socket_) return net::kFrameNoSocket;
  if (header == nullptr || (payload == nullptr && length > 0) ||
      length > static_cast<std::size_t>(INT_MAX) - 20)
    return net::kFrameSendFailed;
  FrameBuffer frame;
  frame.Append(header, net::kRequestHeaderSize);
  frame.Append(&lengthNetworkOrder, 4);
  if (length > 0) frame.Append(payload, length);
  return Send(frame);
}

int VRFConnection::SendEcbFrame(const std::uint8_t header[net::kRequestHeaderSize],
                                const void* body, std::size_t length) {
  // A body the cipher's buffers could never hold is refused as before it
  // was encrypted into the frame.
  if (body == nullptr || length == 0 || length > net::MaxPayloadLength())
    return net::kFrameEncryptFailed;
  if (!socket_) return net::kFrameNoSocket;
  if (header == nullptr) return net::kFrameSendFailed;
  // PKCS#7 pads every text to the next whole block, a full block when it
  // already ends on one.
  constexpr std::size_t kBlock = 16;
  // 5 bytes become 16, and 16 become 32. Knowing this before encrypting lets the length field be
  // written ahead of the body.
  const std::size_t padded = (length / kBlock + 1) * kBlock;
  FrameBuffer frame;
  frame.Append(header, net::kRequestHeaderSize);
  std::uint8_t lengthBytes[4];
  WriteBE32(lengthBytes, static_cast<std::uint32_t>(padded));
  frame.Append(lengthBytes, sizeof lengthBytes);
  std::size_t produced = 0;
  // Encrypts straight into the frame. Any other output size would contradict the length already
  // written, so the frame is then dropped unsent.
  if (AES256ECBEncryptInto(frame.Extend(padded), sessionKey_.data(), sessionKey_.size(), body,
                           length, produced) != net::kCipherOk ||
      produced != padded)
    return net::kFrameEncryptFailed;
  return Send(frame);
}

int VRFConnection::Send(const FrameBuffer& frame) {
  const int total = static_cast<int>(frame.Size());
  const int sent = socket_->Send(frame.Data(), total);
  // A short send leaves the peer with half a frame: that is a failure too.
  return sent == total ? net::kFrameOk : net::kFrameSendFailed;
}

// One receive may return less than asked, so a 100-byte payload arriving as 60 and 40 takes two
// rounds.
bool VRFConnection::ReadExact(void* buffer, std::size_t length) {
  auto* p = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < length) {
    const std::size_t want = std::min<std::size_t>(length - got, INT_MAX);
    const int n = socket_->Receive(p + got, static_cast<int>(want));
    if (n < 0) {
      // The caller reports the failure with this same code, so the code
      // survives the log call.
      const DWORD error = GetLastError();
      Log_format(4, u"接受數據失敗：%lu", static_cast<unsigned long>(error));
      SetLastError(error);
      return false;
    }
    // Zero means the peer closed before the frame was complete. A count above the request would
    // push the write position past the buffer.
    if (n == 0 || static_cast<std::size_t>(n) > want) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool VRFConnection::ReadPayload(std::uint32_t length, std::optional<PoolBuffer>& payload,
                                int& result) {
  // Set first, so that each early return below already carries the failure code.
  result = net::kFrameReceiveFailed;
  // The length comes from the peer and is checked before any memory is taken for it. The unread
  // body makes the connection useless for further frames, hence the close; the error is set
  // afterwards so that closing cannot replace it.
  if (length > net::MaxPayloadLength()) {
    CloseSocket();
    SetLastError(WSAEMSGSIZE);
    return false;
  }
  // The read fills the buffer, so it is not cleared first.
  payload.emplace(length);
  if (payload->get() == nullptr) {
    // The frame stays unread: nothing after it could be taken for a frame.
    CloseSocket();
    SetLastError(WSAENOBUFS);
    return false;
  }
  if (length > 0 && !ReadExact(payload->get(), length)) return false;
  result = net::kFrameOk;
  return true;
}

int VRFConnection::ReceiveFrame(std::string& out) {
  if (!socket_) return net::kFrameNoSocket;
  FrameClock clock(*this);
  std::uint8_t header[net::kReplyHeaderSize];
  if (!ReadExact(header, sizeof header)) return clock.Failed(net::kFrameReceiveFailed);
  if (std::memcmp(header, net::kFrameMagic, 4) != 0) return net::kFrameBadMagic;
  return clock.Failed(ReceivePayload(out, header));
}

int VRFConnection::ReceivePayload(std::string& out,
                                  const std::uint8_t header[net::kReplyHeaderSize]) {
  if (!socket_) return net::kFrameNoSocket;
  // Bytes 10 to 13, high byte first: 00 00 01 2C announces 300 bytes.
  const std::uint32_t length = ReadBE32(header + 10);
  std::optional<PoolBuffer> payload;
  int rc = net::kFrameOk;
  if (!ReadPayload(length, payload, rc)) return rc;
  std::string text;
  switch (header[9]) {
    case net::kEncodingPlain:
      text.assign(payload->chars(), length);
      break;
    case net::kEncodingEcb: {
      std::size_t plainLength = 0;
      // Decrypts within the pool buffer; the plain length then leaves the padding out of the text.
      // On failure the whole frame has already been read, so the stream stands at the next one.
      if (AES256ECBDecryptInPlace(payload->get(), length, sessionKey_.data(), sessionKey_.size(),
                                  plainLength) != 0)
        return net::kFrameDecryptFailed;
      text.assign(payload->chars(), plainLength);
      break;
    }
    default:
      // An unknown encoding yields an empty text and still counts as success.
      break;  // read and dropped
  }
  net::TrimFrameText(text);
  out = std::move(text);
  return net::kFrameOk;
}

int VRFConnection::ReceiveBAFrame(std::string& out, std::vector<std::uint8_t>& id,
                                  std::vector<std::uint8_t>& iv) {
  if (!socket_) return net::kFrameNoSocket;
  FrameClock clock(*this);
  std::uint8_t header[net::kBAHeaderSize];
  if (!ReadExact(header, sizeof header)) return clock.Failed(net::kFrameReceiveFailed);
  if (std::memcmp(header, net::kBAFrameMagic, 4) != 0) return net::kFrameBadMagic;
  // Only a reply that finds id empty supplies the 7-byte id (offsets 16 to 22) and the 16-byte iv
  // (23 to 38); later replies leave both alone. iv is appended to, so it should start empty too.
  // Both are kept even if the payload then fails.
  if (id.empty()) {
    id.insert(id.end(), header + 16, header + 23);
    iv.insert(iv.end(), header + 23, header + 39);
  }
  return clock.Failed(ReceiveBAPayload(out, header));
}

int VRFConnection::ReceiveBAPayload(std::string& out,
                                    const std::uint8_t header[net::kBAHeaderSize]) {
  if (!socket_) return net::kFrameNoSocket;
  // The length fills offsets 39 to 42, the last four of the 43 header bytes.
  const std::uint32_t length = ReadBE32(header + 39);
  std::optional<PoolBuffer> payload;
  int rc = net::kFrameOk;
  if (!ReadPayload(length, payload, rc)) return rc;
  std::string text;
  switch (header[9]) {
    case 0:
      text.assign(payload->chars(), length);
      break;
    case net::kEncodingCbc: {
      const std::vector<std::uint8_t> key(sessionKey_.begin(), sessionKey_.end());
      // Decrypts into the local text, so a failure leaves the caller's string as it was.
      if (AES256CBCDecrypt(text, key, payload->get(), length) != 0)
        return net::kFrameDecryptFailed;
      break;
    }
    default:
      break;
  }
  net::TrimFrameText(text);
  out = std::move(text);
  return net::kFrameOk;
}
