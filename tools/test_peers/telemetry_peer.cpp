/*
 * Plays the server side of the telemetry protocol on a single serving thread, one frame per
 * connection. A frame is read and parsed, checked against the session state kept from earlier
 * connections, matched with the next scripted action, recorded, then answered. That state, a key
 * and whether the id has been sent, outlives each connection and shares a mutex with the scripts
 * and records, which test threads reach through the setters and getters. Scripts belong in place
 * before the client connects, since each parsed frame uses up an action.
 */
#include "tools/test_peers/telemetry_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "tools/test_peers/frame_codec_peer.h"
#include "tools/test_peers/peer_connection.h"
#include "tools/test_peers/peer_support.h"

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

// Layout as read below: magic 0-3, type 4-7, flag 9, api 10-13, version 14-15, session id 16-22,
// IV field 23-38, payload length 39-42, so 43 bytes in all. Numbers are big-endian.
constexpr std::size_t kHeaderSize = 43;
constexpr std::uint32_t kLargestPayload = 1u << 22;
constexpr std::uint32_t kAuthApi = 1101;
constexpr std::uint32_t kSessionApi = 1201;

std::uint32_t BE32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (static_cast<std::uint32_t>(u[0]) << 24) | (static_cast<std::uint32_t>(u[1]) << 16) |
         (static_cast<std::uint32_t>(u[2]) << 8) | u[3];
}

// Escapes just quotes and backslashes (a"b becomes a\"b), so the text passed in must hold no
// control characters.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string RandomIv() {
  unsigned char iv[16];
  RAND_bytes(iv, sizeof iv);
  return std::string(reinterpret_cast<const char*>(iv), sizeof iv);
}

// IV + one block encrypted without padding: its plain text ends in '}',
// which no PKCS#7 padding ends in, so the client's decryption must fail.
std::string BadPaddingPayload(const std::string& key) {
  // The final '}' is 0x7D, or 125, while PKCS#7 padding for AES ends in a byte from 1 to 16.
  const std::string block = "{\"code\":\"00000\"}";  // exactly 16 bytes
  const std::string iv = RandomIv();
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  unsigned char out[32];
  int n = 0, tail = 0;
  // AES-256 reads 32 key bytes, hence the size check. An empty key, as before the first valid
  // authentication, takes the fallback: IV plus 16 filler bytes, the same 32 bytes in total.
  if (key.size() != 32 || !ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(block.data()),
                        static_cast<int>(block.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out + n, &tail) != 1)
    return iv + std::string(16, '\x01');
  return iv + std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n + tail));
}

}  // namespace

TelemetryAction TelemetryAction::Accept(const std::string& sessionKey, long long deadline) {
  return Reply("{\"code\":\"00000\",\"detail\":{\"sessionKey\":\"" + Escaped(sessionKey) +
               "\",\"deadline\":" + std::to_string(deadline) + "}}");
}

TelemetryAction TelemetryAction::Refuse(const std::string& code, const std::string& message) {
  return Reply("{\"code\":\"" + Escaped(code) + "\",\"message\":\"" + Escaped(message) + "\"}");
}

TelemetryPeer::TelemetryPeer(Options options) : options_(std::move(options)) {
  if (listener_.ok()) thread_ = std::thread([this] { Serve(); });
}

TelemetryPeer::~TelemetryPeer() {
  // The join must finish before the members are destroyed, because the serving thread uses them.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void TelemetryPeer::SetAuthActions(std::vector<TelemetryAction> actions) {
  std::lock_guard lock(mutex_);
  authActions_ = std::move(actions);
  // A new script starts from its first action, however many of the old one were used.
  authUsed_ = 0;
}

void TelemetryPeer::SetSessionActions(std::vector<TelemetryAction> actions) {
  std::lock_guard lock(mutex_);
  sessionActions_ = std::move(actions);
  sessionUsed_ = 0;
}

std::vector<TelemetryRecord> TelemetryPeer::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<std::string> TelemetryPeer::Sequence() const {
  std::vector<std::string> out;
  for (const TelemetryRecord& r : Records()) out.push_back(SequenceName(r));
  return out;
}

std::string TelemetryPeer::SequenceName(const TelemetryRecord& record) {
  // Type alone decides: a type 1 frame counts as "auth" even when its check failed. A session
  // message that could not be decrypted gives an empty name.
  return record.type == 1 ? "auth" : record.sessionType;
}

