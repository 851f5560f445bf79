/*
 * Keeps one client connection running on a send thread that takes the servers in turn, connects,
 * performs the key step and then works through a queue. A message is sent and its answer read
 * before the next is taken, so requests cannot interleave on the socket. Callers queue a message
 * from their own threads and wait on a reply slot found by sequence number; the heartbeat timer's
 * thread just posts to the same queue. When a connection ends, the send thread cleans up, answers
 * the queued requests with an error and waits before the next attempt. Stop depends on clearing
 * running_ before it wakes the waits.
 */
#include "net/vrf_socket_manager.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <cstring>
#include <new>
#include <rapidjson/document.h>
#include <string_view>

#include "foundation/address_mask.h"
#include "foundation/app_log.h"
#include "foundation/json_text.h"
#include "foundation/text_convert.h"
#include "net/frame_codec.h"
#include "net/key_digest.h"
#include "net/log_mask.h"
#include "net/program_timer.h"
#include "net/ssl_socket.h"
#include "platform/base/lasterror.h"
#include "platform/base/systime.h"
#include "platform/base/threads.h"
#include "platform/base/utf.h"

namespace {

// Socket creation is serialised across every manager of the process.
std::mutex g_socketCreationMutex;

CString Wide(const std::string& text) { return CString(platform::Utf8ToUtf16(text)); }

// Escapes first, so that a quote or backslash in a value cannot end the string early in the JSON
// that IdentityBody puts together by hand.
std::string JsonText(const CString& text) { return CStringToUtf8(EscapeJsonText(text)); }

}  // namespace

struct CVRFSocketManager::Heartbeat {
  // Declared before the timer, which is constructed from it and must be destroyed first.
  boost::asio::io_context io;
  net::ProgramTimer timer{io};
  // Set once a wait has been armed, so that Stop cancels the timer only if Start got that far.
  std::atomic<bool> pending{false};
};

CVRFSocketManager::CVRFSocketManager(const SVRFManagerConfig& config)
    : servers_(config.servers),
      tls_(config.tls),
      pid_(config.pid),
      app_(config.app),
      ver_(config.ver),
      platform_(config.platform),
      hid_(config.hid.IsEmpty() ? CString(kMissingHardwareId) : config.hid),
      os_(config.os),
      heartbeat_(std::make_unique<Heartbeat>()) {}

CVRFSocketManager::~CVRFSocketManager() {
  // Derived managers stop in their own destructors, while their key step
  // still exists; this one only catches a base that was never derived.
  Stop();
}

// The threads and waiting callers read timing_ without a lock, so it has to be set before Start.
void CVRFSocketManager::SetTiming(SVRFManagerTiming timing) { timing_ = std::move(timing); }

void CVRFSocketManager::SetSequenceForTests(std::int32_t value) {
  std::lock_guard lock(queueMutex_);
  // The next message gets value + 1, or 1 when the value has already reached kSequenceLimit.
  sequence_ = value;
}

std::size_t CVRFSocketManager::WaitingReplyCount() const {
  std::lock_guard lock(replyMutex_);
  // Counts slots, including one whose reply has arrived but has not yet been fetched by its
  // caller.
  return replies_.size();
}

CString CVRFSocketManager::GetName() const { return CString(); }

SVRFServerEntry CVRFSocketManager::GetCurrentServer() const {
  // Returns a copy under the lock, because the send thread overwrites current_ on every attempt.
  std::lock_guard lock(serverMutex_);
  return current_;
}

