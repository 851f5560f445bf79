// The machine behind both platform TCP connections: one connection at a
// time, a server list walked in turn, a key step on every fresh connection,
// a heartbeat every 10 seconds, and one send thread through which every
// request passes (a request is written, then its reply read, before the
// next one goes).
//
// Between attempts the send thread waits 1 s while servers remain in the
// current pass, else min(3 x passes, 180) s. After the third pass it holds:
// every request is answered at once with code 10 until ReleaseNoRetry,
// after which it keeps trying for good.
//
// Threads: the send thread (the only one that touches the socket) and an
// io thread that runs the heartbeat timer. Start once, Stop once from
// another thread; Stop returns promptly from every state (it wakes a wait,
// a pending connect and a blocked read). The destructor stops a manager
// that is still running.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/tcp_request.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class VRFConnection;

struct SVRFServerEntry {
  CString host;
  std::int32_t port = 0;
  std::int32_t sl = 0;  // carried along, never interpreted
};

// What a manager is built from, in the order the platform hands it over.
struct SVRFManagerConfig {
  std::vector<SVRFServerEntry> servers;
  bool tls = false;  // CSslSocket instead of CBaseSocket
  CString pid, app, ver, platform, hid, os;
};

// Time as the manager sees it. Tests replace it; no test waits for real
// seconds.
struct SVRFManagerTiming {
  // Local time of the key step; empty: GetLocalTime.
  std::function<SYSTEMTIME()> localTime;
  // One wait between connection attempts, on the send thread. It must
  // return soon after `stopping()` turns true. Empty: a real wait that Stop
  // cuts short.
  std::function<void(int seconds, const std::function<bool()>& stopping)> waitBetweenAttempts;
  // One pause of TCPRequestAndWait's polling (the lock is not held). Empty:
  // up to 100 ms, ended early by the caller's own reply.
  std::function<void()> replyPoll;
  // The program's clock (platform/base/clock.h) measures the heartbeat and
  // the waits between attempts; the socket, connect and frame deadlines
  // and the reply polls measure a peer and stay real.
  std::chrono::milliseconds heartbeatPeriod{10000};
  DWORD socketTimeoutMs = 10000;  // send and receive time-outs of a connection
  // The most a connect may take, name look-up and TLS handshake included;
  // a server that misses it is left for the next one of the list, as after
  // a refused connect. Empty: net::kConnectDeadline.
  std::optional<std::chrono::milliseconds> connectDeadline;
  // The most one reply frame (key step included) may take; a connection
  // that misses it is closed and the next server is tried as after any
  // broken connection. Empty: net::kFrameDeadline.
  std::optional<std::chrono::milliseconds> frameDeadline;
};

class CVRFSocketManager {
 public:
  static constexpr int kRetryLimit = 3;
  static constexpr std::int32_t kSequenceLimit = 1000000000;
  static constexpr int kReplyPolls = 200;
  // The hardware id of a machine without a network adapter: MD5Hex refuses
  // an empty field, and without a stand-in every key step would fail. Sent
  // as "hid" in the key-step and heartbeat bodies so that the server derives
  // the same key; the request bodies carry it too (InitLocalEnvironment).
  static constexpr const char16_t* kMissingHardwareId = u"000000000000";

  explicit CVRFSocketManager(const SVRFManagerConfig& config);
  virtual ~CVRFSocketManager();
  CVRFSocketManager(const CVRFSocketManager&) = delete;
  CVRFSocketManager& operator=(const CVRFSocketManager&) = delete;

  // Starts the send thread and the heartbeat. A thread that cannot be
  // started raises std::system_error. Only the first call starts anything.
  void Start();
  void Stop();
  void ReleaseNoRetry();

