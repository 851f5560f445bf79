// The scene of the update-stage and usage requests: a program folder, fixed
// identity values and clock, the platform URL on a scripted HTTP peer (with
// the shared HTTP client made), and platform managers connected to a
// scripted platform peer or held in their no-retry state.
#pragma once

#include <memory>
#include <string>

#include "net/vrf_socket_manager.h"
#include "tests/api/support/api_test_support.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/http_peer.h"
#include "tools/test_peers/platform_peer.h"

namespace apitest {

class RequestScene {
 public:
  // The platform URL is "<peer>/p", so the peer sees "/p/v1/...".
  static constexpr const char* kPrefix = "/p";

  RequestScene();
  ~RequestScene();
  RequestScene(const RequestScene&) = delete;
  RequestScene& operator=(const RequestScene&) = delete;

  ProgramFolder& Folder() { return folder_; }
  peers::HttpPeer& Http() { return http_; }
  // POST "/p<path>" answers `body` with `status`.
  void AnswerHttp(const std::string& path, const std::string& body, int status = 200);
  // Bodies the HTTP peer received on "/p<path>", in order.
  std::vector<std::string> HttpBodies(const std::string& path) const;

  // A plain platform peer that accepts either manager's key step.
  static peers::PlatformPeer::Options PeerOptions();
  // Starts the platform (VRF) or member-centre (KESTO) manager on `peer`,
  // registers it as the process's manager and waits until it is connected.
  bool ConnectVrf(const peers::PlatformPeer& peer);
  bool ConnectKesto(const peers::PlatformPeer& peer);
  // The platform manager without servers: it refuses requests with 10.
  bool HoldVrf();
  bool HoldKesto();

 private:
  bool Start(std::unique_ptr<CVRFSocketManager>& slot, bool kesto, std::vector<int> ports);

  ProgramFolder folder_;
  peers::HttpPeer http_;
  tcptest::Waits waits_{0};
  std::unique_ptr<CVRFSocketManager> vrf_;
  std::unique_ptr<CVRFSocketManager> kesto_;
};

}  // namespace apitest
