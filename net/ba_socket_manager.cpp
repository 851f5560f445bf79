/*
 * Runs the telemetry session on two threads. The session thread authenticates, sends the begin
 * message and then works through a queue, using a fresh connection for each frame and its reply.
 * The io thread ticks, turning collected events into queued messages and queueing a renewal once
 * the deadline has passed. A message leaves the queue after the server has answered, so one that
 * is lost goes out again in the next session. Stop ends both threads, giving queued messages a
 * limited time to leave.
 */
#include "net/ba_socket_manager.h"

#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <climits>
#include <cstring>
#include <new>

#include "foundation/address_mask.h"
#include "foundation/app_log.h"
#include "foundation/behavior_analysis.h"
#include "foundation/singleton_manager.h"
#include "net/ba_pc_snapshot.h"
#include "net/ba_session_json.h"
#include "net/frame_codec.h"
#include "net/key_digest.h"
#include "net/payload_cipher.h"
#include "net/program_file.h"
#include "net/program_timer.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/base/threads.h"
#include "platform/base/wstring.h"

namespace {

// Socket creation of the telemetry session is serialised process-wide.
std::mutex g_baSocketMutex;

constexpr std::uint16_t kFrameVersion = 1;
constexpr std::uint8_t kFlagPlain = 0;
constexpr std::uint8_t kFlagEncrypted = 1;
constexpr std::uint32_t kTypeAuth = 1;
constexpr std::uint32_t kTypeSession = 2;
constexpr std::size_t kSessionIdSize = 7;
constexpr std::size_t kHeaderIvSize = 16;
constexpr DWORD kServerValueLength = 2048;

constexpr const char16_t* kConnectFailedText = u"行為分析主機連線失敗!";

// Writes the highest byte first: 1101 in four bytes becomes 00 00 04 4D.
void PutBE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The 43-byte header. An id or IV not learned yet (or of the wrong size)
// goes out as zeros.
std::string EncodeBAHeader(std::uint32_t type, std::uint8_t flag, std::uint32_t api,
                           const std::vector<std::uint8_t>& id,
                           const std::vector<std::uint8_t>& iv, std::size_t length) {
  // The fields add up to 43 bytes: magic 4, type 4, a zero byte, flag 1, api 4, version 2, id 7,
  // IV 16 and payload length 4. Their order is the wire format.
  std::string out(reinterpret_cast<const char*>(net::kBAFrameMagic), 4);
  PutBE(out, type, 4);
  out.push_back(0);
  out.push_back(static_cast<char>(flag));
  PutBE(out, api, 4);
  PutBE(out, kFrameVersion, 2);
  for (std::size_t i = 0; i < kSessionIdSize; ++i)
    out.push_back(id.size() == kSessionIdSize ? static_cast<char>(id[i]) : '\0');
  for (std::size_t i = 0; i < kHeaderIvSize; ++i)
    out.push_back(iv.size() == kHeaderIvSize ? static_cast<char>(iv[i]) : '\0');
  PutBE(out, static_cast<std::uint32_t>(length), 4);
  return out;
}

// The wire form of one identity text, as the server reads it back.
std::string WireField(const CString& text) {
  // Takes the same route through ANSI as the message body, so a character that turns into "?"
  // there is hashed as "?" here too.
  return BAWireText(CBehaviorAnalysis::ToAnsi(text));
}

// Separators, the drive colon and the two dot names are refused, which keeps the event file
// directly inside the LOG folder.
bool IsPlainFileName(const CString& name) {
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  return name.FindOneOf(u"\\/:") < 0;
}

std::mutex g_processMutex;
std::unique_ptr<CBASocketManager> g_processManager;

}  // namespace

struct CBASocketManager::Ticker {
  boost::asio::io_context io;
  // Declared after io because it is built on it; members are destroyed in reverse order, so the
  // timer goes before its context.
  net::ProgramTimer timer{io};
  std::atomic<bool> pending{false};
};

