// The behaviour-analysis telemetry session: reports what the user does in
// the program to the platform's telemetry server.
//
// A session opens with an authentication (api 1101, plain JSON; the server
// answers with a session key text and a deadline) and a begin message with
// the machine snapshot; then the analytics events gathered meanwhile go out
// as data messages every tick (30 s); when the main window's time has
// passed the server's deadline the tick queues an end message and the
// session is opened again; at exit the application queues a closing end.
// Every message after the authentication is AES-256-CBC encrypted under a
// key built from the authentication's own fields, and every message uses a
// TCP connection of its own (the 43-byte framing is in frame_codec.h).
//
// Session thread: reads the server ([SYS] BehaviorAnalysis of VRF.ini,
// "host:port"), opens the first session (its failure ends the thread at
// once), sends a stored panel event, then runs sending phases. A phase
// takes messages from the front of the queue: a message that could not be
// delivered (no connection, or the send or its reply failed) stays at the
// front and the phase ends; an end message of type 1 ends the phase after
// it went out; the quit message ends the thread. After a phase the session
// is opened again. Every failure (a failed phase or a failed opening) is
// followed by a pause of 1, 2, 4 ... at most 30 s; three failures in a row
// end the thread. An opening that succeeds starts the count again.
//
// Io thread: runs the tick timer, which queues data and renewal end
// messages (it reads the main window's time from the application's time
// source, QueryMainWindowTime, without waiting for the UI thread).
//
// Stop (from any other thread) lets the messages queued before it go out
// for a short grace (the closing end is sent before the quit message),
// then cuts a connect or read in progress short; it returns promptly from
// every state.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CBehaviorAnalysis;
class VRFConnection;

// Time as the session sees it. Tests shorten the tick and record the
// pauses; no test waits for real seconds.
struct BASessionTiming {
  std::chrono::milliseconds tickPeriod{30000};
  // One pause after a failure, on the session thread. It must return soon
  // after `stopping()` turns true. Empty: a real wait that Stop cuts short.
  std::function<void(int seconds, const std::function<bool()>& stopping)> pause;
  // Local time of an authentication ("times"); empty: GetLocalTime.
  std::function<SYSTEMTIME()> localTime;
  DWORD socketTimeoutMs = 10000;  // send and receive time-outs of a connection
  // The most one connect may take, name look-up included. Empty:
  // net::kConnectDeadline.
  std::optional<std::chrono::milliseconds> connectDeadline;
  // How long Stop lets queued messages go out before it cuts them short
  // (real time, as the socket time-outs; the tick and the pauses are the
  // program's clock).
  std::chrono::milliseconds stopGrace{3000};
};

class CBASocketManager {
 public:
  enum MessageType : std::int32_t {
    kMessageSend = 0,   // send and go on
    kMessageRenew = 1,  // send, then open a new session
    kMessageQuit = 2,   // end the session thread (not sent)
  };
  struct Message {
    std::int32_t type = kMessageSend;
    CString text;
  };

  static constexpr int kFailureLimit = 3;
  static constexpr int kLongestPauseSeconds = 30;
  static constexpr std::uint32_t kAuthApi = 1101;
  static constexpr std::uint32_t kSessionApi = 1201;

  // Opens the event file "<program folder>\LOG\<fileName>.json" (the main
  // window passes the eight-character date) and hands it to the analytics
  // service. A name that is not a plain file name opens no file.
  explicit CBASocketManager(const CString& fileName, BASessionTiming timing = {});
  // Stops a manager that is still running.
  ~CBASocketManager();
  CBASocketManager(const CBASocketManager&) = delete;
  CBASocketManager& operator=(const CBASocketManager&) = delete;

  // Starts the session thread, the tick and the io thread. A thread that
  // cannot be started raises std::system_error. Only the first call starts
  // anything.
  void StartBehaviorAnalysis();
  // See above. Safe to call more than once.
  void Stop();

  void PostMessage(const Message& message);
  // Queues a data message when a session is open and events are waiting.
  bool SendDuringData();
  // Queues a session end while a session is open: with a time (the
  // application's closing end) of type 0, with 0 of type 1 at the main
  // window's time (a renewal).
  bool SendEnd(int time);
  // The main window's time, 0 without an answer.
  int QueryMainWindowSession() const;

  // State read by the application and by tests.
  bool IsSessionOpen() const { return sessionOpen_.load(); }
  // From StartBehaviorAnalysis until the session thread ends.
  bool IsSessionThreadRunning() const { return sessionRunning_.load(); }
  int GetDeadline() const { return deadline_.load(); }
  CString GetSessionKeyText() const;
  std::vector<std::uint8_t> GetSessionId() const;
  std::vector<std::uint8_t> GetHeaderIv() const;
  std::size_t QueuedCount() const;
  bool IsEventFileOpen() const;

 private:
  // How one exchange (connect, send, read the reply) ended.
  enum class Exchange {
    kDelivered,   // the reply was read
    kUnreadable,  // a reply came but did not decrypt
    kNoConnection,
    kLost,        // connected, but the send or the reply failed
  };
  enum class PhaseEnd { kQuit, kRenew, kFailed };

  void SessionThread();
  void ReadServerAddress();
  bool OpenSession();
  bool SendAuth();
  bool SendBegin();
  void SendPanelData();
  Exchange SendEncrypted(const CString& json, std::string* reply);
  Exchange ExchangeFrame(std::uint32_t type, std::uint8_t flag, std::uint32_t api,
                         const std::string& payload, std::string& reply);
  bool Connect();
  void CloseConnection();
  bool Parse_GetAuth_Json(const std::string& text);
  bool Parse_Result_Json(const std::string& text);
  PhaseEnd SendingPhase();
  void Pause(int failures);
  void OnTimer();
  void ArmTimer();
  CString TimesText() const;
  void AppendToEventFile(const std::string& ansi);
  void Log(WCHAR letter, const CString& text) const;
  void LogDebug(const char16_t* text) const;

  const BASessionTiming timing_;
  const std::shared_ptr<CBehaviorAnalysis> analytics_;

  std::atomic<bool> running_{true};
  std::atomic<bool> started_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> sessionOpen_{false};
  std::atomic<bool> sessionRunning_{false};
  std::atomic<bool> renewalQueued_{false};
  std::atomic<int> deadline_{0};

  // Session thread only.
  CString host_;
  int port_ = 0;
  int failures_ = 0;
  std::vector<std::uint8_t> cipherKey_;

  // Written by the session thread, read by the tick and by tests.
  mutable std::mutex stateMutex_;
  CString sessionKeyText_;
  std::vector<std::uint8_t> sessionId_;
  std::vector<std::uint8_t> headerIv_;

  // The connection of the exchange in progress; the mutex lets Stop cut a
  // blocked connect or read short.
  std::mutex connectionMutex_;
  std::unique_ptr<VRFConnection> connection_;
  bool cut_ = false;  // under connectionMutex_: no new connection

  mutable std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<Message> queue_;

  std::mutex waitMutex_;
  std::condition_variable waitWake_;
  bool sessionDone_ = false;  // under waitMutex_

  struct Ticker;
  std::unique_ptr<Ticker> ticker_;
  std::thread sessionThread_;
  std::thread ioThread_;
};

// The process-wide manager: created once by the main window (a second call
// returns the first manager, its event file untouched), queried by the
// application for the closing end, stopped and deleted at shutdown.
CBASocketManager* CreateBASocketManager(const CString& fileName, BASessionTiming timing = {});
CBASocketManager* GetBASocketManager();
// Stops and deletes the process-wide manager; nothing when there is none.
void StopBehaviorAnalysis();
