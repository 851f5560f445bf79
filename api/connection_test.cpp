/*
 * Tests the servers of the platform record on background threads and gathers the results in one
 * ConnectionTestRun. StartConnectionTest copies the server lists and the caller's record into the
 * run and launches the coordinator, which launches the workers, writes the texts that need no
 * probe and waits for the workers. Workers report through Write and then MarkDone.
 * FinishConnectionTest waits for the coordinator and copies the record out. Results and progress
 * flags sit behind the run's one mutex; the inputs are constant and need no lock.
 */
#include "api/connection_test.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "api/server_lists.h"
#include "foundation/address_mask.h"
#include "platform/net/afxsock.h"

// ConnectionTestRun, declared in the header, holds these; a type in an
// anonymous namespace would give it a member of internal linkage.
namespace connection_test_internal {

struct Server {
  CString host;
  int port = 0;
};

// The lists as they stood when the test began: the workers never touch the
// platform record, which has no lock.
struct Inputs {
  bool httpMode = false;
  std::optional<Server> quote;
  std::vector<Server> ai;
  std::optional<Server> trade;
  std::optional<Server> lastQdx;
  bool hasKesto = false;
  std::optional<CString> firstZeph;
  std::optional<CString> firstNewsHost;
  std::optional<CString> platformUrl;
  Server chosenPlatform;
};

}  // namespace connection_test_internal

namespace {

// Real time, whatever the program's clock (platform/base/clock.h): the
// waits are for probes of servers.
using Clock = std::chrono::steady_clock;
using checkconnect::_checkConnect;
using connection_test_internal::Inputs;
using connection_test_internal::Server;

constexpr int kWorkers = 4;
// The terminating zero is left out: the array has ten bytes, the word nine.
constexpr std::size_t kProbeWordLength = sizeof kConnectionProbeWord - 1;
constexpr int kReceiveBuffer = 1024;

// Called from the run's constructor, so it works on the thread of StartConnectionTest's caller
// before any thread of the test exists. An optional left empty tells the later steps that there is
// nothing to test or show.
Inputs ReadInputs() {
  Inputs in;
  in.httpMode = api::HttpRequestMode();
  const VRF::_VRF& r = PlatformRecord();
  // An index outside the list, such as -1 for no selection, leaves the quote server empty and
  // worker 1 then does nothing.
  if (r.selectedQuoteServer >= 0 && r.selectedQuoteServer < r.quoteServers.GetSize()) {
    const VRF::_quote_server& q = r.quoteServers[r.selectedQuoteServer];
    in.quote = Server{q.host, q.port};
  }
  for (INT_PTR i = 0; i < r.assistantHosts.GetSize(); ++i)
    in.ai.push_back({r.assistantHosts[i].host, r.assistantHosts[i].port});
  if (r.selectedTradeServer >= 0 && r.selectedTradeServer < r.tradeServers.GetSize() &&
      !r.tradeServers[r.selectedTradeServer].hosts.IsEmpty()) {
    const VRF::_ip_port& t = r.tradeServers[r.selectedTradeServer].hosts[0];
    in.trade = Server{t.host, t.port};
  }
  if (!r.dataServiceHosts.empty())
    in.lastQdx = Server{r.dataServiceHosts.back().host, r.dataServiceHosts.back().port};
  in.hasKesto = !r.serviceHosts.IsEmpty();
  if (!r.analysisHosts.empty()) in.firstZeph = r.analysisHosts.front();
  if (!r.newsHosts.empty()) in.firstNewsHost = r.newsHosts.front().host;
  if (in.httpMode) {
    CString url;
    if (GetCurrentPlatformUrl(url)) in.platformUrl = url;
  }
  in.chosenPlatform = Server{r.chosenPlatformServer.host, r.chosenPlatformServer.port};
  return in;
}

CString HostPortText(const Server& server) {
  CString text;
  text.Format(u"%s:%d", server.host.GetString(), server.port);
  return text;
}

CString Parenthesised(const CString& text) { return u"(" + text + u")"; }

// One probe socket. `exchange`: send the probe word and read one answer.
struct ProbeResult {
  bool created = false;
  bool connected = false;
  bool answered = false;
};

ProbeResult Probe(const Server& server, bool exchange, DWORD timeoutMs) {
  ProbeResult result;
  CSocket socket;
  if (!socket.Create()) return result;
  result.created = true;
  // Both options take a DWORD of milliseconds and are set before the first Send and Receive, so
  // that a silent server can't hold the thread for good.
  socket.SetSockOpt(SO_SNDTIMEO, &timeoutMs, sizeof timeoutMs);
  socket.SetSockOpt(SO_RCVTIMEO, &timeoutMs, sizeof timeoutMs);
  result.connected = socket.Connect(server.host.GetString(), static_cast<UINT>(server.port)) != 0;
  // A send that takes fewer than all nine bytes counts as no answer.
  if (result.connected && exchange &&
      socket.Send(kConnectionProbeWord, static_cast<int>(kProbeWordLength)) ==
          static_cast<int>(kProbeWordLength)) {
    char buffer[kReceiveBuffer] = {};
    // There is only one Receive, so the word must arrive in one piece; 0 (closed by the server)
    // and negative results (error) count as no answer.
    const int received = socket.Receive(buffer, kReceiveBuffer);
    if (received > 0) {
      // Read as text: up to the first zero byte.
      const std::string text(buffer, strnlen(buffer, static_cast<std::size_t>(received)));
      // The whole text must match: the word followed by a zero byte and anything else passes,
      // while a shortened word or one with a further letter does not.
      result.answered = text == kConnectionProbeWord;
    }
  }
  socket.Close();
  return result;
}

}  // namespace