// A refused name leaves the event file unopened but the object usable; IsEventFileOpen tells the
// two cases apart.
CBASocketManager::CBASocketManager(const CString& fileName, BASessionTiming timing)
    : timing_(std::move(timing)),
      analytics_(GetService<CBehaviorAnalysis>()),
      ticker_(std::make_unique<Ticker>()) {
  // The name becomes part of a path: only a plain file name is taken.
  if (!IsPlainFileName(fileName)) return;
  const CString folder = net::ProgramFile(u"LOG");
  // The result is ignored because the folder usually exists already.
  CreateDirectoryW(folder.GetString(), nullptr);
  analytics_->OpenEventFile(folder + u"\\" + fileName + u".json");
}

CBASocketManager::~CBASocketManager() {
  // The threads append to the event file, so they must have ended before it is closed.
  Stop();
  analytics_->CloseEventFile();
}

bool CBASocketManager::IsEventFileOpen() const { return analytics_->IsEventFileOpen(); }

CString CBASocketManager::GetSessionKeyText() const {
  // Copied under the lock, because the io thread reads this text while the session thread may be
  // replacing it.
  std::lock_guard lock(stateMutex_);
  return sessionKeyText_;
}

std::vector<std::uint8_t> CBASocketManager::GetSessionId() const {
  std::lock_guard lock(stateMutex_);
  return sessionId_;
}

std::vector<std::uint8_t> CBASocketManager::GetHeaderIv() const {
  std::lock_guard lock(stateMutex_);
  return headerIv_;
}

std::size_t CBASocketManager::QueuedCount() const {
  std::lock_guard lock(queueMutex_);
  return queue_.size();
}

void CBASocketManager::Log(WCHAR letter, const CString& text) const {
  if (Log_isInitialised()) Log_writeChar(text.GetString(), letter);
}

void CBASocketManager::LogDebug(const char16_t* text) const {
  if (Log_wants(4)) Log_write(text, 4);
}

void CBASocketManager::AppendToEventFile(const std::string& ansi) {
  analytics_->AppendEventToFile(ansi);
}

// ---- lifecycle -------------------------------------------------------------

void CBASocketManager::StartBehaviorAnalysis() {
  // One object runs at most once: a second start does nothing, and neither does a start after
  // Stop.
  if (started_.exchange(true) || stopped_.load()) return;
  // Set before the thread exists; set afterwards, it could overwrite the false stored by a thread
  // that ended quickly.
  sessionRunning_ = true;
  sessionThread_ = std::thread([this] {
    SetThreadDescription(GetCurrentThread(), u"telemetry");
    SessionThread();
  });
  // The timer must be armed before the io thread starts, because run() returns at once when there
  // is no work waiting.
  ArmTimer();
  ioThread_ = std::thread([this] {
    SetThreadDescription(GetCurrentThread(), u"telemetry tick");
    ticker_->io.run();
  });
}

// The first caller does the work; a later call returns at once without waiting for it.
void CBASocketManager::Stop() {
  if (stopped_.exchange(true)) return;
  analytics_->FlushEventFile();
  // This stops pauses and reopenings. SendingPhase does not look at it, and goes on sending until
  // it meets the quit message.
  running_ = false;
  // The timer is only touched by the io thread while it runs, so it is
  // cancelled once that thread has ended.
  ticker_->io.stop();
  if (ioThread_.joinable()) ioThread_.join();
  if (ticker_->pending.exchange(false)) ticker_->timer.cancel();
  // The tick thread has been joined, so none of its messages can land behind the quit message.
  PostMessage({kMessageQuit, CString()});
  {
    // Wakes a pause at once.
    std::lock_guard lock(waitMutex_);
  }
  // The short lock above ensures that a pausing thread is not between testing running_ and going
  // to sleep, where this notification would be missed.
  waitWake_.notify_all();
  // Without a started session there is nothing to wait for or to join.
  if (!sessionThread_.joinable()) return;
  {
    // Messages queued before the quit message (the closing end) still go
    // out while the server answers (real time: it bounds the exit and waits
    // for a peer).
    std::unique_lock lock(waitMutex_);
    waitWake_.wait_for(lock, timing_.stopGrace, [this] { return sessionDone_; });
  }
  {
    std::lock_guard lock(connectionMutex_);
    // Connect tests this flag under the same mutex before it installs a connection. Either the
    // connection is already here to be shut down, or Connect refuses to install it, so the join
    // below is not held up by a new exchange.
    cut_ = true;
    if (connection_) connection_->ShutdownSocket();
  }
  sessionThread_.join();
}