SYSTEMTIME CVRFSocketManager::Now() const {
  if (timing_.localTime) return timing_.localTime();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

void CVRFSocketManager::Log(WCHAR letter, const CString& text) const {
  if (!Log_isInitialised()) return;
  CString line;
  line.Format(u"[%s]%s", GetName().GetString(), text.GetString());
  Log_writeChar(line.GetString(), letter);
}

void CVRFSocketManager::LogDebug(const CString& text) const {
  if (!Log_wants(4)) return;
  CString line;
  line.Format(u"[%s]%s", GetName().GetString(), text.GetString());
  Log_write(line.GetString(), 4);
}

// ---- lifecycle -------------------------------------------------------------

void CVRFSocketManager::Start() {
  // Nothing here clears the flag again, so a manager runs once: Start after a Start and Stop does
  // nothing.
  if (started_.exchange(true)) return;
  sendThread_ = std::thread([this] {
    SetThreadDescription(GetCurrentThread(), GetName().GetString());
    SendThread();
  });
  // Armed before the io thread starts, since io.run() returns at once when it has no work.
  ArmHeartbeatTimer();
  ioThread_ = std::thread([this] {
    SetThreadDescription(GetCurrentThread(), u"heartbeat");
    heartbeat_->io.run();
  });
}

void CVRFSocketManager::Stop() {
  // A second caller returns immediately, even while the first is still joining. The joins below
  // also mean that Stop must not be called from the send thread or the heartbeat handler, which
  // would wait for itself.
  if (stopped_.exchange(true)) return;
  // The timer is only touched by the io thread while it runs, so it is
  // cancelled once that thread has ended.
  heartbeat_->io.stop();
  if (ioThread_.joinable()) ioThread_.join();
  if (heartbeat_->pending.exchange(false)) heartbeat_->timer.cancel();
  // Cleared before any of the wake-ups below, as each thread woken decides by this flag whether to
  // go on.
  running_ = false;
  {
    // Wake a wait between attempts at once rather than at its end.
    std::lock_guard lock(waitMutex_);
  }
  // Passing through waitMutex_ first closes a gap: a waiter that had just tested running_ is by
  // now really asleep and hears this, and a later one reads the cleared flag.
  waitWake_.notify_all();
  {
    // A connect in progress or a read that waits for the server ends now;
    // the send thread then sees the cleared running flag.
    // The send thread may be closing the socket itself (an oversized
    // reply) at this moment; the connection serialises the two.
    std::lock_guard lock(connectionMutex_);
    if (connection_) connection_->ShutdownSocket();
  }
  // An idle send thread waits for a non-empty queue and does not look at running_, so it takes a
  // message to wake it.
  SVRFTCPRequestInfo close;
  close.type = kTcpMessageClose;
  PostMessage(close);
  if (sendThread_.joinable()) sendThread_.join();
  // Nothing will be sent any more: callers still waiting hear it now
  // instead of after their whole wait.
  ReplyConnectError();
}

void CVRFSocketManager::ReleaseNoRetry() {
  // The hold waits on the queue and ends when it sees the flag. A close
  // message would do the same, but one that reached the queue after the
  // hold had ended on its own would end the next connection right after
  // its key step.
  {
    // The flag is set under the queue's lock although it is atomic; otherwise a hold that had just
    // tested it could fall asleep after the notification and miss it.
    std::lock_guard lock(queueMutex_);
    noRetryReleased_ = true;
  }
  queueReady_.notify_all();
}

// ---- queue and replies -----------------------------------------------------

std::int32_t CVRFSocketManager::PostMessage(const SVRFTCPRequestInfo& message) {
  std::int32_t number;
  {
    std::lock_guard lock(queueMutex_);
    // Number and queue position are given under one lock, so messages go out in number order.
    // After kSequenceLimit the count restarts at 1, not at 0, which the key step's frame carries.
    number = sequence_ < kSequenceLimit ? sequence_ + 1 : 1;
    sequence_ = number;
    queue_.push_back(QueuedMessage{message});
    queue_.back().message.sequence = number;
  }
  queueReady_.notify_one();
  return number;
}

void CVRFSocketManager::TakeQueued(QueuedMessage& out) {
  std::unique_lock lock(queueMutex_);
  queueReady_.wait(lock, [this] { return !queue_.empty(); });
  out = std::move(queue_.front());
  queue_.pop_front();
}

// A message from RequestAndWait has its body in utf8Body and an empty text. It is converted back
// here so that the taker finds the body in text either way.
void CVRFSocketManager::TakeMessage(SVRFTCPRequestInfo& out) {
  QueuedMessage queued;
  TakeQueued(queued);
  out = std::move(queued.message);
  if (queued.encoded) out.text = Wide(queued.utf8Body);
}

bool CVRFSocketManager::TakeHeldMessage(QueuedMessage& out) {
  std::unique_lock lock(queueMutex_);
  queueReady_.wait(lock, [this] { return !queue_.empty() || noRetryReleased_.load(); });
  // A release wins over queued messages. They stay in the queue, and SendThread's
  // ReplyConnectError answers them right after the hold.
  if (noRetryReleased_.load()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void CVRFSocketManager::StoreReply(SVRFTCPReplyInfo reply) {
  {
    std::lock_guard lock(replyMutex_);
    auto it = replies_.find(reply.sequence);
    // No slot means that the caller gave up or that nobody waits for this number; a filled slot
    // keeps its first reply.
    if (it == replies_.end() || it->second) return;
    it->second = std::move(reply);
  }
  // All callers share this condition variable and each looks for its own number, so waking just
  // one could wake the wrong one.
  replyArrived_.notify_all();
}

// True means that a reply was stored, which may itself be an error such as kTcpConnectError or
// kTcpNoRetry; the caller must still look at reply.code. False means stopped or no reply in time.
bool CVRFSocketManager::RequestAndWait(const SVRFTCPRequestInfo& request,
                                       SVRFTCPReplyInfo& reply) {
  reply.code = kTcpNoReply;
  if (stopped_.load()) {
    reply.code = kTcpConnectError;
    return false;
  }
  // The body travels as UTF-8 in utf8Body and message.text stays empty. The conversion is done on
  // the caller's thread, before any lock is taken.
  QueuedMessage queued;
  queued.message.type = request.type;
  queued.message.reserved = request.reserved;
  queued.message.encoding = request.encoding;
  queued.message.api = request.api;
  queued.message.version = request.version;
  queued.encoded = true;
  queued.utf8Body = CStringToUtf8(request.text);
  std::int32_t number;
  {
    // The waiting slot exists before the send thread can see the message,
    // so that a fast reply finds it.
    std::lock_guard queueLock(queueMutex_);
    number = sequence_ < kSequenceLimit ? sequence_ + 1 : 1;
    sequence_ = number;
    {
      // Taken while queueMutex_ is held. Code that needs both locks must keep this order, or two
      // threads can block each other.
      std::lock_guard replyLock(replyMutex_);
      replies_[number].reset();
    }
    queued.message.sequence = number;
    queue_.push_back(std::move(queued));
  }
  queueReady_.notify_one();

  std::unique_lock lock(replyMutex_);
  // The slot is tested once more than the loop waits, so a reply that arrives during the last wait
  // is still found. With kReplyPolls at 3 it would be tested four times, with three waits of up to
  // 100 ms between.
  for (int poll = 0;; ++poll) {
    auto it = replies_.find(number);
    if (it != replies_.end() && it->second) {
      reply.code = it->second->code;
      reply.sequence = it->second->sequence;
      reply.text = std::move(it->second->text);
      replies_.erase(it);
      return true;
    }
    if (poll == kReplyPolls) break;
    if (timing_.replyPoll) {
      // The hook runs without the lock, because StoreReply needs it to deliver the reply.
      lock.unlock();
      timing_.replyPoll();
      lock.lock();
    } else {
      // Real time: the reply comes from a peer, which a clock that runs fast
      // does not hurry.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      replyArrived_.wait_until(lock, until, [&] {
        // Looked up afresh on each wake-up, as other callers add and erase slots while the wait
        // has released the lock.
        auto found = replies_.find(number);
        return found != replies_.end() && found->second.has_value();
      });
    }
  }
  // Given up: the slot goes, so a late reply is dropped instead of piling
  // up, and cannot meet a later request that reuses the number.
  replies_.erase(number);
  return false;
}

// ---- send thread -----------------------------------------------------------

void CVRFSocketManager::SendThread() {
  // One pass tries one server and serves it until the connection ends. A failure at any step falls
  // through to the same cleanup below.
  while (running_.load()) {
    if (SelectNextServer()) {
      if (Connect()) {
        // Read without connectionMutex_ because only this thread replaces connection_; the mutex
        // is there for Stop, which reaches the socket from outside.
        VRFConnection* connection = connection_.get();
        const SVRFServerEntry server = GetCurrentServer();
        // Stop clears the flag before it takes connectionMutex_. If it came before Connect stored
        // the connection and found nothing to shut down, the flag already reads false here.
        const int ok = running_.load()
                           ? connection->GetSocket()->ConnectHost(server.host.GetString(),
                                                                  server.port)
                           : 0;
        connection->host = server.host;
        connection->port = server.port;
        connection->connected = ok != 0;
        if (!ok) {
          CString text;
          text.Format(u"Connect failed.(last error:%ld)", static_cast<long>(GetLastError()));
          Log(u'E', text);
        } else if (running_.load() && RequestKey()) {
          // True only while queued messages are being served; SendHeartbeat checks it, so beats do
          // not pile up during connects and waits.
          connected_ = true;
          MessageLoop();
          connected_ = false;
        }
      }
    }
    // Every pass ends here, also one that found no server to try.
    CloseConnection();
    Log(u'M', u"Disconnect.");
    if (!running_.load()) break;
    // After kRetryLimit full rounds of the server list the thread stops trying and stays in
    // RetryLoop until it is released or stopped.
    if (passCount_.load() >= kRetryLimit && !noRetryReleased_.load()) RetryLoop();
    // Answered before the wait, so that callers do not sit through a pause of up to three minutes.
    ReplyConnectError();
    // The call above may have thrown away Stop's close message, but running_ was cleared before
    // that was posted, so the thread still ends here.
    if (!running_.load()) break;
    WaitBeforeNextAttempt();
  }
}

bool CVRFSocketManager::SelectNextServer() {
  if (servers_.empty()) {
    // With no servers the limit counts as reached at once, so the first pass already goes into the
    // hold.
    passCount_ = kRetryLimit;
    return false;
  }
  SVRFServerEntry chosen;
  {
    std::lock_guard lock(serverMutex_);
    current_ = servers_[static_cast<std::size_t>(nextServer_)];
    chosen = current_;
  }
  // Advanced before the attempt is made. With three servers the index goes 1, 2, 0, and the third
  // attempt adds one to passCount_, whether or not it then succeeds.
  if (++nextServer_ >= static_cast<int>(servers_.size())) {
    nextServer_ = 0;
    ++passCount_;
  }
  CString text;
  text.Format(u"Conneect to IP:%s PORT:%d", MaskAddressForLog(chosen.host).GetString(),
              chosen.port);
  Log(u'M', text);
  return true;
}

// Creates and stores the socket but does not connect it. SendThread connects afterwards, when Stop
// can already reach the socket and break off a slow connect.
bool CVRFSocketManager::Connect() {
  std::unique_ptr<VRFConnection> connection;
  {
    std::lock_guard creation(g_socketCreationMutex);
    // Out of memory is one more failed attempt, retried after the wait like
    // the others, not the end of the process.
    try {
      std::unique_ptr<CBaseSocket> socket(tls_ ? new (std::nothrow) CSslSocket()
                                               : new (std::nothrow) CBaseSocket());
      if (socket) connection.reset(new (std::nothrow) VRFConnection(socket.get()));
      // Given up only once the connection object exists; if that allocation fails, the unique_ptr
      // still frees the socket.
      if (connection) socket.release();
    } catch (const std::bad_alloc&) {
      connection.reset();
    }
    if (!connection) {
      Log(u'E', u"Create tcpClient failed.");
      return false;
    }
    if (!connection->GetSocket()->CreateSocket()) {
      CString text;
      text.Format(u"Init tcpClient failed.(last error:%ld)", static_cast<long>(GetLastError()));
      Log(u'E', text);
      return false;
    }
  }
  const DWORD timeout = timing_.socketTimeoutMs;
  connection->GetSocket()->SetSockOpt(SO_SNDTIMEO, &timeout, sizeof timeout);
  connection->GetSocket()->SetSockOpt(SO_RCVTIMEO, &timeout, sizeof timeout);
  if (timing_.connectDeadline) connection->GetSocket()->SetConnectDeadline(*timing_.connectDeadline);
  if (timing_.frameDeadline) connection->SetFrameDeadline(*timing_.frameDeadline);
  std::lock_guard lock(connectionMutex_);
  connection_ = std::move(connection);
  return true;
}

void CVRFSocketManager::CloseConnection() {
  // Closing and deleting both happen under the lock, so Stop finds either a live connection or
  // none.
  std::lock_guard lock(connectionMutex_);
  if (!connection_) return;
  connection_->CloseSocket();
  connection_.reset();
}

void CVRFSocketManager::MessageLoop() {
  for (;;) {
    QueuedMessage queued;
    TakeQueued(queued);
    const SVRFTCPRequestInfo& message = queued.message;
    // Ends this connection, not the thread: SendThread goes on to the next server while running_
    // is set.
    if (message.type == kTcpMessageClose) break;
    SVRFTCPReplyInfo reply;
    const bool ok = SendMessage(queued, reply);
    // The answer to a message without a waiting caller, such as a heartbeat, has been read off the
    // socket by now and is dropped.
    if (message.type == kTcpMessageRequest) StoreReply(std::move(reply));
    if (!ok || !running_.load()) break;
  }
}

bool CVRFSocketManager::SendMessage(const QueuedMessage& queued, SVRFTCPReplyInfo& reply) {
  const SVRFTCPRequestInfo& message = queued.message;
  // The number comes from the request, not from the answer: with one message in flight, the next
  // frame received is taken as its answer.
  reply.sequence = message.sequence;
  reply.text.Empty();
  VRFConnection* connection = connection_.get();
  if (connection == nullptr || !connection->connected) {
    reply.code = kTcpNoSocket;
    return false;
  }
  // Tested before the text is built, so the conversion and masking of a whole body are done only
  // when the line will be written.
  if (Log_wants(4)) {
    CString text;
    text.Format(u"Send api:%d ver:%d data:%s", message.api, static_cast<int>(message.version),
                MaskSecretsForLog(queued.encoded ? Wide(queued.utf8Body) : message.text).GetString());
    LogDebug(text);
  }
  // Every body after the key step is encrypted, whatever encoding byte the
  // message carries: a body may hold a password, and only the key step is
  // plain. The frame then says so.
  const std::string converted = queued.encoded ? std::string() : CStringToUtf8(message.text);
  const std::string& body = queued.encoded ? queued.utf8Body : converted;
  std::uint8_t header[net::kRequestHeaderSize];
  net::EncodeRequestHeader(header, static_cast<std::uint32_t>(message.sequence), message.reserved,
                           net::kEncodingEcb, static_cast<std::uint32_t>(message.api),
                           message.version);
  // A frame error is handed to the caller unchanged as reply.code, so the two sets of codes have
  // to agree.
  static_assert(static_cast<int>(net::kFrameEncryptFailed) == static_cast<int>(kTcpEncryptFailed));
  int result = connection->SendEcbFrame(header, body.data(), body.size());
  std::string answer;
  if (result == net::kFrameOk) result = connection->ReceiveFrame(answer);
  if (result != net::kFrameOk) {
    reply.code = result;
    CString text;
    text.Format(u"Send message failed.(api:%d, ver:%d, VRFTCP error code:%d, last error:%ld)",
                message.api, static_cast<int>(message.version), result,
                static_cast<long>(GetLastError()));
    Log(u'E', text);
    return false;
  }
  reply.code = kTcpReplyOk;
  reply.text = Wide(answer);
  if (Log_wants(4)) {
    CString text;
    text.Format(u"Receive api:%d ver:%d data:%s", message.api, static_cast<int>(message.version),
                MaskSecretsForLog(reply.text).GetString());
    LogDebug(text);
  }
  return true;
}

void CVRFSocketManager::ReplyConnectError() {
  std::deque<QueuedMessage> taken;
  {
    std::lock_guard lock(queueMutex_);
    // Empties the queue in one step, so that logging and StoreReply run without queueMutex_.
    // Messages without a waiting caller are discarded along with it.
    taken.swap(queue_);
  }
  for (const QueuedMessage& queued : taken) {
    const SVRFTCPRequestInfo& message = queued.message;
    if (message.type != kTcpMessageRequest) continue;
    CString text;
    text.Format(u"Reply to message with connect error. (api:%d ver:%d)", message.api,
                static_cast<int>(message.version));
    Log(u'E', text);
    SVRFTCPReplyInfo reply;
    reply.code = kTcpConnectError;
    reply.sequence = message.sequence;
    StoreReply(reply);
  }
}

// Holds the thread without a connection and refuses requests at once, so that callers need not
// wait out their polls.
void CVRFSocketManager::RetryLoop() {
  noRetryActive_ = true;
  Log(u'E', u"No retry start.");
  while (running_.load()) {
    QueuedMessage queued;
    if (!TakeHeldMessage(queued)) break;  // released
    const SVRFTCPRequestInfo& message = queued.message;
    if (message.type == kTcpMessageClose) break;
    if (message.type != kTcpMessageRequest) continue;
    CString text;
    text.Format(u"Reply to message with no retry error. (api:%d ver:%d)", message.api,
                static_cast<int>(message.version));
    Log(u'E', text);
    SVRFTCPReplyInfo reply;
    reply.code = kTcpNoRetry;
    reply.sequence = message.sequence;
    StoreReply(reply);
  }
  Log(u'E', u"No retry end.");
  noRetryActive_ = false;
}

void CVRFSocketManager::WaitBeforeNextAttempt() {
  // A nonzero index means that servers remain in this round, so the next is tried after 1 second.
  // After a full round the pause grows: passCount_ 1 gives 3 seconds, 2 gives 6, and from 60 on it
  // stays at 180. With a single server every attempt ends a round.
  const int seconds = nextServer_ != 0 ? 1 : std::min(3 * passCount_.load(), 180);
  if (timing_.waitBetweenAttempts) {
    timing_.waitBetweenAttempts(seconds, [this] { return !running_.load(); });
    return;
  }
  std::unique_lock lock(waitMutex_);
  platform::WaitFor(waitWake_, lock, std::chrono::seconds(seconds), [this] { return !running_.load(); });
}

// ---- key step and heartbeat -----------------------------------------------

std::string CVRFSocketManager::IdentityBody(bool withTime, const std::string& times) const {
  std::string body = "{\"pid\":\"" + JsonText(pid_) + "\",\"app\":\"" + JsonText(app_) +
                     "\",\"ver\":\"" + JsonText(ver_) + "\",\"platform\":\"" +
                     JsonText(platform_) + "\",\"device\":\"PC\",\"hid\":\"" + JsonText(hid_) +
                     "\",\"os\":\"" + JsonText(os_) + "\"";
  // Inserted unescaped, which holds because the caller passes digits only.
  if (withTime) body += ",\"times\":\"" + times + "\"";
  body += "}";
  return body;
}

// The key is not received but computed here from the identity fields and the time, and the body
// carries the same time string. The step succeeds only if the server's JSON answer has the code
// "00000".
bool CVRFSocketManager::RequestKeyWithVersion(std::uint16_t version) {
  VRFConnection* connection = connection_.get();
  if (connection == nullptr || !connection->connected) return false;

  const SYSTEMTIME now = Now();
  char times[32];
  // The remainders cap each field's width, so the text is always 14 digits and fits the buffer: 5
  // March 2024, 07:08:09 becomes 20240305070809.
  std::snprintf(times, sizeof times, "%04u%02u%02u%02u%02u%02u", now.wYear % 10000u,
                now.wMonth % 100u, now.wDay % 100u, now.wHour % 100u, now.wMinute % 100u,
                now.wSecond % 100u);
  // Zero means success for the digest, the send and the receive alike; each runs only if the one
  // before it left zero, and the first failure is what gets logged.
  int result = 0;
  std::string key;
  result = MD5Hex(key, CStringToUtf8(pid_), CStringToUtf8(app_), CStringToUtf8(ver_),
                  CStringToUtf8(hid_), times);
  std::string answer;
  if (result == 0) {
    connection->SetSessionKey(key);
    const std::string body = IdentityBody(true, times);
    if (Log_wants(4)) {
      CString text;
      text.Format(u"Send api:%d ver:%d data:%s", 1, static_cast<int>(version),
                  MaskSecretsForLog(Wide(body)).GetString());
      LogDebug(text);
    }
    std::uint8_t header[net::kRequestHeaderSize];
    net::EncodeRequestHeader(header, 0, 0, net::kEncodingPlain, 1, version);
    result = connection->SendFrame(header, htonl(static_cast<std::uint32_t>(body.size())),
                                   body.data(), body.size());
    if (result == 0) result = connection->ReceiveFrame(answer);
  }
  if (result == 0) {
    if (Log_wants(4)) {
      CString text;
      text.Format(u"Receive api:%d ver:%d data:%s", 1, static_cast<int>(version),
                  MaskSecretsForLog(Wide(answer)).GetString());
      LogDebug(text);
    }
    rapidjson::Document reply;
    if (ParseJsonText(reply, answer) && reply.IsObject()) {
      const auto code = reply.FindMember("code");
      // Compared with its full length, so a value that goes on after an embedded null does not
      // pass. A numeric 0 or a missing code is refused as well.
      if (code != reply.MemberEnd() && code->value.IsString() &&
          std::string_view(code->value.GetString(), code->value.GetStringLength()) == "00000")
        return true;
    }
  }
  // Also reached when the exchange worked but the answer was refused or was not valid JSON; the
  // error code in the line is then 0.
  CString text;
  text.Format(u"Get key failed.(VRFTCP error code:%d, last error:%ld)", result,
              static_cast<long>(GetLastError()));
  Log(u'E', text);
  return false;
}

// Queues the beat instead of sending it, so it cannot cut into a request in progress. False means
// that no connection is being served and nothing was queued.
bool CVRFSocketManager::SendHeartbeat() {
  if (!connected_.load()) return false;
  SVRFTCPRequestInfo message;
  message.type = kTcpMessageNoReply;
  message.reserved = 0;
  message.encoding = net::kEncodingEcb;
  message.api = 2;
  message.version = 1;
  message.text = Wide(IdentityBody(false, std::string()));
  PostMessage(message);
  return true;
}

void CVRFSocketManager::ArmHeartbeatTimer() {
  // Called first by Start and then from the handler on the io thread, so two threads never use the
  // timer at once. Each beat arms the next, so the period counts from the end of the last one.
  heartbeat_->timer.expires_after(timing_.heartbeatPeriod);
  heartbeat_->pending = true;
  heartbeat_->timer.async_wait([this](const boost::system::error_code&) {
    // Without this test a handler that runs during Stop would queue another beat and arm the timer
    // again.
    if (stopped_.load()) return;
    SendHeartbeat();
    ArmHeartbeatTimer();
  });
}