// Each thread holds a shared_ptr to the run, so it outlives a caller that stopped waiting.
class ConnectionTestRun {
 public:
  ConnectionTestRun(const _checkConnect& record, const ConnectionTestTiming& timing)
      : timing(timing), inputs(ReadInputs()), record_(record) {}

  const ConnectionTestTiming timing;
  const Inputs inputs;
  // FinishConnectionTest sets it too. Only the AI worker reads it, between two servers; a probe
  // under way is not cut short.
  std::atomic<bool> stopping{false};  // the coordinator gave up waiting

  // `change` runs with the mutex held, which is not recursive, so it must not call other methods
  // of the run and should not block.
  template <class F>
  void Write(F&& change) {
    std::lock_guard lock(mutex_);
    change(record_);
  }
  _checkConnect Copy() const {
    std::lock_guard lock(mutex_);
    return record_;
  }

  // Starts `body` on a thread of its own that holds the run; false when no
  // thread could be made.
  template <class F>
  bool Launch(const std::shared_ptr<ConnectionTestRun>& self, F body) {
    {
      // Counted before the thread exists; otherwise WaitIdle could see zero while a thread is just
      // being started.
      std::lock_guard lock(mutex_);
      ++running_;
    }
    try {
      std::thread([self, body = std::move(body)] {
        body();
        self->Ended();
      }).detach();
      return true;
    } catch (const std::system_error&) {
      // Takes back the count, since no thread will do it.
      Ended();
      return false;
    }
  }

  // `worker` is the place in the start order, not the number in the function's name: 0 is
  // ConnectionTestWorker2 and 1 is ConnectionTestWorker1.
  void MarkDone(int worker) {
    std::lock_guard lock(mutex_);
    done_[worker] = true;
    changed_.notify_all();
  }
  bool WaitDone(int worker, Clock::time_point until) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [&] { return done_[worker]; });
  }
  void MarkCoordinatorDone() {
    std::lock_guard lock(mutex_);
    coordinatorDone_ = true;
    changed_.notify_all();
  }
  bool WaitCoordinator(Clock::time_point until) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [&] { return coordinatorDone_; });
  }
  bool WaitIdle(Clock::time_point until) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [&] { return running_ == 0; });
  }

 private:
  void Ended() {
    std::lock_guard lock(mutex_);
    --running_;
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  // Shared by waiters for different things, hence notify_all throughout: notify_one could wake a
  // thread whose condition is still false and leave the right one asleep.
  mutable std::condition_variable changed_;
  // Begins as the caller's record, so a text that no step writes keeps its earlier value.
  _checkConnect record_;
  bool done_[kWorkers] = {};
  bool coordinatorDone_ = false;
  // Counts the coordinator as well as the workers.
  int running_ = 0;
};

// Quote server: one connect, nothing sent.
void ConnectionTestWorker1(ConnectionTestRun& run) {
  const std::optional<Server>& quote = run.inputs.quote;
  if (!quote) return;
  const ProbeResult probe = Probe(*quote, false, run.timing.probeTimeoutMs);
  // Without a socket nothing was learned about the server, so the text stays as it was and the
  // flag stays at the coordinator's 0.
  if (!probe.created) return;
  run.Write([&](_checkConnect& r) {
    r.quoteServerText = Parenthesised(MaskAddressToSecondDot(HostPortText(*quote)));
    r.quoteReachable = probe.connected ? 1 : 0;
  });
}

// AI servers: the probe word to each, in list order.
void ConnectionTestWorker2(ConnectionTestRun& run) {
  bool answered = false;
  for (const Server& server : run.inputs.ai) {
    if (run.stopping.load()) break;
    // Probe stands left of the || so that every server gets the word even after one has answered;
    // the other way round the first answer would end the probing.
    answered = Probe(server, true, run.timing.probeTimeoutMs).answered || answered;
  }
  run.Write([&](_checkConnect& r) {
    r.aiServerText.Empty();
    r.aiReachable = answered ? 1 : 0;
  });
}

// Trade server: only its masked address, no connection.
void ConnectionTestWorker3(ConnectionTestRun& run) {
  run.Write([&](_checkConnect& r) {
    r.tradeServerText.Empty();
    // 0 here means not tested, not unreachable.
    r.tradeReachable = 0;
    if (run.inputs.trade)
      r.tradeServerText = Parenthesised(MaskAddressToSecondDot(HostPortText(*run.inputs.trade)));
  });
}