bool TelemetryPeer::WaitUntil(const std::function<bool()>& condition, int limitMs) const {
  const auto giveUp = Clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    // Called without the mutex held, so the condition may itself use Records() or Sequence(),
    // which lock it. The timed wait below covers a notification that comes between this check and
    // the wait.
    if (condition()) return true;
    if (Clock::now() >= giveUp) return false;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
}

TelemetryAction TelemetryPeer::NextAction(bool auth, std::int64_t receivedMs, long long& deadline) {
  deadline = 0;
  std::lock_guard lock(mutex_);
  std::vector<TelemetryAction>& actions = auth ? authActions_ : sessionActions_;
  std::size_t& used = auth ? authUsed_ : sessionUsed_;
  if (actions.empty()) {
    if (!auth) return TelemetryAction::AcceptWithoutDetail();
    // Milliseconds are cut to whole seconds first: received at 90500 with sessionSeconds 30 gives
    // 90 + 30 = 120.
    if (options_.sessionSeconds > 0) deadline = receivedMs / 1000 + options_.sessionSeconds;
    return TelemetryAction::Accept("sk-1", deadline);
  }
  // With two actions, successive calls pick index 0, 1, 1, 1 and so on.
  const std::size_t at = std::min(used, actions.size() - 1);
  ++used;
  return actions[at];
}

void TelemetryPeer::Record(TelemetryRecord record) {
  {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  }
  changed_.notify_all();
}

int TelemetryPeer::ReadLimitMs() const {
  // Without an idle stop one connection still must not hold the serving
  // thread (connections are served one after the other) for ever.
  constexpr int kReadLimitWithoutIdleStopMs = 10000;
  return options_.idleLimitMs > 0 ? options_.idleLimitMs : kReadLimitWithoutIdleStopMs;
}

void TelemetryPeer::Serve() {
  auto giveUp = Clock::now() + std::chrono::milliseconds(options_.idleLimitMs);
  while (!stop_ && (options_.idleLimitMs <= 0 || Clock::now() < giveUp)) {
    const int fd = listener_.Accept(20);
    if (fd < 0) continue;
    ServeConnection(fd, ++connections_);
    changed_.notify_all();
    // Counted afresh from the end of each connection, so time spent serving does not use up the
    // idle limit.
    giveUp = Clock::now() + std::chrono::milliseconds(options_.idleLimitMs);
  }
}

