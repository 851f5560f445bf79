// The local platform: every listener the client reaches, on 127.0.0.1 with
// ports of the system's choosing, answering with the seeded replies.
//
//   platform   TLS, both platform connections: key steps, heartbeats and
//              every api the client sends (PlatformPeer, no idle stop)
//   https      the platform's HTTP requests, the CDN's tree file and the
//              crash-report endpoints "/exception", "/upload", "/feedback"
//   telemetry  behaviour-analysis sessions (accepted, with no deadline
//              unless a test asks for one)
//   probes     four listeners that answer the connection test's probe
//
// Everything is stamped with the program's clock (platform/base/clock.h).
//
// Each listener serves on threads of its own; the object stops them all
// when it is destroyed.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "tools/platform_peer/seeded_replies.h"
#include "tools/test_peers/tls_fixture.h"

namespace peers {
class HttpPeer;
class MemberCentreScript;
class PlatformPeer;
class ProbePeer;
class TelemetryPeer;
}  // namespace peers

namespace platform_peer {

// What a test asks of the peer beyond the seeded platform.
struct TestBehaviour {
  // The usage-time reports (api 127), counted from 1 in the order they
  // come, that are refused ({"code":"99999",...}); the others are taken.
  std::set<int> refusedUsageReports;
  // Above 0: every telemetry authentication is accepted with a deadline
  // that many seconds after it came, so that the client renews its
  // session then.
  int telemetrySessionSeconds = 0;
};

class LocalPlatform {
 public:
  // `certificate`: the server certificate of both TLS listeners; `out`
  // receives the SMS codes the member centre issues; `record` (may be null)
  // every request, as PrintNewRecords says.
  LocalPlatform(const peers::CertFiles& certificate, std::FILE* out, std::FILE* record = nullptr,
                TestBehaviour behaviour = {});
  ~LocalPlatform();
  LocalPlatform(const LocalPlatform&) = delete;
  LocalPlatform& operator=(const LocalPlatform&) = delete;

  // False when a listener could not be opened.
  bool ok() const { return ok_; }
  const Endpoints& Ports() const { return endpoints_; }

  // Offline: the platform and telemetry listeners as if the peer had
  // stopped (connects refused, open connections ended); back online on
  // the same ports. The HTTPS listener stays. False when a change did not
  // take.
  bool SetOffline(bool offline);

  // Writes one line per request recorded since the last call (heartbeats
  // left out): "request <connection> <api> <version>", "https <method>
  // <path>", "telemetry <auth|session type>". Bodies are never written.
  // The record gets the platform requests and telemetry messages with the
  // heartbeats, each line after the local time it came:
  // "YYYY-MM-DD HH:MM:SS.mmm request <connection> <api> <version>
  // <sequence>". A usage-time report adds its answer and its period
  // ("... 127 2 <sequence> taken sdt=<sdt> edt=<edt>"; "refused" when it
  // was), a session-end message the time it carries ("telemetry session_e
  // time=<seconds>"), a data message its number of events ("telemetry
  // session_d events=<n> each=<page code>@<time>,..." with each event's
  // "wnd" and "key" and its time), an authentication the deadline its
  // answer gave ("telemetry auth deadline=<seconds>", when there was one).
  void PrintNewRecords();

 private:
  void Script();
  void Print(const std::string& line);
  void Record(std::int64_t receivedMs, const std::string& line);

  std::FILE* out_;
  std::FILE* record_;
  TestBehaviour behaviour_;
  std::mutex usageMutex_;
  int usageReports_ = 0;
  std::mutex outMutex_;
  bool ok_ = false;
  Endpoints endpoints_;
  std::unique_ptr<peers::PlatformPeer> platform_;
  std::unique_ptr<peers::HttpPeer> https_;
  std::unique_ptr<peers::TelemetryPeer> telemetry_;
  std::unique_ptr<peers::ProbePeer> probes_[4];
  std::unique_ptr<peers::MemberCentreScript> members_;
  std::size_t printedRequests_ = 0, printedHttp_ = 0, printedTelemetry_ = 0;
  int recordedUsageReports_ = 0;
};

}  // namespace platform_peer