void CBASocketManager::PostMessage(const Message& message) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(message);
  }
  queueReady_.notify_one();
}

// ---- session thread --------------------------------------------------------

void CBASocketManager::SessionThread() {
  ReadServerAddress();
  // A first opening that fails ends the thread at once; the program runs
  // on without telemetry.
  if (running_.load() && OpenSession()) {
    // Done once, after the first opening; later reopenings do not repeat it.
    SendPanelData();
    // Counts a failure and pauses; false when the thread must end.
    auto failed = [this] {
      // Counts failures in a row, the present one included, so the first pause is asked for with
      // 1. A successful reopening sets the count back to 0.
      if (++failures_ >= kFailureLimit) return false;
      Pause(failures_);
      return running_.load();
    };
    for (;;) {
      const PhaseEnd end = SendingPhase();
      if (end == PhaseEnd::kQuit || !running_.load()) break;
      // A renewal passes this line without being counted, so the new session is opened at once and
      // without a pause.
      if (end == PhaseEnd::kFailed && !failed()) break;
      bool reopened = false;
      while (running_.load()) {
        if (OpenSession()) {
          failures_ = 0;
          reopened = true;
          break;
        }
        if (!failed()) break;
      }
      // Reached without a session when the failure limit is met or the program is stopping.
      if (!reopened) break;
    }
  }
  sessionRunning_ = false;
  {
    // The flag changes under the mutex that Stop waits with, so Stop cannot miss it between its
    // test and its sleep.
    std::lock_guard lock(waitMutex_);
    sessionDone_ = true;
  }
  waitWake_.notify_all();
}

// Expects "host:port". For "host:443" the colon is at 4, giving "host" and 443. If the file is
// missing or the value malformed, host_ and port_ keep the values they had.
void CBASocketManager::ReadServerAddress() {
  const CString path = net::ProgramFile(u"SYS\\SET\\VRF.ini");
  if (!PathFileExistsW(path.GetString())) return;
  std::vector<WCHAR> buffer(kServerValueLength + 1);
  GetPrivateProfileStringW(u"SYS", u"BehaviorAnalysis", u"", buffer.data(), kServerValueLength,
                           path.GetString());
  const CString value(buffer.data());
  const int colon = value.Find(u':');
  // Refuses a missing colon, an empty host and an empty port. A port that is not a number becomes
  // 0 and is refused below.
  if (colon <= 0 || colon >= value.GetLength() - 1) return;
  const CString host = value.Left(colon);
  const int port = _wtoi(value.Mid(colon + 1).GetString());
  if (host.IsEmpty() || port <= 0) return;
  host_ = host;
  port_ = port;
}

// The order matters: the begin message needs the cipher key and session key text that
// authentication sets, and is skipped when that fails.
bool CBASocketManager::OpenSession() { return SendAuth() && SendBegin(); }

CBASocketManager::PhaseEnd CBASocketManager::SendingPhase() {
  // From here on SendDuringData and SendEnd accept work; they refuse it while this is false.
  sessionOpen_ = true;
  PhaseEnd end = PhaseEnd::kFailed;
  for (;;) {
    Message message;
    {
      std::unique_lock lock(queueMutex_);
      // The condition is tested before sleeping, so messages left by a failed session or put in by
      // SendPanelData are taken without a new notification.
      queueReady_.wait(lock, [this] { return !queue_.empty(); });
      // Only this thread takes messages; others add at the back, so the
      // front stays until this thread removes it.
      message = queue_.front();
      if (message.type == kMessageQuit) {
        queue_.pop_front();
        end = PhaseEnd::kQuit;
        break;
      }
    }
    // Sent with the queue unlocked, so other threads can post during a slow exchange. An answer
    // that refuses the message or cannot be decrypted still counts as sent, because repeating it
    // is meant for transport failures.
    const Exchange result = SendEncrypted(message.text, nullptr);
    if (result == Exchange::kNoConnection || result == Exchange::kLost) {
      // Kept at the front: the next session sends it.
      end = PhaseEnd::kFailed;
      break;
    }
    {
      std::lock_guard lock(queueMutex_);
      queue_.pop_front();
    }
    // The message just sent closed the session. Those behind it stay queued until SessionThread
    // has opened the next one.
    if (message.type == kMessageRenew) {
      end = PhaseEnd::kRenew;
      break;
    }
  }
  sessionOpen_ = false;
  return end;
}