  // Gives the message the next sequence number (1 .. 1,000,000,000, then 1
  // again), queues it and returns the number.
  std::int32_t PostMessage(const SVRFTCPRequestInfo& message);
  void TakeMessage(SVRFTCPRequestInfo& out);
  // Hands a reply to the caller that waits for its sequence number. A reply
  // nobody waits for (the caller gave up) is dropped; a second reply for
  // the same number does not replace the first. Taken by value: the send
  // thread hands its reply over without copying the text.
  void StoreReply(SVRFTCPReplyInfo reply);

  // The body of TCPRequestAndWait.
  bool RequestAndWait(const SVRFTCPRequestInfo& request, SVRFTCPReplyInfo& reply);

  virtual bool RequestKey() = 0;
  // Posts one heartbeat when connected; whether it posted.
  virtual bool SendHeartbeat();
  virtual CString GetName() const;

  // State read from other threads.
  bool IsConnected() const { return connected_.load(); }
  bool IsNoRetryActive() const { return noRetryActive_.load(); }
  bool IsNoRetryReleased() const { return noRetryReleased_.load(); }
  std::size_t GetServerCount() const { return servers_.size(); }
  int GetRetryLimit() const { return kRetryLimit; }
  int GetPassCount() const { return passCount_.load(); }
  // Copy of the current server under the server mutex.
  SVRFServerEntry GetCurrentServer() const;

  // Before Start.
  void SetTiming(SVRFManagerTiming timing);
  // The sequence counter; the next message gets value + 1 (or 1 at the
  // limit).
  void SetSequenceForTests(std::int32_t value);
  // Callers still waiting for a reply.
  std::size_t WaitingReplyCount() const;

 protected:
  // The key step with the api-1 version of this manager.
  bool RequestKeyWithVersion(std::uint16_t version);

 private:
  void SendThread();
  bool SelectNextServer();
  bool Connect();
  void CloseConnection();
  // A message in the queue. RequestAndWait queues its request with the body
  // already in UTF-8 (`utf8Body`, the text left empty): the caller's thread
  // converts it while it would only wait, and the text is not copied into
  // the queue first. Other messages keep their text.
  struct QueuedMessage {
    SVRFTCPRequestInfo message;
    bool encoded = false;
    std::string utf8Body;
  };
  void TakeQueued(QueuedMessage& out);
  void MessageLoop();
  bool SendMessage(const QueuedMessage& queued, SVRFTCPReplyInfo& reply);
  void ReplyConnectError();
  void RetryLoop();
  // TakeQueued for the hold: false, taking nothing, once it is released.
  bool TakeHeldMessage(QueuedMessage& out);
  void WaitBeforeNextAttempt();
  void ArmHeartbeatTimer();
  void Log(WCHAR letter, const CString& text) const;
  void LogDebug(const CString& text) const;
  SYSTEMTIME Now() const;
  std::string IdentityBody(bool withTime, const std::string& times) const;

  // Immutable after construction.
  const std::vector<SVRFServerEntry> servers_;
  const bool tls_;
  const CString pid_, app_, ver_, platform_, hid_, os_;
  SVRFManagerTiming timing_;

  std::atomic<bool> running_{true};
  std::atomic<bool> started_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> noRetryActive_{false};
  std::atomic<bool> noRetryReleased_{false};
  std::atomic<int> passCount_{0};
  int nextServer_ = 0;  // send thread only

  mutable std::mutex serverMutex_;
  SVRFServerEntry current_;

  // The connection is owned by the send thread; the mutex lets Stop cut a
  // blocked connect or read short.
  std::mutex connectionMutex_;
  std::unique_ptr<VRFConnection> connection_;

  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<QueuedMessage> queue_;
  std::int32_t sequence_ = 0;

  // Sequence -> the reply once it came; an entry exists only while its
  // caller waits.
  mutable std::mutex replyMutex_;
  std::condition_variable replyArrived_;
  std::map<std::int32_t, std::optional<SVRFTCPReplyInfo>> replies_;

  std::mutex waitMutex_;
  std::condition_variable waitWake_;

  struct Heartbeat;
  std::unique_ptr<Heartbeat> heartbeat_;
  std::thread sendThread_;
  std::thread ioThread_;
};