void TelemetryPeer::ServeConnection(int fd, int index) {
  PeerConnection conn(fd);
  // A receive without data returns after 200 ms instead of blocking, which leaves room to notice
  // stop_.
  timeval slice{0, 200 * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
  char header[kHeaderSize];
  // A connection that ends here or at the length checks below is counted in connections_, but
  // leaves no record and uses up no action.
  if (!conn.ReadExact(header, kHeaderSize, stop_, ReadLimitMs()) ||
      std::memcmp(header, "\x10\x24\x33\x1A", 4) != 0) {
    conn.Shut(PeerConnection::Ending::kClose);
    return;
  }
  const std::uint32_t length = BE32(header + 39);
  // Checked before the buffer is allocated, so a header cannot ask for more than 4 MiB (4194304
  // bytes).
  if (length > kLargestPayload) {
    conn.Shut(PeerConnection::Ending::kClose);
    return;
  }
  std::string payload(length, '\0');
  if (length > 0 && !conn.ReadExact(payload.data(), length, stop_, ReadLimitMs())) {
    conn.Shut(PeerConnection::Ending::kClose);
    return;
  }

  TelemetryRecord record;
  record.connection = index;
  record.receivedMs = options_.clock();
  record.type = BE32(header + 4);
  record.flag = static_cast<std::uint8_t>(header[9]);
  record.api = BE32(header + 10);
  // The casts keep a byte of 0x80 or more from turning negative where char is signed; bytes 01 02
  // give 0x0102, or 258.
  record.version = static_cast<std::uint16_t>((static_cast<unsigned char>(header[14]) << 8) |
                                              static_cast<unsigned char>(header[15]));
  std::string key;
  {
    std::lock_guard lock(mutex_);
    const std::vector<std::uint8_t> zerosId(7, 0), zerosIv(16, 0);
    // The comparison reads 7 and 16 bytes, so the id and IV field set in Options must be at least
    // that long.
    const std::vector<std::uint8_t>& id = idSent_ ? options_.sessionId : zerosId;
    const std::vector<std::uint8_t>& iv = idSent_ ? options_.ivField : zerosIv;
    record.echoOk = std::memcmp(header + 16, id.data(), 7) == 0 &&
                    std::memcmp(header + 23, iv.data(), 16) == 0;
    key = key_;
  }

  const bool auth = record.type == 1 && record.flag == 0 && record.api == kAuthApi;
  if (auth) {
    record.text = payload;
    rapidjson::Document doc;
    doc.Parse(payload.c_str(), payload.size());
    if (!doc.HasParseError() && doc.IsObject()) {
      const std::string candidate = BehaviourSessionKey(
          StringMember(doc, "mem"), StringMember(doc, "pid"), StringMember(doc, "app"),
          StringMember(doc, "vc"), StringMember(doc, "hid"), StringMember(doc, "times"));
      std::string valid;
      const auto it = doc.FindMember("valid");
      if (it != doc.MemberEnd() && it->value.IsArray()) {
        for (const auto& byte : it->value.GetArray())
          if (byte.IsUint() && byte.GetUint() < 256) valid.push_back(static_cast<char>(byte.GetUint()));
      }
      std::string plain;
      // The candidate replaces the stored key only after this check, so a failed authentication
      // leaves the earlier session key in force.
      record.authValid = CbcDecrypt(candidate, valid, plain) && plain == "ok";
      if (record.authValid) {
        key = candidate;
        std::lock_guard lock(mutex_);
        key_ = candidate;
      }
    }
  } else if (record.type == 2 && record.flag == 1 && record.api == kSessionApi) {
    std::string plain;
    // On failure the text and session type stay empty, yet the frame is still recorded and
    // answered.
    if (CbcDecrypt(key, payload, plain)) {
      record.text = plain;
      rapidjson::Document doc;
      doc.Parse(plain.c_str(), plain.size());
      if (!doc.HasParseError() && doc.IsObject())
        record.sessionType = StringMember(doc, "session_type");
    }
  }
  // Any frame that is not a well-formed authentication draws from the session script. The action
  // is chosen before recording because it fills in the deadline, and recording precedes the
  // answer, so a client that has its reply is already in Records().
  const TelemetryAction action = NextAction(auth, record.receivedMs, record.deadline);
  Record(record);

  std::string bytes;
  bool goodHeader = true;
  switch (action.kind) {
    case TelemetryAction::kClose:
      conn.Shut(PeerConnection::Ending::kClose);
      return;
    case TelemetryAction::kSilent: {
      char sink[1];
      // Discards whatever arrives. Other clients wait meanwhile, as the same thread accepts them.
      while (!stop_ && conn.ReadExact(sink, 1, stop_, ReadLimitMs())) {
      }
      conn.Shut(PeerConnection::Ending::kClose);
      return;
    }
    // The IV field in the header is the fixed one the client must echo; the encryption of a
    // session answer uses a fresh random IV instead.
    case TelemetryAction::kReply:
      bytes = auth ? EncodeBAFrame(1, 0, kAuthApi, 1, options_.sessionId, options_.ivField,
                                   action.text)
                   : EncodeBAFrame(2, 1, kSessionApi, 1, options_.sessionId, options_.ivField,
                                   CbcEncrypt(key, action.text, RandomIv()));
      break;
    case TelemetryAction::kBadPadding:
      bytes = EncodeBAFrame(2, 1, kSessionApi, 1, options_.sessionId, options_.ivField,
                            BadPaddingPayload(key));
      break;
    case TelemetryAction::kWrongMagic:
      bytes = EncodeBAFrame(2, 0, kSessionApi, 1, options_.sessionId, options_.ivField,
                            "{\"code\":\"00000\"}");
      // Changed after encoding, so the rest of the frame stays as it was built.
      bytes[0] = 0x7F;
      goodHeader = false;
      break;
  }
  // From here on frames must echo the id and IV field. A wrong-magic answer or a failed write
  // leaves zeros expected. The next frame is read by this same thread, so it meets the updated
  // flag.
  if (conn.WriteAll(bytes.data(), bytes.size()) && goodHeader) {
    std::lock_guard lock(mutex_);
    idSent_ = true;
  }
  conn.Shut(PeerConnection::Ending::kClose);
}

}  // namespace peers