// QDX: the probe word to the last server.
void ConnectionTestWorker4(ConnectionTestRun& run) {
  const std::optional<Server>& qdx = run.inputs.lastQdx;
  if (!qdx) return;
  const bool answered = Probe(*qdx, true, run.timing.probeTimeoutMs).answered;
  run.Write([&](_checkConnect& r) {
    r.qdxServerText.Empty();
    r.qdxReachable = answered ? 1 : 0;
  });
}

// Over TCP the line is written only while the platform connection is up, and it shows the server
// chosen when the test began. In HTTP mode it shows the platform URL.
void FormatPlatformServerLine(ConnectionTestRun& run) {
  const Inputs& in = run.inputs;
  if (!in.httpMode) {
    BYTE connected = 0;
    SVRFServerEntry current;
    GetVRFTcpState(connected, current);
    if (!connected) return;
    CString text;
    text.Format(u"(%s:%d)", MaskAddressForLog(in.chosenPlatform.host).GetString(),
                in.chosenPlatform.port);
    run.Write([&](_checkConnect& r) { r.vrfServerText = text; });
    return;
  }
  if (!in.platformUrl) return;
  CString entry = *in.platformUrl;
  const int at = entry.Find(u"varkel");
  // Everything from the word on gives way to a fixed mask: "ab.varkel.cd" becomes
  // "ab.******.**:****". A URL without the word is shown whole.
  if (at > 0) entry = entry.Left(at) + u"******.**:****";
  run.Write([&](_checkConnect& r) { r.vrfServerText = Parenthesised(entry); });
}

int RunConnectionTest(const std::shared_ptr<ConnectionTestRun>& self) {
  ConnectionTestRun& run = *self;
  // Must come before the launches, or the reset could wipe out a result that a fast worker has
  // already written.
  run.Write([](_checkConnect& r) {
    r.quoteReachable = 0;
    r.aiReachable = 0;
    r.tradeReachable = 0;
    r.qdxReachable = 0;
  });
  // Start order 2, 1, 3, 4; the waits follow it.
  void (*const workers[kWorkers])(ConnectionTestRun&) = {
      &ConnectionTestWorker2, &ConnectionTestWorker1, &ConnectionTestWorker3,
      &ConnectionTestWorker4};
  bool started[kWorkers] = {};
  for (int i = 0; i < kWorkers; ++i) {
    // `run` may be captured by reference because the thread started by Launch holds `self`.
    started[i] = run.Launch(self, [&run, worker = workers[i], i] {
      worker(run);
      run.MarkDone(i);
    });
  }

  FormatPlatformServerLine(run);
  const Inputs& in = run.inputs;
  if (!in.httpMode && in.hasKesto) {
    BYTE connected = 0;
    SVRFServerEntry kesto;
    GetKESTOTcpState(connected, kesto);
    if (connected) {
      CString text;
      text.Format(u"(%s:%d)", MaskAddressForLog(kesto.host).GetString(), kesto.port);
      run.Write([&](_checkConnect& r) { r.kestoServerText = text; });
    }
  }
  run.Write([&](_checkConnect& r) {
    if (in.firstZeph) r.zephServerText = *in.firstZeph;
    if (in.firstNewsHost) r.newsServerText = *in.firstNewsHost;
  });

  for (int i = 0; i < kWorkers; ++i) {
    // A worker that never started will never be marked done, and waiting for it would cost the
    // full time.
    if (!started[i]) continue;
    // Each wait gets a fresh limit, so four stuck workers take 4 x 1000 ms by default, which stays
    // below the caller's 5000 ms. The workers run side by side, so a later one also gains the time
    // spent on those before it.
    const auto until = Clock::now() + std::chrono::milliseconds(run.timing.workerWaitMs);
    if (!run.WaitDone(i, until)) run.stopping = true;
  }
  run.MarkCoordinatorDone();
  return 0;
}

std::shared_ptr<ConnectionTestRun> StartConnectionTest(const _checkConnect& record,
                                                       const ConnectionTestTiming& timing) {
  auto run = std::make_shared<ConnectionTestRun>(record, timing);
  // With no coordinator thread the run is marked done at once, so FinishConnectionTest does not
  // sit out its wait and returns the record as it was given.
  if (!run->Launch(run, [run] { RunConnectionTest(run); })) run->MarkCoordinatorDone();
  return run;
}

bool FinishConnectionTest(ConnectionTestRun& run, _checkConnect& record) {
  const bool ended =
      run.WaitCoordinator(Clock::now() + std::chrono::milliseconds(run.timing.callerWaitMs));
  // Set even when the coordinator ended in time, because the AI worker may still be going through
  // its list.
  run.stopping = true;
  record = run.Copy();
  return ended;
}

bool TestServerConnections(_checkConnect& record, const ConnectionTestTiming& timing) {
  const std::shared_ptr<ConnectionTestRun> run = StartConnectionTest(record, timing);
  return FinishConnectionTest(*run, record);
}

bool WaitForConnectionTestThreads(const ConnectionTestRun& run, int limitMs) {
  return run.WaitIdle(Clock::now() + std::chrono::milliseconds(limitMs));
}

_checkConnect ConnectionTestRecord(const ConnectionTestRun& run) { return run.Copy(); }
