/*
 * Plays scripted conversations with clients that connect to a loopback port, one script per
 * accepted connection and one connection at a time. The constructor prepares TLS if asked, opens
 * the listener and starts one thread. On it, Serve accepts and does the handshake, then RunScript
 * carries out the steps and stores received bytes and decoded requests under mutex_. Callers read
 * these as copies, and should Join first if they want the complete record. Two helpers cover
 * failed connects: a port that leaves them pending and one that refuses them.
 */
#include "tools/test_peers/frame_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstring>

#include "tools/test_peers/peer_connection.h"
#include "tools/test_peers/peer_support.h"

namespace peers {

namespace {

// Splits the limit into whole seconds and microseconds: 1500 ms gives 1 s and 500000 us. It covers
// both directions, so a silent client cannot hold a single blocking read or write open for longer.
void SetTimeouts(int fd, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

struct FramePeer::Conn : PeerConnection {
  using PeerConnection::PeerConnection;
  // kReplyTo takes its sequence number from here; until a kReadRequest step has succeeded on this
  // connection it is 0.
  Request last;
};

FramePeer::FramePeer(Options options, std::vector<Script> scripts)
    : options_(std::move(options)), scripts_(std::move(scripts)) {
  if (options_.tls) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr ||
        SSL_CTX_use_certificate_chain_file(ctx, options_.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      // listenFd_ is still -1 here, so ok() reports the failure and no thread starts. SSL_CTX_free
      // accepts the null left by a failed SSL_CTX_new.
      SSL_CTX_free(ctx);
      return;
    }
    if (options_.demandClientCert)
      SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    serverCtx_ = ctx;
  }
  listenFd_ = ListenLoopback(8, &port_);
  // Started last, since Serve reads listenFd_ and serverCtx_ without a lock and so needs them
  // final.
  if (listenFd_ >= 0) thread_ = std::thread([this] { Serve(); });
}

FramePeer::~FramePeer() {
  // The flag comes first so that Join need not wait for clients that never connect; the descriptor
  // and the TLS context go only after the thread that uses them has ended.
  stop_ = true;
  Join();
  if (listenFd_ >= 0) ::close(listenFd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(serverCtx_));
}

void FramePeer::Join() {
  if (thread_.joinable()) thread_.join();
}

std::vector<Request> FramePeer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::string FramePeer::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

void FramePeer::Serve() {
  using Clock = std::chrono::steady_clock;
  for (const Script& script : scripts_) {
    const auto giveUp = Clock::now() + std::chrono::milliseconds(options_.idleLimitMs);
    int fd = -1;
    while (!stop_ && Clock::now() < giveUp) {
      // Short 50 ms waits let the loop notice stop_ and the deadline, which starts afresh for each
      // script.
      pollfd p{listenFd_, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) break;
      }
    }
    // With no client in time, serving ends altogether and the remaining scripts are not run.
    if (fd < 0) return;
    ++connections_;
    SetTimeouts(fd, options_.idleLimitMs);
    Conn conn(fd);
    if (serverCtx_ != nullptr) {
      conn.UseTls(SSL_new(static_cast<SSL_CTX*>(serverCtx_)));
      SSL_set_fd(conn.tls(), fd);
      // Corking before the handshake holds back the server's last partial segment, so earlyData
      // can join it; clearing the option below sends both.
      const int cork = options_.earlyData.empty() ? 0 : 1;
      if (cork) ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &cork, sizeof cork);
      if (SSL_accept(conn.tls()) != 1) {
        ERR_clear_error();
        ++handshakeFailures_;
        conn.Shut(PeerConnection::Ending::kClose);
        // A failed handshake still uses up its script: the next client gets the next one.
        continue;
      }
      if (cork) {
        conn.WriteAll(options_.earlyData.data(), options_.earlyData.size());
        const int off = 0;
        ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
      }
    }
    RunScript(conn, script);
    if (conn.open()) conn.Shut(PeerConnection::Ending::kCloseNotify);
  }
}

