// Shared pieces of the connection-manager tests: a configuration for the
// scripted platform peer, a recording wait between attempts that the test
// releases step by step, a bounded wait for a condition, and the process
// log read back.
#pragma once

#include <chrono>
#include <climits>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_log.h"
#include "foundation/singleton_manager.h"
#include "net/kesto_tcp_manager.h"
#include "net/vrf_tcp_manager.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "tests/foundation/support/fixed_date_log.h"
#include "tools/test_peers/platform_peer.h"
#include "tools/test_peers/tls_fixture.h"

namespace tcptest {

inline SVRFManagerConfig Config(std::vector<int> ports, bool tls = false,
                                const CString& host = u"127.0.0.1") {
  SVRFManagerConfig config;
  int sl = 1;
  for (int port : ports) config.servers.push_back({host, port, sl++});
  config.tls = tls;
  config.pid = u"VRK";
  config.app = u"com.varkel.tq";
  config.ver = u"48";
  config.platform = u"WINDOWS";
  config.hid = u"00155D0A0B0C";
  config.os = u"Debian 12";
  return config;
}

// Records every wait between attempts. The first `budget` waits return at
// once; later ones block until the test raises the budget or the manager
// stops.
class Waits {
 public:
  explicit Waits(int budget = INT_MAX) : budget_(budget) {}

  std::function<void(int, const std::function<bool()>&)> Fn() {
    return [this](int seconds, const std::function<bool()>& stopping) {
      std::unique_lock lock(mutex_);
      seen_.push_back(seconds);
      changed_.notify_all();
      while (static_cast<int>(seen_.size()) > budget_ && !stopping())
        changed_.wait_for(lock, std::chrono::milliseconds(5));
    };
  }
  void Allow(int budget) {
    std::lock_guard lock(mutex_);
    budget_ = budget;
    changed_.notify_all();
  }
  std::vector<int> Seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Bounded: a broken manager fails the test instead of hanging it.
  bool WaitForCount(std::size_t n, int limitMs = 20000) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(limitMs),
                             [&] { return seen_.size() >= n; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<int> seen_;
  int budget_;
};

inline bool WaitFor(const std::function<bool()>& condition, int limitMs = 20000) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Timing for tests: a fixed local time, the recording waits, socket
// time-outs long enough that a read Stop failed to cut short would hang
// the test, and no heartbeat unless asked for.
inline SVRFManagerTiming Timing(Waits& waits) {
  SVRFManagerTiming timing;
  timing.localTime = [] {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 9;
    t.wMinute = 30;
    t.wSecond = 7;
    return t;
  };
  timing.waitBetweenAttempts = waits.Fn();
  timing.heartbeatPeriod = std::chrono::hours(1);
  timing.socketTimeoutMs = 600000;
  return timing;
}

inline SVRFTCPRequestInfo Request(int api, int version, const CString& text) {
  SVRFTCPRequestInfo request;
  request.api = api;
  request.version = static_cast<std::uint16_t>(version);
  request.text = text;
  return request;
}

// The start of a scripted peer that speaks TLS with `files`, a certificate
// and key of the test CA's fixture.
inline peers::PlatformPeer::Options TlsPeerOptions(const peers::CertFiles& files) {
  peers::PlatformPeer::Options options;
  options.tls = true;
  options.certFile = files.cert;
  options.keyFile = files.key;
  return options;
}

// The process log, in a folder of the test's own at level 4.
using LogFile = testsupport::FixedDateLog;

}  // namespace tcptest
