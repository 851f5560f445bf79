// A scripted platform server on 127.0.0.1 (plain or TLS) for the tests of
// the platform TCP managers.
//
// Every connection starts with the key step: the peer reads the plain
// api-1 frame, checks its body (pid, app, ver, platform, device "PC", hid,
// os, a 14-digit times) and derives the session key from it with its own
// MD5 construction, then answers as the next key action says. After that it
// answers each request by its (api, version) with the next scripted action
// for that pair (the last one repeats); heartbeats (api 2 version 1) are
// counted and answered with {"code":"00000"}. A responder, when one is set
// for the pair, makes the answer from the decrypted request instead. Request
// bodies are decrypted (AES-256-ECB) and recorded per connection.
//
// Connections are served at the same time, each on a thread of its own (the
// two platform managers connect together). The peer stops by itself: a wait
// for a connection or for bytes gives up after the idle limit (an idle limit
// of 0 never gives up), and the destructor ends every serving thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/test_peers/deep_json.h"
#include "tools/test_peers/pausable_listener.h"
#include "tools/test_peers/peer_support.h"

namespace peers {

struct PeerAction {
  enum Kind {
    kReply,   // `text` as the payload (encrypted when `encoding` is 3)
    kRaw,     // `text` written as it is (garbage, a bad header, ...)
    kClose,   // close the connection (FIN)
    kReset,   // close with a reset (RST), so that the client's next send fails
    kSilent,  // answer nothing; keep reading until the client goes
  };
  Kind kind = kReply;
  std::string text;
  std::uint8_t encoding = 3;
  int delayMs = 0;                  // before the answer
  std::vector<std::size_t> pieces;  // kReply/kRaw: write in these pieces
  bool resetAfter = false;          // kReply/kRaw: then reset the connection
  // kReply/kRaw: the bytes go on the wire one at a time, this far apart
  // (under TLS the sealed record bytes, so that even one record takes
  // that long); the drip ends when the client goes.
  int dripMs = 0;

  static PeerAction Reply(std::string text, std::uint8_t encoding = 3) {
    PeerAction a;
    a.text = std::move(text);
    a.encoding = encoding;
    return a;
  }
  // Arrays nested far deeper than any reply has them.
  static PeerAction DeepNesting() { return Reply(DeeplyNestedJson()); }
  static PeerAction Raw(std::string bytes) {
    PeerAction a;
    a.kind = kRaw;
    a.text = std::move(bytes);
    return a;
  }
  static PeerAction Close() {
    PeerAction a;
    a.kind = kClose;
    return a;
  }
  static PeerAction Reset() {
    PeerAction a;
    a.kind = kReset;
    return a;
  }
  static PeerAction Drip(std::string text, int msApart) {
    PeerAction a = Reply(std::move(text));
    a.dripMs = msApart;
    return a;
  }
  static PeerAction Silent() {
    PeerAction a;
    a.kind = kSilent;
    return a;
  }
};

struct PeerRecord {
  int connection = 0;  // 1 for the first accepted connection
  std::uint32_t sequence = 0;
  std::uint8_t encoding = 0;
  std::uint32_t api = 0;
  std::uint16_t version = 0;
  std::string body;     // decrypted
  bool keyBodyOk = false;  // key step only: the body had every field
  std::int64_t receivedMs = 0;  // the peer's clock when the request was read
};

class PlatformPeer {
 public:
  struct Options {
    bool tls = false;
    std::string certFile, keyFile;
    std::uint16_t keyVersion = 2;  // expected version of the key step; 0: any
    int idleLimitMs = 15000;       // 0: no idle stop, only the destructor ends it
    PeerClock clock = RealCalendarMs;  // stamps the records
  };
  // Makes the answer to one request from what the client sent.
  using Responder = std::function<PeerAction(const PeerRecord& request)>;

  explicit PlatformPeer(Options options);
  ~PlatformPeer();
  PlatformPeer(const PlatformPeer&) = delete;
  PlatformPeer& operator=(const PlatformPeer&) = delete;

  bool ok() const { return listener_.ok(); }
  int Port() const { return listener_.Port(); }

  // Offline: as if the server had stopped (connects are refused, open
  // connections end); back online on the same port. Scripts and records
  // are kept. False when the change did not take.
  bool SetOffline(bool offline) { return listener_.SetDown(offline); }

  // Scripts; set them before the client connects. Key actions are used one
  // per connection (the last repeats); the default answers
  // {"code":"00000"} in plain text.
  void SetKeyActions(std::vector<PeerAction> actions);
  void On(std::uint32_t api, std::uint16_t version, std::vector<PeerAction> actions);
  // Takes precedence over the scripted actions of the pair.
  void Respond(std::uint32_t api, std::uint16_t version, Responder responder);

  std::vector<PeerRecord> Records() const;
  std::vector<PeerRecord> Requests(std::uint32_t api) const;
  int Connections() const { return connections_.load(); }
  int Heartbeats() const { return heartbeats_.load(); }
  int ClosedConnections() const { return closed_.load(); }
  // The session key of the latest key step (32 hex characters).
  std::string LastSessionKey() const;

  // Waits until `condition` holds (checked whenever the peer records
  // something, at least every 20 ms); false after `limitMs`.
  bool WaitUntil(const std::function<bool()>& condition, int limitMs = 10000) const;

 private:
  struct Conn;
  void Serve();
  void ServeConnection(int fd, int index);
  void RunConnection(Conn& conn);
  int IdleMs() const;
  bool Answer(Conn& conn, const PeerAction& action, std::uint32_t sequence);
  PeerAction NextKeyAction();
  PeerAction NextAction(const PeerRecord& request, bool* scripted);
  void Notify();

  Options options_;
  PausableListener listener_{8};
  void* serverCtx_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> heartbeats_{0};
  std::atomic<int> closed_{0};

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<PeerAction> keyActions_;
  std::size_t keyUsed_ = 0;
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<PeerAction>> actions_;
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::size_t> used_;
  std::map<std::pair<std::uint32_t, std::uint16_t>, Responder> responders_;
  std::vector<PeerRecord> records_;
  std::string lastKey_;
  std::thread thread_;
  std::mutex connectionsMutex_;
  std::vector<std::thread> connectionThreads_;
};

}  // namespace peers
