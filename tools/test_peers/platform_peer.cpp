/*
 * Runs a scripted server for the platform's framed protocol, plain or over TLS. One thread accepts
 * connections and starts a thread for each; that thread does the handshake, then reads a request,
 * records it, picks an action and carries it out until the connection ends. The first request on a
 * connection is the key step, whose fields yield the session key used for encrypted bodies
 * afterwards. Scripts, records and the last key are shared under mutex_, and Notify wakes
 * WaitUntil when something changes. Waits look at stop_ so that the destructor can join every
 * thread.
 */
#include "tools/test_peers/platform_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstring>

#include "tools/test_peers/frame_codec_peer.h"
#include "tools/test_peers/peer_connection.h"
#include "tools/test_peers/peer_support.h"

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

// The length field comes from the client and sizes a buffer, so it is capped at 1 MiB (1,048,576
// bytes) before anything is allocated.
constexpr std::uint32_t kLargestRequest = 1u << 20;

bool IsDigits(const std::string& s, std::size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// The key stays empty until a valid key step sets it. Only the connection's own thread uses this
// object, so it needs no lock.
struct PlatformPeer::Conn : PeerConnection {
  using PeerConnection::PeerConnection;
  int index = 0;
  std::string key;
};

PlatformPeer::PlatformPeer(Options options) : options_(std::move(options)) {
  if (options_.tls) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr ||
        SSL_CTX_use_certificate_chain_file(ctx, options_.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      // Freeing a null context is harmless, so one branch covers all three failures. No thread is
      // started, so the peer accepts nothing.
      SSL_CTX_free(ctx);
      return;
    }
    serverCtx_ = ctx;
  }
  // The thread starts last, since it reads the context and the options at once.
  if (listener_.ok()) thread_ = std::thread([this] { Serve(); });
}

PlatformPeer::~PlatformPeer() {
  stop_ = true;
  // The accept thread must end first: it is the one that adds to connectionThreads_, so the loop
  // below can then walk the list without a lock. The context goes last, when no connection can
  // still use it.
  if (thread_.joinable()) thread_.join();
  // Every wait of a connection thread checks the stop flag.
  for (std::thread& t : connectionThreads_) t.join();
  SSL_CTX_free(static_cast<SSL_CTX*>(serverCtx_));
}

// Setting the counter back to 0 starts the new script from its first action, even if an earlier
// one was partly used.
void PlatformPeer::SetKeyActions(std::vector<PeerAction> actions) {
  std::lock_guard lock(mutex_);
  keyActions_ = std::move(actions);
  keyUsed_ = 0;
}

void PlatformPeer::On(std::uint32_t api, std::uint16_t version, std::vector<PeerAction> actions) {
  std::lock_guard lock(mutex_);
  actions_[{api, version}] = std::move(actions);
  used_[{api, version}] = 0;
}

// A responder takes precedence over actions set with On for the same api and version, whichever
// was registered first.
void PlatformPeer::Respond(std::uint32_t api, std::uint16_t version, Responder responder) {
  std::lock_guard lock(mutex_);
  responders_[{api, version}] = std::move(responder);
}

// The week is 604,800,000 ms, which still fits an int.
int PlatformPeer::IdleMs() const {
  // A week stands for "never" and keeps the deadlines in range.
  constexpr int kWeekMs = 7 * 24 * 3600 * 1000;
  return options_.idleLimitMs > 0 ? options_.idleLimitMs : kWeekMs;
}

std::vector<PeerRecord> PlatformPeer::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<PeerRecord> PlatformPeer::Requests(std::uint32_t api) const {
  std::vector<PeerRecord> out;
  // Records returns a copy, so its elements can be moved out without touching the peer's own list.
  for (PeerRecord& r : Records())
    if (r.api == api) out.push_back(std::move(r));
  return out;
}

std::string PlatformPeer::LastSessionKey() const {
  std::lock_guard lock(mutex_);
  return lastKey_;
}

bool PlatformPeer::WaitUntil(const std::function<bool()>& condition, int limitMs) const {
  const auto giveUp = Clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    // The condition runs without the lock, so it may call Records or LastSessionKey, which take
    // it. It is tested at least once, even with a limit of 0.
    if (condition()) return true;
    if (Clock::now() >= giveUp) return false;
    std::unique_lock lock(mutex_);
    // A notification that arrives between the test and this wait is missed, but the 20 ms limit
    // makes that a short delay and not a hang.
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
}

void PlatformPeer::Notify() { changed_.notify_all(); }

PeerAction PlatformPeer::NextKeyAction() {
  std::lock_guard lock(mutex_);
  if (keyActions_.empty()) return PeerAction::Reply("{\"code\":\"00000\"}", 0);
  // The last action repeats once the list is used up: with two actions, the calls get 0, 1, 1, 1.
  // NextAction steps through its lists the same way.
  const std::size_t at = std::min(keyUsed_, keyActions_.size() - 1);
  ++keyUsed_;
  return keyActions_[at];
}

