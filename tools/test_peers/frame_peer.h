// A scripted TCP server on 127.0.0.1 (plain or TLS) for the network tests.
//
// Accepted connection i runs scripts[i]; after the last script the peer
// accepts no more. The peer records every byte it received (after
// TLS) and every request frame it decoded. It stops by itself: a wait for
// a connection or for bytes gives up after Options::idleLimitMs, and the
// destructor ends the serving thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/test_peers/frame_codec_peer.h"

namespace peers {

struct Step {
  enum Kind {
    kReadRequest,   // one request frame; recorded (decrypted with the key)
    kReadBytes,     // exactly `count` bytes
    kReadSome,      // whatever one read gives (at least one byte)
    kWrite,         // `bytes` in one write (one TLS record at most 16 KiB)
    kWriteSplit,    // `bytes` cut at `pieces` sizes, `ms` apart
    kWriteRaw,      // `bytes` straight onto TCP, under any TLS
    kDelay,         // `ms`
    kReplyTo,       // reply to the last request: `bytes` as the plain text,
                    // encrypted with the key when `encoding` is 3
    kReadUntilClose,
    kCloseNotify,   // TLS close notify, then close
    kClose,         // close the TCP connection (no close notify)
  };
  Kind kind;
  std::string bytes;
  std::vector<std::size_t> pieces;
  std::size_t count = 0;
  int ms = 0;
  std::uint8_t encoding = 0;
};

class Script {
 public:
  Script& ReadRequest() { return Add({Step::kReadRequest}); }
  Script& ReadBytes(std::size_t n) {
    Step s{Step::kReadBytes};
    s.count = n;
    return Add(s);
  }
  Script& ReadSome() { return Add({Step::kReadSome}); }
  Script& Write(std::string bytes) {
    Step s{Step::kWrite};
    s.bytes = std::move(bytes);
    return Add(s);
  }
  Script& WriteSplit(std::string bytes, std::vector<std::size_t> pieces, int msApart = 20) {
    Step s{Step::kWriteSplit};
    s.bytes = std::move(bytes);
    s.pieces = std::move(pieces);
    s.ms = msApart;
    return Add(s);
  }
  Script& WriteRaw(std::string bytes) {
    Step s{Step::kWriteRaw};
    s.bytes = std::move(bytes);
    return Add(s);
  }
  Script& Delay(int ms) {
    Step s{Step::kDelay};
    s.ms = ms;
    return Add(s);
  }
  Script& ReplyTo(std::string text, std::uint8_t encoding) {
    Step s{Step::kReplyTo};
    s.bytes = std::move(text);
    s.encoding = encoding;
    return Add(s);
  }
  Script& ReadUntilClose() { return Add({Step::kReadUntilClose}); }
  Script& CloseNotify() { return Add({Step::kCloseNotify}); }
  Script& Close() { return Add({Step::kClose}); }

  std::vector<Step> steps;

 private:
  Script& Add(Step s) {
    steps.push_back(std::move(s));
    return *this;
  }
};

class FramePeer {
 public:
  struct Options {
    bool tls = false;
    std::string certFile, keyFile;  // the server certificate for TLS
    std::string sessionKey;         // 32 bytes: decrypts requests, encrypts replies
    // TLS: written straight after the handshake in the same TCP segment as
    // the server's last handshake message (the handshake is corked).
    std::string earlyData;
    // TLS: asks the client for a certificate and fails the handshake with
    // an alert when none comes, after the client has checked the server's.
    bool demandClientCert = false;
    int idleLimitMs = 10000;
  };

  FramePeer(Options options, std::vector<Script> scripts);
  ~FramePeer();
  FramePeer(const FramePeer&) = delete;
  FramePeer& operator=(const FramePeer&) = delete;

  bool ok() const { return listenFd_ >= 0; }
  int Port() const { return port_; }
  // Waits until every scripted connection has run (bounded by the idle
  // limit of each wait).
  void Join();

  std::vector<Request> Requests() const;
  std::string Received() const;
  int Connections() const { return connections_.load(); }
  // False when a TLS handshake with the client failed.
  bool HandshakesOk() const { return handshakeFailures_.load() == 0; }

 private:
  void Serve();
  struct Conn;
  void RunScript(Conn& conn, const Script& script);

  Options options_;
  std::vector<Script> scripts_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> handshakeFailures_{0};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::string received_;
  void* serverCtx_ = nullptr;
  std::thread thread_;
};

// A listener on 127.0.0.1 that never accepts and whose backlog is already
// full, so that a further connect neither completes nor fails.
class StalledListener {
 public:
  StalledListener();
  ~StalledListener();
  StalledListener(const StalledListener&) = delete;
  StalledListener& operator=(const StalledListener&) = delete;
  bool ok() const { return ok_; }
  int Port() const { return port_; }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  bool ok_ = false;
  std::vector<int> fillers_;
};

// A port on 127.0.0.1 with nothing listening (connects are refused).
int ClosedPort();

}  // namespace peers