void CBASocketManager::Pause(int failures) {
  // Doubles with each failure: 1, 2, 4, 8, 16, then 32 seconds, subject to the upper limit. The
  // count must be at least 1, since a negative shift is undefined.
  const int seconds = std::min(kLongestPauseSeconds, 1 << std::min(failures - 1, 5));
  // A supplied pause function replaces the real wait. It gets the stop condition so that it can
  // end early as well.
  if (timing_.pause) {
    timing_.pause(seconds, [this] { return !running_.load(); });
    return;
  }
  std::unique_lock lock(waitMutex_);
  platform::WaitFor(waitWake_, lock, std::chrono::seconds(seconds), [this] { return !running_.load(); });
}

// ---- messages --------------------------------------------------------------

CString CBASocketManager::TimesText() const {
  SYSTEMTIME now{};
  if (timing_.localTime) {
    now = timing_.localTime();
  } else {
    GetLocalTime(&now);
  }
  CString text;
  // Gives 14 digits without separators; a month or hour of 9 is padded to 09.
  text.Format(u"%4d%02d%02d%02d%02d%02d", static_cast<int>(now.wYear),
              static_cast<int>(now.wMonth), static_cast<int>(now.wDay),
              static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
              static_cast<int>(now.wSecond));
  return text;
}

bool CBASocketManager::SendAuth() {
  LogDebug(u"[CBASocketManager]SendAuth()");
  // Read once, so the key and the body are made from the same identity.
  const BAIdentity identity = CurrentBAIdentity();
  const CString times = TimesText();
  // Session values belong to one authentication: a reply without them
  // leaves none from the session before.
  {
    std::lock_guard lock(stateMutex_);
    sessionKeyText_.Empty();
  }
  // With 0 here the tick queues no renewal while authentication is under way.
  deadline_ = 0;
  cipherKey_.clear();
  SHA256Text(cipherKey_, WireField(identity.mem), WireField(identity.pid), WireField(identity.app),
             WireField(identity.vc), WireField(identity.hid), WireField(times));
  std::vector<std::uint8_t> valid;
  // AES-256 needs exactly 32 key bytes; the size is tested first, so a missing key does not reach
  // the cipher.
  if (cipherKey_.size() != 32 || AES256CBCEncrypt("ok", cipherKey_, valid) != 0) {
    Log(u'E', u"[CBASocketManager]SendAuth() has no session key (member id, version code or "
              u"hardware id empty)");
    return false;
  }
  const std::string ansi = CBehaviorAnalysis::ToAnsi(BuildBAAuthJson(identity, times, valid));
  AppendToEventFile(ansi);
  std::string reply;
  switch (ExchangeFrame(kTypeAuth, kFlagPlain, kAuthApi, BAWireText(ansi), reply)) {
    case Exchange::kNoConnection:
      Log(u'E', kConnectFailedText);
      return false;
    case Exchange::kLost:
      return false;
    case Exchange::kUnreadable:
      // The empty text takes the parse-error path, so an unreadable reply is logged and fails the
      // opening.
      return Parse_GetAuth_Json(std::string());
    case Exchange::kDelivered:
      break;
  }
  return Parse_GetAuth_Json(reply);
}

