// A behaviour-analysis telemetry server on 127.0.0.1 for the tests of the
// telemetry session, with frame code of its own (OpenSSL EVP directly).
//
// One frame per connection: the peer reads one frame (43-byte header, then
// the payload), answers it and closes. Its first answer with a good header
// carries the session id and IV field chosen in Options; every frame is
// checked to carry them back, zeros before that first answer.
//
// An authentication (type 1, flag 0, api 1101) is checked by rebuilding
// the session key from its own fields (SHA-256 of
// "mem|pid|app|vc|hid|times") and decrypting "valid" to "ok"; the next auth
// action answers it (the last repeats; default: accepted with session key
// "sk-1" and no deadline). A session message (type 2, flag 1, api 1201) is
// decrypted with the key of the latest valid authentication and recorded
// with its "session_type"; the next session action answers it (default
// {"code":"00000"}, encrypted).
//
// The peer stops by itself after `idleLimitMs` without a connection (never
// when it is 0), and in its destructor.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/test_peers/deep_json.h"
#include "tools/test_peers/pausable_listener.h"
#include "tools/test_peers/peer_support.h"

namespace peers {

struct TelemetryAction {
  enum Kind {
    kReply,       // `text` as the payload: plain for an authentication,
                  // encrypted with the session key for a session message
    kBadPadding,  // an encrypted payload whose last block has bad padding
    kWrongMagic,  // a header that does not start with 10 24 33 1A
    kClose,       // no answer: the connection is closed
    kSilent,      // no answer: the connection is held until the client goes
  };
  Kind kind = kReply;
  std::string text;

  static TelemetryAction Reply(std::string text) { return {kReply, std::move(text)}; }
  // {"code":"00000","detail":{"sessionKey":KEY,"deadline":DEADLINE}}
  static TelemetryAction Accept(const std::string& sessionKey, long long deadline);
  // {"code":"00000"}
  static TelemetryAction AcceptWithoutDetail() { return Reply("{\"code\":\"00000\"}"); }
  // {"code":CODE,"message":MESSAGE}
  static TelemetryAction Refuse(const std::string& code, const std::string& message);
  // Arrays nested far deeper than any reply has them.
  static TelemetryAction DeepNesting() { return Reply(DeeplyNestedJson()); }
  static TelemetryAction BadPadding() { return {kBadPadding, {}}; }
  static TelemetryAction WrongMagic() { return {kWrongMagic, {}}; }
  static TelemetryAction Close() { return {kClose, {}}; }
  static TelemetryAction Silent() { return {kSilent, {}}; }
};

struct TelemetryRecord {
  int connection = 0;  // 1 for the first connection
  std::uint32_t type = 0;
  std::uint8_t flag = 0;
  std::uint32_t api = 0;
  std::uint16_t version = 0;
  bool echoOk = false;     // the id and IV field were the expected ones
  bool authValid = false;  // authentication: "valid" decrypted to "ok"
  std::string text;        // the JSON (session messages: decrypted, empty when that failed)
  std::string sessionType;  // "session_b", "session_d", "session_e"; empty for others
  std::int64_t receivedMs = 0;  // the peer's clock when the frame was read
  long long deadline = 0;  // authentication: the deadline its answer gave (seconds since 1970), 0 none
};

class TelemetryPeer {
 public:
  struct Options {
    std::vector<std::uint8_t> sessionId = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57};
    std::vector<std::uint8_t> ivField = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                         0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
    int idleLimitMs = 20000;  // 0: no idle stop, only the destructor ends it
    PeerClock clock = RealCalendarMs;  // stamps the records
    // Above 0, and while no auth actions are set: every authentication is
    // accepted with a deadline that many seconds after it came (`clock`),
    // so that the client ends its session then and opens a new one.
    int sessionSeconds = 0;
  };

  explicit TelemetryPeer(Options options);
  TelemetryPeer() : TelemetryPeer(Options()) {}
  ~TelemetryPeer();
  TelemetryPeer(const TelemetryPeer&) = delete;
  TelemetryPeer& operator=(const TelemetryPeer&) = delete;

  bool ok() const { return listener_.ok(); }
  int Port() const { return listener_.Port(); }
  // Offline: as if the server had stopped (connects are refused); back
  // online on the same port, with the session it knew. False when the
  // change did not take.
  bool SetOffline(bool offline) { return listener_.SetDown(offline); }

  // Set before the client connects.
  void SetAuthActions(std::vector<TelemetryAction> actions);
  void SetSessionActions(std::vector<TelemetryAction> actions);

  std::vector<TelemetryRecord> Records() const;
  // The "session_type" of every session message, in arrival order; "auth"
  // for an authentication.
  std::vector<std::string> Sequence() const;
  // One record's entry of the sequence.
  static std::string SequenceName(const TelemetryRecord& record);
  int Connections() const { return connections_.load(); }

  // Waits until `condition` holds (checked whenever the peer records
  // something, at least every 20 ms); false after `limitMs`.
  bool WaitUntil(const std::function<bool()>& condition, int limitMs = 10000) const;

 private:
  void Serve();
  void ServeConnection(int fd, int index);
  int ReadLimitMs() const;
  // The answer to a frame that came at `receivedMs`; `deadline` gets the
  // deadline of an acceptance the peer made up (0 otherwise).
  TelemetryAction NextAction(bool auth, std::int64_t receivedMs, long long& deadline);
  void Record(TelemetryRecord record);

  Options options_;
  PausableListener listener_{8};
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<TelemetryAction> authActions_;
  std::vector<TelemetryAction> sessionActions_;
  std::size_t authUsed_ = 0;
  std::size_t sessionUsed_ = 0;
  std::vector<TelemetryRecord> records_;
  std::string key_;        // of the latest valid authentication
  bool idSent_ = false;    // a good header went out: id and IV are known
  std::thread thread_;
};

}  // namespace peers