PeerAction PlatformPeer::NextAction(const PeerRecord& request, bool* scripted) {
  const std::pair<std::uint32_t, std::uint16_t> pair{request.api, request.version};
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    const auto found = responders_.find(pair);
    // The responder is copied so that it can run after the lock is released. It may then query the
    // peer, and a slow one does not block other connections; in return, it can run on several
    // connection threads at once and must guard its own state.
    if (found != responders_.end()) responder = found->second;
  }
  if (responder) {
    *scripted = true;
    return responder(request);
  }
  const std::uint32_t api = request.api;
  const std::uint16_t version = request.version;
  std::lock_guard lock(mutex_);
  auto it = actions_.find({api, version});
  if (it == actions_.end() || it->second.empty()) {
    *scripted = false;
    return PeerAction::Reply("{\"code\":\"00000\"}", 3);
  }
  *scripted = true;
  std::size_t& used = used_[{api, version}];
  const std::size_t at = std::min(used, it->second.size() - 1);
  ++used;
  return it->second[at];
}

// Each accepted connection renews the deadline. Once it passes, no more are accepted, while those
// already running carry on. Accept is also the call that applies a SetDown on the listener, so it
// has to be made regularly.
void PlatformPeer::Serve() {
  auto giveUp = Clock::now() + std::chrono::milliseconds(IdleMs());
  while (!stop_ && Clock::now() < giveUp) {
    const int fd = listener_.Accept(20);
    if (fd < 0) continue;
    giveUp = Clock::now() + std::chrono::milliseconds(IdleMs());
    const int index = ++connections_;
    std::lock_guard lock(connectionsMutex_);
    connectionThreads_.emplace_back([this, fd, index] { ServeConnection(fd, index); });
  }
}