bool CBASocketManager::Parse_GetAuth_Json(const std::string& text) {
  const BAAuthReply reply = ParseBAAuthReply(text);
  if (!reply.parsed) {
    Log(u'E', u"Parse_GetAuth_Json => HasParseError");
    return false;
  }
  if (!reply.accepted) {
    // A refusal without a message fails just the same, but leaves no line in the log.
    if (reply.hasMessage) {
      CString line;
      line.Format(u"行為分析API錯誤\n錯誤代碼為：%s\n錯誤訊息為：%s", reply.code.GetString(),
                  reply.message.GetString());
      Log(u'E', line);
    }
    return false;
  }
  {
    std::lock_guard lock(stateMutex_);
    sessionKeyText_ = reply.sessionKey;
  }
  deadline_ = reply.deadline;
  // Cleared on acceptance and not before, so the new deadline can trigger one renewal of its own.
  renewalQueued_ = false;
  return true;
}

// The result does not influence sending: SendEncrypted calls this for its log lines and ignores
// the verdict.
bool CBASocketManager::Parse_Result_Json(const std::string& text) {
  const BAResultReply reply = ParseBAResultReply(text);
  if (!reply.parsed) {
    Log(u'E', u"Parse_Result_Json => HasParseError");
    return false;
  }
  if (!reply.ok) {
    if (reply.hasMessage) {
      CString line;
      line.Format(u"行為分析API錯誤\n錯誤代碼為：%s\n錯誤訊息為：%s", reply.code.GetString(),
                  reply.message.GetString());
      Log(u'E', line);
    }
    return false;
  }
  return true;
}

bool CBASocketManager::SendBegin() {
  LogDebug(u"[CBASocketManager]SendBegin()");
  const CString json = BuildBASessionJson(CurrentBAIdentity(), u"session_b", GetSessionKeyText(),
                                          CollectPCSnapshot(QueryMainWindowSession()));
  AppendToEventFile(CBehaviorAnalysis::ToAnsi(json));
  // The reply's verdict only reaches the log; a begin that did not reach
  // the server fails the opening.
  const Exchange result = SendEncrypted(json, nullptr);
  // An unreadable reply still shows that the server was reached.
  return result == Exchange::kDelivered || result == Exchange::kUnreadable;
}

void CBASocketManager::SendPanelData() {
  LogDebug(u"[CBASocketManager]SendPanelData()");
  // The main window is asked before the analytics lock is taken, so a
  // user-interface thread waiting for that lock never waits for this.
  const CString time = analytics_->GetCurrentTimeText();
  const CString batch = analytics_->TakePendingPanelBatch(time);
  // The batch supplies the end of the JSON object, so an empty one would leave the text below
  // unclosed.
  if (batch.IsEmpty()) return;
  CString json = BuildBASessionJson2(CurrentBAIdentity(), u"session_d", GetSessionKeyText());
  json = json.Left(json.GetLength() - 1) + batch;
  AppendToEventFile(CBehaviorAnalysis::ToAnsi(json));
  // First in the queue, so that a send that fails keeps it for the next
  // session like any other message.
  {
    std::lock_guard lock(queueMutex_);
    // Allowed because the session thread itself does this before SendingPhase starts. Pushing to
    // the front during that phase would make it remove the wrong message.
    queue_.push_front({kMessageSend, json});
  }
  queueReady_.notify_one();
}

// Needs the cipher key of the last SendAuth. The result describes the transport and not the
// server's verdict; reply may be null.
CBASocketManager::Exchange CBASocketManager::SendEncrypted(const CString& json,
                                                          std::string* reply) {
  const std::string wire = BAWireText(CBehaviorAnalysis::ToAnsi(json));
  std::vector<std::uint8_t> payload;
  if (AES256CBCEncrypt(wire, cipherKey_, payload) != 0) {
    Log(u'E', u"[CBASocketManager]SendEncrypted() could not encrypt the message");
    // Reported as lost, so SendingPhase keeps the message and a new session is tried.
    return Exchange::kLost;
  }
  std::string text;
  const Exchange result =
      ExchangeFrame(kTypeSession, kFlagEncrypted, kSessionApi,
                    std::string(payload.begin(), payload.end()), text);
  if (result == Exchange::kNoConnection) Log(u'E', kConnectFailedText);
  if (result == Exchange::kDelivered || result == Exchange::kUnreadable) {
    if (result == Exchange::kUnreadable) text.clear();
    Parse_Result_Json(text);
    if (reply != nullptr) *reply = text;
  }
  return result;
}