void FramePeer::RunScript(Conn& conn, const Script& script) {
  auto record = [&](const char* p, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.append(p, n);
  };
  // Loops because one read may return less than asked. Bytes are recorded only once all n have
  // arrived, so a read cut short leaves nothing in received_.
  auto readExact = [&](std::string& out, std::size_t n) {
    out.assign(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      const int r = conn.ReadSome(out.data() + got, n - got);
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    record(out.data(), n);
    return true;
  };
  for (const Step& step : script.steps) {
    // After a stop only the closing steps still run, so a script can end its connection the way it
    // specifies.
    if (stop_ && step.kind != Step::kClose && step.kind != Step::kCloseNotify) return;
    switch (step.kind) {
      case Step::kReadRequest: {
        std::string head, payload;
        if (!readExact(head, 20)) return;
        // The payload length is big-endian in header bytes 16 to 19: 00 00 01 02 means 258 bytes.
        const std::uint32_t length =
            (static_cast<std::uint32_t>(static_cast<std::uint8_t>(head[16])) << 24) |
            (static_cast<std::uint32_t>(static_cast<std::uint8_t>(head[17])) << 16) |
            (static_cast<std::uint32_t>(static_cast<std::uint8_t>(head[18])) << 8) |
            static_cast<std::uint8_t>(head[19]);
        // Lengths above 64 MiB end the script before the payload buffer is allocated.
        if (length > (64u << 20) || !readExact(payload, length)) return;
        Request req;
        std::size_t used = 0;
        if (!DecodeRequest(head + payload, req, used)) return;
        if (req.encoding == 3) {
          EcbDecrypt(options_.sessionKey, req.payload, req.text);
        } else {
          req.text = req.payload;
        }
        conn.last = req;
        // Taken only after both readExact calls, which lock the same non-recursive mutex in
        // record.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(std::move(req));
        break;
      }
      case Step::kReadBytes: {
        std::string ignored;
        if (!readExact(ignored, step.count)) return;
        break;
      }
      case Step::kReadSome: {
        char buf[4096];
        const int r = conn.ReadSome(buf, sizeof buf);
        if (r <= 0) return;
        record(buf, static_cast<std::size_t>(r));
        break;
      }
      case Step::kWrite:
        if (!conn.WriteAll(step.bytes.data(), step.bytes.size())) return;
        break;
      case Step::kWriteSplit: {
        std::size_t at = 0;
        for (std::size_t piece : step.pieces) {
          // Clamps to what is left. Ten bytes with pieces 3 and 4 go out as 3, 4 and, after the
          // loop, the last 3.
          piece = std::min(piece, step.bytes.size() - at);
          if (!conn.WriteAll(step.bytes.data() + at, piece)) return;
          at += piece;
          std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        }
        if (at < step.bytes.size() &&
            !conn.WriteAll(step.bytes.data() + at, step.bytes.size() - at))
          return;
        break;
      }
      case Step::kWriteRaw:
        if (!conn.WriteAll(step.bytes.data(), step.bytes.size(), true)) return;
        break;
      case Step::kDelay:
        std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        break;
      case Step::kReplyTo: {
        const std::string payload =
            step.encoding == 3 ? EcbEncrypt(options_.sessionKey, step.bytes) : step.bytes;
        const std::string frame = EncodeReply(conn.last.sequence, step.encoding, payload);
        if (!conn.WriteAll(frame.data(), frame.size())) return;
        break;
      }
      case Step::kReadUntilClose: {
        char buf[4096];
        for (;;) {
          const int r = conn.ReadSome(buf, sizeof buf);
          if (r <= 0) break;
          record(buf, static_cast<std::size_t>(r));
        }
        break;
      }
      case Step::kCloseNotify:
        conn.Shut(PeerConnection::Ending::kCloseNotify);
        return;
      case Step::kClose:
        conn.Shut(PeerConnection::Ending::kClose);
        return;
    }
  }
}

StalledListener::StalledListener() {
  listenFd_ = ListenLoopback(0, &port_);
  if (listenFd_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port_));
  // Fill the accept queue until a connect stays pending.
  for (int i = 0; i < 16; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    fillers_.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) continue;
    if (errno != EINPROGRESS) return;
    pollfd p{fd, POLLOUT, 0};
    // A timeout means this connect is still pending, so the queue is full. The descriptors stay
    // open in fillers_ to keep it full; if all 16 connects complete, ok_ remains false.
    if (::poll(&p, 1, 100) == 0) {
      ok_ = true;
      return;
    }
  }
}

StalledListener::~StalledListener() {
  for (int fd : fillers_) ::close(fd);
  if (listenFd_ >= 0) ::close(listenFd_);
}

// Lets the system pick a free port, then closes the listener and hands out its number, or 0 on
// failure. Nothing reserves the port afterwards.
int ClosedPort() {
  int port = 0;
  const int fd = ListenLoopback(1, &port);
  if (fd < 0) return 0;
  ::close(fd);
  return port;
}

}  // namespace peers