void PlatformPeer::ServeConnection(int fd, int index) {
  // Tracking comes before the handshake, so that taking the listener down also cuts a connection
  // still in it.
  const int tracked = listener_.Track(fd);
  Conn conn(fd);
  conn.index = index;
  Notify();
  bool served = true;
  if (serverCtx_ != nullptr) {
    // Short receive time-outs during the handshake, so that it notices a
    // stop; the idle limit afterwards.
    timeval slice{0, 50 * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
    conn.UseTls(SSL_new(static_cast<SSL_CTX*>(serverCtx_)));
    SSL_set_fd(conn.tls(), fd);
    const auto giveUp = Clock::now() + std::chrono::milliseconds(IdleMs());
    int accepted = 0;
    // A receive time-out shows up as WANT_READ and leads to another try after 50 ms; any other
    // error, a stop or the idle limit ends the handshake.
    while ((accepted = SSL_accept(conn.tls())) != 1 && !stop_ && Clock::now() < giveUp &&
           SSL_get_error(conn.tls(), accepted) == SSL_ERROR_WANT_READ) {
      ERR_clear_error();
    }
    if (accepted != 1) {
      ERR_clear_error();
      conn.Shut(PeerConnection::Ending::kReset);
      served = false;
    } else {
      const int idle = IdleMs();
      // An idle limit of 1500 ms becomes 1 s and 500,000 µs, as the microsecond field must stay
      // below a million.
      timeval tv{idle / 1000, (idle % 1000) * 1000};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
  }
  if (served) {
    RunConnection(conn);
    // Answer may have ended the connection in a scripted way already; this covers the other exits,
    // such as a malformed request or a stop.
    if (conn.open()) conn.Shut(PeerConnection::Ending::kCloseNotify);
  }
  // Track duplicated the descriptor, and TCP ends a connection only when the last duplicate is
  // closed, so the FIN or reset of an earlier Shut goes out here. Counting the connection as
  // closed comes after it for that reason.
  listener_.Untrack(tracked);
  ++closed_;
  Notify();
}

// Returning ends the connection; ServeConnection then closes whatever is still open.
void PlatformPeer::RunConnection(Conn& conn) {
  bool keyDone = false;
  for (;;) {
    std::string head(20, '\0');
    if (!conn.ReadExact(head.data(), head.size(), stop_, IdleMs())) return;
    std::uint32_t length;
    // The payload length is the big-endian word at offset 16 of the 20-byte header. memcpy reads
    // it without needing an aligned address.
    std::memcpy(&length, head.data() + 16, 4);
    length = ntohl(length);
    if (length > kLargestRequest) return;
    std::string payload(length, '\0');
    if (length > 0 && !conn.ReadExact(payload.data(), length, stop_, IdleMs())) return;
    Request req;
    std::size_t used = 0;
    if (!DecodeRequest(head + payload, req, used)) return;

    PeerRecord record;
    record.connection = conn.index;
    record.sequence = req.sequence;
    record.encoding = req.encoding;
    record.api = req.api;
    record.version = req.version;
    record.receivedMs = options_.clock();

    if (!keyDone) {
      // The key step: plain body with every identifying field.
      record.body = req.payload;
      rapidjson::Document doc;
      doc.Parse(req.payload.c_str(), req.payload.size());
      const bool json = !doc.HasParseError() && doc.IsObject();
      std::string pid, app, ver, hid, times;
      if (json) {
        pid = StringMember(doc, "pid");
        app = StringMember(doc, "app");
        ver = StringMember(doc, "ver");
        hid = StringMember(doc, "hid");
        times = StringMember(doc, "times");
      }
      // The json test has to stay first: HasMember may only be called on an object, and the short
      // circuit skips it otherwise. A keyVersion of 0 accepts any version, and times must be
      // exactly 14 digits, such as 20240305093007.
      record.keyBodyOk = json && req.api == 1 &&
                         (options_.keyVersion == 0 || req.version == options_.keyVersion) &&
                         req.sequence == 0 && req.encoding == 0 && !pid.empty() && !app.empty() &&
                         !ver.empty() && !hid.empty() && doc.HasMember("platform") &&
                         doc.HasMember("os") && StringMember(doc, "device") == "PC" &&
                         IsDigits(times, 14);
      if (record.keyBodyOk) conn.key = PlatformSessionKey(pid, app, ver, hid, times);
      {
        std::lock_guard lock(mutex_);
        // The request is recorded before it is answered, so a test that has its reply in hand also
        // finds the record.
        records_.push_back(record);
        if (record.keyBodyOk) lastKey_ = conn.key;
      }
      Notify();
      // This is set even for a rejected body: the step is not repeated, and later requests on the
      // connection are handled as ordinary ones with an empty key.
      keyDone = true;
      PeerAction action = record.keyBodyOk ? NextKeyAction()
                                           : PeerAction::Reply("{\"code\":\"99999\"}", 0);
      if (!Answer(conn, action, 0)) return;
      continue;
    }

    if (req.encoding == 3) {
      // A body that cannot be decrypted is recorded as empty, and the request is still answered.
      if (!EcbDecrypt(conn.key, req.payload, record.body)) record.body.clear();
    } else {
      record.body = req.payload;
    }
    const bool heartbeat = req.api == 2 && req.version == 1;
    {
      std::lock_guard lock(mutex_);
      records_.push_back(record);
    }
    // The count goes up before Notify, so a waiter woken by it sees the new value. A heartbeat is
    // then answered through NextAction like other requests.
    if (heartbeat) ++heartbeats_;
    Notify();
    bool scripted = false;
    const PeerAction action = NextAction(record, &scripted);
    if (!Answer(conn, action, req.sequence)) return;
  }
}

// Carries out one action and returns whether the connection can take another request. The sequence
// is the request's own, so the client can match the reply to it.
bool PlatformPeer::Answer(Conn& conn, const PeerAction& action, std::uint32_t sequence) {
  if (action.delayMs > 0) {
    const auto until = Clock::now() + std::chrono::milliseconds(action.delayMs);
    while (!stop_ && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  switch (action.kind) {
    case PeerAction::kClose:
      conn.Shut(PeerConnection::Ending::kCloseNotify);
      return false;
    case PeerAction::kReset:
      conn.Shut(PeerConnection::Ending::kReset);
      return false;
    case PeerAction::kSilent: {
      char sink[4096];
      // Whatever the client sends is read and dropped, so it sees an open connection that gives no
      // answer, until it closes, goes quiet for the idle limit or the peer stops.
      while (conn.ReadExact(sink, 1, stop_, IdleMs())) {
      }
      return false;
    }
    case PeerAction::kReply:
    case PeerAction::kRaw:
      break;
  }
  std::string bytes = action.text;
  // A raw action skips both the encryption and the framing, which lets a script send malformed
  // replies; TLS still applies to it.
  if (action.kind == PeerAction::kReply) {
    const std::string payload = action.encoding == 3 ? EcbEncrypt(conn.key, action.text)
                                                     : action.text;
    bytes = EncodeReply(sequence, action.encoding, payload);
  }
  if (action.dripMs > 0) {
    // The reply is sealed once and its wire bytes are then sent raw one by one. Writing each byte
    // through TLS would make a complete record of it, and the client would never see a partial
    // one.
    for (const char byte : conn.Seal(bytes.data(), bytes.size())) {
      if (stop_) return false;
      if (!conn.WriteAll(&byte, 1, true)) {
        // The client is gone: a close notify now would only raise SIGPIPE.
        conn.Shut(PeerConnection::Ending::kClose);
        return false;
      }
      const auto next = Clock::now() + std::chrono::milliseconds(action.dripMs);
      while (!stop_ && Clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  std::size_t at = 0;
  for (std::size_t piece : action.pieces) {
    // Clipped to what is left: for 30 bytes and pieces of 10 and 50, the writes are 10 and 20. If
    // the pieces fall short, the rest goes out in one write after the loop.
    piece = std::min(piece, bytes.size() - at);
    if (!conn.WriteAll(bytes.data() + at, piece)) return false;
    at += piece;
    // The pause makes it likely that the client reads the pieces separately instead of merged by
    // TCP.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (at < bytes.size() && !conn.WriteAll(bytes.data() + at, bytes.size() - at)) return false;
  if (action.resetAfter) {
    conn.Shut(PeerConnection::Ending::kReset);
    return false;
  }
  return true;
}

}  // namespace peers