CBASocketManager::Exchange CBASocketManager::ExchangeFrame(std::uint32_t type, std::uint8_t flag,
                                                           std::uint32_t api,
                                                           const std::string& payload,
                                                           std::string& reply) {
  if (!Connect()) return Exchange::kNoConnection;
  std::vector<std::uint8_t> id, iv;
  {
    std::lock_guard lock(stateMutex_);
    // Local copies, because the receive fills them in and the lock must not be held during network
    // waits.
    id = sessionId_;
    iv = headerIv_;
  }
  // Must be noted before the receive, which may fill in the id.
  const bool learned = !id.empty();
  const std::string frame = EncodeBAHeader(type, flag, api, id, iv, payload.size()) + payload;
  // The plain pointer stays valid: this thread alone replaces or frees the connection, while Stop
  // merely shuts its socket down.
  VRFConnection* connection = connection_.get();
  connection->SetSessionKey(cipherKey_);
  Exchange result = Exchange::kDelivered;
  int code = net::kFrameOk;
  // The size is checked before it is narrowed to int. A partial send counts as a failure, since
  // the server would wait for the rest of the frame.
  if (frame.size() > static_cast<std::size_t>(INT_MAX) ||
      connection->GetSocket()->Send(frame.data(), static_cast<int>(frame.size())) !=
          static_cast<int>(frame.size())) {
    code = net::kFrameSendFailed;
  } else {
    code = connection->ReceiveBAFrame(reply, id, iv);
    // The first reply's header fixes the id and IV of every later frame.
    if (!learned && !id.empty()) {
      std::lock_guard lock(stateMutex_);
      // Stored whatever the receive code is, provided an id came back. SendAuth does not clear it,
      // so a renewed session goes on using the same id and IV.
      sessionId_ = id;
      headerIv_ = iv;
    }
  }
  if (code == net::kFrameDecryptFailed) {
    result = Exchange::kUnreadable;
  } else if (code != net::kFrameOk) {
    result = Exchange::kLost;
    CString text;
    // The last error is read before CloseConnection, whose own calls could change it.
    text.Format(u"BA Send Failed!! (api:%u, error code:%d, last error:%ld)", api, code,
                static_cast<long>(GetLastError()));
    Log(u'E', text);
  }
  CloseConnection();
  return result;
}

// Failure to create the socket, a stop already under way and a refused connection give the same
// false, which ExchangeFrame reports as no connection.
bool CBASocketManager::Connect() {
  std::unique_ptr<VRFConnection> connection;
  {
    std::lock_guard creation(g_baSocketMutex);
    try {
      auto socket = std::make_unique<CBaseSocket>();
      if (!socket->CreateSocket()) return false;
      connection = std::make_unique<VRFConnection>(socket.release());
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  const DWORD timeout = timing_.socketTimeoutMs;
  connection->GetSocket()->SetSockOpt(SO_SNDTIMEO, &timeout, sizeof timeout);
  connection->GetSocket()->SetSockOpt(SO_RCVTIMEO, &timeout, sizeof timeout);
  if (timing_.connectDeadline) connection->GetSocket()->SetConnectDeadline(*timing_.connectDeadline);
  {
    std::lock_guard lock(connectionMutex_);
    if (cut_) return false;
    // Made visible before connecting, so Stop can shut down a connection attempt that is still in
    // progress.
    connection_ = std::move(connection);
  }
  const bool ok = connection_->GetSocket()->ConnectHost(host_.GetString(), port_) != 0;
  if (!ok) {
    CString text;
    text.Format(u"BA Connected Failed!! IP:%s Port:%d", MaskAddressForLog(host_).GetString(),
                port_);
    Log(u'M', text);
    CloseConnection();
    return false;
  }
  connection_->connected = true;
  connection_->host = host_;
  connection_->port = port_;
  return true;
}

void CBASocketManager::CloseConnection() {
  // The lock keeps Stop from using the connection while it is being destroyed. Calling this
  // without a connection does nothing.
  std::lock_guard lock(connectionMutex_);
  if (!connection_) return;
  connection_->CloseSocket();
  connection_.reset();
}

// ---- tick (io thread) ------------------------------------------------------

int CBASocketManager::QueryMainWindowSession() const {
  std::int64_t seconds = 0;
  // 0 stands for an unknown time and therefore never exceeds a positive deadline.
  if (!QueryMainWindowTime(seconds)) return 0;
  // Limits the 64-bit value instead of letting it wrap: 3000000000 becomes 2147483647.
  return static_cast<int>(std::clamp<std::int64_t>(seconds, INT_MIN, INT_MAX));
}

bool CBASocketManager::SendDuringData() {
  LogDebug(u"[CBASocketManager]SendDuringData()");
  // Tested before the batch is taken, so events stay with the analytics object while no session is
  // open.
  if (!sessionOpen_.load()) return false;
  const CString batch = analytics_->TakeEventBatch();
  if (batch.IsEmpty()) return false;
  CString json = BuildBASessionJson2(CurrentBAIdentity(), u"session_d", GetSessionKeyText());
  json = json.Left(json.GetLength() - 1) + batch;
  PostMessage({kMessageSend, json});
  return true;
}

bool CBASocketManager::SendEnd(int time) {
  LogDebug(u"[CBASocketManager]SendEnd()");
  if (!sessionOpen_.load()) return false;
  std::int32_t type = kMessageSend;
  // A time of 0 asks for a renewal: the end carries the main window's time, and the session is
  // reopened after it. Any other value is sent as given, and the session thread carries on.
  if (time == 0) {
    time = QueryMainWindowSession();
    type = kMessageRenew;
  }
  JsonValueMap log;
  log[u"time"] = time;
  const CString json =
      BuildBASessionJson(CurrentBAIdentity(), u"session_e", GetSessionKeyText(), log);
  AppendToEventFile(CBehaviorAnalysis::ToAnsi(json));
  // Set before posting. Otherwise the session thread could send the end, authenticate again and
  // clear the flag first, and setting it late would block the next renewal.
  if (type == kMessageRenew) renewalQueued_ = true;
  PostMessage({type, json});
  return true;
}

void CBASocketManager::OnTimer() {
  // Runs first, so the events collected so far are queued ahead of a closing end message.
  SendDuringData();
  // One renewal per deadline: the ticks until the new session opens queue
  // no further end.
  const int deadline = deadline_.load();
  // Compares one copy, because the session thread may reset the deadline meanwhile. With a
  // deadline of 5000, time 5000 does nothing and 5001 queues the end.
  if (deadline != 0 && !renewalQueued_.load() && QueryMainWindowSession() > deadline) SendEnd(0);
}

void CBASocketManager::ArmTimer() {
  // Armed again after OnTimer has finished, so ticks cannot overlap and slow work delays the next
  // one.
  ticker_->timer.expires_after(timing_.tickPeriod);
  ticker_->pending = true;
  ticker_->timer.async_wait([this](const boost::system::error_code& error) {
    // Returning without arming again leaves the context without work, which lets run() end.
    if (error || stopped_.load()) return;
    OnTimer();
    ArmTimer();
  });
}

// ---- the process-wide manager ----------------------------------------------

CBASocketManager* CreateBASocketManager(const CString& fileName, BASessionTiming timing) {
  // An existing manager is returned as it is, and the arguments are then ignored. The pointer
  // stays owned here and is valid until StopBehaviorAnalysis; starting the session is left to the
  // caller.
  std::lock_guard lock(g_processMutex);
  if (!g_processManager)
    g_processManager = std::make_unique<CBASocketManager>(fileName, std::move(timing));
  return g_processManager.get();
}

CBASocketManager* GetBASocketManager() {
  // Gives null before creation and again after StopBehaviorAnalysis.
  std::lock_guard lock(g_processMutex);
  return g_processManager.get();
}

void StopBehaviorAnalysis() {
  std::unique_ptr<CBASocketManager> manager;
  {
    std::lock_guard lock(g_processMutex);
    // Taken out under the lock but stopped outside it, because Stop can wait for the server.
    // Meanwhile GetBASocketManager returns null instead of blocking.
    manager = std::move(g_processManager);
  }
  // The manager is destroyed on return; the Stop in its destructor then finds the work done.
  if (manager) manager->Stop();
}
